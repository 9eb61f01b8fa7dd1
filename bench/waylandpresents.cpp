#include "waylandpresents.h"

#include "gamescreen.h"
#include "sample.h"
#include "swaygame.h"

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
double CommitRate(GameUnderTest &run)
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

WaylandPresents MeasureWaylandPresents(const QString &game)
{
    WaylandPresents presents;
    SwayDisplay display;
    if (!display.IsRunning()) {
        presents.Failure = display.Failure();
        return presents;
    }
    const std::unique_ptr<GameUnderTest> run = display.NewGame(game);
    if (!run->SetNumLock(true)) {
        presents.Failure = QStringLiteral("the keyboard did not take Num Lock");
        return presents;
    }
    if (!run->Start({QStringLiteral("WAYLAND_DEBUG=client")})) {
        presents.Failure = QStringLiteral("the game showed no window");
        return presents;
    }
    using Screen::Bar;
    using Screen::Command1;
    using Screen::Command2;
    if (!run->WaitFor(Bar, SplitAt(320), FrameTimeoutMs)) {
        presents.Failure = QStringLiteral("the game drew no bar");
        return presents;
    }
    const QImage noOk = run->Grab(Command1);
    const QImage noRematch = run->Grab(Command2);
    Sleep(SettleMs);

    // Still: the match runs, nobody has pressed a key.
    PresentFigures &figures = presents.Figures;
    figures.StillPerSecond = CommitRate(*run);

    // Moving: the first player pushes alone from the middle to the end. The log tells when each
    // commit went out and what it covered; the rate is that of the commits from the bar's first
    // moved frame to its last.
    const QString log = run->Errors();
    if (!run->Tap(GameKey::Main2) || !run->WaitFor(Bar, SplitAt(637), FrameTimeoutMs)) {
        presents.Failure = QStringLiteral("the bar did not run to the end");
        return presents;
    }
    figures.MovingPerSecond = BarCommitRate(run->Errors().mid(log.size()));

    // Paused: a rematch, then Escape; the speed controls are up and nothing moves. Otherwise
    // the paused figure stays unmeasured.
    if (run->WaitFor(Command2, Unlike(noRematch), FrameTimeoutMs) && run->Tap(GameKey::Enter) &&
        run->WaitFor(Bar, SplitAt(320), FrameTimeoutMs) && run->Tap(GameKey::Escape) &&
        run->WaitFor(Command1, Unlike(noOk), FrameTimeoutMs)) {
        Sleep(SettleMs);
        figures.PausedPerSecond = CommitRate(*run);
    }
    // The game that measured must also end as it should; a figure from a faulty run is none.
    const QString ending = run->CloseAndCheck(FrameTimeoutMs);
    if (!ending.isEmpty()) {
        presents.Failure = ending;
    }
    return presents;
}
