/*
 * Plays whole matches through MatchFlow against a scripted window and compares the calls it made
 * with the expected order, texts, sizes and ticks. A test queues keys, clicks, slider moves or a
 * close at chosen ticks, then runs the window, which passes them to the flow. The flow changes the
 * shared MatchState and draws through the window, whose record of calls the tests read back.
 * Control goes from the match loop under Timer1 to the finish animation under Timer2 and then to
 * the rematch button, or to the speed controls on Escape. A run needs a queued event or condition
 * that ends it, because a match without hands stays level.
 */
#include "flow/matchflow.h"
#include "fakewindow.h"

#include <QTest>

#include <algorithm>

using Kind = FakeWindow::Kind;

namespace {

// Far enough from zero that a LastTick of 0 lies longer ago than the longest wait tested here, 20
// ticks, so the first wait of a match ends at once.
constexpr std::uint32_t Start = 1000;

// A started game on a fake window: OnLoad has run and Timer1 is enabled, as on a real start.
struct Game
{
    // The flow must be attached before the timer starts, since the window delivers timer ticks and
    // keys to it. OnLoad comes first because it sets up the state that the first step reads.
    explicit Game(std::uint32_t startTick = Start, std::uint32_t microsPerPump = 100)
        : window(startTick, microsPerPump)
    {
        window.Attach(flow);
        flow.OnLoad();
        window.StartTimer(Timer::Timer1);
    }

    // Runs until the match loop has handed over to the finish animation.
    void PlayToEnd()
    {
        window.RunUntil([this] { return window.Enabled(Timer::Timer2); });
    }
    // Escape a few ms from now; runs until the loop has stopped for the pause.
    void Pause()
    {
        // Escape is only noticed by a running match loop, so Timer1 must be enabled when this is
        // called. The pause stops both timers, which leaves the event loop nothing more to do and
        // lets it return.
        window.KeyAt(window.Now() + 5, 27);
        window.RunEventLoop();
    }
    // Runs until the rematch button is shown.
    void PlayToRematch()
    {
        // The button appears before the finish code has stopped Timer2 and blackened the shouts;
        // those calls are in the record too when this returns.
        window.RunUntil([this] { return window.Shown(Control::Command2); });
    }

    // The order of these three members matters: flow is built from references to window and state,
    // so it has to be constructed after them and destroyed before them.
    MatchState state;
    FakeWindow window;
    MatchFlow flow{window, state};
};

QString Text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// The texts a label was given, in order.
QStringList TextsOf(const FakeWindow &window, Control label)
{
    // Repeated texts are kept, even when a label is given the same one again, so the length of the
    // list tells how many steps wrote to that label.
    QStringList texts;
    for (const auto &call : window.CallsOf(Kind::SetText)) {
        if (call.control == label) {
            texts.append(Text(call.text));
        }
    }
    return texts;
}

// Copies the calls from an index on, so later calls do not disturb the result. The index must not
// exceed the size; tests take it from an earlier size of the same record, or from IndexOf.
std::vector<FakeWindow::Call> After(const std::vector<FakeWindow::Call> &calls, std::size_t from)
{
    return {calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()};
}

// Finds the first call at or after from that matches in kind, control and value. If there is none
// the result is the size of the record, which is no valid index, so compare it with the size
// before using it. For SetVisible the value is 1 for shown and 0 for hidden.
std::size_t IndexOf(const std::vector<FakeWindow::Call> &calls, Kind kind, Control control,
                    int value, std::size_t from = 0)
{
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].kind == kind && calls[i].control == control && calls[i].value == value) {
            return i;
        }
    }
    return calls.size();
}

} // namespace

// Each test builds its own Game, so no match state carries over between tests or data rows. The
// slots ending in _data supply the rows for the slot of the same name.
class MatchFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void startUp();
    void firstStep();
    void keysSetHands_data();
    void keysSetHands();
    void oneHandAlone_data();
    void oneHandAlone();
    void escapeOverwrittenByDigit();
    void escapePauses();
    void endTestBeforePauseTest();
    void stepWaits_data();
    void stepWaits();
    void closingDuringWaitStopsAtOnce();

    void finishShrinksShouts_data();
    void finishShrinksShouts();
    void finishEndsBlackAtNinePoints();
    void rematchStartsFromMiddle();
    void closingDuringFinish();

    void okTakesSliderAndClearsHands();
    void sliderAloneChangesNothing();
    void okWithSliderUntouchedKeepsSpeed();
    void escapeWhilePausedIsCleared();
    void confirmedSpeedPacesStepsAndFinishAcrossRematch();
};

void MatchFlowTest::startUp()
{
    // Nothing runs the event loop here, so these are the values OnLoad leaves before the first
    // step. A LastTick of 0 is what lets that step's wait end at once.
    Game game;
    QCOMPARE(game.state.FrontLine, FrontStart);
    QCOMPARE(game.state.Player1Hand, Hand::None);
    QCOMPARE(game.state.Player2Hand, Hand::None);
    QCOMPARE(int(game.state.Speed), 0);
    QCOMPARE(game.state.LastTick, 0U);
    const auto sizes = game.window.CallsOf(Kind::SetOuterSize);
    QCOMPARE(sizes.size(), std::size_t{1});
    QCOMPARE(sizes[0].box[0], 640);
    QCOMPARE(sizes[0].box[1], 480);
}

void MatchFlowTest::firstStep()
{
    Game game;
    // The step draws before it pumps events, so a close due at the very first tick still lets
    // exactly one step through.
    game.window.CloseAt(Start);
    game.window.RunEventLoop();

    const auto boxes = game.window.CallsOf(Kind::FillBox);
    QCOMPARE(boxes.size(), std::size_t{2});
    // The bar is drawn as two boxes that meet at the front line, red to its right first and then
    // blue to its left. The order counts once the line has left the bar, because blue then
    // overwrites red at the edge.
    QCOMPARE(boxes[0].box, (std::array<int, 4>{320, 40, 640, 60}));
    QCOMPARE(boxes[0].colour, Red);
    QCOMPARE(boxes[1].box, (std::array<int, 4>{0, 40, 320, 60}));
    QCOMPARE(boxes[1].colour, Blue);
    QCOMPARE(TextsOf(game.window, Control::Label3), QStringList());
    QCOMPARE(TextsOf(game.window, Control::Label4), QStringList());
    QCOMPARE(TextsOf(game.window, Control::Label5), QStringList{"むむっ"});
    QCOMPARE(TextsOf(game.window, Control::Label6), QStringList{"むむっ"});
    // LastTick was 0, so the first wait ended at once and took a fresh reading.
    QCOMPARE(game.state.LastTick, Start);
}

void MatchFlowTest::keysSetHands_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<Hand>("p1");
    QTest::addColumn<Hand>("p2");

    // Keys 49 to 51 set the first player's hand and 97 to 99 the second's, in the order rock,
    // scissors, paper. Escape goes into the first player's hand as a pause request. The codes just
    // outside the ranges, such as 52, 96 and 100, must leave both hands alone.
    QTest::newRow("main 1") << 49 << Hand::Rock << Hand::Paper;
    QTest::newRow("main 2") << 50 << Hand::Scissors << Hand::Paper;
    QTest::newRow("main 3") << 51 << Hand::Paper << Hand::Paper;
    QTest::newRow("pad 1") << 97 << Hand::Scissors << Hand::Rock;
    QTest::newRow("pad 2") << 98 << Hand::Scissors << Hand::Scissors;
    QTest::newRow("pad 3") << 99 << Hand::Scissors << Hand::Paper;
    QTest::newRow("escape") << 27 << Hand::PauseRequest << Hand::Paper;
    QTest::newRow("main 4") << 52 << Hand::Scissors << Hand::Paper;
    QTest::newRow("pad 4") << 100 << Hand::Scissors << Hand::Paper;
    QTest::newRow("pad 0") << 96 << Hand::Scissors << Hand::Paper;
    QTest::newRow("enter") << 13 << Hand::Scissors << Hand::Paper;
    QTest::newRow("none") << 0 << Hand::Scissors << Hand::Paper;
}

void MatchFlowTest::keysSetHands()
{
    QFETCH(int, code);
    QFETCH(Hand, p1);
    QFETCH(Hand, p2);

    Game game;
    // Both hands start out set, so a key that wrongly cleared the other player's hand would show
    // up as well. The front line is checked too: a key only records a hand, and the line moves in
    // the match loop.
    game.state.Player1Hand = Hand::Scissors;
    game.state.Player2Hand = Hand::Paper;
    game.flow.OnKey(code);
    QCOMPARE(game.state.Player1Hand, p1);
    QCOMPARE(game.state.Player2Hand, p2);
    QCOMPARE(game.state.FrontLine, FrontStart);
}

void MatchFlowTest::oneHandAlone_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("end");
    QTest::addColumn<Control>("handLabel");
    QTest::addColumn<QString>("hand");
    QTest::addColumn<QString>("shout1");
    QTest::addColumn<QString>("shout2");

    // A hand played against none wins every step and moves the line by 3. From 320 it stands at
    // 638 after 106 steps, still on the bar, and at 641 after 107. The other way it goes from 2 to
    // -1, so either side needs the same number of steps.
    QTest::newRow("first player's 2") << 50 << 641 << Control::Label3 << "チョキ"
                                      << "先手必勝！"
                                      << "あたふた";
    QTest::newRow("second player's 1") << 97 << -1 << Control::Label4 << "グー"
                                       << "あたふた"
                                       << "先手必勝！";
}

void MatchFlowTest::oneHandAlone()
{
    QFETCH(int, code);
    QFETCH(int, end);
    QFETCH(Control, handLabel);
    QFETCH(QString, hand);
    QFETCH(QString, shout1);
    QFETCH(QString, shout2);

    Game game;
    game.window.KeyAt(Start, code);
    game.PlayToEnd();

    QCOMPARE(int(game.state.FrontLine), end);
    QVERIFY(!game.window.Enabled(Timer::Timer1));
    QVERIFY(!game.window.Shown(Control::HScroll1));
    // One draw before the key was seen, then 107 steps for the one hand.
    QCOMPARE(game.window.StepTicks().size(), std::size_t{1 + 107 + 1});
    const QStringList shouts1 = TextsOf(game.window, Control::Label5);
    const QStringList shouts2 = TextsOf(game.window, Control::Label6);
    // One shout fewer than there are draws: the last pass draws the bar, finds the line beyond the
    // end and stops before it writes any hand or shout.
    QCOMPARE(shouts1.size(), 108);
    QCOMPARE(shouts1.first(), QStringLiteral("むむっ"));
    QCOMPARE(shouts1.mid(1), QStringList(107, shout1));
    QCOMPARE(shouts2.mid(1), QStringList(107, shout2));
    const Control otherLabel = handLabel == Control::Label3 ? Control::Label4 : Control::Label3;
    QCOMPARE(TextsOf(game.window, handLabel), QStringList(107, hand));
    QCOMPARE(TextsOf(game.window, otherLabel), QStringList());

    // The last picture: drawn before the end test, with the line beyond the end.
    if (end > 0) {
        for (int x = 0; x <= 640; ++x) {
            QCOMPARE(game.window.BarColourAt(x), Blue);
        }
    } else {
        // With the line at -1 the blue box runs from 0 to -1 and still colours column 0, over the
        // red drawn just before. At the other end blue runs from 0 to 641 and covers the whole
        // bar.
        QCOMPARE(game.window.BarColourAt(0), Blue);
        for (int x = 1; x <= 640; ++x) {
            QCOMPARE(game.window.BarColourAt(x), Red);
        }
    }
}

void MatchFlowTest::escapeOverwrittenByDigit()
{
    Game game;
    // Both keys are due at the same tick, so they arrive before the loop looks at the hands again.
    // Escape is held in the first player's hand, and the 3 that follows replaces it, so no pause
    // takes place. A key of the second player would not cancel it.
    game.window.KeyAt(Start + 3, 27);
    game.window.KeyAt(Start + 3, 51);
    game.window.CloseAt(Start + 10);
    game.window.RunEventLoop();

    QCOMPARE(game.state.Player1Hand, Hand::Paper);
    QVERIFY(!game.window.Shown(Control::HScroll1));
    QCOMPARE(TextsOf(game.window, Control::Label3).first(), QStringLiteral("パー"));
    QVERIFY(game.window.CallsOf(Kind::StopTimer).empty());
}

void MatchFlowTest::escapePauses()
{
    Game game;
    // A hand is in play before the pause, so the pausing step would have a hand and a shout to
    // show if it went on past the pause test.
    game.window.KeyAt(Start + 2, 49);
    game.Pause();

    QVERIFY(!game.window.Enabled(Timer::Timer1));
    QVERIFY(!game.window.Enabled(Timer::Timer2));
    const auto shown = game.window.CallsOf(Kind::SetVisible);
    QCOMPARE(shown.size(), std::size_t{4});
    const Control order[] = {Control::Label11, Control::Label12, Control::HScroll1,
                             Control::Command1};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(shown[i].control, order[i]);
        QCOMPARE(shown[i].value, 1);
    }
    // The pausing step draws the bar but shows no hand and takes no step.
    const auto &calls = game.window.Calls();
    const std::size_t lastShout = IndexOf(calls, Kind::SetVisible, Control::Label11, 1);
    for (std::size_t i = lastShout; i < calls.size(); ++i) {
        QVERIFY(calls[i].kind != Kind::SetText);
    }
    QCOMPARE(calls[lastShout - 1].kind, Kind::StopTimer);
    QCOMPARE(calls[lastShout - 2].kind, Kind::FillBox);
}

void MatchFlowTest::endTestBeforePauseTest()
{
    Game game;
    // 638 is the last position on the bar for a line moving right in threes, so a single step with
    // rock ends the match. The next pass then finds both an ended match and a pause request, and
    // the end must win: Timer2 runs and the speed controls stay hidden.
    game.state.FrontLine = 638;
    game.state.Player1Hand = Hand::Rock;
    // Escape lands in the pump right after the step that takes the line to 641.
    game.window.KeyAt(Start, 27);
    game.PlayToEnd();

    QCOMPARE(int(game.state.FrontLine), 641);
    QCOMPARE(game.state.Player1Hand, Hand::PauseRequest);
    QVERIFY(game.window.Enabled(Timer::Timer2));
    QVERIFY(!game.window.Shown(Control::HScroll1));
    QVERIFY(game.window.CallsOf(Kind::SetVisible).empty());
}

void MatchFlowTest::stepWaits_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<quint32>("startTick");

    // The high start ticks check that elapsed time is taken as an unsigned difference. From
    // 0xFFFFFFF0 the clock passes zero after 16 ticks, in the middle of the match, and 0x80000010
    // would be negative as a signed number. Neither may change the pace.
    for (int speed = 0; speed <= 4; ++speed) {
        QTest::addRow("speed %d", speed) << speed << quint32{Start};
        QTest::addRow("speed %d above 2^31", speed) << speed << quint32{0x80000010U};
        QTest::addRow("speed %d wrapping", speed) << speed << quint32{0xFFFFFFF0U};
    }
}

void MatchFlowTest::stepWaits()
{
    QFETCH(int, speed);
    QFETCH(quint32, startTick);

    Game game(startTick);
    game.state.Speed = static_cast<std::int16_t>(speed);
    game.window.KeyAt(startTick, 49);
    game.PlayToEnd();

    const std::vector<std::uint32_t> ticks = game.window.StepTicks();
    QCOMPARE(ticks.size(), std::size_t{109});
    // LastTick starts at 0, so the first wait ends at once.
    QCOMPARE(ticks[0], startTick);
    QCOMPARE(ticks[1], startTick);
    // Level 0 gives a step every tick and level 4 one every 9. The check starts at index 2 because
    // the first two steps share the start tick. The 107 intervals left lead to the last draw,
    // whose tick is also the final LastTick.
    const auto interval = static_cast<std::uint32_t>(2 * speed + 1);
    for (std::size_t i = 2; i < ticks.size(); ++i) {
        QCOMPARE(static_cast<std::uint32_t>(ticks[i] - ticks[i - 1]), interval);
    }
    QCOMPARE(static_cast<std::uint32_t>(game.state.LastTick - startTick), 107 * interval);
}

void MatchFlowTest::closingDuringWaitStopsAtOnce()
{
    Game game;
    game.state.Speed = 4;
    game.window.KeyAt(Start, 49);
    // The next step would be due at Start + 27, so the close at Start + 25 falls inside a wait.
    // The wait has to notice it and return without touching the window again.
    game.window.CloseAt(Start + 25);
    game.window.RunEventLoop();

    QVERIFY(game.window.Closed());
    QCOMPARE(game.window.callsAfterClose, 0);
    // The pump that saw the close was the last one.
    const auto &calls = game.window.Calls();
    QCOMPARE(calls.back().kind, Kind::PumpEvents);
    const int steps = static_cast<int>(game.window.StepTicks().size());
    QCOMPARE(steps, 4); // at Start, Start, Start + 9, Start + 18
}

void MatchFlowTest::finishShrinksShouts_data()
{
    QTest::addColumn<int>("speed");
    for (int speed = 0; speed <= 4; ++speed) {
        QTest::addRow("speed %d", speed) << speed;
    }
}

void MatchFlowTest::finishShrinksShouts()
{
    QFETCH(int, speed);

    Game game;
    game.state.Speed = static_cast<std::int16_t>(speed);
    game.window.KeyAt(Start, 49);
    game.PlayToEnd();
    const std::uint32_t lastStepTick = game.state.LastTick;
    // Marks where the match's own calls end, so the checks below see only those of the animation.
    const std::size_t from = game.window.Calls().size();
    game.PlayToRematch();
    const auto calls = After(game.window.Calls(), from);

    // Colours first, then 42 sizes from 50 to 9, each on both labels.
    QCOMPARE(calls[0].kind, Kind::SetTextColor);
    QCOMPARE(calls[0].control, Control::Label5);
    QCOMPARE(calls[0].colour, Blue);
    QCOMPARE(calls[1].kind, Kind::SetTextColor);
    QCOMPARE(calls[1].control, Control::Label6);
    QCOMPARE(calls[1].colour, Red);

    std::vector<FakeWindow::Call> sizes;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(sizes),
                 [](const auto &c) { return c.kind == Kind::SetFontSize; });
    QCOMPARE(sizes.size(), std::size_t{84});
    // The finish has its own pace, from 8 ticks a size at level 0 to 20 at level 4. The first size
    // is set at the tick of the last step, and a wait follows each of the 42 sizes, including the
    // last, so LastTick ends 42 waits later.
    const auto wait = static_cast<std::uint32_t>(3 * speed + 8);
    for (std::size_t i = 0; i < 42; ++i) {
        const auto &a = sizes[2 * i];
        const auto &b = sizes[2 * i + 1];
        QCOMPARE(a.control, Control::Label5);
        QCOMPARE(b.control, Control::Label6);
        QCOMPARE(a.value, 50 - static_cast<int>(i));
        QCOMPARE(b.value, 50 - static_cast<int>(i));
        // The first wait is measured from the match's last step.
        QCOMPARE(a.tick, lastStepTick + static_cast<std::uint32_t>(i) * wait);
    }
    QCOMPARE(game.state.LastTick, lastStepTick + 42 * wait);

    // No extra pump after a fresh reading: the last pump of each wait came before the tick
    // at which the next size was set.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].kind == Kind::SetFontSize && calls[i].control == Control::Label5 &&
            calls[i].value < 50) {
            QCOMPARE(calls[i - 1].kind, Kind::PumpEvents);
            QVERIFY(calls[i - 1].tick < calls[i].tick);
        }
    }
    // During the whole animation no bar is drawn and no text changes.
    for (const auto &call : calls) {
        QVERIFY(call.kind != Kind::FillBox && call.kind != Kind::SetText);
    }
}

void MatchFlowTest::finishEndsBlackAtNinePoints()
{
    Game game;
    // Rock against scissors, so the shouts that remain at the end are those of a win and a loss,
    // not the ones for a hand played alone.
    game.window.KeyAt(Start, 49);
    game.window.KeyAt(Start, 98);
    game.PlayToRematch();
    const auto &calls = game.window.Calls();
    const std::size_t shown = IndexOf(calls, Kind::SetVisible, Control::Command2, 1);
    QVERIFY(shown < calls.size());
    // Nothing is pumped between showing the button and the black shouts, so the button
    // cannot be pressed before.
    for (std::size_t i = shown; i < calls.size(); ++i) {
        QVERIFY(calls[i].kind != Kind::PumpEvents);
    }
    QCOMPARE(calls[shown + 1].kind, Kind::StopTimer);
    QCOMPARE(calls[shown + 1].timer, Timer::Timer2);
    QVERIFY(!game.window.Enabled(Timer::Timer2));
    QCOMPARE(game.window.ColourOf(Control::Label5), Black);
    QCOMPARE(game.window.ColourOf(Control::Label6), Black);
    QCOMPARE(game.window.FontSizeOf(Control::Label5), 9);
    QCOMPARE(game.window.FontSizeOf(Control::Label6), 9);
    QCOMPARE(Text(game.window.TextOf(Control::Label5)), QStringLiteral("うりゃあ！"));
    QCOMPARE(Text(game.window.TextOf(Control::Label6)), QStringLiteral("あう～"));
}

void MatchFlowTest::rematchStartsFromMiddle()
{
    Game game;
    game.window.KeyAt(Start, 51);
    game.PlayToEnd();
    // Keys during the animation and while the button waits, Escape last of all.
    const std::uint32_t end = game.window.Now();
    // At level 0 the animation takes 42 waits of 8, or 336 ticks, so the first two keys fall
    // within it and the next two while the button waits. The Escape leaves a pause request behind,
    // which would pause the new match at once if the rematch did not clear the hands.
    game.window.KeyAt(end + 20, 97);
    game.window.KeyAt(end + 100, 50);
    game.window.KeyAt(end + 400, 98);
    game.window.KeyAt(end + 500, 27);
    game.window.ClickAt(end + 600, Control::Command2);
    game.window.CloseAt(end + 610);
    game.window.RunEventLoop();

    QVERIFY(!game.window.Shown(Control::Command2));
    const auto &calls = game.window.Calls();
    const std::size_t hidden = IndexOf(calls, Kind::SetVisible, Control::Command2, 0);
    QVERIFY(hidden < calls.size());
    const auto after = After(calls, hidden);
    QVERIFY(after.size() > 8);
    // The rematch hides the button, sets the font size of both shouts to 9 and only then starts
    // Timer1, so that the first step already finds the labels ready.
    QCOMPARE(after[1].kind, Kind::SetFontSize);
    QCOMPARE(after[1].value, 9);
    QCOMPARE(after[2].kind, Kind::SetFontSize);
    QCOMPARE(after[3].kind, Kind::StartTimer);
    QCOMPARE(after[3].timer, Timer::Timer1);
    // The new match's first step: split at 320, a draw, the old hand labels kept.
    QCOMPARE(after[4].kind, Kind::FillBox);
    QCOMPARE(after[4].box[0], 320);
    QCOMPARE(after[5].box[2], 320);
    QCOMPARE(after[6].kind, Kind::SetText);
    QCOMPARE(after[6].control, Control::Label5);
    QCOMPARE(Text(after[6].text), QStringLiteral("むむっ"));
    QCOMPARE(Text(after[7].text), QStringLiteral("むむっ"));
    QCOMPARE(Text(game.window.TextOf(Control::Label3)), QStringLiteral("パー"));
    QCOMPARE(game.window.TextOf(Control::Label4), std::string());
    QCOMPARE(game.state.FrontLine, FrontStart);
}

void MatchFlowTest::closingDuringFinish()
{
    Game game;
    game.window.KeyAt(Start, 49);
    game.PlayToEnd();
    // 50 ticks in is well inside the 336 the animation takes at level 0, so the close arrives
    // during one of its waits and the rematch button must never appear.
    game.window.CloseAt(game.window.Now() + 50);
    game.window.RunEventLoop();

    QVERIFY(game.window.Closed());
    QCOMPARE(game.window.callsAfterClose, 0);
    QVERIFY(!game.window.Shown(Control::Command2));
}

void MatchFlowTest::okTakesSliderAndClearsHands()
{
    Game game;
    game.window.KeyAt(Start, 49);
    game.window.KeyAt(Start, 98);
    game.window.KeyAt(Start + 10, 27);
    game.window.RunEventLoop();
    // Rock beats scissors, so the line has moved right by the time of the pause. This makes it
    // possible to tell a resumed match, which keeps the line, from a new one, which starts at 320.
    const std::int16_t line = game.state.FrontLine;
    QVERIFY(line > FrontStart);
    QVERIFY(game.window.Shown(Control::Command1));

    const std::uint32_t paused = game.window.Now();
    // The slider moves long before OK is pressed, but the level is taken over only by OK. The
    // close 20 ticks after OK leaves room for steps at 0, 0, 7 and 14.
    game.window.SlideAt(paused + 1000, 3);
    game.window.ClickAt(paused + 2000, Control::Command1);
    game.window.CloseAt(paused + 2000 + 20);
    const std::size_t from = game.window.Calls().size();
    game.window.RunEventLoop();
    const auto calls = After(game.window.Calls(), from);

    QCOMPARE(int(game.state.Speed), 3);
    QCOMPARE(calls[0].kind, Kind::StartTimer);
    const Control order[] = {Control::Label11, Control::Label12, Control::HScroll1,
                             Control::Command1};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(calls[1 + i].kind, Kind::SetVisible);
        QCOMPARE(calls[1 + i].control, order[i]);
        QCOMPARE(calls[1 + i].value, 0);
    }
    // The first step after OK: both hands cleared, a draw where the pause left the line.
    QCOMPARE(calls[5].kind, Kind::FillBox);
    QCOMPARE(calls[5].box[0], int(line));
    QCOMPARE(calls[7].kind, Kind::SetText);
    QCOMPARE(calls[7].control, Control::Label5);
    QCOMPARE(Text(calls[7].text), QStringLiteral("むむっ"));
    QCOMPARE(game.state.FrontLine, line);
    // LastTick dates from before the pause, so the first wait ended at once; then the pace
    // is the new level's.
    const auto ticks = game.window.StepTicks();
    const std::uint32_t okTick = paused + 2000;
    std::vector<std::uint32_t> resumed;
    std::copy_if(ticks.begin(), ticks.end(), std::back_inserter(resumed),
                 [okTick](std::uint32_t t) { return t >= okTick; });
    QVERIFY(resumed.size() >= 3);
    QCOMPARE(resumed[0], okTick);
    QCOMPARE(resumed[1], okTick);
    QCOMPARE(resumed[2] - resumed[1], 7U);
}

void MatchFlowTest::sliderAloneChangesNothing()
{
    Game game;
    game.Pause();
    const std::size_t steps = game.window.StepTicks().size();
    // Moving the slider must neither set the speed nor resume the match; with both timers stopped
    // the event loop ends once the two moves are handled.
    game.window.SlideAt(game.window.Now() + 100, 4);
    game.window.SlideAt(game.window.Now() + 200, 2);
    game.window.RunEventLoop();

    QCOMPARE(int(game.state.Speed), 0);
    QCOMPARE(game.window.StepTicks().size(), steps);
    QVERIFY(game.window.Shown(Control::Command1));
    QVERIFY(!game.window.Enabled(Timer::Timer1));
}

void MatchFlowTest::okWithSliderUntouchedKeepsSpeed()
{
    Game game;
    game.Pause();
    game.window.SlideAt(game.window.Now() + 10, 2);
    game.window.ClickAt(game.window.Now() + 20, Control::Command1);
    // Pauses the resumed match a second time, 20 ticks after OK. The second OK below comes without
    // a slider move and must find the level still at 2, not back at 0.
    game.window.KeyAt(game.window.Now() + 40, 27);
    game.window.RunEventLoop();
    QCOMPARE(int(game.state.Speed), 2);
    QVERIFY(game.window.Shown(Control::Command1));

    game.window.ClickAt(game.window.Now() + 10, Control::Command1);
    game.window.CloseAt(game.window.Now() + 30);
    game.window.RunEventLoop();
    QCOMPARE(int(game.state.Speed), 2);
}

void MatchFlowTest::escapeWhilePausedIsCleared()
{
    Game game;
    game.Pause();
    const std::uint32_t paused = game.window.Now();
    game.window.KeyAt(paused + 10, 27);
    // Keys pressed during a pause are still recorded as hands. If OK did not clear them, the
    // Escape would pause again on the first step, and the scissors would start moving the line.
    game.window.KeyAt(paused + 11, 98);
    game.window.ClickAt(paused + 20, Control::Command1);
    game.window.CloseAt(paused + 40);
    const std::size_t steps = game.window.StepTicks().size();
    game.window.RunEventLoop();

    QVERIFY(!game.window.Shown(Control::Command1));
    // At level 0 there is a step every tick, so the 20 ticks between OK and the close give well
    // over 10 steps, provided the match does not pause again.
    QVERIFY(game.window.StepTicks().size() > steps + 10);
    QCOMPARE(game.state.Player2Hand, Hand::None);
    QCOMPARE(game.state.Player1Hand, Hand::None);
}

void MatchFlowTest::confirmedSpeedPacesStepsAndFinishAcrossRematch()
{
    Game game;
    game.Pause();
    game.window.SlideAt(game.window.Now() + 10, 4);
    game.window.ClickAt(game.window.Now() + 20, Control::Command1);
    game.window.KeyAt(game.window.Now() + 30, 97);
    game.PlayToEnd();
    const std::uint32_t lastStep = game.state.LastTick;
    game.PlayToRematch();
    // The level confirmed in the pause also paces the finish: 3 * 4 + 8 is 20 ticks a size, 840
    // for all 42.
    QCOMPARE(game.state.LastTick, lastStep + 42 * 20);

    game.window.ClickAt(game.window.Now() + 1, Control::Command2);
    game.window.CloseAt(game.window.Now() + 100);
    const std::size_t before = game.window.StepTicks().size();
    game.window.RunEventLoop();
    const auto ticks = game.window.StepTicks();
    QCOMPARE(int(game.state.Speed), 4);
    // After the rematch the first wait is measured from the animation's last reading.
    QVERIFY(ticks.size() > before + 5);
    // Starts at the third step of the rematch. The gap before the second can be shorter than 9,
    // since its wait counts from a reading taken before the button was pressed.
    for (std::size_t i = before + 2; i < ticks.size(); ++i) {
        QCOMPARE(ticks[i] - ticks[i - 1], 9U);
    }
}

// No application object is created: the fake window supplies the clock and the event loop, so the
// tests need neither a display nor Qt's own event loop.
QTEST_APPLESS_MAIN(MatchFlowTest)
#include "matchflowtest.moc"
