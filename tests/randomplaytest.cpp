#include "gamescreen.h"
#include "player.h"
#include "x11game.h"

#include <QElapsedTimer>
#include <QTest>

#include <X11/keysym.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace Screen;

namespace {

constexpr int DefaultSeconds = 20;
constexpr int DefaultSeed = 20261218;
constexpr int MemorySampleMs = 250;
// Memory that the game may still take after warming up: caches, allocator slack.
constexpr long MemoryMarginKiB = 4096;

#ifdef MURUTEKA_SANITIZED
// The sanitizers' quarantine grows by design; their leak check stands in for the memory check.
constexpr bool MemoryComparable = false;
#else
constexpr bool MemoryComparable = true;
#endif

int EnvironmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

long Median(std::vector<long> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

} // namespace

// The real game under a stream of random input: keys with modifiers, Escape, Enter, Space,
// Tab and the arrows, Num Lock, clicks on the buttons and the slider. Throughout, the game
// stays up, the bar is always a blue part then a red part, and memory does not grow.
// MURUTEKA_RANDOM_SECONDS and MURUTEKA_RANDOM_SEED choose a longer run or another stream.
class RandomPlayTest : public QObject
{
    Q_OBJECT

private slots:
    void randomPlayKeepsTheGameWhole();
};

void RandomPlayTest::randomPlayKeepsTheGameWhole()
{
    const int seconds = EnvironmentNumber("MURUTEKA_RANDOM_SECONDS", DefaultSeconds);
    // The same stream of keys and clicks on every run unless a seed is given. Only the stream
    // repeats: where each input lands in the match depends on the machine's timing, so a
    // failure need not come back on a second run with the same seed.
    const auto seed =
        static_cast<std::uint32_t>(EnvironmentNumber("MURUTEKA_RANDOM_SEED", DefaultSeed));
    qInfo("random play for %d s, MURUTEKA_RANDOM_SEED=%u", seconds, seed);
    std::mt19937 random(seed);
    const auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    const X11Display display;
    QVERIFY2(display.IsRunning(), qPrintable(display.Failure()));
    X11Game game(display.Session(), display.Display(), QStringLiteral(MURUTEKA_BINARY));
    bool numLock = true;
    QVERIFY(game.SetNumLock(numLock));
    QVERIFY2(game.Start(), qPrintable(game.Ending() + QLatin1String(": ") + game.Errors()));
    const auto split = [](const QImage &bar) {
        return SplitOf(bar) >= 0;
    };
    QVERIFY2(game.WaitFor(Bar, split, Player::Soon),
             "the bar never showed a blue part then a red part");

    // Hands come far more often than anything else, so that matches end now and then.
    const GameKey hands[] = {GameKey::Main1, GameKey::Main2, GameKey::Main3,
                             GameKey::Pad1,  GameKey::Pad2,  GameKey::Pad3};
    const GameKey others[] = {GameKey::Escape, GameKey::Enter, GameKey::PadEnter,
                              GameKey::Space,  GameKey::Tab,   GameKey::Left,
                              GameKey::Right,  GameKey::Up,    GameKey::Down};
    // Keys the game has no use for, by X keysym: 4, a, keypad 4, F1, Backspace.
    const unsigned long unused[] = {XK_4, XK_a, XK_KP_4, XK_F1, XK_BackSpace};
    const GameKey modifiers[] = {GameKey::LeftShift, GameKey::LeftCtrl, GameKey::LeftAlt,
                                 GameKey::RightShift};
    const QPoint sliderSpots[] = {
        {HScroll1.left() + 5, HScroll1.center().y()},   // left arrow
        {HScroll1.right() - 5, HScroll1.center().y()},  // right arrow
        {HScroll1.left() + 60, HScroll1.center().y()},  // track, near the fast end
        {HScroll1.right() - 60, HScroll1.center().y()}, // track, near the slow end
        HScroll1.center(),
    };
    constexpr int OtherKeys = static_cast<int>(std::size(others) + std::size(unused));

    std::vector<long> memory;
    int readings = 0;
    int fronts[2] = {0, 0}; // readings at each end of the line
    QElapsedTimer clock;
    clock.start();
    qint64 nextSample = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        const int what = uniform(0, 99);
        if (what < 60) {
            const GameKey key = hands[uniform(0, 5)];
            const int held = uniform(0, 3) == 0 ? uniform(1, 2) : 0;
            std::vector<GameKey> pressed;
            for (int i = 0; i < held; ++i) {
                pressed.push_back(modifiers[uniform(0, 3)]);
                game.Press(pressed.back());
            }
            game.Tap(key);
            for (const GameKey modifier : pressed) {
                game.Release(modifier);
            }
        } else if (what < 82) {
            const auto other = static_cast<std::size_t>(uniform(0, OtherKeys - 1));
            if (other < std::size(others)) {
                game.Tap(others[other]);
            } else {
                display.Session().Tap(unused[other - std::size(others)]);
            }
        } else if (what < 85) {
            numLock = !numLock;
            game.SetNumLock(numLock);
        } else if (what < 90) {
            game.Click(Centre(Command1));
        } else if (what < 95) {
            game.Click(Centre(Command2));
        } else {
            game.Click(sliderSpots[uniform(0, 4)]);
        }
        if (!numLock && uniform(0, 3) == 0) {
            numLock = true;
            game.SetNumLock(numLock);
        }

        // Read the bar a few times before the next input.
        for (int i = uniform(1, 4); i > 0; --i) {
            QThread::msleep(static_cast<unsigned long>(uniform(0, 8)));
            const int front = SplitOf(game.Grab(Bar));
            QVERIFY2(front >= 0, qPrintable(QStringLiteral("the bar is not blue then red after "
                                                           "%1 ms, seed %2")
                                                .arg(clock.elapsed())
                                                .arg(seed)));
            ++readings;
            if (front == 0 || front == 637) {
                ++fronts[front == 0 ? 0 : 1];
            }
        }
        QVERIFY2(game.IsRunning(), qPrintable(game.Errors()));
        if (clock.elapsed() >= nextSample) {
            memory.push_back(game.ResidentKiB());
            nextSample += MemorySampleMs;
        }
    }
    qInfo("%d readings of the bar, %d at the first player's end, %d at the second's", readings,
          fronts[1], fronts[0]);

    const QString ending = game.CloseAndCheck(Player::Soon);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));

    if (!MemoryComparable) {
        qInfo("resident memory not compared under the sanitizers");
        return;
    }
    // The first quarter warms the caches up; after it, the last quarter may not stand higher
    // than the second.
    const std::size_t quarter = memory.size() / 4;
    QVERIFY(quarter >= 2);
    const long early = Median({memory.begin() + long(quarter), memory.begin() + long(2 * quarter)});
    const long late = Median({memory.end() - long(quarter), memory.end()});
    qInfo("resident memory: %ld KiB early, %ld KiB late", early, late);
    QVERIFY2(late <= early + MemoryMarginKiB,
             qPrintable(QStringLiteral("grew from %1 to %2 KiB").arg(early).arg(late)));
}

QTEST_GUILESS_MAIN(RandomPlayTest)
#include "randomplaytest.moc"
