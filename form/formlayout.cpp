/*
 * Keeps the form's layout as constant tables and hands it out read-only, the labels as one span
 * and the buttons and slider by reference. Where an entry carries a Control, that value ties the
 * drawn control to the one the match flow addresses through GameWindow. Nothing here changes at
 * run time, so the accessors may be called in any order.
 */
#include "form/formlayout.h"

#include <array>

namespace FormLayout {

namespace {

constexpr Colour Black{0, 0, 0};

// Order matters here: Label5 ends at x = -24 + 361 = 337 and Label6 begins at 280, so the second
// shout lies above the first where they overlap.
constexpr std::array LabelTable{
    Label{"Label7", {16, 16, 57, 17}, "1Player", Alignment::Left, true, {}, {}},
    Label{"Label3", {88, 16, 57, 17}, "", Alignment::Centre, true, Control::Label3, {}},
    Label{"Label4", {488, 16, 73, 17}, "", Alignment::Centre, true, Control::Label4, {}},
    Label{"Label8", {576, 16, 49, 17}, "2Player", Alignment::Right, true, {}, {}},
    Label{"Label5", {-24, 72, 361, 73}, "", Alignment::Centre, true, Control::Label5, {}},
    Label{"Label6", {280, 72, 377, 73}, "", Alignment::Centre, true, Control::Label6, Black},
    Label{"Label1",
          {152, 296, 49, 57},
          "1Player 1:グー  2:チョキ 3:パー",
          Alignment::Left,
          true,
          {},
          {}},
    Label{"Label2",
          {440, 296, 81, 57},
          "2Player(ﾃﾝｷｰ) 1:グー        2:チョキ  3:パー",
          Alignment::Left,
          true,
          {},
          {}},
    Label{"Label10", {280, 320, 81, 17}, "ESC:速度調整", Alignment::Left, true, {}, {}},
    Label{"Label11", {72, 376, 33, 17}, "最速", Alignment::Left, false, Control::Label11, {}},
    Label{"Label12", {512, 376, 33, 17}, "遅い", Alignment::Left, false, Control::Label12, {}},
};

constexpr Button Command2Layout{
    "Command2", {200, 176, 241, 33}, "もういっちょ！(Press Enter or Space)", Control::Command2};
// LargeStep is wider than the range of 0 to 4, so a single large step spans it from end to end.
constexpr Slider HScroll1Layout{.Name = "HScroll1",
                                .Geometry = {96, 376, 409, 17},
                                .AccessibleName = "速度",
                                .AccessibleDescription = "0 最速 ～ 4 遅い、Enter で決定",
                                .Minimum = 0,
                                .Maximum = 4,
                                .SmallStep = 1,
                                .LargeStep = 5,
                                .Which = Control::HScroll1};
constexpr Button Command1Layout{"Command1", {272, 400, 65, 25}, "OK", Control::Command1};

} // namespace

std::span<const Label> Labels()
{
    // The table has static storage, so the span stays valid after the call.
    return LabelTable;
}

const Button &Command2()
{
    return Command2Layout;
}

const Slider &HScroll1()
{
    return HScroll1Layout;
}

const Button &Command1()
{
    return Command1Layout;
}

} // namespace FormLayout
