#ifndef MURUTEKA_WEB_FORM1_H
#define MURUTEKA_WEB_FORM1_H

#include "flow/gamewindow.h"
#include "flow/matchflow.h"
#include "rules/matchstate.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game's form on a web page. It runs in a Worker beside the match, keeps what each
// control shows, and sends the page's document only what changed since the last frame.
class Form1 : public GameWindow
{
public:
    Form1();

    // Runs the timers' routines and hands on the page's events; never returns.
    void Run();

    void SetOuterSize(int width, int height) override;
    void SetText(Control label, std::string_view utf8) override;
    void SetVisible(Control control, bool shown) override;
    void SetFontSize(Control label, int points) override;
    void SetTextColor(Control label, Colour colour) override;
    void FillBox(int x1, int y1, int x2, int y2, Colour colour) override;
    int SliderValue() const override { return sliderValue_; }
    void StartTimer(Timer timer) override;
    void StopTimer(Timer timer) override;
    bool PumpEvents() override;
    std::uint32_t GetTickCount() const override;

private:
    static constexpr std::size_t ControlCount = static_cast<std::size_t>(Control::Command2) + 1;

    struct ControlState
    {
        std::string_view Name;
        bool Shown = true;
        int Width = 0;
        std::u16string Text;
        int Pixels = 0;
        std::optional<Colour> TextColour;
        // What the page has not been sent yet.
        bool TextChanged = false;
        bool ShownChanged = false;
        bool SizeChanged = false;
        bool ColourChanged = false;
    };

    struct Rect
    {
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
        std::uint32_t Rgb = 0;
    };

    struct TimerSlot
    {
        bool Enabled = false;
        bool Running = false;
    };

    void CreateControls();
    void SendLines(std::string_view name, std::u16string_view text, int width, int pixels);
    // Sends every change the page has not had; pushed at once when a frame's boxes pile up.
    void Present();
    void Dispatch();
    void RunRoutines();
    void RecordStep();
    ControlState &StateOf(Control control) { return controls_.at(Index(control)); }
    TimerSlot &SlotOf(Timer timer) { return timers_.at(static_cast<std::size_t>(timer)); }
    static std::size_t Index(Control control) { return static_cast<std::size_t>(control); }

    MatchState state_;
    MatchFlow flow_;
    std::array<ControlState, ControlCount> controls_{};
    std::vector<Rect> rects_;
    std::array<TimerSlot, 2> timers_{};
    int sliderValue_ = 0;
    // Whether the page has drawn a frame since the last batch.
    bool frameDue_ = true;
    // When the browser last had a turn, and how often it gets one while the match runs.
    static constexpr double TurnEveryMs = 0.25;
    double lastTurnMs_ = 0;
    // Nobody sees a hidden page nor plays on it: the match holds until it is shown again.
    bool hidden_ = false;
    // The benchmark's record, when the page asks for one: how many more intervals between
    // steps to take, when the last step of this run of the match began, and the intervals not
    // yet sent.
    int stepsToRecord_ = 0;
    std::optional<double> lastStepMs_;
    std::vector<double> stepIntervals_;
};

#endif
