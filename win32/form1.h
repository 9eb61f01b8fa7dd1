#ifndef MURUTEKA_WIN32_FORM1_H
#define MURUTEKA_WIN32_FORM1_H

#include "flow/gamewindow.h"
#include "flow/matchflow.h"
#include "form/formlayout.h"
#include "rules/matchstate.h"
#include "win32/barpicture.h"
#include "win32/gamefont.h"
#include "win32/tickclock.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

// The game's only window on Windows: it owns the match state and every control, shows the bar,
// and hands keys, clicks and timer runs to the match flow. The labels are drawn by the window
// itself, so that they break their text as the form's labels do; the buttons and the slider
// are Windows' own controls.
class Form1 : public GameWindow
{
public:
    explicit Form1(HINSTANCE instance);
    ~Form1() override;
    Form1(const Form1 &) = delete;
    Form1 &operator=(const Form1 &) = delete;
    Form1(Form1 &&) = delete;
    Form1 &operator=(Form1 &&) = delete;

    void Show(int how);

    void SetOuterSize(int width, int height) override;
    void SetText(Control label, std::string_view utf8) override;
    void SetVisible(Control control, bool shown) override;
    void SetFontSize(Control label, int points) override;
    void SetTextColor(Control label, Colour colour) override;
    void FillBox(int x1, int y1, int x2, int y2, Colour colour) override;
    int SliderValue() const override;
    void StartTimer(Timer timer) override;
    void StopTimer(Timer timer) override;
    bool PumpEvents() override;
    std::uint32_t GetTickCount() const override;

private:
    struct Label
    {
        const FormLayout::Label *Layout = nullptr;
        HWND Window = nullptr;
        std::wstring Text;
        int Points = FormLayout::FontPoints;
        COLORREF TextColour = 0;
        bool Shown = true;
        // The lines at the last width, font and text they were broken for, and where each
        // starts across the label.
        std::wstring WrappedText;
        int WrappedPixels = -1;
        int WrappedWidth = -1;
        std::vector<std::wstring> Lines;
        std::vector<int> Lefts;
    };
    struct Slot
    {
        bool Enabled = false;
        bool Running = false;
        bool Posted = false;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // A key struck in the window or one of its controls; false where the control's own
    // handling is wanted.
    bool TakeKey(HWND from, WPARAM virtualKey, LPARAM keyData);
    void Scroll(int request);
    // A turn of the mouse wheel, in WHEEL_DELTA for a notch, positive towards the slow end.
    void Wheel(int towardsSlowest);

    void CreateControls();
    void Subclass(HWND control);
    // Marks part of the window, and of the labels' windows there, for painting.
    void Invalidate(const RECT &area);
    HWND MakeControl(const wchar_t *className, std::string_view text, DWORD style, Control which);
    // Places the controls and sets their font at the window's current DPI.
    void LayOut();
    RECT Scaled(FormLayout::Box box) const;
    int Scaled(int length) const;
    void ApplyOuterSize(const RECT *suggested);
    void CentreOnWorkArea();

    Label *LabelFor(Control control);
    void WrapLabel(HDC dc, Label &label);
    // Paints what `target`, the window or a label's window, shows of the form.
    void Paint(HWND target);
    bool IsLabel(HWND control) const;
    void PaintLabel(HDC dc, Label &label);
    // Sends the screen the pixels of the bar that differ from what it shows; called before
    // events are dispatched, so that a step's boxes reach the screen as one picture.
    void Present();

    Slot &SlotFor(Timer timer) { return slots_.at(static_cast<std::size_t>(timer)); }
    void Fire(Timer timer);
    void RunRoutine(Timer timer);
    void Close();
    void EndWhenIdle();

    HINSTANCE instance_;
    HWND window_ = nullptr;
    MatchState state_;
    MatchFlow flow_;
    TickClock clock_;
    GameFonts fonts_;
    BarPicture bar_;
    HBRUSH trackBrush_;
    std::vector<Label> labels_;
    // Every control the flow speaks to, in the order of Control; the labels have none.
    std::array<HWND, static_cast<std::size_t>(Control::Command2) + 1> controls_{};
    std::array<Slot, 2> slots_{};
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    int outerWidth_ = FormLayout::OuterWidth;
    int outerHeight_ = FormLayout::OuterHeight;
    // What a screen reader calls the slider.
    std::wstring sliderName_;
    int sliderValue_ = 0;
    int wheelRemainder_ = 0;
    bool closed_ = false;
    bool ending_ = false;
};

#endif
