#ifndef MURUTEKA_TESTS_FAKEWINDOW_H
#define MURUTEKA_TESTS_FAKEWINDOW_H

#include "flow/gamewindow.h"
#include "flow/matchflow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A game window without a screen: it records what the flow does to it, keeps a scripted
// clock, and dispatches scheduled events (keys, clicks, closing) inside PumpEvents, as the
// real window's event loop would.
class FakeWindow : public GameWindow
{
public:
    enum class Kind
    {
        SetOuterSize,
        SetText,
        SetVisible,
        SetFontSize,
        SetTextColor,
        FillBox,
        StartTimer,
        StopTimer,
        PumpEvents,
    };

    struct Call
    {
        Call(Kind what, std::uint32_t when, Control on = Control::Label3)
            : kind(what), tick(when), control(on)
        {}

        Kind kind;
        std::uint32_t tick;
        Control control;
        Timer timer = Timer::Timer1;
        std::string text;
        int value = 0; // shown, points, or x1
        std::array<int, 4> box{};
        Colour colour;
    };

    // The clock starts at `startTick` ms; every pump lets `microsPerPump` µs pass.
    explicit FakeWindow(std::uint32_t startTick = 1000, std::uint32_t microsPerPump = 100);

    void Attach(MatchFlow &flow) { flow_ = &flow; }

    // Events take place in the first pump at or after their tick, in the order given.
    void KeyAt(std::uint32_t tick, int keyCode);
    void ClickAt(std::uint32_t tick, Control button); // only lands on a shown button
    void SlideAt(std::uint32_t tick, int value);
    void CloseAt(std::uint32_t tick);

    // Runs the enabled timers' routines, and idles towards the next scheduled event when none
    // is enabled, until nothing is left to do, the window is closed, or `maxRuns` routine runs.
    void RunEventLoop(int maxRuns = 1000);

    // Runs the loop until `done` holds after a routine run or an idle event.
    void RunUntil(const std::function<bool()> &done, int maxRuns = 1000);

    std::uint32_t Now() const { return static_cast<std::uint32_t>(micros_ / 1000U); }
    void SetNow(std::uint32_t tick) { micros_ = std::uint64_t{tick} * 1000U; }
    bool Closed() const { return closed_; }
    bool Enabled(Timer timer) const { return enabled_.at(static_cast<std::size_t>(timer)); }
    bool Shown(Control control) const;
    std::string TextOf(Control label) const;
    int FontSizeOf(Control label) const;
    Colour ColourOf(Control label) const;

    const std::vector<Call> &Calls() const { return calls_; }
    std::vector<Call> CallsOf(Kind kind) const;
    void ClearCalls() { calls_.clear(); }
    // Ticks at which the loop began a step (its red box).
    std::vector<std::uint32_t> StepTicks() const;
    // The colour of bar column x after the boxes drawn so far.
    Colour BarColourAt(int x) const;

    void SetOuterSize(int width, int height) override;
    void SetText(Control label, std::string_view utf8) override;
    void SetVisible(Control control, bool shown) override;
    void SetFontSize(Control label, int points) override;
    void SetTextColor(Control label, Colour colour) override;
    void FillBox(int x1, int y1, int x2, int y2, Colour colour) override;
    int SliderValue() const override { return slider_; }
    void StartTimer(Timer timer) override;
    void StopTimer(Timer timer) override;
    bool PumpEvents() override;
    std::uint32_t GetTickCount() const override { return Now(); }

    int pumps = 0;
    int callsAfterClose = 0;

private:
    struct Event
    {
        std::uint32_t tick;
        std::function<void()> action;
    };

    void Schedule(std::uint32_t tick, std::function<void()> action);
    void Record(Call call);
    void DispatchDue();
    bool RunOne(Timer timer);

    MatchFlow *flow_ = nullptr;
    std::uint64_t micros_;
    std::uint32_t microsPerPump_;
    std::vector<Event> events_;
    std::vector<Call> calls_;
    std::array<bool, 2> enabled_{};
    std::array<bool, 2> running_{};
    std::map<Control, bool> shown_;
    std::map<Control, std::string> texts_;
    std::map<Control, int> sizes_;
    std::map<Control, Colour> colours_;
    std::array<Colour, 641> bar_{};
    int slider_ = 0;
    bool closed_ = false;
};

#endif
