#include "muttergame.h"

#include "swaygame.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <utility>

namespace {

// mutter hands the lock on to XWayland with the next modifiers it sends.
constexpr int LockLimitMs = 2000;
constexpr int LockRounds = 3;
// How long XWayland must keep the lock before the keys that follow can count on it.
constexpr int LockSettledMs = 150;
// The Num Lock key's evdev code.
constexpr unsigned int KeyNumLock = 69;

// This program reaches mutter's X server with the authority that mutter wrote.
QString OpenedBy(const WaylandSession &session)
{
    qputenv("XAUTHORITY", QFile::encodeName(session.XAuthority()));
    return session.XDisplay();
}

} // namespace

MutterDisplay::MutterDisplay()
    : session_(1, WaylandSession::Compositor::Mutter), x_(OpenedBy(session_))
{
    if (!session_.IsRunning()) {
        failure_ = session_.Failure();
    } else if (!x_.IsOpen()) {
        failure_ = QStringLiteral("no connection to mutter's X server ") + session_.XDisplay();
    } else if (!keyboard_.Start(session_, QStringLiteral(MURUTEKA_MUTTER_KEYBOARD))) {
        failure_ = keyboard_.Failure();
    }
}

std::unique_ptr<GameUnderTest> MutterDisplay::NewGame(const QString &binary)
{
    return NewMutterGame(binary);
}

std::unique_ptr<MutterGame> MutterDisplay::NewMutterGame(const QString &binary)
{
    return std::make_unique<MutterGame>(session_, x_, keyboard_, binary);
}

MutterGame::MutterGame(const WaylandSession &session, const XSession &x, VirtualKeyboard &keyboard,
                       QString binary)
    : X11Game(x, session.XDisplay(), std::move(binary)), session_(session), x_(x),
      keyboard_(keyboard)
{}

bool MutterGame::Launch(const QStringList &environment, const QStringList &arguments)
{
    // As GNOME's session hands them to the programs it starts.
    const QStringList desktop{
        QStringLiteral("XDG_SESSION_TYPE=wayland"),
        QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"),
        QStringLiteral("XDG_RUNTIME_DIR=") + session_.RuntimeDir(),
        QStringLiteral("WAYLAND_DISPLAY=") + session_.Socket(),
        QStringLiteral("XAUTHORITY=") + session_.XAuthority(),
    };
    return X11Game::Launch(desktop + environment, arguments);
}

bool MutterGame::Start(const QStringList &environment, const QStringList &arguments)
{
    // XWayland learns mutter's lock once the window has the keyboard, and a moment later.
    return X11Game::Start(environment, arguments) && (!numLock_ || SetNumLock(*numLock_));
}

bool MutterGame::SetNumLock(bool on)
{
    numLock_ = on;
    if (!keyboard_.SetNumLock(on)) {
        return false;
    }
    // XWayland learns the lock from mutter only while one of its windows has the keyboard.
    if (Window() == 0) {
        return true;
    }
    // Now and then XWayland holds the opposite of mutter's lock after a window got the
    // keyboard; the game reads XWayland's, so the lock is tapped until XWayland keeps it.
    for (int round = 0; round < LockRounds; ++round) {
        if (round > 0 && !(keyboard_.Press(KeyNumLock) && keyboard_.Release(KeyNumLock))) {
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer held;
        while (clock.elapsed() <= LockLimitMs) {
            if (x_.NumLock() != on) {
                held.invalidate();
            } else if (!held.isValid()) {
                held.start();
            } else if (held.elapsed() >= LockSettledMs) {
                return true;
            }
            QThread::msleep(1);
        }
    }
    return false;
}

bool MutterGame::Press(GameKey key)
{
    return keyboard_.Press(WaylandGame::Code(key));
}

bool MutterGame::Release(GameKey key)
{
    return keyboard_.Release(WaylandGame::Code(key));
}
