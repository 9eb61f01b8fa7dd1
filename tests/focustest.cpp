#include "gamescreen.h"
#include "gametest.h"
#include "player.h"
#include "winegame.h"
#include "x11game.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace Screen;

namespace {

constexpr int Soon = Player::Soon;
// The client area the game keeps.
constexpr int ClientHeight = 444;

// Empty background, a legend and the slider's track, in client pixels.
const QPoint Background(600, 250);
const QPoint Legend(300, 328);
const QPoint OnTrack(HScroll1.left() + 300, HScroll1.center().y());

// What a player may do while a control holds the focus.
enum class Input
{
    BackgroundClick,
    LegendClick,
    BackgroundRightClick,
    Tab,
    ShiftTab,
    RightArrow,
    LeftArrow,
    DownArrow,
    // With Num Lock off the keypad's 2 is the down arrow.
    KeypadTwoNumLockOff,
    // Pressing OK and letting go elsewhere does not click it.
    OkPressedReleasedElsewhere,
    SliderRightClick,
};

// Which way the front line goes after a key.
enum class Moves
{
    Left,
    Right,
    Not,
};

} // namespace

Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Moves)
Q_DECLARE_METATYPE(GameKey)
Q_DECLARE_METATYPE(std::optional<GameKey>)

// A failed check that says what the screen showed last, as the helper that failed saw it.
#define VERIFY_SEEN(condition) QVERIFY2(condition, qPrintable(player_->Seen()))

// The built game under a window manager, driven by keys and clicks as a player drives it: the
// control that holds the focus keeps it, the window sits in the middle of the screen frame and
// all, the keypad plays with Shift, and the slider has no menu and one level per wheel notch.
// MURUTEKA_BACKEND=wine runs the Windows program (MURUTEKA_GAME) under Wine instead.
class FocusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowIsCentredWithItsFrame();
    void rematchButtonKeepsTheFocus_data();
    void rematchButtonKeepsTheFocus();
    void sliderKeepsTheFocus_data();
    void sliderKeepsTheFocus();
    void keypadWithModifiers_data();
    void keypadWithModifiers();
    void sliderHasNoMenu();
    void wheelMovesOneLevelPerNotch();

private:
    // A click of a pointer button that the game has got before any key that follows.
    void Click(QPoint at, unsigned int button = 1) const { x_->ClickButton(window_, at, button); }
    void Apply(Input input) const;
    // The rows of inputs that neither the rematch button nor the slider may lose the focus to.
    static void AddInputsForEitherControl();
    // Takes the slider to the slow end with a click in its track and back with another, each
    // seen on the screen, leaving it at level 0.
    bool VisitSliderEnds();

    std::unique_ptr<GameDisplay> display_;
    const XSession *x_ = nullptr;
    std::function<std::unique_ptr<X11Game>()> newGame_;
    // How far the frame's centre may lie from the screen's, in pixels.
    double centreSlack_ = 1.0;
    std::unique_ptr<X11Game> game_;
    std::unique_ptr<Player> player_;
    unsigned long window_ = 0;
};

namespace {

bool Near(double a, double b, double slack)
{
    return std::abs(a - b) <= slack;
}

} // namespace

void FocusTest::initTestCase()
{
    // A small window manager that frames the game with a title bar: openbox, on an Xvfb of the
    // test's own, where the Windows program under Wine (MURUTEKA_BACKEND=wine) is an X11 client
    // like the Linux build.
    if (qEnvironmentVariable("MURUTEKA_BACKEND") == QLatin1String("wine")) {
        auto wine = std::make_unique<WineDisplay>();
        x_ = &wine->Session();
        newGame_ = [display = wine.get(), exe = qEnvironmentVariable("MURUTEKA_GAME")] {
            return display->NewWineGame(exe);
        };
        display_ = std::move(wine);
        // The Windows program centres the frame that Wine reckons with, whose title bar is a
        // few pixels off openbox's on some Wine releases (Wine 10's by 4 against openbox's 21).
        centreSlack_ = 8.0;
    } else {
        auto x11 = std::make_unique<X11Display>(QSize(1024, 768), WindowManager::Openbox);
        x_ = &x11->Session();
        newGame_ = [display = x11.get()] {
            return display->NewX11Game(QStringLiteral(MURUTEKA_BINARY));
        };
        display_ = std::move(x11);
    }
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
}

void FocusTest::init()
{
    game_ = newGame_();
    player_ = std::make_unique<Player>(*game_);
    VERIFY_SEEN(player_->Start());
    window_ = game_->Window();
    QCOMPARE(window_, x_->FindClient(QStringLiteral("ムルテカ"), 0));
    x_->Focus(window_);
}

void FocusTest::cleanup()
{
    if (game_) {
        for (const GameKey modifier :
             {GameKey::LeftShift, GameKey::RightShift, GameKey::LeftCtrl, GameKey::LeftAlt}) {
            game_->Release(modifier);
        }
    }
    const QString ending = EndTestGame(game_, player_);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

void FocusTest::Apply(Input input) const
{
    switch (input) {
    case Input::BackgroundClick:
        Click(Background);
        break;
    case Input::LegendClick:
        Click(Legend);
        break;
    case Input::BackgroundRightClick:
        Click(Background, 3);
        break;
    case Input::Tab:
        game_->Tap(GameKey::Tab);
        break;
    case Input::ShiftTab:
        game_->Press(GameKey::LeftShift);
        game_->Tap(GameKey::Tab);
        game_->Release(GameKey::LeftShift);
        break;
    case Input::RightArrow:
        game_->Tap(GameKey::Right);
        break;
    case Input::LeftArrow:
        game_->Tap(GameKey::Left);
        break;
    case Input::DownArrow:
        game_->Tap(GameKey::Down);
        break;
    case Input::KeypadTwoNumLockOff:
        game_->SetNumLock(false);
        game_->Tap(GameKey::Pad2);
        game_->SetNumLock(true);
        break;
    case Input::OkPressedReleasedElsewhere:
        x_->Drag(window_, Centre(Command1), Background);
        break;
    case Input::SliderRightClick:
        Click(OnTrack, 3);
        break;
    }
}

bool FocusTest::VisitSliderEnds()
{
    // A click in the track right of the thumb is a large step, straight to the slow end.
    if (!player_->WaitForLevel(0)) {
        return false;
    }
    Click(QPoint(HScroll1.right() - 40, HScroll1.center().y()));
    if (!player_->WaitForLevel(SlowestLevel)) {
        return false;
    }
    Click(QPoint(HScroll1.left() + 30, HScroll1.center().y()));
    return player_->WaitForLevel(0);
}

void FocusTest::windowIsCentredWithItsFrame()
{
    const QSize screen = x_->ScreenSize();
    QRect frame;
    QElapsedTimer clock;
    clock.start();
    bool centred = false;
    do {
        frame = x_->FrameRect(window_);
        const QPointF middle = QRectF(frame).center();
        centred = Near(middle.x(), screen.width() / 2.0, centreSlack_) &&
                  Near(middle.y(), screen.height() / 2.0, centreSlack_);
        if (!centred) {
            QThread::msleep(10);
        }
    } while (!centred && clock.elapsed() < Soon);
    const QString seen = QStringLiteral("the frame covers %1 x %2 at (%3, %4) of a %5 x %6 screen")
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(frame.left())
                             .arg(frame.top())
                             .arg(screen.width())
                             .arg(screen.height());
    QVERIFY2(centred, qPrintable(seen));
    // The frame is the window manager's, title bar and all, around the client area.
    QVERIFY2(frame.height() > ClientHeight + 10, qPrintable(seen));
    const QPoint client = x_->ClientOrigin(window_);
    QVERIFY2(frame.contains(client) && client.y() > frame.top() + 10, qPrintable(seen));
}

void FocusTest::AddInputsForEitherControl()
{
    // Each input, then the key that confirms what the control shows.
    QTest::addColumn<Input>("input");
    QTest::addColumn<GameKey>("confirm");
    QTest::newRow("click on the background") << Input::BackgroundClick << GameKey::Enter;
    QTest::newRow("click on a legend") << Input::LegendClick << GameKey::Space;
    QTest::newRow("right click on the background") << Input::BackgroundRightClick << GameKey::Enter;
    QTest::newRow("Tab") << Input::Tab << GameKey::Space;
    QTest::newRow("Shift+Tab") << Input::ShiftTab << GameKey::Enter;
}

void FocusTest::rematchButtonKeepsTheFocus_data()
{
    AddInputsForEitherControl();
    QTest::newRow("right arrow") << Input::RightArrow << GameKey::Enter;
    QTest::newRow("left arrow") << Input::LeftArrow << GameKey::Space;
    QTest::newRow("down arrow") << Input::DownArrow << GameKey::Space;
    QTest::newRow("keypad 2, Num Lock off") << Input::KeypadTwoNumLockOff << GameKey::Enter;
}

void FocusTest::rematchButtonKeepsTheFocus()
{
    QFETCH(Input, input);
    QFETCH(GameKey, confirm);

    VERIFY_SEEN(player_->Reach(Phase::AwaitingRematch));
    Apply(input);
    game_->Tap(confirm);
    VERIFY_SEEN(player_->WaitFor([this] { return !player_->RematchShown(); },
                                 "the rematch button to take Enter and Space"));
    VERIFY_SEEN(player_->WaitForFront([](int front) { return front == 320; }, "the new match"));
    // With the button gone the players' keys reach the game again.
    game_->Tap(GameKey::Pad3);
    VERIFY_SEEN(player_->WaitForFront([](int front) { return front < 320; },
                                      "the second player's key in the new match"));
}

void FocusTest::sliderKeepsTheFocus_data()
{
    AddInputsForEitherControl();
    QTest::newRow("OK pressed, let go elsewhere")
        << Input::OkPressedReleasedElsewhere << GameKey::Space;
    QTest::newRow("right click on the slider") << Input::SliderRightClick << GameKey::Enter;
}

void FocusTest::sliderKeepsTheFocus()
{
    QFETCH(Input, input);
    QFETCH(GameKey, confirm);

    VERIFY_SEEN(player_->Pause());
    VERIFY_SEEN(VisitSliderEnds());
    Apply(input);
    QVERIFY2(player_->SpeedControlsShown(), qPrintable(player_->Describe()));
    game_->Tap(GameKey::Right);
    VERIFY_SEEN(player_->WaitForLevel(1));
    game_->Tap(GameKey::Right);
    game_->Tap(GameKey::Left);
    game_->Tap(GameKey::Right);
    VERIFY_SEEN(player_->WaitForLevel(2));
    game_->Tap(confirm);
    VERIFY_SEEN(player_->WaitFor([this] { return player_->SpeedControlsHidden(); },
                                 "Enter or Space on the slider to resume the match"));
    game_->Tap(GameKey::Main1);
    VERIFY_SEEN(player_->WaitForFront([](int front) { return front > 320; },
                                      "the first player's key in the resumed match"));
}

void FocusTest::keypadWithModifiers_data()
{
    QTest::addColumn<bool>("numLock");
    QTest::addColumn<std::optional<GameKey>>("modifier");
    QTest::addColumn<GameKey>("key");
    QTest::addColumn<Moves>("moves");

    const std::optional<GameKey> none;
    const std::optional<GameKey> shift = GameKey::LeftShift;
    // The second player's win moves the front line left, the first player's right.
    QTest::newRow("keypad 1") << true << none << GameKey::Pad1 << Moves::Left;
    QTest::newRow("Shift + keypad 1") << true << shift << GameKey::Pad1 << Moves::Left;
    QTest::newRow("Shift + keypad 2") << true << shift << GameKey::Pad2 << Moves::Left;
    QTest::newRow("Shift + keypad 3") << true << shift << GameKey::Pad3 << Moves::Left;
    QTest::newRow("right Shift + keypad 3")
        << true << std::optional<GameKey>(GameKey::RightShift) << GameKey::Pad3 << Moves::Left;
    QTest::newRow("Ctrl + keypad 2")
        << true << std::optional<GameKey>(GameKey::LeftCtrl) << GameKey::Pad2 << Moves::Left;
    QTest::newRow("Alt + keypad 3")
        << true << std::optional<GameKey>(GameKey::LeftAlt) << GameKey::Pad3 << Moves::Left;
    QTest::newRow("Shift + main 2") << true << shift << GameKey::Main2 << Moves::Right;
    QTest::newRow("keypad 1, Num Lock off") << false << none << GameKey::Pad1 << Moves::Not;
    QTest::newRow("Shift + keypad 1, Num Lock off")
        << false << shift << GameKey::Pad1 << Moves::Not;
    QTest::newRow("Shift + keypad 3, Num Lock off")
        << false << shift << GameKey::Pad3 << Moves::Not;
}

void FocusTest::keypadWithModifiers()
{
    QFETCH(bool, numLock);
    QFETCH(std::optional<GameKey>, modifier);
    QFETCH(GameKey, key);
    QFETCH(Moves, moves);

    QVERIFY(game_->SetNumLock(numLock));
    if (modifier) {
        game_->Press(*modifier);
    }
    game_->Tap(key);
    if (modifier) {
        game_->Release(*modifier);
    }
    switch (moves) {
    case Moves::Left:
        VERIFY_SEEN(player_->WaitForFront([](int front) { return front < 320; }, "a push left"));
        break;
    case Moves::Right:
        VERIFY_SEEN(player_->WaitForFront([](int front) { return front > 320; }, "a push right"));
        break;
    case Moves::Not:
        VERIFY_SEEN(player_->HoldsAt(320));
        break;
    }
    QVERIFY(game_->SetNumLock(true));
}

void FocusTest::sliderHasNoMenu()
{
    VERIFY_SEEN(player_->Pause());
    VERIFY_SEEN(VisitSliderEnds());
    const int popups = x_->PopupCount();
    Click(OnTrack, 3);
    // A menu would take the keys: the arrow moves the slider only when there is none.
    game_->Tap(GameKey::Right);
    VERIFY_SEEN(player_->WaitForLevel(1));
    QCOMPARE(x_->PopupCount(), popups);
    // Nor does a right click move the slider.
    Click(QPoint(HScroll1.right() - 40, HScroll1.center().y()), 3);
    Click(QPoint(HScroll1.left() + 30, HScroll1.center().y()), 3);
    game_->Tap(GameKey::Right);
    VERIFY_SEEN(player_->WaitForLevel(2));
    QCOMPARE(x_->PopupCount(), popups);
}

void FocusTest::wheelMovesOneLevelPerNotch()
{
    VERIFY_SEEN(player_->Pause());
    VERIFY_SEEN(VisitSliderEnds());
    struct Notch
    {
        unsigned int button;
        int level;
    };
    // Down and right go towards "遅い", up and left back towards "最速"; the ends hold.
    const Notch notches[] = {{5, 1}, {5, 2}, {4, 1}, {7, 2}, {7, 3}, {6, 2}, {5, 3}, {5, 4},
                             {5, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {4, 0}, {5, 1}};
    for (const Notch &notch : notches) {
        Click(OnTrack, notch.button);
        QVERIFY2(player_->WaitForLevel(notch.level),
                 qPrintable(
                     QStringLiteral("after button %1: %2").arg(notch.button).arg(player_->Seen())));
    }
    // The wheel moved only the slider: the match is still paused, OK resumes it.
    QVERIFY2(player_->SpeedControlsShown(), qPrintable(player_->Describe()));
    Click(Centre(Command1));
    VERIFY_SEEN(player_->WaitFor([this] { return player_->SpeedControlsHidden(); },
                                 "the speed controls to go"));
}

QTEST_GUILESS_MAIN(FocusTest)
#include "focustest.moc"
