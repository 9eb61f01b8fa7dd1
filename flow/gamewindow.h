#ifndef MURUTEKA_FLOW_GAMEWINDOW_H
#define MURUTEKA_FLOW_GAMEWINDOW_H

#include <cstdint>
#include <string_view>

// What the match flow may do to the game window. Kept free of any toolkit so that the flow
// runs without a display, against a fake window in the tests.

enum class Control : std::uint8_t
{
    Label3,   // first player's hand
    Label4,   // second player's hand
    Label5,   // first player's shout
    Label6,   // second player's shout
    Label11,  // fast end of the slider
    Label12,  // slow end of the slider
    HScroll1, // speed level
    Command1, // OK: confirms the speed
    Command2, // rematch
};

enum class Timer : std::uint8_t
{
    Timer1, // runs the match loop
    Timer2, // runs the finish animation
};

struct Colour
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    friend constexpr bool operator==(Colour, Colour) = default;
};

class GameWindow
{
public:
    virtual ~GameWindow() = default;

    // The size of the window, frame and title bar included.
    virtual void SetOuterSize(int width, int height) = 0;

    virtual void SetText(Control label, std::string_view utf8) = 0;
    virtual void SetVisible(Control control, bool shown) = 0;
    virtual void SetFontSize(Control label, int points) = 0;
    virtual void SetTextColor(Control label, Colour colour) = 0;

    // A solid box that includes both corner pixels; the corners may come in either order.
    virtual void FillBox(int x1, int y1, int x2, int y2, Colour colour) = 0;

    virtual int SliderValue() const = 0;

    // Each start gives one run of the timer's routine, which stops its own timer.
    virtual void StartTimer(Timer timer) = 0;
    virtual void StopTimer(Timer timer) = 0;

    // Dispatches every pending event and returns at once; false once the window has been
    // closed, after which nothing more may be drawn.
    virtual bool PumpEvents() = 0;

    // A monotonic millisecond count; only differences, taken modulo 2^32, mean anything.
    virtual std::uint32_t GetTickCount() const = 0;
};

#endif
