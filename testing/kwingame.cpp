#include "kwingame.h"

#include "swaygame.h"

#include <QElapsedTimer>
#include <QFile>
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
    } else if (!session_.OffersScreenshots() && !OpenX()) {
        failure_ = QStringLiteral("KWin offers no screenshots: KWin 6 takes them only while it "
                                  "composites with OpenGL, which its virtual screen does only "
                                  "on a GPU's render node (/dev/dri/renderD*)");
    } else if (!input_.Start(prepare)) {
        failure_ = input_.Failure();
    }
}

bool KWinDisplay::OpenX()
{
    if (!xwayland_) {
        return false;
    }
    qputenv("XAUTHORITY", QFile::encodeName(session_.XAuthority()));
    x_ = std::make_unique<XSession>(session_.XDisplay());
    return x_->IsOpen();
}

std::unique_ptr<GameUnderTest> KWinDisplay::NewGame(const QString &binary)
{
    return NewKWinGame(binary);
}

std::unique_ptr<KWinGame> KWinDisplay::NewKWinGame(const QString &binary)
{
    return std::make_unique<KWinGame>(session_, input_, x_.get(), binary, xwayland_);
}

KWinGame::KWinGame(const KWinSession &session, VirtualKeyboard &input, const XSession *x,
                   QString binary, bool xwayland)
    : session_(session), input_(input), x_(x), binary_(std::move(binary)), xwayland_(xwayland)
{}

bool KWinGame::Start(const QStringList &environment, const QStringList &arguments)
{
    const QStringList settings =
        QStringList{xwayland_ ? QStringLiteral("QT_QPA_PLATFORM=xcb")
                              : QStringLiteral("QT_QPA_PLATFORM=wayland")} +
        environment;
    session_.Prepare(process_.Process(), binary_, arguments, settings);
    if (!process_.Launch()) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // KWin may move a window it has just mapped once more, when it places the frame it has
    // decorated it with: the window counts as shown once it has stayed in one place a while.
    QElapsedTimer inPlace;
    KWinWindow last;
    while (clock.elapsed() < WindowLimitMs && IsRunning()) {
        window_ = session_.WindowOf(Pid());
        xWindow_ = x_ != nullptr ? x_->WindowOfProcess(Pid()) : 0;
        const bool found = window_.IsValid() && (x_ == nullptr || xWindow_ != 0);
        if (!found || window_.frame != last.frame || window_.client != last.client) {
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
