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
// Closing ends the game within this. What it draws after the close tells whether it stopped at
// once; the exit itself may take what a loaded machine, or a sanitizer's leak check, needs.
constexpr int CloseLimitMs = Soon;

// From the middle past either end of the bar: 320 + 3 x 107 = 641, 320 - 3 x 107 = -1.
constexpr int StepsToWin = 107;
constexpr int FinishSizes = 42;

// The fewest ms a match from the middle to an end can take at this speed level: every step
// waits for more than 2 x speed ms of the tick counter. Only three quarters are asked for, and
// only as a lower bound: a slow machine makes the game slower, never faster.
int LeastMatchMs(int speed)
{
    return (StepsToWin - 1) * (2 * speed + 1) * 3 / 4;
}

// The same for the finish: 42 sizes of more than 3 x speed + 7 ms each. Only half is asked
// for, since the finish is timed from when the test sees the line at the end.
int LeastFinishMs(int speed)
{
    return FinishSizes * (3 * speed + 8) / 2;
}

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

Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Resume)
Q_DECLARE_METATYPE(Rematch)

// A failed check that says what the screen showed last, as the helper that failed saw it.
#define VERIFY_SEEN(condition) QVERIFY2(condition, qPrintable(seen_))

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
    void handLabelsShowEachHand();
    void pauseHoldsAndResumes_data();
    void pauseHoldsAndResumes();
    void winFinishAndRematch_data();
    void winFinishAndRematch();
    void closeEndsAtOnce_data();
    void closeEndsAtOnce();

private:
    QImage Grab(const QRect &area) const { return x_->Grab(window_, area); }
    int Front() const { return SplitOf(Grab(Bar)); }
    // What the screen shows, in words, for a failure message.
    QString Describe() const;
    // Polls `ready` until it holds or `timeoutMs` pass; on a timeout `seen_` tells what the
    // screen showed last.
    bool WaitFor(const std::function<bool()> &ready, const char *what, int timeoutMs = Soon);
    bool WaitForFront(const std::function<bool(int)> &ready, const char *what);
    // True when the bar shows the same front line for `ms`.
    bool HoldsAt(int front, int ms = Still);
    // Both hand labels show one name, each centred in its box, and Label3 no longer shows
    // `before`; `name` gets Label3's picture cut to its ink.
    bool HandsAgree(const QImage &before, QImage *name) const;
    bool SpeedControlsShown() const;
    bool SpeedControlsHidden() const;
    bool RematchShown() const { return Grab(Command2) != startButton_; }
    // The shouts in the players' colours, as while the finish runs.
    bool FinishColours() const
    {
        return BluishPixels(Grab(Shout1)) > 0 && ReddishPixels(Grab(Shout2)) > 0;
    }
    bool NoShoutColours() const
    {
        return BluishPixels(Grab(Shout1)) == 0 && ReddishPixels(Grab(Shout2)) == 0;
    }
    // "むむっ" on both sides, in black at the small size, as after a start or a rematch.
    bool DrawShouts();
    bool Pause();
    // Pauses, moves the slider to the slow end with a click in its track, and confirms.
    bool SetSlowest();
    // Taps `key` (with the `held` modifiers down) and waits for the line at that player's end, no
    // sooner than the speed level allows.
    bool PlayToWin(bool firstPlayer, unsigned long key, std::initializer_list<unsigned long> held);
    // Waits for the rematch button, no sooner than the finish at the speed level allows.
    bool AwaitRematch();
    bool CloseAndCheck(bool barMoving);

    std::unique_ptr<XServer> server_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<GameProcess> game_;
    unsigned long window_ = 0;
    QImage startOk_;
    QImage startSlider_;
    QImage startButton_;
    // The speed level last confirmed, as the test set it.
    int speed_ = 0;
    // Since the line was first seen at an end.
    QElapsedTimer ended_;
    QString seen_;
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
    speed_ = 0;
    game_ = std::make_unique<GameProcess>();
    QVERIFY(game_->Start(QStringLiteral(MURUTEKA_BINARY), server_->Display()));
    window_ = x_->FindWindow(QStringLiteral("ムルテカ"), 10000);
    QVERIFY2(window_ != 0, qPrintable(game_->Errors()));
    x_->Focus(window_);
    VERIFY_SEEN(WaitForFront([](int front) { return front == 320; }, "the bar split at 320"));
    startOk_ = Grab(Command1);
    startSlider_ = Grab(HScroll1);
    startButton_ = Grab(Command2);
    VERIFY_SEEN(DrawShouts());
    // Nobody has chosen a hand yet.
    QVERIFY2(!HasInk(Grab(Hand1)) && !HasInk(Grab(Hand2)), qPrintable(Describe()));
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

QString PhasesTest::Describe() const
{
    const auto ink = [this](const QRect &area) {
        const QRect bounds = InkBounds(Grab(area));
        return bounds.isEmpty() ? QStringLiteral("empty")
                                : QStringLiteral("ink %1 px wide").arg(bounds.width());
    };
    const auto shown = [](bool yes) {
        return yes ? "shown" : "hidden";
    };
    const QImage slider = Grab(HScroll1);
    const QString sliderShown = slider == startSlider_
                                    ? QStringLiteral("hidden")
                                    : QStringLiteral("at level %1").arg(SliderLevel(slider));
    const int front = Front();
    return QStringLiteral("front line %1; hands %2 and %3; shouts with %4 bluish and %5 reddish "
                          "pixels; 最速 %6, 遅い %7, slider %8, OK %9; rematch button %10")
        .arg(front >= 0 ? QString::number(front) : QStringLiteral("not a clean split"))
        .arg(ink(Hand1), ink(Hand2))
        .arg(BluishPixels(Grab(Shout1)))
        .arg(ReddishPixels(Grab(Shout2)))
        .arg(QLatin1String(shown(HasInk(Grab(Fastest)))),
             QLatin1String(shown(HasInk(Grab(Slowest)))), sliderShown,
             QLatin1String(shown(Grab(Command1) != startOk_)),
             QLatin1String(shown(RematchShown())));
}

bool PhasesTest::WaitFor(const std::function<bool()> &ready, const char *what, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs) {
            seen_ = QStringLiteral("waited %1 ms for %2, last saw: %3")
                        .arg(clock.elapsed())
                        .arg(QString::fromUtf8(what), Describe());
            return false;
        }
        QThread::msleep(2);
    }
    return true;
}

bool PhasesTest::WaitForFront(const std::function<bool(int)> &ready, const char *what)
{
    return WaitFor(
        [this, &ready] {
            const int front = Front();
            return front >= 0 && ready(front);
        },
        what);
}

bool PhasesTest::HoldsAt(int front, int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const int now = Front();
        if (now != front) {
            seen_ = QStringLiteral("the line moved from %1 to %2 after %3 ms; %4")
                        .arg(front)
                        .arg(now)
                        .arg(clock.elapsed())
                        .arg(Describe());
            return false;
        }
        QThread::msleep(10);
    } while (clock.elapsed() < ms);
    return true;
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

bool PhasesTest::SpeedControlsShown() const
{
    return HasInk(Grab(Fastest)) && HasInk(Grab(Slowest)) && Grab(HScroll1) != startSlider_ &&
           Grab(Command1) != startOk_;
}

bool PhasesTest::SpeedControlsHidden() const
{
    return !HasInk(Grab(Fastest)) && !HasInk(Grab(Slowest)) && Grab(HScroll1) == startSlider_ &&
           Grab(Command1) == startOk_;
}

bool PhasesTest::DrawShouts()
{
    // The small shouts sit at the top of their labels, centred, in black.
    return WaitFor(
        [this] {
            return HasInk(Grab(QRect(130, 72, 60, 16))) && HasInk(Grab(QRect(440, 72, 60, 16))) &&
                   NoShoutColours() && !HasInk(Grab(QRect(0, 100, 637, 40)));
        },
        "both shouts small and black");
}

bool PhasesTest::Pause()
{
    x_->Tap(XK_Escape);
    return WaitFor([this] { return SpeedControlsShown(); }, "the speed controls");
}

bool PhasesTest::SetSlowest()
{
    if (!Pause()) {
        return false;
    }
    // Right of the thumb in the track: a large step, straight to the slow end.
    x_->Click(window_, QPoint(HScroll1.right() - 40, HScroll1.center().y()));
    if (!WaitFor([this] { return SliderLevel(Grab(HScroll1)) == SlowestLevel; },
                 "the slider at the slow end")) {
        return false;
    }
    x_->Click(window_, Centre(Command1));
    speed_ = SlowestLevel;
    return WaitFor([this] { return SpeedControlsHidden(); }, "the speed controls to go");
}

bool PhasesTest::PlayToWin(bool firstPlayer, unsigned long key,
                           std::initializer_list<unsigned long> held)
{
    QElapsedTimer clock;
    clock.start();
    for (const unsigned long modifier : held) {
        x_->Press(modifier);
    }
    x_->Tap(key);
    for (const unsigned long modifier : held) {
        x_->Release(modifier);
    }
    // The second player's win leaves only the first column blue.
    const int end = firstPlayer ? 637 : 0;
    if (!WaitForFront([end](int front) { return front == end; }, "the line at the end")) {
        return false;
    }
    ended_.start();
    const qint64 took = clock.elapsed();
    qInfo("a match at speed %d took %lld ms on screen: %lld steps per second", speed_, took,
          qint64{StepsToWin} * 1000 / qMax<qint64>(took, 1));
    if (took < LeastMatchMs(speed_)) {
        seen_ = QStringLiteral("a match at speed %1 took only %2 ms, at least %3 expected")
                    .arg(speed_)
                    .arg(took)
                    .arg(LeastMatchMs(speed_));
        return false;
    }
    return true;
}

bool PhasesTest::AwaitRematch()
{
    if (!WaitFor([this] { return RematchShown(); }, "the rematch button")) {
        return false;
    }
    const qint64 took = ended_.elapsed();
    qInfo("the finish at speed %d took %lld ms on screen", speed_, took);
    if (took < LeastFinishMs(speed_)) {
        seen_ = QStringLiteral("the finish at speed %1 took only %2 ms, at least %3 expected")
                    .arg(speed_)
                    .arg(took)
                    .arg(LeastFinishMs(speed_));
        return false;
    }
    return true;
}

bool PhasesTest::CloseAndCheck(bool barMoving)
{
    const int before = Front();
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
    seen_ = QStringLiteral("line %1 before the close, %2 last seen; %3 after %4 ms, status %5")
                .arg(before)
                .arg(last)
                .arg(QLatin1String(ended ? "ended" : "still running or failed"))
                .arg(took)
                .arg(game_->ExitCode());
    qInfo("closed in %lld ms", took);
    if (!ended || before < 0 || last < 0) {
        return false;
    }
    return barMoving ? qAbs(last - before) <= 2 * 3 : last == before;
}

void PhasesTest::keypadPlaysOnlyWithNumLock()
{
    // With Num Lock off the keypad's keys are End, Down and PageDown: no hand.
    x_->SetNumLock(false);
    QVERIFY(!x_->NumLock());
    x_->Tap(XK_KP_1);
    x_->Tap(XK_KP_2);
    VERIFY_SEEN(HoldsAt(320));
    QVERIFY2(!HasInk(Grab(Hand2)), qPrintable(Describe()));
    x_->SetNumLock(true);
    QVERIFY(x_->NumLock());
    x_->Tap(XK_KP_2);
    VERIFY_SEEN(WaitForFront([](int front) { return front < 300; }, "the line left of 300"));
    // The first player's answer turns the line back.
    x_->Tap(XK_1);
    const int turned = Front();
    VERIFY_SEEN(
        WaitForFront([turned](int front) { return front > turned + 30; }, "the line turned back"));
}

void PhasesTest::handLabelsShowEachHand()
{
    // Both players pick the same hand, so the line hardly moves while the test reads the
    // labels; the second player's key comes first, so their first hand shows on an empty label.
    struct Pick
    {
        unsigned long first;
        unsigned long second;
    };
    const Pick picks[] = {{XK_2, XK_KP_2}, {XK_1, XK_KP_1}, {XK_3, XK_KP_3}, {XK_2, XK_KP_2}};
    QList<QImage> shown; // the hand's name as Label3 shows it, cut to its ink
    for (const Pick &pick : picks) {
        const QImage before = Grab(Hand1);
        x_->Tap(pick.second);
        x_->Tap(pick.first);
        QImage name;
        VERIFY_SEEN(WaitFor([this, &before, &name] { return HandsAgree(before, &name); },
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
    QVERIFY2(front > 200 && front < 440, qPrintable(Describe()));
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
    x_->Tap(XK_KP_3);
    VERIFY_SEEN(WaitForFront([](int front) { return front < 290; }, "the line left of 290"));
    VERIFY_SEEN(Pause());
    const int paused = Front();
    QVERIFY2(paused > 0 && paused < 290, qPrintable(Describe()));
    VERIFY_SEEN(HoldsAt(paused));
    // Hands while paused change nothing, the slider's arrows move only the slider.
    const QImage hands = Grab(Hand1);
    x_->Tap(XK_2);
    x_->Tap(XK_KP_1);
    x_->Tap(XK_Right);
    VERIFY_SEEN(WaitFor([this] { return SliderLevel(Grab(HScroll1)) == 1; }, "the slider at 1"));
    VERIFY_SEEN(HoldsAt(paused));
    QCOMPARE(Grab(Hand1), hands);

    switch (resume) {
    case Resume::ClickOk:
        x_->Click(window_, Centre(Command1));
        break;
    case Resume::EnterOnSlider:
        x_->Tap(XK_Return);
        break;
    case Resume::KeypadEnterOnSlider:
        x_->Tap(XK_KP_Enter);
        break;
    case Resume::SpaceOnSlider:
        x_->Tap(XK_space);
        break;
    }
    VERIFY_SEEN(WaitFor([this] { return SpeedControlsHidden(); }, "the speed controls to go"));
    // Both hands were cleared: the line stands where the pause left it, until a key comes.
    VERIFY_SEEN(HoldsAt(paused));
    x_->Tap(XK_3);
    VERIFY_SEEN(WaitForFront([paused](int front) { return front > paused + 30; },
                             "the line moving right again"));
}

void PhasesTest::winFinishAndRematch_data()
{
    QTest::addColumn<bool>("firstPlayer");
    QTest::addColumn<int>("key"); // an X keysym
    QTest::addColumn<Rematch>("rematch");
    QTest::addColumn<bool>("slowest");
    QTest::newRow("first player, rock, Enter") << true << XK_1 << Rematch::Enter << false;
    QTest::newRow("second player, paper, Space") << false << XK_KP_3 << Rematch::Space << false;
    QTest::newRow("second player, rock, click, slowest")
        << false << XK_KP_1 << Rematch::Click << true;
}

void PhasesTest::winFinishAndRematch()
{
    QFETCH(bool, firstPlayer);
    QFETCH(int, key);
    QFETCH(Rematch, rematch);
    QFETCH(bool, slowest);
    if (slowest) {
        VERIFY_SEEN(SetSlowest());
    }
    // Shift and Ctrl held make no difference to the main row.
    const std::initializer_list<unsigned long> noModifiers{};
    const std::initializer_list<unsigned long> shiftAndCtrl{XK_Shift_L, XK_Control_L};
    VERIFY_SEEN(PlayToWin(firstPlayer, static_cast<unsigned long>(key),
                          firstPlayer ? shiftAndCtrl : noModifiers));
    const int end = Front();
    const QImage hand1 = Grab(Hand1);
    const QImage hand2 = Grab(Hand2);

    // Finishing: the shouts shrink in the players' colours; keys, Escape included, are
    // overwritten by the rematch.
    VERIFY_SEEN(WaitFor([this] { return FinishColours(); }, "the shouts in colour"));
    x_->Tap(XK_Escape);
    x_->Tap(firstPlayer ? XK_KP_1 : XK_1);

    // Awaiting the rematch: the button, the shouts black, the bar as the match ended.
    VERIFY_SEEN(AwaitRematch());
    VERIFY_SEEN(WaitFor([this] { return NoShoutColours(); }, "both shouts back in black"));
    x_->Tap(XK_Escape);
    VERIFY_SEEN(HoldsAt(end));
    QVERIFY2(SpeedControlsHidden(), qPrintable(Describe()));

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
    // Playing again from the middle, both hands empty, no pause left over from the Escapes;
    // the hand labels keep what the last match left.
    VERIFY_SEEN(WaitForFront([](int front) { return front == 320; }, "the bar split at 320"));
    VERIFY_SEEN(WaitFor([this] { return !RematchShown(); }, "the rematch button to go"));
    VERIFY_SEEN(DrawShouts());
    VERIFY_SEEN(HoldsAt(320));
    QVERIFY2(SpeedControlsHidden(), qPrintable(Describe()));
    QVERIFY2(Grab(Hand1) == hand1 && Grab(Hand2) == hand2, qPrintable(Describe()));
    // The same side wins again; the slow pace lasts across the rematch.
    VERIFY_SEEN(PlayToWin(firstPlayer, static_cast<unsigned long>(key), noModifiers));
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
    case Phase::PlayingSlowest: {
        // At the slowest pace each step waits 8 ms: the close comes during such a wait.
        VERIFY_SEEN(SetSlowest());
        QElapsedTimer clock;
        clock.start();
        x_->Tap(XK_2);
        VERIFY_SEEN(WaitForFront([](int front) { return front > 340; }, "the line past 340"));
        // Seven steps, each more than 8 ms after the one before.
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 6 * 9 * 3 / 4,
                 qPrintable(QStringLiteral("seven slow steps in %1 ms").arg(took)));
        moving = true;
        break;
    }
    case Phase::Finishing:
        VERIFY_SEEN(SetSlowest());
        VERIFY_SEEN(PlayToWin(true, XK_1, {}));
        VERIFY_SEEN(WaitFor([this] { return FinishColours(); }, "the shouts in colour"));
        break;
    case Phase::AwaitingRematch:
        VERIFY_SEEN(PlayToWin(false, XK_KP_3, {}));
        VERIFY_SEEN(AwaitRematch());
        break;
    case Phase::Paused:
        VERIFY_SEEN(Pause());
        break;
    }
    VERIFY_SEEN(CloseAndCheck(moving));
}

QTEST_GUILESS_MAIN(PhasesTest)
#include "phasestest.moc"
