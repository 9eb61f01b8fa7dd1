#ifndef MURUTEKA_TESTING_MUTTERGAME_H
#define MURUTEKA_TESTING_MUTTERGAME_H

#include "gamedisplay.h"
#include "waylandsession.h"
#include "x11game.h"
#include "xsession.h"

#include <optional>

// A headless GNOME mutter of the test program's own, on a D-Bus session of its own, with a
// keyboard through its remote desktop interface.
class MutterDisplay : public GameDisplay
{
public:
    MutterDisplay();

    QString Name() const override { return QStringLiteral("mutter"); }
    bool IsRunning() const override { return failure_.isEmpty(); }
    QString Failure() const override { return failure_; }
    // The system's keyboard settings that mutter starts with make the Menu key compose.
    bool HasComposeKey() const override { return true; }
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;
    std::unique_ptr<class MutterGame> NewMutterGame(const QString &binary);

    const WaylandSession &Session() const { return session_; }
    // The session on mutter's X server, XWayland, where the game's window and mutter's frame
    // around it are read.
    const XSession &XWayland() const { return x_; }

private:
    WaylandSession session_;
    XSession x_;
    VirtualKeyboard keyboard_;
    QString failure_;
};

// The game as a player of GNOME starts it, asking for no platform: it finds that mutter frames
// no Wayland windows and goes through XWayland, where mutter frames it. Keys go through mutter
// as its own keyboard's; the window and its pixels are read on XWayland.
class MutterGame : public X11Game
{
public:
    MutterGame(const WaylandSession &session, const XSession &x, VirtualKeyboard &keyboard,
               QString binary);

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    QImage Grab(const QRect &area) const override { return x_.GrabOwn(Window(), area); }
    // A key through mutter's remote desktop may take 100 ms and more on a loaded machine.
    bool KeysKeepPace() const override { return false; }
    bool Press(GameKey key) override;
    bool Release(GameKey key) override;
    // Once the game has its window, returns when XWayland's keyboard has the lock as asked,
    // not only mutter's; a lock asked for before the window came is waited for by Start.
    bool SetNumLock(bool on) override;

private:
    // The lock last asked for, if any.
    std::optional<bool> numLock_;
    const WaylandSession &session_;
    const XSession &x_;
    VirtualKeyboard &keyboard_;
};

#endif
