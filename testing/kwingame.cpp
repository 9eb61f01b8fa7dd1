#include "kwingame.h"

#include "swaygame.h"

#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace {

// Generous: a compositor that has only just started may take a while to map the game on a
// busy machine.
constexpr int WindowLimitMs = 30000;
// How long the window must keep its place to count as placed.
constexpr int InPlaceMs = 150;
// The evdev code of the left pointer button.
constexpr int LeftButton = 272;

} // namespace

KWinDisplay::KWinDisplay(bool xwayland) : xwayland_(xwayland), session_(xwayland)
{
    const auto prepare = [this](QProcess &process) {
        session_.Prepare(process, QStringLiteral(MURUTEKA_KWIN_FAKE_INPUT), {});
    };
    if (!session_.IsRunning()) {
        failure_ = session_.Failure();
    } else if (!input_.Start(prepare)) {
        failure_ = input_.Failure();
    }
}

std::unique_ptr<GameUnderTest> KWinDisplay::NewGame(const QString &binary)
{
    return NewKWinGame(binary);
}

std::unique_ptr<KWinGame> KWinDisplay::NewKWinGame(const QString &binary)
{
    return std::make_unique<KWinGame>(session_, input_, binary, xwayland_);
}

KWinGame::KWinGame(const KWinSession &session, VirtualKeyboard &input, QString binary,
                   bool xwayland)
    : session_(session), input_(input), binary_(std::move(binary)), xwayland_(xwayland)
{}

bool KWinGame::Launch(const QStringList &environment, const QStringList &arguments)
{
    const QStringList settings =
        QStringList{xwayland_ ? QStringLiteral("QT_QPA_PLATFORM=xcb")
                              : QStringLiteral("QT_QPA_PLATFORM=wayland")} +
        environment;
    session_.Prepare(process_.Process(), binary_, arguments, settings);
    return process_.Launch();
}

bool KWinGame::Start(const QStringList &environment, const QStringList &arguments)
{
    if (!Launch(environment, arguments)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // On X11 the game centres its window once KWin has framed it, and so moves it from where
    // KWin first put it; on Wayland KWin alone places it. KWin itself may move a window it has
    // just mapped once more: the window counts as shown once it stands where it belongs and has
    // stayed there a while.
    const auto placed = [this] {
        const QPoint off = window_.frame.center() - KWinSession::Screen.center();
        return !xwayland_ || (qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1);
    };
    QElapsedTimer inPlace;
    KWinWindow last;
    while (clock.elapsed() < WindowLimitMs && IsRunning()) {
        window_ = session_.WindowOf(Pid());
        if (!window_.IsValid() || !placed() || window_.frame != last.frame ||
            window_.client != last.client) {
            last = window_;
            inPlace.start();
        } else if (inPlace.elapsed() >= InPlaceMs) {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

bool KWinGame::Press(GameKey key)
{
    return input_.Press(WaylandGame::Code(key));
}

bool KWinGame::Release(GameKey key)
{
    return input_.Release(WaylandGame::Code(key));
}

bool KWinGame::Click(QPoint at)
{
    const QPoint point = window_.client.topLeft() + at;
    return input_.Send(QStringLiteral("move %1 %2").arg(point.x()).arg(point.y())) &&
           input_.Send(QStringLiteral("button %1 1").arg(LeftButton)) &&
           input_.Send(QStringLiteral("button %1 0").arg(LeftButton));
}
