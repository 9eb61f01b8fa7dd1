#include "waylandtap.h"
#include "gamescreen.h"
#include "player.h"
#include "swaygame.h"

#include <QTest>

#include <memory>

using namespace Screen;

namespace {

// The commits since `from` that drew on the bar, and of them those that drew nothing else.
struct BarCommits
{
    int Any = 0;
    int Only = 0;
};

BarCommits CommitsOnBar(const std::vector<WaylandTap::Commit> &commits, std::size_t from)
{
    BarCommits count;
    for (std::size_t i = from; i < commits.size(); ++i) {
        const QRect &damage = commits.at(i).Damage;
        count.Any += damage.intersects(Bar) ? 1 : 0;
        count.Only += !damage.isEmpty() && Bar.contains(damage) ? 1 : 0;
    }
    return count;
}

} // namespace

// The tap on the game's Wayland connection as the benchmark reads it: each frame the game
// commits, when it went out and the part of the window it drew anew.
class WaylandTapTest : public QObject
{
    Q_OBJECT

private slots:
    void commitsTellWhatWasDrawn();
};

void WaylandTapTest::commitsTellWhatWasDrawn()
{
    SwayDisplay display;
    QVERIFY2(display.IsRunning(), qPrintable(display.Failure()));
    WaylandTap tap(display.Session());
    QVERIFY2(tap.IsListening(), qPrintable(tap.Failure()));
    const std::unique_ptr<WaylandGame> game =
        display.NewWaylandGame(QStringLiteral(MURUTEKA_BINARY));
    game->SetTap(&tap);
    Player player(*game);
    QVERIFY2(player.Start(), qPrintable(player.Seen()));

    // The first frame draws the whole window.
    const std::vector<WaylandTap::Commit> first = tap.Commits();
    QVERIFY(!first.empty());
    QRect drawn;
    for (const WaylandTap::Commit &commit : first) {
        drawn = drawn.united(commit.Damage);
    }
    QCOMPARE(drawn, QRect(QPoint(), game->ClientSize()));

    // While nobody presses a key the bar stands still and is not drawn again.
    const std::size_t still = tap.Commits().size();
    QVERIFY2(player.HoldsAt(320), qPrintable(player.Seen()));
    QCOMPARE(CommitsOnBar(tap.Commits(), still).Any, 0);

    // A push to the end draws the bar at each of its steps, one frame after another, and most
    // of those frames draw on the bar alone.
    const std::size_t pushed = tap.Commits().size();
    QVERIFY2(player.PlayToWin(true, GameKey::Main2), qPrintable(player.Seen()));
    const std::vector<WaylandTap::Commit> commits = tap.Commits();
    const BarCommits onBar = CommitsOnBar(commits, pushed);
    // 107 steps; a compositor may let some frames wait for the one before.
    QVERIFY2(onBar.Any >= 20 && onBar.Only >= onBar.Any / 2,
             qPrintable(QStringLiteral("%1 commits drew on the bar, %2 on it alone")
                            .arg(onBar.Any)
                            .arg(onBar.Only)));
    for (std::size_t i = pushed + 1; i < commits.size(); ++i) {
        QVERIFY(commits.at(i - 1).At <= commits.at(i).At);
        QVERIFY2(QRect(QPoint(), game->ClientSize()).contains(commits.at(i).Damage) ||
                     commits.at(i).Damage.isEmpty(),
                 qPrintable(QStringLiteral("a commit drew at %1, %2, %3 x %4")
                                .arg(commits.at(i).Damage.x())
                                .arg(commits.at(i).Damage.y())
                                .arg(commits.at(i).Damage.width())
                                .arg(commits.at(i).Damage.height())));
    }

    const QString ending = game->CloseAndCheck(Player::Soon);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
    QVERIFY2(tap.Failure().isEmpty(), qPrintable(tap.Failure()));
}

QTEST_GUILESS_MAIN(WaylandTapTest)
#include "waylandtaptest.moc"
