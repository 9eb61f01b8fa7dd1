#include "waylandpresents.h"

#include "gamescreen.h"
#include "waylandsession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <array>

namespace {

constexpr int FrameTimeoutMs = 10000;
constexpr int SettleMs = 300;
// Each key beats the hand before it, so the bar turns at every press and never reaches an end.
constexpr int TurnEveryMs = 40;
constexpr std::array<unsigned int, 6> Turns{VirtualKeyboard::Main2, VirtualKeyboard::Pad1,
                                            VirtualKeyboard::Main3, VirtualKeyboard::Pad2,
                                            VirtualKeyboard::Main1, VirtualKeyboard::Pad3};

qsizetype Commits(const QString &log)
{
    static const QRegularExpression commit(QStringLiteral("-> wl_surface@\\d+\\.commit\\(\\)"));
    return log.count(commit);
}

} // namespace

WaylandPresents MeasureWaylandPresents(const QString &game, const QString &keyboard, int sampleMs)
{
    WaylandPresents figures;
    const WaylandSession session;
    if (!session.IsRunning()) {
        figures.Failure = session.Failure();
        return figures;
    }
    VirtualKeyboard keys;
    if (!keys.Start(session, keyboard) || !keys.SetNumLock(true)) {
        figures.Failure = keys.Failure();
        return figures;
    }
    WaylandGame run;
    if (!run.Start(session, game, {QStringLiteral("WAYLAND_DEBUG=client")})) {
        figures.Failure = QStringLiteral("the game showed no window");
        return figures;
    }
    const QRect bar = Screen::Bar.translated(run.Window().topLeft());
    if (!WaitForScreen(
            session, bar, [](const QImage &shot) { return Screen::SplitOf(shot) == 320; },
            FrameTimeoutMs)) {
        figures.Failure = QStringLiteral("the game drew no bar");
        return figures;
    }
    QThread::msleep(SettleMs);

    // Still: the match runs, nobody has pressed a key.
    QString log = run.Errors();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(static_cast<unsigned long>(sampleMs));
    QString later = run.Errors();
    figures.StillPerSecond = static_cast<double>(Commits(later.mid(log.size()))) * 1000.0 /
                             static_cast<double>(clock.elapsed());

    // Moving: the players answer each other, the bar swings about the middle.
    log = later;
    clock.restart();
    for (std::size_t turn = 0; clock.elapsed() < sampleMs; ++turn) {
        keys.Tap(Turns.at(turn % Turns.size()));
        QThread::msleep(TurnEveryMs);
    }
    later = run.Errors();
    figures.MovingPerSecond = static_cast<double>(Commits(later.mid(log.size()))) * 1000.0 /
                              static_cast<double>(clock.elapsed());

    session.RequestClose(run.Pid());
    run.EndsCleanly(FrameTimeoutMs);
    return figures;
}
