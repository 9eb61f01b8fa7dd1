#include "waylandpresents.h"

#include "gamescreen.h"
#include "waylandsession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr int FrameTimeoutMs = 10000;
constexpr int SettleMs = 300;

qsizetype Commits(const QString &log)
{
    static const QRegularExpression commit(QStringLiteral("-> wl_surface@\\d+\\.commit\\(\\)"));
    return log.count(commit);
}

// Commits per second from the first commit that drew on the bar to the last, in a stretch of
// the game's WAYLAND_DEBUG log; -1 when the bar was not drawn twice.
double BarCommitRate(const QString &log)
{
    static const QRegularExpression line(
        QStringLiteral("^\\[\\s*(\\d+\\.\\d+)\\]\\s+-> wl_surface@\\d+\\.(damage_buffer\\(\\d+, "
                       "(\\d+),|commit\\(\\))"),
        QRegularExpression::MultilineOption);
    bool onBar = false;
    int commits = 0;
    int commitsAtLast = 0;
    double first = -1;
    double last = -1;
    for (const QRegularExpressionMatch &match : line.globalMatch(log)) {
        if (!match.captured(3).isEmpty()) {
            onBar = onBar || match.captured(3).toInt() == Screen::Bar.top();
            continue;
        }
        const double at = match.captured(1).toDouble();
        if (first >= 0) {
            ++commits;
        }
        if (onBar) {
            if (first < 0) {
                first = at;
            }
            last = at;
            commitsAtLast = commits;
        }
        onBar = false;
    }
    return last > first ? commitsAtLast * 1000.0 / (last - first) : -1;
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
    const QImage noOk = session.Grab(Screen::Command1.translated(run.Window().topLeft()));
    const QImage noRematch = session.Grab(Screen::Command2.translated(run.Window().topLeft()));
    QThread::msleep(SettleMs);

    // Still: the match runs, nobody has pressed a key.
    QString log = run.Errors();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(static_cast<unsigned long>(sampleMs));
    QString later = run.Errors();
    figures.StillPerSecond = static_cast<double>(Commits(later.mid(log.size()))) * 1000.0 /
                             static_cast<double>(clock.elapsed());

    // Moving: the first player pushes alone from the middle to the end. The log tells when each
    // commit went out and what it covered; the rate is that of the commits from the bar's first
    // moved frame to its last.
    log = run.Errors();
    if (!keys.Tap(VirtualKeyboard::Main2) ||
        !WaitForScreen(
            session, bar, [](const QImage &shot) { return Screen::SplitOf(shot) == 637; },
            FrameTimeoutMs)) {
        figures.Failure = QStringLiteral("the bar did not run to the end");
        return figures;
    }
    figures.MovingPerSecond = BarCommitRate(run.Errors().mid(log.size()));

    // Paused: a rematch, then Escape; the speed controls are up and nothing moves.
    const QRect ok = Screen::Command1.translated(run.Window().topLeft());
    const QRect rematch = Screen::Command2.translated(run.Window().topLeft());
    if (!WaitForScreen(
            session, rematch, [&noRematch](const QImage &shot) { return shot != noRematch; },
            FrameTimeoutMs) ||
        !keys.Tap(VirtualKeyboard::Enter) ||
        !WaitForScreen(
            session, bar, [](const QImage &shot) { return Screen::SplitOf(shot) == 320; },
            FrameTimeoutMs) ||
        !keys.Tap(VirtualKeyboard::Escape) ||
        !WaitForScreen(
            session, ok, [&noOk](const QImage &shot) { return shot != noOk; }, FrameTimeoutMs)) {
        // The paused figure stays unmeasured.
        session.RequestClose(run.Pid());
        run.EndsCleanly(FrameTimeoutMs);
        return figures;
    }
    QThread::msleep(SettleMs);
    log = run.Errors();
    clock.restart();
    QThread::msleep(static_cast<unsigned long>(sampleMs));
    later = run.Errors();
    figures.PausedPerSecond = static_cast<double>(Commits(later.mid(log.size()))) * 1000.0 /
                              static_cast<double>(clock.elapsed());

    session.RequestClose(run.Pid());
    run.EndsCleanly(FrameTimeoutMs);
    return figures;
}
