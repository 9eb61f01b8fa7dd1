#ifndef MURUTEKA_TESTING_MUTTERWAYLANDGAME_H
#define MURUTEKA_TESTING_MUTTERWAYLANDGAME_H

#include "gamedisplay.h"
#include "gameprocess.h"
#include "gameundertest.h"
#include "screencast.h"
#include "waylandsession.h"

#include <QRect>

// A headless GNOME mutter of the test program's own, as MutterDisplay starts it, for the game
// natively on Qt's Wayland plugin: keys through mutter's remote desktop, the screen through its
// screen cast.
class MutterWaylandDisplay : public GameDisplay
{
public:
    MutterWaylandDisplay();

    QString Name() const override { return QStringLiteral("mutter-wayland"); }
    bool IsRunning() const override { return failure_.isEmpty(); }
    QString Failure() const override { return failure_; }
    // The system's keyboard settings that mutter starts with make the Menu key compose.
    bool HasComposeKey() const override { return true; }
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;

    const WaylandSession &Session() const { return session_; }
    const ScreenCast &Screen() const { return screen_; }

private:
    WaylandSession session_;
    VirtualKeyboard keyboard_;
    ScreenCast screen_;
    QString failure_;
};

// The game as a player of GNOME gets it who names the platform (QT_QPA_PLATFORM=wayland): on
// Qt's Wayland plugin, which draws the title bar itself since mutter frames no Wayland window.
// Keys go through mutter as its own keyboard's, the close is mutter's (Alt+F4), and the window,
// which Wayland lets no other client look up, is found and read in the screen cast's pictures.
class MutterWaylandGame : public GameUnderTest
{
public:
    MutterWaylandGame(const WaylandSession &session, VirtualKeyboard &keyboard,
                      const ScreenCast &screen, QString binary);

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool IsRunning() const override { return process_.IsRunning(); }
    qint64 Pid() const override { return process_.Pid(); }
    double MsSinceStart() const override { return process_.MsSinceLaunch(); }
    QSize ClientSize() const override { return client_.size(); }
    bool IsShown() const override;
    QImage Grab(const QRect &area) const override;
    double Scale() const override { return 1; }
    // The screen cast's picture came when it came, which may be well before the grab.
    std::chrono::milliseconds GrabAge() const override
    {
        return std::chrono::ceil<std::chrono::milliseconds>(screen_.Age());
    }
    bool Press(GameKey key) override;
    bool Release(GameKey key) override;
    bool SetNumLock(bool on) override { return keyboard_.SetNumLock(on); }
    // A key through mutter's remote desktop may take 100 ms and more on a loaded machine.
    bool KeysKeepPace() const override { return false; }
    bool HasPointer() const override { return false; }
    bool Click(QPoint /*at*/) override { return false; }
    // Alt+F4, mutter's close, which takes as long as a key.
    bool RequestClose() override;
    bool CloseKeepsPace() const override { return false; }
    bool EndsCleanly(int timeoutMs) override { return process_.EndsCleanly(timeoutMs); }
    QString Ending() const override { return process_.Ending(); }
    int ExitCode() const override { return process_.ExitCode(); }
    QString Output() override { return process_.Output(); }
    QString Errors() override { return process_.Errors(); }

    // Where the client area lies on the monitor, and the window as a whole, Qt's title bar and
    // border included, as last seen.
    QRect Window() const { return client_; }
    QRect Frame() const { return frame_; }

private:
    // mutter may show a new window at the top left corner of the monitor first and move it to
    // its place only when the game next draws: the window is looked for again whenever a new
    // picture no longer shows it where it was.
    void Follow() const;

    const WaylandSession &session_;
    VirtualKeyboard &keyboard_;
    const ScreenCast &screen_;
    QString binary_;
    GameProcess process_;
    mutable QRect client_;
    mutable QRect frame_;
    mutable quint64 followed_ = 0;
    QRgb background_ = 0;
};

#endif
