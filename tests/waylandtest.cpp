#include "gamescreen.h"
#include "gametest.h"
#include "player.h"
#include "swaygame.h"
#include "waylandtap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace Screen;

namespace {

constexpr int Soon = Player::Soon;
// Closes in the middle of a match in a plain run; MURUTEKA_WAYLAND_CLOSES asks for more.
constexpr int DefaultCloses = 30;

} // namespace

// What only Wayland has, beside the phases that phasestest-wayland plays: the built game on Qt's
// Wayland plugin under a headless sway, closed by the compositor in each phase as a tap on the
// wire sees it, many times mid-match, and on a HiDPI output.
class WaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closeDrawsNothingMore_data();
    void closeDrawsNothingMore();
    void closeInTheMiddleOfAMatch();
    void barIsCrispAtScaleTwo();

private:
    bool Launch(const WaylandTap *tap = nullptr);
    // Closes the game as the compositor would; it must end cleanly and report nothing.
    void EndGame();

    std::unique_ptr<SwayDisplay> display_;
    std::unique_ptr<WaylandGame> game_;
    std::unique_ptr<Player> player_;
    QString lastSeen_;
};

void WaylandTest::initTestCase()
{
    // A machine that cannot run the compositor fails here, loudly.
    display_ = std::make_unique<SwayDisplay>();
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
}

bool WaylandTest::Launch(const WaylandTap *tap)
{
    game_ = display_->NewWaylandGame(QStringLiteral(MURUTEKA_BINARY));
    game_->SetTap(tap);
    player_ = std::make_unique<Player>(*game_);
    if (!player_->Start()) {
        lastSeen_ = player_->Seen();
        return false;
    }
    return true;
}

void WaylandTest::init()
{
    QVERIFY2(Launch(), qPrintable(lastSeen_));
    QCOMPARE(game_->Window().size(), QSize(638, 444));
}

void WaylandTest::cleanup()
{
    EndGame();
}

void WaylandTest::EndGame()
{
    // Whatever a test left running is closed as a player would, and must end cleanly too.
    const QString ending = EndTestGame(game_, player_);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

void WaylandTest::closeDrawsNothingMore_data()
{
    AddPhaseRows({Phase::Playing, Phase::Finishing, Phase::AwaitingRematch, Phase::Paused});
}

void WaylandTest::closeDrawsNothingMore()
{
    QFETCH(Phase, phase);
    // The game talks to the compositor through a tap that reads the messages on the wire: it
    // sees the close go to the game, and every frame and teardown that the game sends.
    EndGame();
    WaylandTap tap(display_->Session());
    QVERIFY2(tap.IsListening(), qPrintable(tap.Failure()));
    QVERIFY2(Launch(&tap), qPrintable(lastSeen_));
    QVERIFY2(player_->Reach(phase, SliderWay::ArrowKeys), qPrintable(player_->Seen()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(game_->RequestClose());
    const bool ended = game_->EndsCleanly(CloseLimitMs);
    const qint64 took = clock.elapsed();
    QVERIFY2(ended, qPrintable(QStringLiteral("%1 after %2 ms").arg(game_->Ending()).arg(took)));
    QVERIFY2(tap.WaitForHangUp(Soon), "the game's connection outlived it");
    QVERIFY2(tap.Failure().isEmpty(), qPrintable(tap.Failure()));
    const WaylandTap::Seen seen = tap.What();
    QVERIFY2(seen.framesBefore > 0, "the tap saw the game draw nothing at all");
    QVERIFY2(seen.closed, "the close never reached the game");
    // A paint that was on its way when the game read the close may still go out; nothing after.
    // Without the game's word on when it read the close, every frame after the close counts.
    const int late = seen.answered ? seen.framesAfter : seen.framesInFlight;
    const QString account =
        QStringLiteral("%1 frames before the close, %2 after it, ")
            .arg(seen.framesBefore)
            .arg(seen.framesInFlight + seen.framesAfter) +
        (seen.answered
             ? QStringLiteral("%1 of them after the game had read it").arg(seen.framesAfter)
             : QStringLiteral("and the game never said when it had read it"));
    QVERIFY2(late <= 1, qPrintable(account));
    // Taking the window down through Qt's Wayland plugin can abort in libwayland on a busy
    // machine: the game leaves it to the compositor.
    QVERIFY2(seen.teardownsAfter == 0, "the game took its window down itself");
    qInfo("closed in %lld ms; %s", took, qPrintable(account));
}

void WaylandTest::closeInTheMiddleOfAMatch()
{
    bool asked = false;
    const int closes = qEnvironmentVariableIntValue("MURUTEKA_WAYLAND_CLOSES", &asked);
    const int count = asked && closes > 0 ? closes : DefaultCloses;
    qint64 slowest = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            QVERIFY2(Launch(), qPrintable(QStringLiteral("game %1: ").arg(i) + lastSeen_));
        }
        // Each player in turn pushes at the fastest pace, a step a millisecond: the bar needs
        // more than 100 ms to reach an end, and the close follows the key at once.
        QVERIFY(game_->Tap(i % 2 == 0 ? GameKey::Main2 : GameKey::Pad2));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(game_->RequestClose());
        const bool ended = game_->EndsCleanly(CloseLimitMs);
        const qint64 took = clock.elapsed();
        if (!ended) {
            // How it ends at all tells a slow close from a hang or a crash.
            const QString then = game_->Ending();
            game_->EndsCleanly(Soon);
            QFAIL(qPrintable(QStringLiteral("close %1: %2 after %3 ms, %4 after %5 ms; the game "
                                            "said: %6")
                                 .arg(i + 1)
                                 .arg(then)
                                 .arg(took)
                                 .arg(game_->Ending())
                                 .arg(clock.elapsed())
                                 .arg(game_->Errors().right(2000))));
        }
        const QString reports = game_->SanitizerReports();
        QVERIFY2(reports.isEmpty(), qPrintable(reports));
        slowest = qMax(slowest, took);
    }
    qInfo("%d closes in the middle of a match, all ended cleanly, the slowest in %lld ms", count,
          slowest);
}

void WaylandTest::barIsCrispAtScaleTwo()
{
    // A HiDPI monitor: the compositor asks for twice the pixels, and the bar's edge must fall on
    // whole pixels of the form, with nothing blurred or seamed, in every picture of a match.
    EndGame();
    SwayDisplay hidpi(2);
    QVERIFY2(hidpi.IsRunning(), qPrintable(hidpi.Failure()));
    const std::unique_ptr<GameUnderTest> game = hidpi.NewGame(QStringLiteral(MURUTEKA_BINARY));
    QVERIFY(game->SetNumLock(true));
    QVERIFY2(game->Start(), qPrintable(game->Errors()));
    QCOMPARE(game->ClientSize(), QSize(638, 444));
    // The bar and the rows either side of it, read in the output's pixels.
    constexpr double Scale = 2;
    const QRect band(0, 0, Bar.width(), Bar.bottom() + 2);
    QImage last;
    QString fault;
    const auto firstStep = [&fault](const QImage &shot) {
        return SplitShows(DeviceSplitOf(shot, Scale, &fault), 320, Scale);
    };
    QVERIFY2(game->WaitFor(band, firstStep, Soon, &last),
             qPrintable(QStringLiteral("the first step's bar: %1").arg(fault)));
    QCOMPARE(last.size(), band.size() * 2);

    QVERIFY(game->Tap(GameKey::Pad2));
    int pictures = 0;
    // Form column f is device columns 2f and 2f + 1: every split falls on an even column.
    const auto crisp = [&pictures, &fault](const QImage &shot) {
        const int split = DeviceSplitOf(shot, Scale, &fault);
        if (split < 0 || split % 2 != 0) {
            QTest::qFail(qPrintable(QStringLiteral("picture %1: not a clean split at a whole form "
                                                   "pixel (%2) %3")
                                        .arg(pictures)
                                        .arg(split)
                                        .arg(fault)),
                         __FILE__, __LINE__);
            return true;
        }
        ++pictures;
        return SplitShows(split, 0, Scale);
    };
    QVERIFY2(game->WaitFor(band, crisp, Soon, &last), "the second player's win");
    if (QTest::currentTestFailed()) {
        last.save(QDir::temp().filePath(QStringLiteral("muruteka-scale2-bar.png")));
        return;
    }
    const QString ending = game->CloseAndCheck(Soon);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
    qInfo("%d pictures of the bar at scale 2, each split on a whole form pixel", pictures);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "waylandtest.moc"
