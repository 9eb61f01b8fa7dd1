#ifndef MURUTEKA_WINDOW_ROUTINES_H
#define MURUTEKA_WINDOW_ROUTINES_H

#include "flow/gamewindow.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

// The form's timers and the routines they run: while a timer is enabled it fires its routine,
// but never again while that routine still runs, however many events the routine pumps. After
// a close nothing more runs, and the window is taken down once no routine is left on the stack.
class Routines : public QObject
{
public:
    using Routine = std::function<void()>;

    // `routines` in the order of Timer. `present` sends the screen what was drawn; it runs before
    // events are pumped and when a routine returns. `end` takes the window down after a close.
    Routines(std::array<Routine, 2> routines, Routine present, Routine end);

    // Each start gives one run of the timer's routine.
    void Start(Timer timer);
    void Stop(Timer timer);

    // Dispatches every pending event; false once closed.
    bool Pump();

    // Stops every timer, and ends as soon as no routine runs.
    void Close();
    bool Closed() const { return closed_; }
    // Whether `end` has been called.
    bool Ending() const { return ending_; }

private:
    struct Slot
    {
        Routine routine;
        QTimer timer;
        bool enabled = false;
        bool running = false;
    };

    Slot &SlotFor(Timer timer) { return slots_.at(static_cast<std::size_t>(timer)); }
    void Fire(Slot &slot);
    void EndWhenIdle();
    void EndWhenIdleLater();

    std::array<Slot, 2> slots_;
    Routine present_;
    Routine end_;
    bool closed_ = false;
    bool ending_ = false;
};

#endif
