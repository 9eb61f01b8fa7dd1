#include "window/routines.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int TimerInterval = 1;

} // namespace

Routines::Routines(Host &host) : host_(host)
{
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        QTimer &timer = slots_.at(i).timer;
        timer.setInterval(TimerInterval);
        timer.setTimerType(Qt::PreciseTimer);
        const auto which = static_cast<Timer>(i);
        connect(&timer, &QTimer::timeout, this, [this, which] { Fire(which); });
    }
}

void Routines::Start(Timer timer)
{
    Slot &slot = SlotFor(timer);
    slot.enabled = true;
    if (!slot.running && !closed_) {
        slot.timer.start();
    }
}

void Routines::Stop(Timer timer)
{
    Slot &slot = SlotFor(timer);
    slot.enabled = false;
    slot.timer.stop();
}

void Routines::Fire(Timer timer)
{
    Slot &slot = SlotFor(timer);
    // The routine pumps events while it waits; the timer must not fire it again meanwhile.
    slot.timer.stop();
    if (slot.running || closed_) {
        return;
    }
    slot.running = true;
    host_.RunRoutine(timer);
    slot.running = false;
    if (closed_) {
        EndWhenIdleLater();
        return;
    }
    // A paused match returns without pumping again: its last step still has to be shown.
    host_.Present();
    if (slot.enabled) {
        slot.timer.start();
    }
}

bool Routines::Pump()
{
    if (!closed_) {
        host_.Present();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return !closed_;
}

void Routines::Close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    for (Slot &slot : slots_) {
        slot.timer.stop();
    }
    EndWhenIdleLater();
}

void Routines::EndWhenIdleLater()
{
    QMetaObject::invokeMethod(this, &Routines::EndWhenIdle, Qt::QueuedConnection);
}

void Routines::EndWhenIdle()
{
    // A routine that was waiting when the close came still has to unwind; Fire calls again
    // once it has returned.
    const bool running =
        std::any_of(slots_.begin(), slots_.end(), [](const Slot &slot) { return slot.running; });
    if (ending_ || running) {
        return;
    }
    ending_ = true;
    host_.TakeDown();
}
