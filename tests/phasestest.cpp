#include "gamedisplay.h"
#include "gamescreen.h"
#include "gametest.h"
#include "player.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace Screen;

namespace {

using Keys = QList<GameKey>;

enum class Resume
{
    ClickOk,
    EnterOnSlider,
    KeypadEnterOnSlider,
    SpaceOnSlider,
};

enum class Rematch
{
    Enter,
    Space,
    Click,
};

} // namespace

Q_DECLARE_METATYPE(GameKey)
Q_DECLARE_METATYPE(Resume)
Q_DECLARE_METATYPE(Rematch)

// A failed check that says what the screen showed last, as the helper that failed saw it.
#define VERIFY_SEEN(condition) QVERIFY2(condition, qPrintable(player_->Seen()))

// The built game on a display of the test's own, driven only by keys, clicks and the close that
// the window manager or compositor sends, through each of its phases and every way from one to
// another. MURUTEKA_BACKEND names the display ("x11" unless set; see DisplayBackends), and
// MURUTEKA_GAME the program (the Linux build's unless set).
class PhasesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keypadPlaysOnlyWithNumLock();
    void keysPlayForTheirPlayer_data();
    void keysPlayForTheirPlayer();
    void handLabelsShowEachHand();
    void pauseHoldsAndResumes_data();
    void pauseHoldsAndResumes();
    void winFinishAndRematch_data();
    void winFinishAndRematch();
    void wholeMatchAndRematch();
    void closeEndsAtOnce_data();
    void closeEndsAtOnce();
    void noControlTakesComposedText_data();
    void noControlTakesComposedText();

private:
    QImage Grab(const QRect &area) const { return game_->Grab(area); }
    int Front() const { return player_->Front(); }
    // A new game with its player, started as Player::Start does.
    bool StartGame(const QStringList &environment = {});
    // Both hand labels show one name, each centred in its box, and Label3 no longer shows
    // `before`; `name` gets Label3's picture cut to its ink.
    bool HandsAgree(const QImage &before, QImage *name) const;
    bool CloseAndCheck(bool barMoving);

    std::unique_ptr<GameDisplay> display_;
    std::unique_ptr<GameUnderTest> game_;
    std::unique_ptr<Player> player_;
    QString seen_;
};

void PhasesTest::initTestCase()
{
    const QString backend = qEnvironmentVariable("MURUTEKA_BACKEND", QStringLiteral("x11"));
    display_ = MakeDisplay(backend);
    QVERIFY2(display_, qPrintable(QStringLiteral("no backend \"%1\"; there are: %2")
                                      .arg(backend, DisplayBackends().join(QLatin1String(", ")))));
    // A machine that cannot run the display fails here, loudly.
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
    qInfo("on %s", qPrintable(display_->Name()));
}

void PhasesTest::init()
{
    // Every game starts with Num Lock on unless the test says otherwise.
    VERIFY_SEEN(StartGame());
    QCOMPARE(game_->ClientSize(), QSize(638, 444));
    VERIFY_SEEN(player_->DrawShouts());
    // Nobody has chosen a hand yet.
    QVERIFY2(!HasInk(Grab(Hand1)) && !HasInk(Grab(Hand2)), qPrintable(player_->Describe()));
}

void PhasesTest::cleanup()
{
    // Whatever a test left running is closed as a player would, and must end cleanly too.
    const QString ending = EndTestGame(game_, player_);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

bool PhasesTest::StartGame(const QStringList &environment)
{
    game_ =
        display_->NewGame(qEnvironmentVariable("MURUTEKA_GAME", QStringLiteral(MURUTEKA_BINARY)));
    player_ = std::make_unique<Player>(*game_);
    return player_->Start(environment);
}

bool PhasesTest::HandsAgree(const QImage &before, QImage *name) const
{
    const QImage first = Grab(Hand1);
    const QImage second = Grab(Hand2);
    const QRect ink1 = InkBounds(first);
    const QRect ink2 = InkBounds(second);
    *name = first.copy(ink1);
    // The boxes differ in width by 16 pixels, so a centred name lands on the same fraction of
    // a pixel in both and is drawn alike, pixel for pixel.
    return first != before && !ink1.isEmpty() && ink1.size() == ink2.size() &&
           second.copy(ink2) == *name && qAbs(ink1.center().x() - Hand1.width() / 2) <= 2 &&
           qAbs(ink2.center().x() - Hand2.width() / 2) <= 2;
}

bool PhasesTest::CloseAndCheck(bool barMoving)
{
    const int before = Front();
    QElapsedTimer clock;
    clock.start();
    game_->RequestClose();
    // Watch the bar while the window is still there: at most the step that was on its way.
    int last = before;
    for (;;) {
        const QImage bar = Grab(Bar);
        if (!game_->IsShown()) {
            break;
        }
        last = SplitOf(bar);
        if (clock.elapsed() > CloseLimitMs) {
            break;
        }
    }
    const bool ended = game_->EndsCleanly(qMax(0, int(CloseLimitMs - clock.elapsed())));
    const qint64 took = clock.elapsed();
    seen_ = QStringLiteral("line %1 before the close, %2 last seen; %3 after %4 ms, %5")
                .arg(before)
                .arg(last)
                .arg(QLatin1String(ended ? "ended" : "still running or failed"))
                .arg(took)
                .arg(game_->Ending());
    qInfo("closed in %lld ms", took);
    if (!ended || before < 0 || last < 0) {
        return false;
    }
    // Where the close takes as long as a key, the line moves on until it arrives: there the
    // moving bar tells nothing, but a still one must stay still all the same.
    if (barMoving && !game_->CloseKeepsPace()) {
        qInfo("the line moved %d px before the close came", qAbs(last - before));
        return true;
    }
    return barMoving ? qAbs(last - before) <= 2 * 3 : last == before;
}

void PhasesTest::keypadPlaysOnlyWithNumLock()
{
    // With Num Lock off the keypad's keys are End, Down and PageDown: no hand.
    QVERIFY(game_->SetNumLock(false));
    QVERIFY(game_->Tap(GameKey::Pad1));
    QVERIFY(game_->Tap(GameKey::Pad2));
    VERIFY_SEEN(player_->HoldsAt(320));
    QVERIFY2(!HasInk(Grab(Hand2)), qPrintable(player_->Describe()));
    QVERIFY(game_->SetNumLock(true));
    QVERIFY(game_->Tap(GameKey::Pad2));
    VERIFY_SEEN(
        player_->WaitForFront([](int front) { return front < 300; }, "the line left of 300"));
    // The first player's answer turns the line back.
    if (!game_->KeysKeepPace()) {
        QSKIP("the answer would reach the game after the line had run out");
    }
    QVERIFY(game_->Tap(GameKey::Main1));
    const int turned = Front();
    VERIFY_SEEN(player_->WaitForFront([turned](int front) { return front > turned + 30; },
                                      "the line turned back"));
}

void PhasesTest::keysPlayForTheirPlayer_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<GameKey>("key");
    QTest::addColumn<bool>("numLock");
    // +1: the first player takes the steps, -1: the second, 0: nobody.
    QTest::addColumn<int>("direction");

    QTest::newRow("main 1") << Keys{} << GameKey::Main1 << true << 1;
    QTest::newRow("main 2, Num Lock off") << Keys{} << GameKey::Main2 << false << 1;
    QTest::newRow("main 3 with Shift and Ctrl")
        << Keys{GameKey::LeftShift, GameKey::LeftCtrl} << GameKey::Main3 << true << 1;
    QTest::newRow("keypad 1") << Keys{} << GameKey::Pad1 << true << -1;
    QTest::newRow("keypad 2") << Keys{} << GameKey::Pad2 << true << -1;
    QTest::newRow("keypad 3 with Ctrl") << Keys{GameKey::LeftCtrl} << GameKey::Pad3 << true << -1;
    QTest::newRow("keypad 2 with Shift") << Keys{GameKey::LeftShift} << GameKey::Pad2 << true << -1;
    QTest::newRow("keypad 1, Num Lock off") << Keys{} << GameKey::Pad1 << false << 0;
    QTest::newRow("keypad 2, Num Lock off") << Keys{} << GameKey::Pad2 << false << 0;
    QTest::newRow("keypad 3, Num Lock off") << Keys{} << GameKey::Pad3 << false << 0;
    QTest::newRow("main 2 with Alt") << Keys{GameKey::LeftAlt} << GameKey::Main2 << true << 1;
    QTest::newRow("keypad 3 with Alt") << Keys{GameKey::LeftAlt} << GameKey::Pad3 << true << -1;
}

void PhasesTest::keysPlayForTheirPlayer()
{
    QFETCH(Keys, held);
    QFETCH(GameKey, key);
    QFETCH(bool, numLock);
    QFETCH(int, direction);

    const bool shifted = held.contains(GameKey::LeftShift) || held.contains(GameKey::RightShift);
    if (numLock && shifted && key >= GameKey::Pad1 && key <= GameKey::Pad3 &&
        !game_->HoldsNumLock()) {
        QSKIP("this backend's keys cannot carry Num Lock, which Shift with the keypad needs");
    }
    QVERIFY(game_->SetNumLock(numLock));
    for (const GameKey modifier : held) {
        QVERIFY(game_->Press(modifier));
    }
    QVERIFY(game_->Tap(key));
    for (const GameKey modifier : held) {
        QVERIFY(game_->Release(modifier));
    }
    if (direction > 0) {
        VERIFY_SEEN(player_->WaitForFront([](int front) { return front > 350; },
                                          "the first player's push"));
    } else if (direction < 0) {
        VERIFY_SEEN(player_->WaitForFront([](int front) { return front < 290; },
                                          "the second player's push"));
    } else {
        VERIFY_SEEN(player_->HoldsAt(320));
        // The same key plays once Num Lock is on: the key did arrive before.
        QVERIFY(game_->SetNumLock(true));
        QVERIFY(game_->Tap(key));
        VERIFY_SEEN(player_->WaitForFront([](int front) { return front < 290; },
                                          "the second player's push"));
    }
}

void PhasesTest::handLabelsShowEachHand()
{
    // Both players pick the same hand, so the line hardly moves while the test reads the
    // labels. The second player's key comes first, so that their first hand shows on an empty
    // label; between the two keys of a later pick the one who changed first wins the steps, so
    // the players take turns at changing first, and what the line moves while a key is on its
    // way evens out instead of adding up on a display whose keys come slowly.
    struct Pick
    {
        GameKey first;
        GameKey second;
        bool secondChangesFirst;
    };
    const Pick picks[] = {{GameKey::Main2, GameKey::Pad2, true},
                          {GameKey::Main1, GameKey::Pad1, true},
                          {GameKey::Main3, GameKey::Pad3, false},
                          {GameKey::Main2, GameKey::Pad2, true}};
    QList<QImage> shown; // the hand's name as Label3 shows it, cut to its ink
    for (const Pick &pick : picks) {
        const QImage before = Grab(Hand1);
        game_->Tap(pick.secondChangesFirst ? pick.second : pick.first);
        game_->Tap(pick.secondChangesFirst ? pick.first : pick.second);
        QImage name;
        VERIFY_SEEN(player_->WaitFor([this, &before, &name] { return HandsAgree(before, &name); },
                                     "both hand labels to show the new hand"));
        shown.append(name);
    }
    // Three different names; the same one for the same key.
    QVERIFY(shown[0] != shown[1] && shown[1] != shown[2] && shown[0] != shown[2]);
    QCOMPARE(shown[3], shown[0]);
    // "チョキ" is three characters wide, "グー" and "パー" two.
    QVERIFY2(shown[0].width() > shown[1].width() + 6 && shown[0].width() > shown[2].width() + 6,
             qPrintable(QStringLiteral("names %1, %2 and %3 px wide")
                            .arg(shown[0].width())
                            .arg(shown[1].width())
                            .arg(shown[2].width())));
    // Draws all along: the line stayed near the middle.
    const int front = Front();
    QVERIFY2(front > 200 && front < 440, qPrintable(player_->Describe()));
}

void PhasesTest::pauseHoldsAndResumes_data()
{
    QTest::addColumn<Resume>("resume");
    QTest::newRow("click on OK") << Resume::ClickOk;
    QTest::newRow("Enter on the slider") << Resume::EnterOnSlider;
    QTest::newRow("keypad Enter on the slider") << Resume::KeypadEnterOnSlider;
    QTest::newRow("Space on the slider") << Resume::SpaceOnSlider;
}

void PhasesTest::pauseHoldsAndResumes()
{
    QFETCH(Resume, resume);
    if (resume == Resume::ClickOk && !game_->HasPointer()) {
        QSKIP("no pointer on this backend");
    }
    // At the slowest pace the line takes about a second from the middle to an end, time enough
    // for the Escape to come on any machine; at the fastest it would be 100 ms.
    VERIFY_SEEN(player_->SetSlowest());
    QVERIFY(game_->Tap(GameKey::Pad3));
    VERIFY_SEEN(
        player_->WaitForFront([](int front) { return front < 290; }, "the line left of 290"));
    VERIFY_SEEN(player_->Pause());
    const int paused = Front();
    QVERIFY2(paused > 0 && paused < 290, qPrintable(player_->Describe()));
    VERIFY_SEEN(player_->HoldsAt(paused));
    // Hands while paused change nothing, the slider's arrows move only the slider.
    const QImage hands = Grab(Hand1);
    QVERIFY(game_->Tap(GameKey::Main2));
    QVERIFY(game_->Tap(GameKey::Pad1));
    QVERIFY(game_->Tap(GameKey::Left));
    VERIFY_SEEN(player_->WaitForLevel(3));
    VERIFY_SEEN(player_->HoldsAt(paused));
    QCOMPARE(Grab(Hand1), hands);

    switch (resume) {
    case Resume::ClickOk:
        QVERIFY(game_->Click(Centre(Command1)));
        break;
    case Resume::EnterOnSlider:
        QVERIFY(game_->Tap(GameKey::Enter));
        break;
    case Resume::KeypadEnterOnSlider:
        QVERIFY(game_->Tap(GameKey::PadEnter));
        break;
    case Resume::SpaceOnSlider:
        QVERIFY(game_->Tap(GameKey::Space));
        break;
    }
    VERIFY_SEEN(player_->WaitFor([this] { return player_->SpeedControlsHidden(); },
                                 "the speed controls to go"));
    // Both hands were cleared: the line stands where the pause left it, until a key comes.
    VERIFY_SEEN(player_->HoldsAt(paused));
    // The slider went with the speed controls: arrows while playing move nothing, and the next
    // pause shows the level that OK confirmed.
    for (const GameKey arrow : {GameKey::Left, GameKey::Left, GameKey::Right, GameKey::Left}) {
        QVERIFY(game_->Tap(arrow));
    }
    VERIFY_SEEN(player_->HoldsAt(paused));
    VERIFY_SEEN(player_->Pause());
    VERIFY_SEEN(player_->WaitForLevel(3));
    QVERIFY(game_->Tap(GameKey::Enter));
    VERIFY_SEEN(player_->WaitFor([this] { return player_->SpeedControlsHidden(); },
                                 "the speed controls to go again"));
    QVERIFY(game_->Tap(GameKey::Main3));
    VERIFY_SEEN(player_->WaitForFront([paused](int front) { return front > paused + 30; },
                                      "the line moving right again"));
}

void PhasesTest::winFinishAndRematch_data()
{
    QTest::addColumn<bool>("firstPlayer");
    QTest::addColumn<GameKey>("key");
    QTest::addColumn<Rematch>("rematch");
    QTest::addColumn<bool>("slowest");
    QTest::newRow("first player, rock, Enter") << true << GameKey::Main1 << Rematch::Enter << false;
    QTest::newRow("second player, paper, Space")
        << false << GameKey::Pad3 << Rematch::Space << false;
    QTest::newRow("second player, rock, click, slowest")
        << false << GameKey::Pad1 << Rematch::Click << true;
    QTest::newRow("first player, scissors, Space, slowest")
        << true << GameKey::Main2 << Rematch::Space << true;
}

void PhasesTest::winFinishAndRematch()
{
    QFETCH(bool, firstPlayer);
    QFETCH(GameKey, key);
    QFETCH(Rematch, rematch);
    QFETCH(bool, slowest);
    if (rematch == Rematch::Click && !game_->HasPointer()) {
        QSKIP("no pointer on this backend");
    }
    if (slowest) {
        VERIFY_SEEN(player_->SetSlowest());
    }
    // Shift and Ctrl held make no difference to the main row.
    if (firstPlayer) {
        VERIFY_SEEN(player_->PlayToWin(firstPlayer, key, {GameKey::LeftShift, GameKey::LeftCtrl}));
    } else {
        VERIFY_SEEN(player_->PlayToWin(firstPlayer, key));
    }
    const int end = Front();
    const QImage hand1 = Grab(Hand1);
    const QImage hand2 = Grab(Hand2);

    // Finishing: the shouts shrink in the players' colours; keys, Escape included, are
    // overwritten by the rematch. At the fastest pace the finish is over in a third of a second,
    // less than one look at the screen can take on a busy machine, so it is watched at the
    // slowest pace, where it lasts 840 ms.
    if (slowest) {
        VERIFY_SEEN(
            player_->WaitFor([this] { return player_->FinishColours(); }, "the shouts in colour"));
        game_->Tap(GameKey::Escape);
        game_->Tap(firstPlayer ? GameKey::Pad1 : GameKey::Main1);
    }

    // Awaiting the rematch: the button, the shouts black, the bar as the match ended.
    VERIFY_SEEN(player_->AwaitRematch());
    VERIFY_SEEN(player_->WaitFor([this] { return player_->NoShoutColours(); },
                                 "both shouts back in black"));
    game_->Tap(GameKey::Escape);
    VERIFY_SEEN(player_->HoldsAt(end));
    QVERIFY2(player_->SpeedControlsHidden(), qPrintable(player_->Describe()));

    switch (rematch) {
    case Rematch::Enter:
        game_->Tap(GameKey::Enter);
        break;
    case Rematch::Space:
        game_->Tap(GameKey::Space);
        break;
    case Rematch::Click:
        game_->Click(Centre(Command2));
        break;
    }
    // Playing again from the middle, both hands empty, no pause left over from the Escapes;
    // the hand labels keep what the last match left.
    VERIFY_SEEN(
        player_->WaitForFront([](int front) { return front == 320; }, "the bar split at 320"));
    VERIFY_SEEN(
        player_->WaitFor([this] { return !player_->RematchShown(); }, "the rematch button to go"));
    VERIFY_SEEN(player_->DrawShouts());
    VERIFY_SEEN(player_->HoldsAt(320));
    QVERIFY2(player_->SpeedControlsHidden(), qPrintable(player_->Describe()));
    QVERIFY2(Grab(Hand1) == hand1 && Grab(Hand2) == hand2, qPrintable(player_->Describe()));
    // The same side wins again; the slow pace lasts across the rematch.
    VERIFY_SEEN(player_->PlayToWin(firstPlayer, key));
}

void PhasesTest::wholeMatchAndRematch()
{
    // At the slowest pace the finish lasts long enough to be seen on a busy machine.
    VERIFY_SEEN(player_->SetSlowest());
    QVERIFY(game_->Tap(GameKey::Main1));
    VERIFY_SEEN(
        player_->WaitForFront([](int front) { return front == 637; }, "the first player's win"));
    VERIFY_SEEN(player_->WaitFor([this] { return player_->FinishColours(); }, "the finish"));
    VERIFY_SEEN(player_->WaitFor([this] { return player_->RematchShown(); }, "the rematch"));
    QVERIFY(!HasColour(Grab(Shout1), Blue));
    VERIFY_SEEN(player_->HoldsAt(637));

    QVERIFY(game_->Tap(GameKey::Enter));
    VERIFY_SEEN(
        player_->WaitForFront([](int front) { return front == 320; }, "the rematch's first step"));
    VERIFY_SEEN(player_->WaitFor([this] { return !player_->RematchShown(); }, "no button"));
    VERIFY_SEEN(player_->HoldsAt(320));

    // The second player takes the rematch; Space starts a third match.
    QVERIFY(game_->Tap(GameKey::Pad3));
    VERIFY_SEEN(
        player_->WaitForFront([](int front) { return front == 0; }, "the second player's win"));
    VERIFY_SEEN(player_->WaitFor([this] { return player_->RematchShown(); }, "the rematch"));
    QVERIFY(game_->Tap(GameKey::Space));
    VERIFY_SEEN(player_->WaitForFront([](int front) { return front == 320; }, "the third match"));
}

void PhasesTest::closeEndsAtOnce_data()
{
    AddPhaseRows({Phase::Playing, Phase::PushingSlowest, Phase::Finishing, Phase::AwaitingRematch,
                  Phase::Paused});
}

void PhasesTest::closeEndsAtOnce()
{
    QFETCH(Phase, phase);
    VERIFY_SEEN(player_->Reach(phase));
    QVERIFY2(CloseAndCheck(phase == Phase::PushingSlowest), qPrintable(seen_));
}

void PhasesTest::noControlTakesComposedText_data()
{
    // While the finish runs the window holds the focus, as while playing.
    AddPhaseRows({Phase::Playing, Phase::Paused, Phase::AwaitingRematch});
}

void PhasesTest::noControlTakesComposedText()
{
    QFETCH(Phase, phase);
    if (!display_->HasComposeKey()) {
        QSKIP("no compose key on this backend's keyboard");
    }
    // Under Qt's compose input method a focus object that takes input-method text gets the keys
    // of a compose sequence as one composed character, never as keys; the game's must get them
    // as keys. Compose, 1, 2 composes "½", Compose, Space, Space a no-break space.
    const QString first = EndTestGame(game_, player_);
    QVERIFY2(first.isEmpty(), qPrintable(first));
    VERIFY_SEEN(
        StartGame({QStringLiteral("QT_IM_MODULE=compose"), QStringLiteral("LC_ALL=C.UTF-8")}));
    VERIFY_SEEN(player_->Reach(phase));
    const auto compose = [this](GameKey first, GameKey second) {
        return game_->Tap(GameKey::Compose) && game_->Tap(first) && game_->Tap(second);
    };
    switch (phase) {
    case Phase::Playing:
        QVERIFY(compose(GameKey::Main1, GameKey::Main2));
        VERIFY_SEEN(player_->WaitForFront([](int front) { return front > 320; },
                                          "the first player's scissors"));
        break;
    case Phase::Paused:
        QVERIFY(compose(GameKey::Space, GameKey::Space));
        VERIFY_SEEN(player_->WaitFor([this] { return player_->SpeedControlsHidden(); },
                                     "Space on the slider to resume the match"));
        break;
    default:
        QVERIFY(compose(GameKey::Space, GameKey::Space));
        VERIFY_SEEN(player_->WaitFor([this] { return !player_->RematchShown(); },
                                     "Space on the button to start the rematch"));
        break;
    }
}

QTEST_GUILESS_MAIN(PhasesTest)
#include "phasestest.moc"
