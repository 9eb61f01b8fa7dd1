#include "fakewindow.h"
#include "flow/matchflow.h"

#include <QTest>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using Kind = FakeWindow::Kind;

namespace {

constexpr std::uint32_t LowStart = 1000;

// A fake window that plays random input into the flow and checks the rules of the game after
// every pump: the events a player could cause come at random ticks, from a seeded generator, so
// the same seed gives the same match whatever the counter started at.
class RandomPlayer : public FakeWindow
{
public:
    RandomPlayer(std::uint32_t startTick, std::uint32_t seed)
        // Whole milliseconds per pump keep thousands of matches quick.
        : FakeWindow(startTick, 1000), random_(seed)
    {}

    bool PumpEvents() override
    {
        const bool open = FakeWindow::PumpEvents();
        CheckRematchButton();
        // A wait of the flow lasts a few ms; a minute without a step or a new size is a hang.
        if (++pumpsSinceProgress_ == MaxPumpsWithoutProgress) {
            Fail("the flow pumps on without a step");
        }
        if (open && Chance(Busy() ? 3 : 0)) {
            ScheduleRandomEvent(Now());
        }
        return open;
    }

    void FillBox(int x1, int y1, int x2, int y2, Colour colour) override
    {
        FakeWindow::FillBox(x1, y1, x2, y2, colour);
        pumpsSinceProgress_ = 0;
        if (colour != Red) {
            return;
        }
        // One step: its red box begins at the front line.
        ++steps;
        if (Shown(Control::Command1) || Enabled(Timer::Timer2) || Shown(Control::Command2)) {
            Fail("a step while paused, finishing or waiting for the rematch");
        }
        if (matchOver_) {
            Fail("a step after the end of the match");
        }
        if (front_ >= 0) {
            const int move = x1 - front_;
            if (move != -FrontStep && move != 0 && move != FrontStep) {
                Fail("the front line moved by " + std::to_string(move));
            }
        }
        front_ = x1;
        if (IsMatchOver(x1)) {
            if (x1 != FrontLimit + 1 && x1 != -1) {
                Fail("the match ended at " + std::to_string(x1));
            }
            matchOver_ = true;
            ++matches;
            (x1 > FrontLimit ? player1Wins : player2Wins) += 1;
        }
    }

    void SetFontSize(Control label, int points) override
    {
        FakeWindow::SetFontSize(label, points);
        pumpsSinceProgress_ = 0;
    }

    void SetVisible(Control control, bool shown) override
    {
        FakeWindow::SetVisible(control, shown);
        if (control == Control::Command2 && !shown) {
            // The rematch: a new match from the middle.
            matchOver_ = false;
            front_ = -1;
        }
    }

    // Runs the game until `matchCount` matches have ended, choosing the next idle event
    // whenever the game waits for the player.
    void Play(int matchCount)
    {
        while (matches < matchCount && failure.empty() && !Closed()) {
            RunUntil([] { return true; }, 1);
            CheckRematchButton();
            if (!Busy() && !Enabled(Timer::Timer1)) {
                ScheduleRandomEvent(Now() + Uniform(0, 300));
            }
            if (!keepCalls) {
                // Only the checks above look at the calls; drop them as we go.
                ClearCalls();
            }
        }
    }

    // Every call the flow made, each as one line with its tick taken from `origin`.
    std::string Transcript(std::uint32_t origin) const
    {
        std::ostringstream out;
        for (const Call &c : Calls()) {
            out << static_cast<int>(c.kind) << ' ' << static_cast<std::uint32_t>(c.tick - origin)
                << ' ' << static_cast<int>(c.control) << ' ' << static_cast<int>(c.timer) << ' '
                << c.text << ' ' << c.value << ' ' << c.box[0] << ',' << c.box[1] << ',' << c.box[2]
                << ',' << c.box[3] << ' ' << int(c.colour.Red) << ',' << int(c.colour.Green) << ','
                << int(c.colour.Blue) << '\n';
        }
        return out.str();
    }

    bool keepCalls = false;
    int steps = 0;
    int matches = 0;
    int player1Wins = 0;
    int player2Wins = 0;
    int pauses = 0;
    std::string failure;

private:
    // Playing or finishing: a routine runs and pumps.
    bool Busy() const { return Enabled(Timer::Timer1) || Enabled(Timer::Timer2); }

    bool Chance(int percent) { return Uniform(0, 99) < percent; }
    int Uniform(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    void Fail(const std::string &what)
    {
        if (failure.empty()) {
            failure = what + " (step " + std::to_string(steps) + ", match " +
                      std::to_string(matches) + ")";
            // Closing the window unwinds the flow, however it is stuck.
            CloseAt(Now());
        }
    }

    void CheckRematchButton()
    {
        if (Shown(Control::Command2) &&
            (ColourOf(Control::Label5) != Black || ColourOf(Control::Label6) != Black ||
             FontSizeOf(Control::Label5) != 9 || FontSizeOf(Control::Label6) != 9)) {
            Fail("the rematch button is shown beside shouts that are not black at 9 points");
        }
    }

    void ScheduleRandomEvent(std::uint32_t tick)
    {
        static constexpr int Keys[] = {KeyMain1, KeyMain2, KeyMain3,  KeyPad1, KeyPad2, KeyPad3,
                                       KeyMain1, KeyPad1,  KeyEscape, 0,       13,      32};
        const int what = Uniform(0, 99);
        if (what < 80) {
            const int key = Keys[Uniform(0, static_cast<int>(std::size(Keys)) - 1)];
            if (key == KeyEscape && Enabled(Timer::Timer1)) {
                ++pauses;
            }
            KeyAt(tick, key);
        } else if (what < 88) {
            // Mostly the fast end, so that matches stay quick.
            SlideAt(tick, Chance(70) ? 0 : Uniform(0, 4));
        } else if (what < 94) {
            ClickAt(tick, Control::Command1);
        } else {
            ClickAt(tick, Control::Command2);
        }
    }

    static constexpr int MaxPumpsWithoutProgress = 60000;

    std::mt19937 random_;
    int pumpsSinceProgress_ = 0;
    int front_ = -1;
    bool matchOver_ = false;
};

struct RandomGame
{
    RandomGame(std::uint32_t startTick, std::uint32_t seed) : window(startTick, seed)
    {
        window.Attach(flow);
        flow.OnLoad();
        window.StartTimer(Timer::Timer1);
    }

    MatchState state;
    RandomPlayer window;
    MatchFlow flow{window, state};
};

} // namespace

class MatchPropertyTest : public QObject
{
    Q_OBJECT

private slots:
    void randomKeysKeepTheRules_data();
    void randomKeysKeepTheRules();
    void counterNearTheWrapChangesNothing_data();
    void counterNearTheWrapChangesNothing();
};

void MatchPropertyTest::randomKeysKeepTheRules_data()
{
    QTest::addColumn<std::uint32_t>("seed");
    QTest::addColumn<std::uint32_t>("startTick");
    QTest::newRow("seed 1") << 1U << LowStart;
    QTest::newRow("seed 2") << 2U << LowStart;
    QTest::newRow("seed 3, counter about to wrap") << 3U << 0xFFFFF000U;
    QTest::newRow("seed 4, counter past 2^31") << 4U << 0x7FFFF000U;
}

void MatchPropertyTest::randomKeysKeepTheRules()
{
    QFETCH(std::uint32_t, seed);
    QFETCH(std::uint32_t, startTick);
    RandomGame game(startTick, seed);
    game.window.Play(1500);
    RandomPlayer &player = game.window;
    QVERIFY2(player.failure.empty(), player.failure.c_str());
    QCOMPARE(player.matches, 1500);
    // Both sides won, and the player paused now and then.
    QVERIFY(player.player1Wins > 100);
    QVERIFY(player.player2Wins > 100);
    QVERIFY(player.pauses > 100);
    QCOMPARE(player.callsAfterClose, 0);
}

void MatchPropertyTest::counterNearTheWrapChangesNothing_data()
{
    QTest::addColumn<std::uint32_t>("startTick");
    QTest::newRow("one ms before the wrap") << 0xFFFFFFFFU;
    QTest::newRow("a step before the wrap") << 0xFFFFFFFEU;
    QTest::newRow("seconds before the wrap") << 0xFFFFF000U;
    QTest::newRow("seconds before 2^31") << 0x7FFFF000U;
}

void MatchPropertyTest::counterNearTheWrapChangesNothing()
{
    QFETCH(std::uint32_t, startTick);
    constexpr std::uint32_t Seed = 7;
    constexpr int Matches = 40;

    RandomGame low(LowStart, Seed);
    RandomGame high(startTick, Seed);
    low.window.keepCalls = true;
    high.window.keepCalls = true;
    // Play match by match, comparing the whole record of calls as we go.
    for (int match = 1; match <= Matches; ++match) {
        low.window.Play(match);
        high.window.Play(match);
        const std::string lowCalls = low.window.Transcript(LowStart);
        const std::string highCalls = high.window.Transcript(startTick);
        QCOMPARE(highCalls, lowCalls);
        low.window.ClearCalls();
        high.window.ClearCalls();
    }
    QVERIFY2(low.window.failure.empty(), low.window.failure.c_str());
    QVERIFY2(high.window.failure.empty(), high.window.failure.c_str());
    QCOMPARE(high.window.steps, low.window.steps);
    QVERIFY(low.window.player1Wins > 0 && low.window.player2Wins > 0);
}

QTEST_APPLESS_MAIN(MatchPropertyTest)
#include "matchpropertytest.moc"
