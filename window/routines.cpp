#include "window/routines.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int TimerInterval = 1;

} // namespace

Routines::Routines(std::array<Routine, 2> routines, Routine present, Routine end)
    : present_(std::move(present)), end_(std::move(end))
{
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot &slot = slots_.at(i);
        slot.routine = std::move(routines.at(i));
        slot.timer.setInterval(TimerInterval);
        slot.timer.setTimerType(Qt::PreciseTimer);
        connect(&slot.timer, &QTimer::timeout, this, [this, &slot] { Fire(slot); });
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

void Routines::Fire(Slot &slot)
{
    // The routine pumps events while it waits; the timer must not fire it again meanwhile.
    slot.timer.stop();
    if (slot.running || closed_) {
        return;
    }
    slot.running = true;
    slot.routine();
    slot.running = false;
    if (closed_) {
        EndWhenIdleLater();
        return;
    }
    // A paused match returns without pumping again: its last step still has to be shown.
    present_();
    if (slot.enabled) {
        slot.timer.start();
    }
}

bool Routines::Pump()
{
    if (!closed_) {
        present_();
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
    end_();
}
