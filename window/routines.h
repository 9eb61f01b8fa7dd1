#ifndef MURUTEKA_WINDOW_ROUTINES_H
#define MURUTEKA_WINDOW_ROUTINES_H

#include "flow/gamewindow.h"

#include <QObject>
#include <QTimer>

#include <array>

// The form's timers and the routines they run: while a timer is enabled it fires its routine,
// but never again while that routine still runs, however many events the routine pumps. After
// a close nothing more runs, and the window is taken down once no routine is left on the stack.
class Routines : public QObject
{
public:
    // The window the routines run in.
    class Host
    {
    public:
        virtual ~Host() = default;
        // One run of the routine of `timer`.
        virtual void RunRoutine(Timer timer) = 0;
        // Sends the screen what was drawn: before events are pumped, and when a routine returns.
        virtual void Present() = 0;
        // Takes the window down after a close, once no routine runs.
        virtual void TakeDown() = 0;
    };

    explicit Routines(Host &host);

    // A started timer fires its routine, and again each time it has returned, until stopped;
    // the game's routines stop their own timers, so that a start gives one run.
    void Start(Timer timer);
    void Stop(Timer timer);

    // Dispatches every pending event; false once closed.
    bool Pump();

    // Stops every timer, and ends as soon as no routine runs.
    void Close();
    bool Closed() const { return closed_; }
    // Whether the window is being taken down.
    bool Ending() const { return ending_; }

private:
    struct Slot
    {
        QTimer timer;
        bool enabled = false;
        bool running = false;
    };

    Slot &SlotFor(Timer timer) { return slots_.at(static_cast<std::size_t>(timer)); }
    void Fire(Timer timer);
    void EndWhenIdle();
    void EndWhenIdleLater();

    Host &host_;
    std::array<Slot, 2> slots_;
    bool closed_ = false;
    bool ending_ = false;
};

#endif
