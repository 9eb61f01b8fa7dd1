#include "web/form1.h"

#include "form/formlayout.h"
#include "form/textwrap.h"
#include "web/page.h"
#include "web/pagefont.h"
#include "web/utf16.h"

#include <algorithm>

namespace {

// A frame's boxes beyond this many go to the page at once, so that a page that draws no
// frames (a hidden tab) never makes the batch grow without end.
constexpr std::size_t MostRectsKept = 64;

constexpr std::uint32_t Rgb(Colour colour)
{
    return (static_cast<std::uint32_t>(colour.Red) << 16U) |
           (static_cast<std::uint32_t>(colour.Green) << 8U) | colour.Blue;
}

int AlignmentIndex(FormLayout::Alignment alignment)
{
    return static_cast<int>(alignment);
}

} // namespace

Form1::Form1() : flow_(*this, state_)
{
    CreateControls();
    flow_.OnLoad();
    // Timer1 is enabled from the start, so the match begins as soon as the page runs us.
    Form1::StartTimer(Timer::Timer1);
}

void Form1::CreateControls()
{
    Page::SetFont(GameFontFamilies);
    const int pixels = FormLayout::PixelSize(FormLayout::FontPoints);
    for (const FormLayout::Label &layout : FormLayout::Labels()) {
        const FormLayout::Box box = layout.Geometry;
        Page::AddLabel(layout.Name, box.X, box.Y, box.Width, box.Height,
                       AlignmentIndex(layout.Align), layout.Shown);
        if (layout.TextColour) {
            Page::SetColour(layout.Name, Rgb(*layout.TextColour));
        }
        const std::u16string text = Utf16(layout.Text);
        SendLines(layout.Name, text, box.Width, pixels);
        if (layout.Which) {
            ControlState &control = StateOf(*layout.Which);
            control.Name = layout.Name;
            control.Shown = layout.Shown;
            control.Width = box.Width;
            control.Text = text;
            control.Pixels = pixels;
            control.TextColour = layout.TextColour;
        }
    }
    for (const FormLayout::Button *layout : {&FormLayout::Command2(), &FormLayout::Command1()}) {
        const FormLayout::Box box = layout->Geometry;
        Page::AddButton(layout->Name, layout->Text, box.X, box.Y, box.Width, box.Height, false);
        ControlState &control = StateOf(layout->Which);
        control.Name = layout->Name;
        control.Shown = false;
    }
    const FormLayout::Slider &slider = FormLayout::HScroll1();
    const FormLayout::Box box = slider.Geometry;
    Page::AddSlider(slider.Name, slider.AccessibleName, box.X, box.Y, box.Width, box.Height,
                    slider.Minimum, slider.Maximum, slider.LargeStep);
    ControlState &control = StateOf(slider.Which);
    control.Name = slider.Name;
    control.Shown = false;
    sliderValue_ = slider.Minimum;
    Page::Send();
}

void Form1::SendLines(std::string_view name, std::u16string_view text, int width, int pixels)
{
    const auto advance = [pixels](std::u16string_view line) {
        return Page::Advance(line, pixels);
    };
    Page::BeginLines(name);
    for (const std::u16string_view line : WrapAtSpaces(text, advance, width)) {
        Page::AddLine(line);
    }
}

void Form1::SetOuterSize(int /*width*/, int /*height*/)
{
    // The page's area has the client size of the form's fixed frame, whatever the flow asks.
}

void Form1::SetText(Control label, std::string_view utf8)
{
    if (label > Control::Label12) {
        return;
    }
    ControlState &control = StateOf(label);
    std::u16string text = Utf16(utf8);
    if (text != control.Text) {
        control.Text = std::move(text);
        control.TextChanged = true;
    }
}

void Form1::SetVisible(Control control, bool shown)
{
    ControlState &state = StateOf(control);
    if (state.Shown != shown) {
        state.Shown = shown;
        state.ShownChanged = true;
    }
}

void Form1::SetFontSize(Control label, int points)
{
    if (label > Control::Label12) {
        return;
    }
    ControlState &control = StateOf(label);
    const int pixels = FormLayout::PixelSize(points);
    if (control.Pixels != pixels) {
        control.Pixels = pixels;
        control.SizeChanged = true;
        // The lines break anew at the new size.
        control.TextChanged = true;
    }
}

void Form1::SetTextColor(Control label, Colour colour)
{
    if (label > Control::Label12) {
        return;
    }
    ControlState &control = StateOf(label);
    if (control.TextColour != colour) {
        control.TextColour = colour;
        control.ColourChanged = true;
    }
}

void Form1::FillBox(int x1, int y1, int x2, int y2, Colour colour)
{
    // Each step draws the red part of the bar first.
    if (stepsToRecord_ > 0 && colour == Red) {
        RecordStep();
    }
    const int left = std::max(std::min(x1, x2), 0);
    const int top = std::max(std::min(y1, y2), 0);
    const int right = std::min(std::max(x1, x2), FormLayout::ClientWidth - 1);
    const int bottom = std::min(std::max(y1, y2), FormLayout::ClientHeight - 1);
    if (left > right || top > bottom) {
        return;
    }
    const Rect rect{left, top, right - left + 1, bottom - top + 1, Rgb(colour)};
    // A box that a later one covers whole need never reach the page.
    const auto covered = [&rect](const Rect &earlier) {
        return earlier.X >= rect.X && earlier.Y >= rect.Y &&
               earlier.X + earlier.Width <= rect.X + rect.Width &&
               earlier.Y + earlier.Height <= rect.Y + rect.Height;
    };
    std::erase_if(rects_, covered);
    rects_.push_back(rect);
    if (rects_.size() >= MostRectsKept) {
        Present();
    }
}

void Form1::RecordStep()
{
    const double now = Page::Now();
    if (lastStepMs_) {
        stepIntervals_.push_back(now - *lastStepMs_);
        --stepsToRecord_;
    }
    lastStepMs_ = now;
}

void Form1::Present()
{
    for (ControlState &control : controls_) {
        if (control.SizeChanged) {
            Page::SetPixelSize(control.Name, control.Pixels);
        }
        if (control.ColourChanged && control.TextColour) {
            Page::SetColour(control.Name, Rgb(*control.TextColour));
        }
        if (control.TextChanged) {
            SendLines(control.Name, control.Text, control.Width, control.Pixels);
        }
        if (control.ShownChanged) {
            Page::SetShown(control.Name, control.Shown);
        }
        control.SizeChanged = control.ColourChanged = control.TextChanged = false;
        control.ShownChanged = false;
    }
    for (const Rect &rect : rects_) {
        Page::FillRect(rect.X, rect.Y, rect.Width, rect.Height, rect.Rgb);
    }
    rects_.clear();
    if (!stepIntervals_.empty()) {
        Page::AddStepIntervals(state_.Speed, stepIntervals_.data(),
                               static_cast<int>(stepIntervals_.size()));
        stepIntervals_.clear();
    }
    Page::Send();
    frameDue_ = false;
}

void Form1::StartTimer(Timer timer)
{
    SlotOf(timer).Enabled = true;
}

void Form1::StopTimer(Timer timer)
{
    SlotOf(timer).Enabled = false;
}

void Form1::Dispatch()
{
    for (Page::Event event = Page::NextEvent(); event.Type != Page::EventType::None;
         event = Page::NextEvent()) {
        switch (event.Type) {
        case Page::EventType::Frame:
            frameDue_ = true;
            break;
        case Page::EventType::Key:
            flow_.OnKey(event.Value);
            break;
        case Page::EventType::Slider:
            sliderValue_ = event.Value;
            break;
        case Page::EventType::RecordSteps:
            stepsToRecord_ = std::max(event.Value, 0);
            break;
        case Page::EventType::Click:
            // A click that crossed the button's hiding on its way here is none.
            if (event.Value == 0 && StateOf(Control::Command1).Shown) {
                flow_.OnOk();
            } else if (event.Value == 1 && StateOf(Control::Command2).Shown) {
                flow_.OnRematch();
            }
            break;
        case Page::EventType::Shown:
            hidden_ = event.Value == 0;
            break;
        case Page::EventType::None:
            break;
        }
    }
}

bool Form1::PumpEvents()
{
    if (frameDue_) {
        Present();
    }
    // A turn for the browser costs a promise and a message round; a few a millisecond let the
    // keys and frames in as soon, without the garbage of one a look at the clock.
    const double now = Page::Now();
    if (now - lastTurnMs_ >= TurnEveryMs) {
        Page::Yield();
        lastTurnMs_ = Page::Now();
        Dispatch();
    }
    // The flow times each step from the last one, so once the page is shown the match goes on
    // from where it was at its own pace, without the steps it would have taken meanwhile.
    while (hidden_) {
        Page::WaitForEvent();
        Dispatch();
    }
    return true;
}

std::uint32_t Form1::GetTickCount() const
{
    return Page::Milliseconds();
}

void Form1::RunRoutines()
{
    for (const Timer timer : {Timer::Timer1, Timer::Timer2}) {
        TimerSlot &slot = SlotOf(timer);
        if (!slot.Enabled || slot.Running) {
            continue;
        }
        slot.Running = true;
        if (timer == Timer::Timer1) {
            // A pause is no interval between steps.
            lastStepMs_.reset();
            flow_.RunMatchLoop();
        } else {
            flow_.RunFinish();
        }
        slot.Running = false;
    }
}

void Form1::Run()
{
    for (;;) {
        RunRoutines();
        // What the last routine drew must show, however soon the next frame comes.
        Present();
        const auto enabled = [](const TimerSlot &slot) {
            return slot.Enabled;
        };
        if (std::any_of(timers_.begin(), timers_.end(), enabled)) {
            Page::Yield();
        } else {
            Page::WaitForEvent();
        }
        Dispatch();
    }
}
