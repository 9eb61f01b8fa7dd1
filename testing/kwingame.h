#ifndef MURUTEKA_TESTING_KWINGAME_H
#define MURUTEKA_TESTING_KWINGAME_H

#include "gamedisplay.h"
#include "gameprocess.h"
#include "gameundertest.h"
#include "kwinsession.h"
#include "waylandsession.h"

#include <QRect>

#include <memory>

// A virtual KWin of the test program's own, with its fake input device: the game natively on
// Qt's Wayland plugin ("kwin") or as an X11 client of XWayland ("kwin-xwayland").
class KWinDisplay : public GameDisplay
{
public:
    explicit KWinDisplay(bool xwayland);

    QString Name() const override
    {
        return xwayland_ ? QStringLiteral("kwin-xwayland") : QStringLiteral("kwin");
    }
    bool IsRunning() const override { return failure_.isEmpty(); }
    QString Failure() const override { return failure_; }
    // The Menu key, as the session's keyboard settings make it.
    bool HasComposeKey() const override { return true; }
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;
    std::unique_ptr<class KWinGame> NewKWinGame(const QString &binary);

private:
    bool xwayland_;
    KWinSession session_;
    VirtualKeyboard input_;
    QString failure_;
};

// The game in the session: keys and clicks through KWin's fake input, the close of KWin's
// frame, the screen as KWin shows it.
class KWinGame : public GameUnderTest
{
public:
    KWinGame(const KWinSession &session, VirtualKeyboard &input, QString binary, bool xwayland);

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool IsRunning() const override { return process_.IsRunning(); }
    qint64 Pid() const override { return process_.Pid(); }
    double MsSinceStart() const override { return process_.MsSinceLaunch(); }
    QSize ClientSize() const override { return window_.client.size(); }
    bool IsShown() const override { return session_.WindowOf(Pid()).IsValid(); }
    QImage Grab(const QRect &area) const override
    {
        return session_.Grab(area.translated(window_.client.topLeft()));
    }
    double Scale() const override { return 1; }
    bool Press(GameKey key) override;
    bool Release(GameKey key) override;
    bool SetNumLock(bool on) override { return input_.SetNumLock(on); }
    bool HasPointer() const override { return true; }
    bool Click(QPoint at) override;
    bool RequestClose() override { return session_.RequestClose(Pid()); }
    bool EndsCleanly(int timeoutMs) override { return process_.EndsCleanly(timeoutMs); }
    QString Ending() const override { return process_.Ending(); }
    int ExitCode() const override { return process_.ExitCode(); }
    QString Output() override { return process_.Output(); }
    QString Errors() override { return process_.Errors(); }

    // The window as KWin had it when the game had started, and as it has it now.
    KWinWindow Window() const { return window_; }
    KWinWindow WindowNow() const { return session_.WindowOf(Pid()); }
    bool RequestMaximise() { return session_.RequestMaximise(Pid()); }

private:
    const KWinSession &session_;
    VirtualKeyboard &input_;
    QString binary_;
    bool xwayland_;
    GameProcess process_;
    KWinWindow window_;
};

#endif
