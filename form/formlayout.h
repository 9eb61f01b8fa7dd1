#ifndef MURUTEKA_FORM_FORMLAYOUT_H
#define MURUTEKA_FORM_FORMLAYOUT_H

#include "flow/gamewindow.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Form1 as it was laid out: every control's place, text and look, in the form's own pixels at
// 96 dots per inch. Every window of the game builds its controls from this, whatever toolkit
// draws them.

namespace FormLayout {

// The layout was drawn for the client area that a 640 x 480 window of the classic fixed frame
// leaves inside; window managers draw frames of their own, so that client area is what we fix.
inline constexpr int OuterWidth = 640;
inline constexpr int OuterHeight = 480;
inline constexpr int FrameWidth = 2;
inline constexpr int FrameHeight = 36;
inline constexpr int ClientWidth = OuterWidth - FrameWidth;
inline constexpr int ClientHeight = OuterHeight - FrameHeight;

inline constexpr std::string_view Caption = "ムルテカ";

// The size of every text of the form, regular.
inline constexpr int FontPoints = 9;

// The form's point sizes become pixel sizes at 96 dots per inch, so that text keeps to the
// layout under any font DPI and any scale factor.
constexpr int PixelSize(int points)
{
    return (points * 96 + 36) / 72;
}

struct Box
{
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    friend constexpr bool operator==(Box, Box) = default;
};

enum class Alignment : std::uint8_t
{
    Left,
    Centre,
    Right,
};

struct Label
{
    std::string_view Name;
    Box Geometry;
    // UTF-8; the labels that the flow writes to start empty.
    std::string_view Text;
    Alignment Align = Alignment::Left;
    bool Shown = true;
    // Which of the flow's labels it is; none for the legends, whose text never changes.
    std::optional<Control> Which;
    // Where the form fixes it; otherwise the system's colour of window text.
    std::optional<Colour> TextColour;
};

struct Button
{
    std::string_view Name;
    Box Geometry;
    std::string_view Text;
    Control Which = Control::Command1;
};

struct Slider
{
    std::string_view Name;
    Box Geometry;
    // What a screen reader calls it.
    std::string_view AccessibleName;
    // What a screen reader says of it besides: what its ends mean, and how to confirm.
    std::string_view AccessibleDescription;
    int Minimum = 0;
    int Maximum = 0;
    int SmallStep = 0;
    int LargeStep = 0;
    Control Which = Control::HScroll1;
};

// Every label, in the order they are made: the later ones lie above the earlier.
std::span<const Label> Labels();

// Rematch, hidden until a match ends; it takes the focus when shown.
const Button &Command2();
// The speed level: 0 fastest, hidden until the pause.
const Slider &HScroll1();
// OK, which confirms the speed.
const Button &Command1();

} // namespace FormLayout

#endif
