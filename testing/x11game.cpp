/*
 * Runs a game on a private X server and plays it through that server. X11Display brings up the
 * server, then a session on it, then openbox if asked for; a step that fails leaves a text, and
 * the display counts as running while that text is empty. The games it makes borrow its session by
 * reference, so the display has to outlive them. Start launches the process and looks for its
 * window, and the window id it stores is what clicks, grabs and the close request work on.
 */
#include "x11game.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/keysym.h>

#include <thread>
#include <utility>

namespace {

// Generous: a window manager that has only just started may take a while to frame the game
// on a busy machine.
constexpr int WindowLimitMs = 30000;
// How long the window manager may take to take over the screen, and to end.
constexpr int WindowManagerLimitMs = 15000;

} // namespace

X11Display::X11Display(QSize screen, WindowManager manager)
    : server_(screen), session_(server_.Display())
{
    // Tested in the order in which the parts depend on each other, so the text names the earliest
    // cause.
    if (!server_.IsRunning()) {
        failure_ = QStringLiteral("Xvfb did not start");
    } else if (!session_.IsOpen()) {
        failure_ = QStringLiteral("no connection to Xvfb");
    } else if (manager == WindowManager::Openbox) {
        StartOpenbox();
    }
}

// Openbox is ended in the body, while the server and the session are still up, since members are
// destroyed only afterwards. It is asked to end first and killed if 15 s were not enough.
X11Display::~X11Display()
{
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        if (!windowManager_.waitForFinished(WindowManagerLimitMs)) {
            windowManager_.kill();
            windowManager_.waitForFinished();
        }
    }
}

void X11Display::StartOpenbox()
{
    if (!windowManagerConfig_.isValid()) {
        failure_ = QStringLiteral("no folder for openbox's settings");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Display());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), windowManagerConfig_.path());
    windowManager_.setProcessEnvironment(env);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted()) {
        failure_ = QStringLiteral("openbox did not start: ") + windowManager_.errorString();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // A started process does not manage windows yet. A game that opened its window before this
    // point could find itself without a frame or the keyboard.
    while (!session_.HasWindowManager()) {
        if (windowManager_.state() == QProcess::NotRunning ||
            clock.elapsed() > WindowManagerLimitMs) {
            failure_ = QStringLiteral("openbox did not take over the screen");
            return;
        }
        QThread::msleep(10);
    }
}

std::unique_ptr<GameUnderTest> X11Display::NewGame(const QString &binary)
{
    return NewX11Game(binary);
}

std::unique_ptr<X11Game> X11Display::NewX11Game(const QString &binary)
{
    return std::make_unique<X11Game>(session_, Display(), binary);
}

X11Game::X11Game(const XSession &session, QString display, QString binary)
    : session_(session), display_(std::move(display)), binary_(std::move(binary))
{}

bool X11Game::Launch(const QStringList &environment, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // A platform inherited from the tester's shell, such as wayland or offscreen, would keep the
    // game off this display. It goes before ApplySettings, so that the caller's own settings are
    // applied last.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ApplySettings(env, environment);
    process_.Process().setProcessEnvironment(env);
    process_.Process().setProgram(binary_);
    process_.Process().setArguments(arguments);
    return process_.Launch();
}

bool X11Game::Start(const QStringList &environment, const QStringList &arguments)
{
    if (!Launch(environment, arguments)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A game that ends early stops the wait at once. Otherwise, at the default 10 ms between
    // looks, there are at most about 3000 of them.
    while (window_ == 0 && IsRunning() && clock.elapsed() < WindowLimitMs) {
        window_ = session_.WindowOfProcess(Pid());
        if (window_ == 0) {
            std::this_thread::sleep_for(windowPoll_);
        }
    }
    // After the time limit the process may still be running although Start says false.
    if (window_ == 0) {
        return false;
    }
    // Without a window manager nobody else gives the window the keyboard.
    session_.Focus(window_);
    return true;
}

QSize X11Game::ClientSize() const
{
    return window_ != 0 ? session_.ClientSize(window_) : QSize();
}

// The keypad has keysyms of its own, so Pad1 and Main1 lead to different keys. Num Lock still
// decides whether the game sees a digit from the pad.
unsigned long X11Game::Keysym(GameKey key)
{
    switch (key) {
    case GameKey::Main1:
        return XK_1;
    case GameKey::Main2:
        return XK_2;
    case GameKey::Main3:
        return XK_3;
    case GameKey::Pad1:
        return XK_KP_1;
    case GameKey::Pad2:
        return XK_KP_2;
    case GameKey::Pad3:
        return XK_KP_3;
    case GameKey::PadEnter:
        return XK_KP_Enter;
    case GameKey::Escape:
        return XK_Escape;
    case GameKey::Enter:
        return XK_Return;
    case GameKey::Space:
        return XK_space;
    case GameKey::Tab:
        return XK_Tab;
    case GameKey::Left:
        return XK_Left;
    case GameKey::Right:
        return XK_Right;
    case GameKey::Up:
        return XK_Up;
    case GameKey::Down:
        return XK_Down;
    case GameKey::LeftShift:
        return XK_Shift_L;
    case GameKey::RightShift:
        return XK_Shift_R;
    case GameKey::LeftCtrl:
        return XK_Control_L;
    case GameKey::LeftAlt:
        return XK_Alt_L;
    case GameKey::Compose:
        return XK_Multi_key;
    }
    return XK_VoidSymbol;
}

bool X11Game::Press(GameKey key)
{
    // The server's keyboard has no compose key of its own: it goes on a spare key when needed.
    if (key == GameKey::Compose && !session_.Bind(XK_Multi_key)) {
        return false;
    }
    session_.Press(Keysym(key));
    return true;
}

// Compose needs no binding here: the keysym leads to the same key that Press bound.
bool X11Game::Release(GameKey key)
{
    session_.Release(Keysym(key));
    return true;
}

// Reads the state back from the server, so true means that it really is as asked.
bool X11Game::SetNumLock(bool on)
{
    session_.SetNumLock(on);
    return session_.NumLock() == on;
}

bool X11Game::Click(QPoint at)
{
    session_.Click(window_, at);
    return true;
}

// True says that the message was sent; the game decides what to do with it and may still be
// running.
bool X11Game::RequestClose()
{
    if (window_ == 0) {
        return false;
    }
    session_.RequestClose(window_);
    return true;
}
