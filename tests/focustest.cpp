#include "gamescreen.h"
#include "x11game.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>

#include <cmath>
#include <memory>

using namespace Screen;

namespace {

// Generous bounds for things that take a few ms; only a fault comes near them.
constexpr int Soon = 5000;
// How long a picture must hold to count as still.
constexpr int Still = 150;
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

// The built game under a window manager, driven by keys and clicks as a player drives it: the
// control that holds the focus keeps it, the window sits in the middle of the screen frame and
// all, the keypad plays with Shift, and the slider has no menu and one level per wheel notch.
class FocusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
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
    QImage Grab(const QRect &area) const { return x_->Grab(window_, area); }
    bool WaitFor(const QRect &area, const std::function<bool(const QImage &)> &ready,
                 int timeoutMs = Soon) const
    {
        return x_->WaitFor(window_, area, ready, timeoutMs);
    }
    // A click of a pointer button that the game has got before any key that follows.
    void Click(QPoint at, unsigned int button = 1) const { x_->ClickButton(window_, at, button); }
    int Front() const { return SplitOf(Grab(Bar)); }
    bool WaitForFront(const std::function<bool(int)> &ready) const
    {
        return WaitFor(Bar, [&ready](const QImage &bar) {
            const int front = SplitOf(bar);
            return front >= 0 && ready(front);
        });
    }
    bool HoldsAt(int front) const;
    bool RematchShown() const { return Grab(Command2) != startButton_; }
    bool SpeedControlsShown() const
    {
        return Grab(Command1) != startOk_ && Grab(HScroll1) != startSlider_;
    }
    bool SpeedControlsHidden() const
    {
        return Grab(Command1) == startOk_ && Grab(HScroll1) == startSlider_;
    }
    void Apply(Input input) const;
    void WinAMatch();
    void Pause();
    // Takes the slider to the slow end with a click in its track and back with another, each
    // seen on the screen, leaving it at level 0.
    void VisitSliderEnds();
    bool WaitForLevel(int level, QString *seen) const;

    std::unique_ptr<X11Display> display_;
    const XSession *x_ = nullptr;
    std::unique_ptr<QTemporaryDir> wmConfig_;
    std::unique_ptr<QProcess> wm_;
    std::unique_ptr<X11Game> game_;
    unsigned long window_ = 0;
    QImage startOk_;
    QImage startSlider_;
    QImage startButton_;
};

namespace {

bool Near(double a, double b)
{
    return std::abs(a - b) <= 1.0;
}

} // namespace

void FocusTest::initTestCase()
{
    display_ = std::make_unique<X11Display>();
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
    x_ = &display_->Session();

    // A small window manager that frames the game with a title bar, with the stock settings
    // rather than any of the user's.
    wmConfig_ = std::make_unique<QTemporaryDir>();
    QVERIFY(wmConfig_->isValid());
    wm_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_->Display());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), wmConfig_->path());
    wm_->setProcessEnvironment(env);
    wm_->setStandardOutputFile(QProcess::nullDevice());
    wm_->setStandardErrorFile(QProcess::nullDevice());
    wm_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(wm_->waitForStarted(), "openbox did not start");
    QElapsedTimer clock;
    clock.start();
    while (!x_->HasWindowManager() && clock.elapsed() < Soon) {
        QThread::msleep(10);
    }
    QVERIFY2(x_->HasWindowManager(), "openbox did not take over the screen");
}

void FocusTest::cleanupTestCase()
{
    if (wm_) {
        wm_->terminate();
        if (!wm_->waitForFinished(Soon)) {
            wm_->kill();
            wm_->waitForFinished();
        }
    }
}

void FocusTest::init()
{
    x_->SetNumLock(true);
    game_ = std::make_unique<X11Game>(*x_, display_->Display(), QStringLiteral(MURUTEKA_BINARY));
    if (!game_->Start()) {
        const QString state =
            game_->IsRunning() ? QStringLiteral("still runs") : QStringLiteral("has ended");
        QFAIL(qPrintable(QStringLiteral("no window of the game; it %1; its errors: %2")
                             .arg(state, game_->Errors())));
    }
    window_ = game_->Window();
    QCOMPARE(window_, x_->FindClient(QStringLiteral("ムルテカ"), 0));
    x_->Focus(window_);
    QVERIFY(WaitForFront([](int front) { return front == 320; }));
    startOk_ = Grab(Command1);
    startSlider_ = Grab(HScroll1);
    startButton_ = Grab(Command2);
}

void FocusTest::cleanup()
{
    for (const unsigned long modifier : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Alt_L}) {
        x_->Release(modifier);
    }
    if (game_ && game_->IsRunning() && !QTest::currentTestFailed()) {
        QVERIFY(game_->RequestClose());
        QVERIFY2(game_->EndsCleanly(Soon), qPrintable(game_->Ending()));
    }
    if (game_) {
        const QString reports = game_->SanitizerReports();
        QVERIFY2(reports.isEmpty(), qPrintable(reports));
    }
    game_.reset();
}

bool FocusTest::HoldsAt(int front) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Still) {
        if (Front() != front) {
            return false;
        }
        QThread::msleep(10);
    }
    return Front() == front;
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
        x_->Tap(XK_Tab);
        break;
    case Input::ShiftTab:
        x_->Press(XK_Shift_L);
        x_->Tap(XK_Tab);
        x_->Release(XK_Shift_L);
        break;
    case Input::RightArrow:
        x_->Tap(XK_Right);
        break;
    case Input::LeftArrow:
        x_->Tap(XK_Left);
        break;
    case Input::DownArrow:
        x_->Tap(XK_Down);
        break;
    case Input::KeypadTwoNumLockOff:
        x_->SetNumLock(false);
        x_->Tap(XK_KP_2);
        x_->SetNumLock(true);
        break;
    case Input::OkPressedReleasedElsewhere:
        x_->Drag(window_, Centre(Command1), Background);
        break;
    case Input::SliderRightClick:
        Click(OnTrack, 3);
        break;
    }
}

void FocusTest::WinAMatch()
{
    // The first player holds rock against nothing: every step is theirs.
    x_->Tap(XK_1);
    QVERIFY2(WaitFor(Command2, [this](const QImage &) { return RematchShown(); }),
             "the rematch button did not come after a won match");
}

void FocusTest::Pause()
{
    x_->Tap(XK_Escape);
    QVERIFY2(WaitFor(Command1, [this](const QImage &) { return SpeedControlsShown(); }),
             "Escape did not show the speed controls");
}

void FocusTest::VisitSliderEnds()
{
    QString seen;
    QVERIFY2(WaitForLevel(0, &seen), qPrintable(seen));
    // A click in the track right of the thumb is a large step, straight to the slow end.
    Click(QPoint(HScroll1.right() - 40, HScroll1.center().y()));
    QVERIFY2(WaitForLevel(SlowestLevel, &seen), qPrintable(seen));
    Click(QPoint(HScroll1.left() + 30, HScroll1.center().y()));
    QVERIFY2(WaitForLevel(0, &seen), qPrintable(seen));
}

bool FocusTest::WaitForLevel(int level, QString *seen) const
{
    const bool reached =
        WaitFor(HScroll1, [level](const QImage &slider) { return SliderLevel(slider) == level; });
    const QImage slider = Grab(HScroll1);
    *seen = QStringLiteral("level %1 wanted, the slider shows level %2 (its thumb %3 levels from "
                           "最速)")
                .arg(level)
                .arg(SliderLevel(slider))
                .arg(SliderPosition(slider), 0, 'f', 2);
    return reached;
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
        centred = Near(frame.left() + frame.width() / 2.0, screen.width() / 2.0) &&
                  Near(frame.top() + frame.height() / 2.0, screen.height() / 2.0);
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

void FocusTest::rematchButtonKeepsTheFocus_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("confirm");
    QTest::newRow("click on the background") << Input::BackgroundClick << XK_Return;
    QTest::newRow("click on a legend") << Input::LegendClick << XK_space;
    QTest::newRow("right click on the background") << Input::BackgroundRightClick << XK_Return;
    QTest::newRow("Tab") << Input::Tab << XK_space;
    QTest::newRow("Shift+Tab") << Input::ShiftTab << XK_Return;
    QTest::newRow("right arrow") << Input::RightArrow << XK_Return;
    QTest::newRow("left arrow") << Input::LeftArrow << XK_space;
    QTest::newRow("down arrow") << Input::DownArrow << XK_space;
    QTest::newRow("keypad 2, Num Lock off") << Input::KeypadTwoNumLockOff << XK_Return;
}

void FocusTest::rematchButtonKeepsTheFocus()
{
    QFETCH(Input, input);
    QFETCH(int, confirm);

    WinAMatch();
    Apply(input);
    x_->Tap(confirm);
    QVERIFY2(WaitFor(Command2, [this](const QImage &) { return !RematchShown(); }),
             "the rematch button no longer takes Enter and Space");
    QVERIFY(WaitForFront([](int front) { return front == 320; }));
    // With the button gone the players' keys reach the game again.
    x_->Tap(XK_KP_3);
    QVERIFY2(WaitForFront([](int front) { return front < 320; }),
             "the second player's key does not reach the new match");
}

void FocusTest::sliderKeepsTheFocus_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("confirm");
    QTest::newRow("click on the background") << Input::BackgroundClick << XK_Return;
    QTest::newRow("click on a legend") << Input::LegendClick << XK_space;
    QTest::newRow("right click on the background") << Input::BackgroundRightClick << XK_Return;
    QTest::newRow("Tab") << Input::Tab << XK_space;
    QTest::newRow("Shift+Tab") << Input::ShiftTab << XK_Return;
    QTest::newRow("OK pressed, let go elsewhere") << Input::OkPressedReleasedElsewhere << XK_space;
    QTest::newRow("right click on the slider") << Input::SliderRightClick << XK_Return;
}

void FocusTest::sliderKeepsTheFocus()
{
    QFETCH(Input, input);
    QFETCH(int, confirm);

    Pause();
    VisitSliderEnds();
    if (QTest::currentTestFailed()) {
        return;
    }
    Apply(input);
    QVERIFY(SpeedControlsShown());
    QString seen;
    x_->Tap(XK_Right);
    QVERIFY2(WaitForLevel(1, &seen), qPrintable(seen));
    x_->Tap(XK_Right);
    x_->Tap(XK_Left);
    x_->Tap(XK_Right);
    QVERIFY2(WaitForLevel(2, &seen), qPrintable(seen));
    x_->Tap(confirm);
    QVERIFY2(WaitFor(Command1, [this](const QImage &) { return SpeedControlsHidden(); }),
             "Enter and Space on the slider no longer resume the match");
    x_->Tap(XK_1);
    QVERIFY2(WaitForFront([](int front) { return front > 320; }),
             "the first player's key does not reach the resumed match");
}

void FocusTest::keypadWithModifiers_data()
{
    QTest::addColumn<bool>("numLock");
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("key");
    QTest::addColumn<Moves>("moves");

    const int none = XK_VoidSymbol;
    // The second player's win moves the front line left, the first player's right.
    QTest::newRow("keypad 1") << true << none << XK_KP_1 << Moves::Left;
    QTest::newRow("Shift + keypad 1") << true << XK_Shift_L << XK_KP_1 << Moves::Left;
    QTest::newRow("Shift + keypad 2") << true << XK_Shift_L << XK_KP_2 << Moves::Left;
    QTest::newRow("Shift + keypad 3") << true << XK_Shift_L << XK_KP_3 << Moves::Left;
    QTest::newRow("right Shift + keypad 3") << true << XK_Shift_R << XK_KP_3 << Moves::Left;
    QTest::newRow("Ctrl + keypad 2") << true << XK_Control_L << XK_KP_2 << Moves::Left;
    QTest::newRow("Alt + keypad 3") << true << XK_Alt_L << XK_KP_3 << Moves::Left;
    QTest::newRow("Shift + main 2") << true << XK_Shift_L << XK_2 << Moves::Right;
    QTest::newRow("keypad 1, Num Lock off") << false << none << XK_KP_1 << Moves::Not;
    QTest::newRow("Shift + keypad 1, Num Lock off") << false << XK_Shift_L << XK_KP_1 << Moves::Not;
    QTest::newRow("Shift + keypad 3, Num Lock off") << false << XK_Shift_L << XK_KP_3 << Moves::Not;
}

void FocusTest::keypadWithModifiers()
{
    QFETCH(bool, numLock);
    QFETCH(int, modifier);
    QFETCH(int, key);
    QFETCH(Moves, moves);

    x_->SetNumLock(numLock);
    if (modifier != XK_VoidSymbol) {
        x_->Press(modifier);
    }
    x_->Tap(key);
    if (modifier != XK_VoidSymbol) {
        x_->Release(modifier);
    }
    switch (moves) {
    case Moves::Left:
        QVERIFY2(WaitForFront([](int front) { return front < 320; }),
                 qPrintable(QStringLiteral("the front line stands at %1").arg(Front())));
        break;
    case Moves::Right:
        QVERIFY2(WaitForFront([](int front) { return front > 320; }),
                 qPrintable(QStringLiteral("the front line stands at %1").arg(Front())));
        break;
    case Moves::Not:
        QVERIFY2(HoldsAt(320),
                 qPrintable(QStringLiteral("the front line went to %1").arg(Front())));
        break;
    }
    x_->SetNumLock(true);
}

void FocusTest::sliderHasNoMenu()
{
    Pause();
    VisitSliderEnds();
    if (QTest::currentTestFailed()) {
        return;
    }
    const int popups = x_->PopupCount();
    Click(OnTrack, 3);
    // A menu would take the keys: the arrow moves the slider only when there is none.
    x_->Tap(XK_Right);
    QString seen;
    QVERIFY2(WaitForLevel(1, &seen), qPrintable(seen));
    QCOMPARE(x_->PopupCount(), popups);
    // Nor does a right click move the slider.
    Click(QPoint(HScroll1.right() - 40, HScroll1.center().y()), 3);
    Click(QPoint(HScroll1.left() + 30, HScroll1.center().y()), 3);
    x_->Tap(XK_Right);
    QVERIFY2(WaitForLevel(2, &seen), qPrintable(seen));
    QCOMPARE(x_->PopupCount(), popups);
}

void FocusTest::wheelMovesOneLevelPerNotch()
{
    Pause();
    VisitSliderEnds();
    if (QTest::currentTestFailed()) {
        return;
    }
    struct Notch
    {
        unsigned int button;
        int level;
    };
    // Down and right go towards "遅い", up and left back towards "最速"; the ends hold.
    const Notch notches[] = {{5, 1}, {5, 2}, {4, 1}, {7, 2}, {7, 3}, {6, 2}, {5, 3}, {5, 4},
                             {5, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}, {4, 0}, {5, 1}};
    QString seen;
    for (const Notch &notch : notches) {
        Click(OnTrack, notch.button);
        QVERIFY2(WaitForLevel(notch.level, &seen),
                 qPrintable(QStringLiteral("after button %1: %2").arg(notch.button).arg(seen)));
    }
    // The wheel moved only the slider: the match is still paused, OK resumes it.
    QVERIFY(SpeedControlsShown());
    Click(Centre(Command1));
    QVERIFY(WaitFor(Command1, [this](const QImage &) { return SpeedControlsHidden(); }));
}

QTEST_GUILESS_MAIN(FocusTest)
#include "focustest.moc"
