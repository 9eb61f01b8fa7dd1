#include "gamescreen.h"
#include "xsession.h"

#include <QElapsedTimer>
#include <QTest>

#include <X11/keysym.h>

#include <memory>

using namespace Screen;

namespace {

// Generous bounds for things that take a few ms; only a fault comes near them.
constexpr int Soon = 5000;
// How long a picture must hold to count as still.
constexpr int Still = 150;
// Closing ends the game within this.
constexpr int CloseLimitMs = 500;

enum class Phase
{
    Playing,
    PlayingSlowest,
    Finishing,
    AwaitingRematch,
    Paused,
};

enum class Resume
{
    ClickOk,
    EnterOnSlider,
    SpaceOnSlider,
};

enum class Rematch
{
    Enter,
    Space,
    Click,
};

} // namespace

Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Resume)
Q_DECLARE_METATYPE(Rematch)

// The built game in a real X server, driven only by keys, clicks and the window manager's close
// message, through each of its phases and every way from one to another.
class PhasesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keypadPlaysOnlyWithNumLock();
    void pauseHoldsAndResumes_data();
    void pauseHoldsAndResumes();
    void winFinishAndRematch_data();
    void winFinishAndRematch();
    void closeEndsAtOnce_data();
    void closeEndsAtOnce();

private:
    QImage Grab(const QRect &area) const { return x_->Grab(window_, area); }
    bool WaitFor(const QRect &area, const std::function<bool(const QImage &)> &ready,
                 int timeoutMs = Soon) const
    {
        return x_->WaitFor(window_, area, ready, timeoutMs);
    }
    int Front() const { return SplitOf(Grab(Bar)); }
    bool WaitForFront(const std::function<bool(int)> &ready) const
    {
        return WaitFor(Bar, [&ready](const QImage &bar) {
            const int front = SplitOf(bar);
            return front >= 0 && ready(front);
        });
    }
    // True when the bar shows the same front line for `ms`.
    bool HoldsAt(int front, int ms = Still) const;
    bool SpeedControlsShown() const
    {
        return Grab(Command1) != startOk_ && Grab(HScroll1) != startSlider_;
    }
    bool SpeedControlsHidden() const
    {
        return Grab(Command1) == startOk_ && Grab(HScroll1) == startSlider_;
    }
    bool RematchShown() const { return Grab(Command2) != startButton_; }
    bool FinishColours() const
    {
        return HasColour(Grab(Shout1), Blue) && HasColour(Grab(Shout2), Red);
    }
    // "むむっ" on both sides, in black at the small size, as after a start or a rematch.
    bool DrawShouts() const;
    void Pause();
    // Pauses, moves the slider to the slow end with a click in its track, and confirms.
    void SetSlowest();
    void PlayToWin(bool firstPlayer);
    void CloseAndCheck(bool barMoving);

    std::unique_ptr<XServer> server_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<GameProcess> game_;
    unsigned long window_ = 0;
    QImage startOk_;
    QImage startSlider_;
    QImage startButton_;
};

void PhasesTest::initTestCase()
{
    server_ = std::make_unique<XServer>();
    QVERIFY2(server_->IsRunning(), "Xvfb did not start");
    x_ = std::make_unique<XSession>(server_->Display());
    QVERIFY(x_->IsOpen());
}

void PhasesTest::init()
{
    // Every game starts with Num Lock on unless the test says otherwise.
    x_->SetNumLock(true);
    game_ = std::make_unique<GameProcess>();
    QVERIFY(game_->Start(QStringLiteral(MURUTEKA_BINARY), server_->Display()));
    window_ = x_->FindWindow(QStringLiteral("ムルテカ"), 10000);
    QVERIFY(window_ != 0);
    x_->Focus(window_);
    QVERIFY(WaitForFront([](int front) { return front == 320; }));
    startOk_ = Grab(Command1);
    startSlider_ = Grab(HScroll1);
    startButton_ = Grab(Command2);
    QVERIFY(DrawShouts());
}

void PhasesTest::cleanup()
{
    // Whatever a test left running is closed as a player would, and must end cleanly too.
    if (game_ && game_->IsRunning() && !QTest::currentTestFailed()) {
        x_->RequestClose(window_);
        QVERIFY(game_->EndsCleanly(Soon));
    }
    if (game_) {
        const QString reports = game_->SanitizerReports();
        QVERIFY2(reports.isEmpty(), qPrintable(reports));
    }
    game_.reset();
}

bool PhasesTest::HoldsAt(int front, int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (Front() != front) {
            return false;
        }
        QThread::msleep(10);
    }
    return Front() == front;
}

bool PhasesTest::DrawShouts() const
{
    const auto smallShout = [](const QImage &area) {
        return HasInk(area) && !HasColour(area, Blue) && !HasColour(area, Red);
    };
    // The small shouts sit at the top of their labels, centred.
    return WaitFor(QRect(130, 72, 60, 16), smallShout) &&
           WaitFor(QRect(440, 72, 60, 16), smallShout) && !HasInk(Grab(QRect(0, 100, 637, 40)));
}

void PhasesTest::Pause()
{
    x_->Tap(XK_Escape);
    QVERIFY(WaitFor(Command1, [this](const QImage &) { return SpeedControlsShown(); }));
}

void PhasesTest::SetSlowest()
{
    Pause();
    // Right of the thumb in the track: a large step, straight to the slow end.
    x_->Click(window_, QPoint(HScroll1.right() - 40, HScroll1.center().y()));
    QTest::qWait(50);
    x_->Click(window_, Centre(Command1));
    QVERIFY(WaitFor(Command1, [this](const QImage &) { return SpeedControlsHidden(); }));
}

void PhasesTest::PlayToWin(bool firstPlayer)
{
    if (firstPlayer) {
        // Shift and Ctrl held make no difference to the main row.
        x_->Press(XK_Shift_L);
        x_->Press(XK_Control_L);
        x_->Tap(XK_1);
        x_->Release(XK_Control_L);
        x_->Release(XK_Shift_L);
        QVERIFY(WaitForFront([](int front) { return front == 637; }));
    } else {
        x_->Tap(XK_KP_3);
        // The second player's win leaves only the first column blue.
        QVERIFY(WaitForFront([](int front) { return front == 0; }));
    }
}

void PhasesTest::CloseAndCheck(bool barMoving)
{
    const int before = Front();
    QVERIFY(before >= 0);
    QElapsedTimer clock;
    clock.start();
    x_->RequestClose(window_);
    // Watch the bar while the window is still there: at most the step that was on its way.
    int last = before;
    for (;;) {
        const QImage bar = Grab(Bar);
        if (!x_->IsShown(window_)) {
            break;
        }
        last = SplitOf(bar);
        if (clock.elapsed() > CloseLimitMs) {
            break;
        }
    }
    const bool ended = game_->EndsCleanly(qMax(0, int(CloseLimitMs - clock.elapsed())));
    const qint64 took = clock.elapsed();
    QVERIFY2(ended, qPrintable(QStringLiteral("still running or failed after %1 ms, status %2")
                                   .arg(took)
                                   .arg(game_->ExitCode())));
    QVERIFY(last >= 0);
    if (barMoving) {
        QVERIFY2(qAbs(last - before) <= 2 * 3,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(last)));
    } else {
        QCOMPARE(last, before);
    }
    qInfo("closed in %lld ms", took);
}

void PhasesTest::keypadPlaysOnlyWithNumLock()
{
    // With Num Lock off the keypad's keys are End, Down and PageDown: no hand.
    x_->SetNumLock(false);
    QVERIFY(!x_->NumLock());
    x_->Tap(XK_KP_1);
    x_->Tap(XK_KP_2);
    QVERIFY(HoldsAt(320));
    x_->SetNumLock(true);
    QVERIFY(x_->NumLock());
    x_->Tap(XK_KP_2);
    QVERIFY(WaitForFront([](int front) { return front < 300; }));
    // The first player's answer turns the line back.
    x_->Tap(XK_1);
    const int turned = Front();
    QVERIFY(WaitForFront([turned](int front) { return front > turned + 30; }));
}

void PhasesTest::pauseHoldsAndResumes_data()
{
    QTest::addColumn<Resume>("resume");
    QTest::newRow("click on OK") << Resume::ClickOk;
    QTest::newRow("Enter on the slider") << Resume::EnterOnSlider;
    QTest::newRow("Space on the slider") << Resume::SpaceOnSlider;
}

void PhasesTest::pauseHoldsAndResumes()
{
    QFETCH(Resume, resume);
    x_->Tap(XK_KP_3);
    QVERIFY(WaitForFront([](int front) { return front < 290; }));
    Pause();
    const int paused = Front();
    QVERIFY(paused > 0 && paused < 290);
    QVERIFY(HoldsAt(paused));
    // Hands while paused change nothing, the slider's arrows move only the slider.
    x_->Tap(XK_2);
    x_->Tap(XK_KP_1);
    x_->Tap(XK_Right);
    QVERIFY(HoldsAt(paused));

    switch (resume) {
    case Resume::ClickOk:
        x_->Click(window_, Centre(Command1));
        break;
    case Resume::EnterOnSlider:
        x_->Tap(XK_Return);
        break;
    case Resume::SpaceOnSlider:
        x_->Tap(XK_space);
        break;
    }
    QVERIFY(WaitFor(Command1, [this](const QImage &) { return SpeedControlsHidden(); }));
    // Both hands were cleared: the line stands where the pause left it, until a key comes.
    QVERIFY(HoldsAt(paused));
    x_->Tap(XK_3);
    QVERIFY(WaitForFront([paused](int front) { return front > paused + 30; }));
}

void PhasesTest::winFinishAndRematch_data()
{
    QTest::addColumn<bool>("firstPlayer");
    QTest::addColumn<Rematch>("rematch");
    QTest::addColumn<bool>("slowest");
    QTest::newRow("first player, Enter") << true << Rematch::Enter << false;
    QTest::newRow("second player, Space") << false << Rematch::Space << false;
    QTest::newRow("second player, click, slowest") << false << Rematch::Click << true;
}

void PhasesTest::winFinishAndRematch()
{
    QFETCH(bool, firstPlayer);
    QFETCH(Rematch, rematch);
    QFETCH(bool, slowest);
    if (slowest) {
        SetSlowest();
    }
    PlayToWin(firstPlayer);
    const int end = Front();

    // Finishing: the shouts shrink in the players' colours; keys, Escape included, are
    // overwritten by the rematch.
    QVERIFY(WaitFor(Shout1, [this](const QImage &) { return FinishColours(); }));
    x_->Tap(XK_Escape);
    x_->Tap(firstPlayer ? XK_KP_1 : XK_1);

    // Awaiting the rematch: the button, the shouts black, the bar as the match ended.
    QVERIFY(WaitFor(Command2, [this](const QImage &) { return RematchShown(); }));
    QVERIFY(!HasColour(Grab(Shout1), Blue));
    QVERIFY(!HasColour(Grab(Shout2), Red));
    x_->Tap(XK_Escape);
    QVERIFY(HoldsAt(end));
    QVERIFY(SpeedControlsHidden());

    switch (rematch) {
    case Rematch::Enter:
        x_->Tap(XK_Return);
        break;
    case Rematch::Space:
        x_->Tap(XK_space);
        break;
    case Rematch::Click:
        x_->Click(window_, Centre(Command2));
        break;
    }
    // Playing again from the middle, both hands empty, no pause left over from the Escapes.
    QVERIFY(WaitForFront([](int front) { return front == 320; }));
    QVERIFY(WaitFor(Command2, [this](const QImage &) { return !RematchShown(); }));
    QVERIFY(DrawShouts());
    QVERIFY(HoldsAt(320));
    QVERIFY(SpeedControlsHidden());
    // The same side wins again; the slow pace lasts across the rematch.
    PlayToWin(firstPlayer);
}

void PhasesTest::closeEndsAtOnce_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::newRow("playing") << Phase::Playing;
    QTest::newRow("between two slow steps") << Phase::PlayingSlowest;
    QTest::newRow("finishing") << Phase::Finishing;
    QTest::newRow("awaiting the rematch") << Phase::AwaitingRematch;
    QTest::newRow("paused") << Phase::Paused;
}

void PhasesTest::closeEndsAtOnce()
{
    QFETCH(Phase, phase);
    bool moving = false;
    switch (phase) {
    case Phase::Playing:
        break;
    case Phase::PlayingSlowest:
        // At the slowest pace each step waits 8 ms: the close comes during such a wait.
        SetSlowest();
        x_->Tap(XK_2);
        QVERIFY(WaitForFront([](int front) { return front > 340; }));
        moving = true;
        break;
    case Phase::Finishing:
        SetSlowest();
        PlayToWin(true);
        QVERIFY(WaitFor(Shout1, [this](const QImage &) { return FinishColours(); }));
        break;
    case Phase::AwaitingRematch:
        PlayToWin(false);
        QVERIFY(WaitFor(Command2, [this](const QImage &) { return RematchShown(); }));
        break;
    case Phase::Paused:
        Pause();
        break;
    }
    CloseAndCheck(moving);
}

QTEST_GUILESS_MAIN(PhasesTest)
#include "phasestest.moc"
