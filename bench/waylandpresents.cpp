#include "waylandpresents.h"

#include "gamescreen.h"
#include "player.h"
#include "sample.h"
#include "swaygame.h"
#include "waylandtap.h"

namespace {

constexpr int SampleMs = 1000;

// Commits per second from the first commit that drew on the bar to the last; -1 when the bar
// was not drawn twice.
double BarCommitRate(const std::vector<WaylandTap::Commit> &commits, std::size_t from)
{
    int counted = 0;
    int countedAtLast = 0;
    const WaylandTap::Commit *first = nullptr;
    const WaylandTap::Commit *last = nullptr;
    for (std::size_t i = from; i < commits.size(); ++i) {
        const WaylandTap::Commit &commit = commits.at(i);
        counted += first != nullptr ? 1 : 0;
        if (commit.Damage.intersects(Screen::Bar)) {
            first = first != nullptr ? first : &commit;
            last = &commit;
            countedAtLast = counted;
        }
    }
    if (first == nullptr || last->At <= first->At) {
        return -1;
    }
    return countedAtLast * 1000.0 /
           std::chrono::duration<double, std::milli>(last->At - first->At).count();
}

// Commits per second over the sample, the game left as it is.
double CommitRate(const WaylandTap &tap)
{
    const auto total = [&tap] {
        return static_cast<double>(tap.Commits().size());
    };
    return PerSecondOver(SampleMs, total);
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
    // The game reaches the compositor through the tap, which sees each frame it commits.
    WaylandTap tap(display.Session());
    if (!tap.IsListening()) {
        presents.Failure = tap.Failure();
        return presents;
    }
    const std::unique_ptr<WaylandGame> run = display.NewWaylandGame(game);
    run->SetTap(&tap);
    Player player(*run);
    if (!player.Start()) {
        presents.Failure = QStringLiteral("the game showed no bar: ") + player.Seen();
        return presents;
    }
    Sleep(SettleMs);

    // Still: the match runs, nobody has pressed a key.
    PresentFigures &figures = presents.Figures;
    figures.StillPerSecond = CommitRate(tap);

    // Moving: the first player pushes alone from the middle to the end; the rate is that of
    // the commits from the bar's first moved frame to its last.
    const std::size_t before = tap.Commits().size();
    if (!player.PlayToWin(true, GameKey::Main2)) {
        presents.Failure = QStringLiteral("the bar did not run to the end: ") + player.Seen();
        return presents;
    }
    figures.MovingPerSecond = BarCommitRate(tap.Commits(), before);

    // Paused: a rematch, then Escape; the speed controls are up and nothing moves. Otherwise
    // the paused figure stays unmeasured.
    const auto atStart = [](int front) {
        return front == 320;
    };
    if (player.AwaitRematch() && run->Tap(GameKey::Enter) &&
        player.WaitForFront(atStart, "the rematch's first step") && player.Pause()) {
        Sleep(SettleMs);
        figures.PausedPerSecond = CommitRate(tap);
    }
    // The game that measured must also end as it should; a figure from a faulty run is none.
    const QString ending = run->CloseAndCheck(FrameTimeoutMs);
    if (!ending.isEmpty()) {
        presents.Failure = ending;
    }
    return presents;
}
