#ifndef MURUTEKA_TESTING_GAMEUNDERTEST_H
#define MURUTEKA_TESTING_GAMEUNDERTEST_H

#include "gamekey.h"
#include "gameprocess.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// How often a wait for a moment timed to the ms looks again.
inline constexpr std::chrono::microseconds CloseWatch{250};

// The built game as one process on a display, seen and driven from outside as a player would:
// its window's pixels, the keyboard, a click, the close. Each display has a backend of its own.
class GameUnderTest
{
public:
    GameUnderTest() = default;
    virtual ~GameUnderTest() = default;
    GameUnderTest(const GameUnderTest &) = delete;
    GameUnderTest &operator=(const GameUnderTest &) = delete;
    GameUnderTest(GameUnderTest &&) = delete;
    GameUnderTest &operator=(GameUnderTest &&) = delete;

    // Starts the game and waits for its window. `environment` holds NAME=value settings that
    // add to or override what the game inherits and what the backend sets, and -NAME for a
    // variable to leave out.
    virtual bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) = 0;
    // Starts the game's process as Start does, and waits for nothing more: for a start that
    // shows no window (an answer on the command line, a platform with nothing to see) or one
    // whose platform is not the backend's. Only what tells of the process then holds: whether
    // it runs, how it ended, what it wrote and loaded.
    virtual bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) = 0;
    virtual bool IsRunning() const = 0;
    virtual qint64 Pid() const = 0;
    // Milliseconds since Start launched the game's process; negative before.
    virtual double MsSinceStart() const = 0;
    // What the game holds of the machine so far: its peak resident memory in KiB (-1 once it is
    // gone) and the processor time of all its threads in seconds.
    long PeakResidentKiB() const { return ProcessStatusKiB(Pid(), "VmHWM"); }
    double CpuSeconds() const { return ProcessCpuSeconds(Pid()); }
    // The window's client area in the display's logical pixels; empty before Start.
    virtual QSize ClientSize() const = 0;
    // Whether the window is still on the screen.
    virtual bool IsShown() const = 0;
    // A part of the client area as the screen shows it: `area` in the form's pixels, the
    // picture in the display's own (Scale() times as many).
    virtual QImage Grab(const QRect &area) const = 0;
    virtual double Scale() const = 0;
    // How long before its start the last grab's picture was taken: 0 where a grab reads the
    // screen as it is, more where it reads the latest picture of a recording of the screen.
    virtual std::chrono::milliseconds GrabAge() const { return std::chrono::milliseconds(0); }

    // Each returns once the display has the key.
    virtual bool Press(GameKey key) = 0;
    virtual bool Release(GameKey key) = 0;
    bool Tap(GameKey key) { return Press(key) && Release(key); }
    virtual bool SetNumLock(bool on) = 0;
    // Whether Num Lock stays on while Shift is held, as on a real keyboard; not where the keys
    // are events that cannot carry the lock's state.
    virtual bool HoldsNumLock() const { return true; }
    // Whether a key reaches the game within a few of its fastest steps, so that a player can
    // answer before the line has run out: not where the keys queue behind a busy compositor.
    virtual bool KeysKeepPace() const { return true; }
    // Whether a match at the fastest level stays within a few times its ideal on the screen on
    // a busy machine, keys and grabs included, so that a window whose turn for the system
    // waits for a timer's clamp stands out: the page, whose match has a browser's Worker to
    // itself; not a desktop program, which a sanitizer on two busy cores has made near four
    // times slower.
    virtual bool HoldsFastestPace() const { return false; }
    // Whether the backend has a pointer to click with.
    virtual bool HasPointer() const = 0;
    // A left click at a point of the client area; false without a pointer.
    virtual bool Click(QPoint at) = 0;
    // The close that the window manager or compositor sends when the player closes the window.
    virtual bool RequestClose() = 0;
    // Whether that close reaches the game within a step of its slowest pace, so that the steps
    // drawn after it tell whether the game stopped at once: not where the close is a key that
    // queues behind a busy compositor.
    virtual bool CloseKeepsPace() const { return true; }

    // Waits up to `timeoutMs`; true when the game ended by itself, normally, with status 0.
    virtual bool EndsCleanly(int timeoutMs) = 0;
    // How it ended, for a failure message.
    virtual QString Ending() const = 0;
    // The status it ended with; -1 while it runs, and when it crashed or never started.
    virtual int ExitCode() const = 0;
    // Everything the game wrote to its output and to its error output so far.
    virtual QString Output() = 0;
    virtual QString Errors() = 0;
    // Waits until the game's process has mapped one of `files` (libraries and plugins by file
    // name, "libqxcb.so") and gives it; empty when it ended, or mapped none within `timeoutMs`.
    QString WaitForFile(const QStringList &files, int timeoutMs) const;
    // The sanitizers' reports in the error output, empty when there are none.
    QString SanitizerReports();
    // Closes the game if it still runs; empty when it then ended cleanly within `timeoutMs`
    // and reported nothing, otherwise what went wrong.
    QString CloseAndCheck(int timeoutMs);
    // What a test's cleanup asks of its game: after a test that passed, CloseAndCheck; after
    // one that failed, which may have left the game anywhere, only its sanitizer reports.
    QString AfterTest(bool passed, int timeoutMs);

    // Polls `ready` on fresh grabs of `area` every few ms until it holds or `timeoutMs` pass;
    // `last` gets the last grab, for a failure message.
    bool WaitFor(const QRect &area, const std::function<bool(const QImage &)> &ready, int timeoutMs,
                 QImage *last = nullptr) const;
    // For a moment timed to the ms: polls `ready` on grabs of `area` every quarter ms and gives
    // the ms since the start when it first held, negative when it did not within `timeoutMs` of
    // the start.
    double MsUntil(const QRect &area, const std::function<bool(const QImage &)> &ready,
                   int timeoutMs) const;
};

#endif
