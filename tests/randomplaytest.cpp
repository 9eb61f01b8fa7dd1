#include "gamescreen.h"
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
    const XSession &x = display.Session();
    x.SetNumLock(true);
    X11Game game(x, display.Display(), QStringLiteral(MURUTEKA_BINARY));
    QVERIFY2(game.Start(), qPrintable(game.Ending() + QLatin1String(": ") + game.Errors()));
    const unsigned long window = game.Window();
    const auto split = [](const QImage &bar) {
        return SplitOf(bar) >= 0;
    };
    QVERIFY2(game.WaitFor(Bar, split, 5000), "the bar never showed a blue part then a red part");

    // Hands come far more often than anything else, so that matches end now and then.
    const unsigned long hands[] = {XK_1, XK_2, XK_3, XK_KP_1, XK_KP_2, XK_KP_3};
    const unsigned long others[] = {XK_Escape, XK_Return, XK_KP_Enter, XK_space,    XK_Tab,
                                    XK_Left,   XK_Right,  XK_Up,       XK_Down,     XK_4,
                                    XK_a,      XK_KP_4,   XK_F1,       XK_BackSpace};
    const unsigned long modifiers[] = {XK_Shift_L, XK_Control_L, XK_Alt_L, XK_Shift_R};
    const QPoint sliderSpots[] = {
        {HScroll1.left() + 5, HScroll1.center().y()},   // left arrow
        {HScroll1.right() - 5, HScroll1.center().y()},  // right arrow
        {HScroll1.left() + 60, HScroll1.center().y()},  // track, near the fast end
        {HScroll1.right() - 60, HScroll1.center().y()}, // track, near the slow end
        HScroll1.center(),
    };

    std::vector<long> memory;
    int readings = 0;
    int fronts[2] = {0, 0}; // readings at each end of the line
    QElapsedTimer clock;
    clock.start();
    qint64 nextSample = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        const int what = uniform(0, 99);
        if (what < 60) {
            const unsigned long key = hands[uniform(0, 5)];
            const int held = uniform(0, 3) == 0 ? uniform(1, 2) : 0;
            std::vector<unsigned long> pressed;
            for (int i = 0; i < held; ++i) {
                pressed.push_back(modifiers[uniform(0, 3)]);
                x.Press(pressed.back());
            }
            x.Tap(key);
            for (const unsigned long modifier : pressed) {
                x.Release(modifier);
            }
        } else if (what < 82) {
            x.Tap(others[uniform(0, static_cast<int>(std::size(others)) - 1)]);
        } else if (what < 85) {
            x.Tap(XK_Num_Lock);
        } else if (what < 90) {
            x.Click(window, Centre(Command1));
        } else if (what < 95) {
            x.Click(window, Centre(Command2));
        } else {
            x.Click(window, sliderSpots[uniform(0, 4)]);
        }
        if (!x.NumLock() && uniform(0, 3) == 0) {
            x.SetNumLock(true);
        }

        // Read the bar a few times before the next input.
        for (int i = uniform(1, 4); i > 0; --i) {
            QThread::msleep(static_cast<unsigned long>(uniform(0, 8)));
            const int front = SplitOf(x.Grab(window, Bar));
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

    const QString ending = game.CloseAndCheck(5000);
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
