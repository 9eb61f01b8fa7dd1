#ifndef MURUTEKA_TESTING_SWAYGAME_H
#define MURUTEKA_TESTING_SWAYGAME_H

#include "gamedisplay.h"
#include "gameprocess.h"
#include "gameundertest.h"
#include "waylandsession.h"

#include <QRect>

class WaylandGame;
class WaylandTap;

// A headless sway of the test program's own, with a virtual keyboard on its seat.
class SwayDisplay : public GameDisplay
{
public:
    // `scale` is the output's scale factor: 2 for a HiDPI monitor.
    explicit SwayDisplay(int scale = 1);

    QString Name() const override { return QStringLiteral("wayland"); }
    bool IsRunning() const override { return failure_.isEmpty(); }
    QString Failure() const override { return failure_; }
    // The virtual keyboard's Menu key.
    bool HasComposeKey() const override { return true; }
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;
    std::unique_ptr<WaylandGame> NewWaylandGame(const QString &binary);

    const WaylandSession &Session() const { return session_; }

private:
    WaylandSession session_;
    VirtualKeyboard keyboard_;
    int scale_;
    QString failure_;
};

// The game in the session, on Qt's Wayland plugin: keys with real evdev codes, the compositor's
// close and cursor, the screen read back by grim.
class WaylandGame : public GameUnderTest
{
public:
    WaylandGame(const WaylandSession &session, VirtualKeyboard &keyboard, QString binary,
                int scale);

    // With a tap, the game reaches the compositor through it; set before Start.
    void SetTap(const WaylandTap *tap) { tap_ = tap; }

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool IsRunning() const override { return process_.IsRunning(); }
    qint64 Pid() const override { return process_.Pid(); }
    double MsSinceStart() const override { return process_.MsSinceLaunch(); }
    QSize ClientSize() const override { return window_.size(); }
    bool IsShown() const override { return !session_.WindowOf(owner_).isEmpty(); }
    QImage Grab(const QRect &area) const override
    {
        return session_.Grab(area.translated(window_.topLeft()));
    }
    double Scale() const override { return scale_; }
    bool Press(GameKey key) override { return keyboard_.Press(Code(key)); }
    bool Release(GameKey key) override { return keyboard_.Release(Code(key)); }
    bool SetNumLock(bool on) override { return keyboard_.SetNumLock(on); }
    // The compositor's own cursor does not reach the game's window yet: no pointer.
    bool HasPointer() const override { return false; }
    bool Click(QPoint /*at*/) override { return false; }
    bool RequestClose() override { return session_.RequestClose(owner_); }
    bool EndsCleanly(int timeoutMs) override { return process_.EndsCleanly(timeoutMs); }
    QString Ending() const override { return process_.Ending(); }
    int ExitCode() const override { return process_.ExitCode(); }
    QString Output() override { return process_.Output(); }
    QString Errors() override { return process_.Errors(); }

    // The process that the compositor takes for the window's client: the game, or, through a
    // tap, the tap's.
    qint64 WindowOwner() const { return owner_; }
    // Where the window's client area lies on the screen, as found by Start.
    QRect Window() const { return window_; }

    // The evdev code of a game key.
    static unsigned int Code(GameKey key);

private:
    const WaylandSession &session_;
    VirtualKeyboard &keyboard_;
    QString binary_;
    int scale_;
    const WaylandTap *tap_ = nullptr;
    GameProcess process_;
    qint64 owner_ = 0;
    QRect window_;
};

#endif
