#include "waylandpresents.h"

#include "gamescreen.h"
#include "sample.h"
#include "waylandsession.h"

#include <QRegularExpression>

namespace {

constexpr int SampleMs = 1000;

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

// Commits per second over the sample, the game left as it is.
double CommitRate(WaylandGame &run)
{
    const auto total = [&run] {
        return static_cast<double>(Commits(run.Errors()));
    };
    return PerSecondOver(SampleMs, total);
}

std::function<bool(const QImage &)> SplitAt(int front)
{
    return [front](const QImage &shot) {
        return Screen::SplitOf(shot) == front;
    };
}

std::function<bool(const QImage &)> Unlike(const QImage &before)
{
    return [before](const QImage &shot) {
        return shot != before;
    };
}

} // namespace

WaylandPresents MeasureWaylandPresents(const QString &game, const QString &keyboard)
{
    WaylandPresents presents;
    const WaylandSession session;
    if (!session.IsRunning()) {
        presents.Failure = session.Failure();
        return presents;
    }
    VirtualKeyboard keys;
    if (!keys.Start(session, keyboard) || !keys.SetNumLock(true)) {
        presents.Failure = keys.Failure();
        return presents;
    }
    WaylandGame run;
    if (!run.Start(session, game, {QStringLiteral("WAYLAND_DEBUG=client")})) {
        presents.Failure = QStringLiteral("the game showed no window");
        return presents;
    }
    const QRect bar = Screen::Bar.translated(run.Window().topLeft());
    const QRect ok = Screen::Command1.translated(run.Window().topLeft());
    const QRect rematch = Screen::Command2.translated(run.Window().topLeft());
    if (!WaitForScreen(session, bar, SplitAt(320), FrameTimeoutMs)) {
        presents.Failure = QStringLiteral("the game drew no bar");
        return presents;
    }
    const QImage noOk = session.Grab(ok);
    const QImage noRematch = session.Grab(rematch);
    Sleep(SettleMs);

    // Still: the match runs, nobody has pressed a key.
    PresentFigures &figures = presents.Figures;
    figures.StillPerSecond = CommitRate(run);

    // Moving: the first player pushes alone from the middle to the end. The log tells when each
    // commit went out and what it covered; the rate is that of the commits from the bar's first
    // moved frame to its last.
    const QString log = run.Errors();
    if (!keys.Tap(VirtualKeyboard::Main2) ||
        !WaitForScreen(session, bar, SplitAt(637), FrameTimeoutMs)) {
        presents.Failure = QStringLiteral("the bar did not run to the end");
        return presents;
    }
    figures.MovingPerSecond = BarCommitRate(run.Errors().mid(log.size()));

    // Paused: a rematch, then Escape; the speed controls are up and nothing moves. Otherwise
    // the paused figure stays unmeasured.
    if (WaitForScreen(session, rematch, Unlike(noRematch), FrameTimeoutMs) &&
        keys.Tap(VirtualKeyboard::Enter) &&
        WaitForScreen(session, bar, SplitAt(320), FrameTimeoutMs) &&
        keys.Tap(VirtualKeyboard::Escape) &&
        WaitForScreen(session, ok, Unlike(noOk), FrameTimeoutMs)) {
        Sleep(SettleMs);
        figures.PausedPerSecond = CommitRate(run);
    }
    session.RequestClose(run.Pid());
    run.EndsCleanly(FrameTimeoutMs);
    return presents;
}
