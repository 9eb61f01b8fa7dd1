#ifndef MURUTEKA_TESTING_X11GAME_H
#define MURUTEKA_TESTING_X11GAME_H

#include "gamedisplay.h"
#include "gameprocess.h"
#include "gameundertest.h"
#include "xsession.h"

#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

class X11Game;

// A window manager on the X server: none, as on a bare server, or openbox, a small one that
// frames each window with a title bar and gives it the keyboard, as a desktop does.
enum class WindowManager
{
    None,
    Openbox,
};

// A private Xvfb and a session on it that drives it with XTEST.
class X11Display : public GameDisplay
{
public:
    // A screen of 1024 x 768 with no window manager unless told otherwise.
    explicit X11Display(QSize screen = QSize(1024, 768),
                        WindowManager manager = WindowManager::None);
    ~X11Display() override;
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;
    X11Display(X11Display &&) = delete;
    X11Display &operator=(X11Display &&) = delete;

    QString Name() const override { return QStringLiteral("x11"); }
    bool IsRunning() const override { return failure_.isEmpty(); }
    QString Failure() const override { return failure_; }
    // Bound to a spare key when a game first presses it.
    bool HasComposeKey() const override { return true; }
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;
    std::unique_ptr<X11Game> NewX11Game(const QString &binary);

    QString Display() const { return server_.Display(); }
    const XSession &Session() const { return session_; }

private:
    void StartOpenbox();

    XServer server_;
    XSession session_;
    // The window manager's settings folder, empty of any, so that it runs with its stock ones.
    QTemporaryDir windowManagerConfig_;
    QProcess windowManager_;
    QString failure_;
};

// The game on an X display: keys by XTEST, the window manager's close message, and the screen
// read back from the root window.
class X11Game : public GameUnderTest
{
public:
    X11Game(const XSession &session, QString display, QString binary);

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    bool IsRunning() const override { return process_.IsRunning(); }
    qint64 Pid() const override { return process_.Pid(); }
    double MsSinceStart() const override { return process_.MsSinceLaunch(); }
    QSize ClientSize() const override;
    bool IsShown() const override { return window_ != 0 && session_.IsShown(window_); }
    QImage Grab(const QRect &area) const override { return session_.Grab(window_, area); }
    double Scale() const override { return 1; }
    bool Press(GameKey key) override;
    bool Release(GameKey key) override;
    bool SetNumLock(bool on) override;
    bool HasPointer() const override { return true; }
    bool Click(QPoint at) override;
    bool RequestClose() override;
    bool EndsCleanly(int timeoutMs) override { return process_.EndsCleanly(timeoutMs); }
    QString Ending() const override { return process_.Ending(); }
    int ExitCode() const override { return process_.ExitCode(); }
    QString Output() override { return process_.Output(); }
    QString Errors() override { return process_.Errors(); }

    // The game's window, found by Start: the client, inside a window manager's frame if any.
    unsigned long Window() const { return window_; }
    long ResidentKiB() const { return process_.ResidentKiB(); }
    // Start looks for the window every CloseWatch rather than every 10 ms, for a start that is
    // timed to the ms; set before Start.
    void WatchClosely() { windowPoll_ = CloseWatch; }

    // The X keysym of a game key.
    static unsigned long Keysym(GameKey key);

private:
    const XSession &session_;
    QString display_;
    QString binary_;
    GameProcess process_;
    unsigned long window_ = 0;
    std::chrono::microseconds windowPoll_{10000};
};

#endif
