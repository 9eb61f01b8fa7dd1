/*
 * Plays the window's part towards the flow under a simulated clock. RunUntil calls the routine of
 * an enabled timer; when that routine calls PumpEvents, the clock advances and due events run,
 * which may call back into the same flow. Each drawing or timer call from the flow goes into the
 * log, and most also update the state that the query methods read. A flow must be attached before
 * a routine, key or click on a shown button reaches it. Once closed_ is set, pumps return false
 * and no further events are dispatched.
 */
#include "fakewindow.h"

#include <algorithm>
#include <stdexcept>

// The clock is kept in 64-bit microseconds so that pumps shorter than a millisecond add up: at 100
// per pump, Now() moves by 1 after ten pumps.
FakeWindow::FakeWindow(std::uint32_t startTick, std::uint32_t microsPerPump)
    : micros_(std::uint64_t{startTick} * 1000U), microsPerPump_(microsPerPump)
{}

void FakeWindow::Schedule(std::uint32_t tick, std::function<void()> action)
{
    events_.push_back({tick, std::move(action)});
}

void FakeWindow::KeyAt(std::uint32_t tick, int keyCode)
{
    Schedule(tick, [this, keyCode] { flow_->OnKey(keyCode); });
}

void FakeWindow::ClickAt(std::uint32_t tick, Control button)
{
    // Visibility is tested when the event runs, not when it is scheduled, so a button may be shown
    // or hidden in between. A click on a hidden button is used up without effect.
    Schedule(tick, [this, button] {
        if (!Shown(button)) {
            return;
        }
        if (button == Control::Command1) {
            flow_->OnOk();
        } else if (button == Control::Command2) {
            flow_->OnRematch();
        }
    });
}

void FakeWindow::SlideAt(std::uint32_t tick, int value)
{
    Schedule(tick, [this, value] { slider_ = value; });
}

void FakeWindow::CloseAt(std::uint32_t tick)
{
    Schedule(tick, [this] { closed_ = true; });
}

void FakeWindow::DispatchDue()
{
    // Events run in the order they were scheduled among those that are due.
    while (!closed_) {
        // The signed difference keeps the order right when the 32-bit tick wraps: with Now() at 5
        // and an event at 4294967290, it is 11, so the event is due.
        const auto due = std::find_if(events_.begin(), events_.end(), [this](const Event &e) {
            return static_cast<std::int32_t>(Now() - e.tick) >= 0;
        });
        if (due == events_.end()) {
            return;
        }
        // Copied and erased before the call, because the action may schedule events or pump again;
        // that would invalidate the iterator or run the same event twice. The search restarts for
        // the same reason.
        const std::function<void()> action = due->action;
        events_.erase(due);
        action();
    }
}

bool FakeWindow::PumpEvents()
{
    ++pumps;
    // Logged with the tick before the clock advances; events dispatched below see the later time.
    Record({Kind::PumpEvents, Now()});
    if (closed_) {
        return false;
    }
    micros_ += microsPerPump_;
    DispatchDue();
    return !closed_;
}

bool FakeWindow::RunOne(Timer timer)
{
    auto &running = running_.at(static_cast<std::size_t>(timer));
    // Catches a nested start, such as an event action that runs the loop again from inside a pump.
    if (running) {
        throw std::logic_error("timer routine started again while it runs");
    }
    running = true;
    if (timer == Timer::Timer1) {
        flow_->RunMatchLoop();
    } else {
        flow_->RunFinish();
    }
    running = false;
    return true;
}

void FakeWindow::RunUntil(const std::function<bool()> &done, int maxRuns)
{
    // Only routine runs count towards maxRuns; idle passes do not. Timer1 goes first when both are
    // enabled, and a timer runs again on each pass until it is stopped.
    for (int runs = 0; runs < maxRuns && !closed_;) {
        if (Enabled(Timer::Timer1)) {
            RunOne(Timer::Timer1);
            ++runs;
        } else if (Enabled(Timer::Timer2)) {
            RunOne(Timer::Timer2);
            ++runs;
        } else if (!events_.empty()) {
            // Idle: the next event is the next thing that happens.
            const auto next = std::min_element(
                events_.begin(), events_.end(), [this](const Event &a, const Event &b) {
                    return static_cast<std::int32_t>(a.tick - Now()) <
                           static_cast<std::int32_t>(b.tick - Now());
                });
            // An overdue event leaves the clock alone, so time never goes back here. At 1000 with
            // events at 1500 and 1200, the clock jumps to 1200 and only the second runs.
            if (static_cast<std::int32_t>(next->tick - Now()) > 0) {
                SetNow(next->tick);
            }
            DispatchDue();
        } else {
            return;
        }
        // Tested after a pass, so a condition that already holds still lets one pass happen.
        if (done && done()) {
            return;
        }
    }
}

void FakeWindow::RunEventLoop(int maxRuns)
{
    RunUntil(nullptr, maxRuns);
}

bool FakeWindow::Shown(Control control) const
{
    const auto it = shown_.find(control);
    if (it != shown_.end()) {
        return it->second;
    }
    // Only the speed controls and the rematch button start hidden.
    switch (control) {
    case Control::Label11:
    case Control::Label12:
    case Control::HScroll1:
    case Control::Command1:
    case Control::Command2:
        return false;
    default:
        return true;
    }
}

std::string FakeWindow::TextOf(Control label) const
{
    const auto it = texts_.find(label);
    return it == texts_.end() ? std::string() : it->second;
}

int FakeWindow::FontSizeOf(Control label) const
{
    const auto it = sizes_.find(label);
    return it == sizes_.end() ? 9 : it->second;
}

Colour FakeWindow::ColourOf(Control label) const
{
    const auto it = colours_.find(label);
    return it == colours_.end() ? Colour{} : it->second;
}

std::vector<FakeWindow::Call> FakeWindow::CallsOf(Kind kind) const
{
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [kind](const Call &c) { return c.kind == kind; });
    return out;
}

std::vector<std::uint32_t> FakeWindow::StepTicks() const
{
    std::vector<std::uint32_t> ticks;
    for (const Call &c : calls_) {
        if (c.kind == Kind::FillBox && c.colour == Red) {
            ticks.push_back(c.tick);
        }
    }
    return ticks;
}

Colour FakeWindow::BarColourAt(int x) const
{
    return bar_.at(static_cast<std::size_t>(x));
}

void FakeWindow::Record(Call call)
{
    // Late calls are counted but still logged; pumping is exempt, since that is how the flow
    // learns of the closing.
    if (closed_ && call.kind != Kind::PumpEvents) {
        ++callsAfterClose;
    }
    calls_.push_back(std::move(call));
}

void FakeWindow::SetOuterSize(int width, int height)
{
    Call call{Kind::SetOuterSize, Now()};
    call.box = {width, height, 0, 0};
    Record(call);
}

void FakeWindow::SetText(Control label, std::string_view utf8)
{
    Call call{Kind::SetText, Now(), label};
    call.text = std::string(utf8);
    texts_[label] = call.text;
    Record(call);
}

void FakeWindow::SetVisible(Control control, bool shown)
{
    Call call{Kind::SetVisible, Now(), control};
    call.value = shown ? 1 : 0;
    shown_[control] = shown;
    Record(call);
}

void FakeWindow::SetFontSize(Control label, int points)
{
    Call call{Kind::SetFontSize, Now(), label};
    call.value = points;
    sizes_[label] = points;
    Record(call);
}

void FakeWindow::SetTextColor(Control label, Colour colour)
{
    Call call{Kind::SetTextColor, Now(), label};
    call.colour = colour;
    colours_[label] = colour;
    Record(call);
}

void FakeWindow::FillBox(int x1, int y1, int x2, int y2, Colour colour)
{
    Call call{Kind::FillBox, Now()};
    call.box = {x1, y1, x2, y2};
    call.value = x1;
    call.colour = colour;
    // Both ends are painted and the corners may come in either order: 10 to 8 paints columns 8, 9
    // and 10. Columns outside 0 to 640 are skipped, while the logged box keeps the coordinates as
    // given.
    for (int x = std::max(0, std::min(x1, x2)); x <= std::min(640, std::max(x1, x2)); ++x) {
        bar_.at(static_cast<std::size_t>(x)) = colour;
    }
    Record(call);
}

void FakeWindow::StartTimer(Timer timer)
{
    Call call{Kind::StartTimer, Now()};
    call.timer = timer;
    enabled_.at(static_cast<std::size_t>(timer)) = true;
    Record(call);
}

void FakeWindow::StopTimer(Timer timer)
{
    Call call{Kind::StopTimer, Now()};
    call.timer = timer;
    // Does not interrupt a routine that is running; it only keeps RunUntil from starting it again.
    enabled_.at(static_cast<std::size_t>(timer)) = false;
    Record(call);
}
