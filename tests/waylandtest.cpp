#include "gamescreen.h"
#include "waylandsession.h"
#include "waylandtap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace Screen;

namespace {

using Keys = QList<unsigned int>;
using Key = VirtualKeyboard;

// Generous bounds for things that take a few ms; only a fault comes near them.
constexpr int Soon = 5000;
// How long a picture must hold to count as still.
constexpr int Still = 150;
// Closing ends the game within this. What it draws after the close tells whether it stopped at
// once; the exit itself may take what a loaded machine, or a sanitizer's leak check, needs.
constexpr int CloseLimitMs = Soon;
// Closes in the middle of a match in a plain run; MURUTEKA_WAYLAND_CLOSES asks for more.
constexpr int DefaultCloses = 30;

enum class Phase
{
    Playing,
    Finishing,
    AwaitingRematch,
    Paused,
};

} // namespace

Q_DECLARE_METATYPE(Phase)

// The built game on Qt's Wayland plugin under a headless sway, driven by a virtual keyboard with
// real evdev key codes and closed by the compositor, in each phase and many times mid-match.
class WaylandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysPlayForTheirPlayer_data();
    void keysPlayForTheirPlayer();
    void pauseHoldsAndResumes_data();
    void pauseHoldsAndResumes();
    void wholeMatchAndRematch();
    void closeDrawsNothingMore_data();
    void closeDrawsNothingMore();
    void closeInTheMiddleOfAMatch();
    void barIsCrispAtScaleTwo();

private:
    bool Launch(const QStringList &environment = {}, const WaylandTap *tap = nullptr);
    // Closes the game as the compositor would; it must end cleanly and report nothing.
    void EndGame();
    QImage Grab(const QRect &area) const
    {
        return session_->Grab(area.translated(game_->Window().topLeft()));
    }
    // Waits for the picture of `area` to satisfy `ready`; says what it last saw if it never does.
    bool WaitFor(const QRect &area, const std::function<bool(const QImage &)> &ready,
                 const char *what, int timeoutMs = Soon);
    bool WaitForFront(const std::function<bool(int)> &ready, const char *what);
    bool WaitForLevel(int level);
    int Front() const { return SplitOf(Grab(Bar)); }
    // True when the bar shows the same front line for `ms`.
    bool HoldsAt(int front, int ms = Still) const;
    bool SpeedControlsShown() const { return Grab(Command1) != startOk_; }
    bool RematchShown() const { return Grab(Command2) != startButton_; }
    bool FinishColours() const
    {
        return HasColour(Grab(Shout1), Blue) && HasColour(Grab(Shout2), Red);
    }
    bool Tap(unsigned int key) { return keyboard_->Tap(key); }
    // Brings the game to the phase, the bar moving when it is Playing.
    void Reach(Phase phase);

    std::unique_ptr<WaylandSession> session_;
    std::unique_ptr<VirtualKeyboard> keyboard_;
    std::unique_ptr<WaylandGame> game_;
    QImage startOk_;
    QImage startButton_;
    QString lastSeen_;
};

void WaylandTest::initTestCase()
{
    // A machine that cannot run the compositor fails here, loudly: this suite is the only one
    // that plays the game on Wayland.
    session_ = std::make_unique<WaylandSession>();
    QVERIFY2(session_->IsRunning(), qPrintable(session_->Failure()));
    keyboard_ = std::make_unique<VirtualKeyboard>();
    QVERIFY2(keyboard_->Start(*session_, QStringLiteral(MURUTEKA_VIRTUAL_KEYBOARD)),
             qPrintable(keyboard_->Failure()));
}

bool WaylandTest::Launch(const QStringList &environment, const WaylandTap *tap)
{
    game_ = std::make_unique<WaylandGame>();
    if (!game_->Start(*session_, QStringLiteral(MURUTEKA_BINARY), environment, tap)) {
        lastSeen_ = QStringLiteral("no window; the game said: ") + game_->Errors();
        return false;
    }
    // The first step splits the bar in the middle.
    return WaitForFront([](int front) { return front == 320; }, "the first step");
}

void WaylandTest::init()
{
    QVERIFY(keyboard_->SetNumLock(true));
    QVERIFY2(Launch(), qPrintable(lastSeen_));
    QCOMPARE(game_->Window().size(), QSize(638, 444));
    startOk_ = Grab(Command1);
    startButton_ = Grab(Command2);
}

void WaylandTest::cleanup()
{
    EndGame();
}

void WaylandTest::EndGame()
{
    if (game_ && game_->IsRunning() && !QTest::currentTestFailed()) {
        QVERIFY(session_->RequestClose(game_->WindowOwner()));
        QVERIFY2(game_->EndsCleanly(Soon),
                 qPrintable(game_->Ending() + QStringLiteral("; the game said: ") +
                            game_->Errors().right(2000)));
    }
    if (game_) {
        const QString reports = game_->SanitizerReports();
        QVERIFY2(reports.isEmpty(), qPrintable(reports));
    }
    game_.reset();
}

bool WaylandTest::WaitFor(const QRect &area, const std::function<bool(const QImage &)> &ready,
                          const char *what, int timeoutMs)
{
    QImage last;
    const bool ok = WaitForScreen(*session_, area.translated(game_->Window().topLeft()), ready,
                                  timeoutMs, &last);
    if (!ok) {
        lastSeen_ = QStringLiteral("waited in vain for %1; the bar's front was at %2")
                        .arg(QLatin1String(what))
                        .arg(Front());
    }
    return ok;
}

bool WaylandTest::WaitForFront(const std::function<bool(int)> &ready, const char *what)
{
    return WaitFor(
        Bar,
        [&ready](const QImage &bar) {
            const int front = SplitOf(bar);
            return front >= 0 && ready(front);
        },
        what);
}

bool WaylandTest::WaitForLevel(int level)
{
    QImage last;
    if (WaitForScreen(
            *session_, HScroll1.translated(game_->Window().topLeft()),
            [level](const QImage &slider) { return SliderLevel(slider) == level; }, Soon, &last)) {
        return true;
    }
    lastSeen_ = QStringLiteral("waited in vain for the slider at level %1; it shows level %2, its "
                               "thumb %3 levels from 最速")
                    .arg(level)
                    .arg(SliderLevel(last))
                    .arg(SliderPosition(last), 0, 'f', 2);
    return false;
}

bool WaylandTest::HoldsAt(int front, int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (Front() != front) {
            return false;
        }
    }
    return Front() == front;
}

void WaylandTest::keysPlayForTheirPlayer_data()
{
    QTest::addColumn<Keys>("held");
    QTest::addColumn<unsigned int>("key");
    QTest::addColumn<bool>("numLock");
    // +1: the first player takes the steps, -1: the second, 0: nobody.
    QTest::addColumn<int>("direction");

    QTest::newRow("main 1") << Keys{} << Key::Main1 << true << 1;
    QTest::newRow("main 2, Num Lock off") << Keys{} << Key::Main2 << false << 1;
    QTest::newRow("main 3 with Shift and Ctrl")
        << Keys{Key::LeftShift, Key::LeftCtrl} << Key::Main3 << true << 1;
    QTest::newRow("keypad 1") << Keys{} << Key::Pad1 << true << -1;
    QTest::newRow("keypad 2") << Keys{} << Key::Pad2 << true << -1;
    QTest::newRow("keypad 3 with Ctrl") << Keys{Key::LeftCtrl} << Key::Pad3 << true << -1;
    QTest::newRow("keypad 2 with Shift") << Keys{Key::LeftShift} << Key::Pad2 << true << -1;
    QTest::newRow("keypad 1, Num Lock off") << Keys{} << Key::Pad1 << false << 0;
    QTest::newRow("keypad 2, Num Lock off") << Keys{} << Key::Pad2 << false << 0;
    QTest::newRow("keypad 3, Num Lock off") << Keys{} << Key::Pad3 << false << 0;
}

void WaylandTest::keysPlayForTheirPlayer()
{
    QFETCH(Keys, held);
    QFETCH(unsigned int, key);
    QFETCH(bool, numLock);
    QFETCH(int, direction);

    QVERIFY(keyboard_->SetNumLock(numLock));
    for (const unsigned int modifier : held) {
        QVERIFY(keyboard_->Press(modifier));
    }
    QVERIFY(Tap(key));
    for (const unsigned int modifier : held) {
        QVERIFY(keyboard_->Release(modifier));
    }
    if (direction > 0) {
        QVERIFY2(WaitForFront([](int front) { return front > 350; }, "the first player's push"),
                 qPrintable(lastSeen_));
    } else if (direction < 0) {
        QVERIFY2(WaitForFront([](int front) { return front < 290; }, "the second player's push"),
                 qPrintable(lastSeen_));
    } else {
        QVERIFY(HoldsAt(320));
        // The same key plays once Num Lock is on: the key did arrive before.
        QVERIFY(keyboard_->SetNumLock(true));
        QVERIFY(Tap(key));
        QVERIFY2(WaitForFront([](int front) { return front < 290; }, "the second player's push"),
                 qPrintable(lastSeen_));
    }
}

void WaylandTest::pauseHoldsAndResumes_data()
{
    QTest::addColumn<unsigned int>("resume");
    QTest::newRow("Enter on the slider") << Key::Enter;
    QTest::newRow("Space on the slider") << Key::Space;
}

void WaylandTest::pauseHoldsAndResumes()
{
    QFETCH(unsigned int, resume);
    // Escape as soon as the bar moves: at the fastest pace it reaches the end in 100 ms.
    QVERIFY(Tap(Key::Pad3));
    QVERIFY2(WaitForFront([](int front) { return front < 314; }, "the second player's push"),
             qPrintable(lastSeen_));
    QVERIFY(Tap(Key::Escape));
    QVERIFY2(WaitFor(
                 Command1, [this](const QImage &) { return SpeedControlsShown(); }, "OK"),
             qPrintable(lastSeen_));
    const int paused = Front();
    QVERIFY2(paused > 0 && paused < 314, qPrintable(QString::number(paused)));
    QVERIFY(HoldsAt(paused));
    // Hands while paused change nothing; the slider's arrow moves only the slider.
    QVERIFY(Tap(Key::Main2));
    QVERIFY(Tap(Key::Pad1));
    QVERIFY(Tap(Key::Right));
    QVERIFY2(WaitForLevel(1), qPrintable(lastSeen_));
    QVERIFY(HoldsAt(paused));

    QVERIFY(Tap(resume));
    QVERIFY2(WaitFor(
                 Command1, [this](const QImage &) { return !SpeedControlsShown(); }, "OK to go"),
             qPrintable(lastSeen_));
    // Both hands were cleared: the line stands where the pause left it until a key comes.
    QVERIFY(HoldsAt(paused));
    QVERIFY(Tap(Key::Main3));
    QVERIFY2(WaitForFront([paused](int front) { return front > paused + 30; },
                          "the first player's answer"),
             qPrintable(lastSeen_));
}

void WaylandTest::wholeMatchAndRematch()
{
    QVERIFY(Tap(Key::Main1));
    QVERIFY2(WaitForFront([](int front) { return front == 637; }, "the first player's win"),
             qPrintable(lastSeen_));
    QVERIFY2(WaitFor(
                 Shout1, [this](const QImage &) { return FinishColours(); }, "the finish"),
             qPrintable(lastSeen_));
    QVERIFY2(WaitFor(
                 Command2, [this](const QImage &) { return RematchShown(); }, "the rematch"),
             qPrintable(lastSeen_));
    QVERIFY(!HasColour(Grab(Shout1), Blue));
    QVERIFY(HoldsAt(637));

    QVERIFY(Tap(Key::Enter));
    QVERIFY2(WaitForFront([](int front) { return front == 320; }, "the rematch's first step"),
             qPrintable(lastSeen_));
    QVERIFY2(WaitFor(
                 Command2, [this](const QImage &) { return !RematchShown(); }, "no button"),
             qPrintable(lastSeen_));
    QVERIFY(HoldsAt(320));

    // The second player takes the rematch; Space starts a third match.
    QVERIFY(Tap(Key::Pad3));
    QVERIFY2(WaitForFront([](int front) { return front == 0; }, "the second player's win"),
             qPrintable(lastSeen_));
    QVERIFY2(WaitFor(
                 Command2, [this](const QImage &) { return RematchShown(); }, "the rematch"),
             qPrintable(lastSeen_));
    QVERIFY(Tap(Key::Space));
    QVERIFY2(WaitForFront([](int front) { return front == 320; }, "the third match"),
             qPrintable(lastSeen_));
}

void WaylandTest::Reach(Phase phase)
{
    switch (phase) {
    case Phase::Playing:
        QVERIFY(Tap(Key::Main2));
        QVERIFY2(WaitForFront([](int front) { return front > 320; }, "a moving bar"),
                 qPrintable(lastSeen_));
        break;
    case Phase::Finishing:
        // At the slowest pace the finish lasts long enough to be caught in the middle.
        QVERIFY(Tap(Key::Escape));
        QVERIFY2(WaitFor(
                     Command1, [this](const QImage &) { return SpeedControlsShown(); }, "OK"),
                 qPrintable(lastSeen_));
        for (int level = 0; level < SlowestLevel; ++level) {
            QVERIFY(Tap(Key::Right));
        }
        QVERIFY2(WaitForLevel(SlowestLevel), qPrintable(lastSeen_));
        QVERIFY(Tap(Key::Enter));
        QVERIFY(Tap(Key::Pad1));
        QVERIFY2(WaitFor(
                     Shout1, [this](const QImage &) { return FinishColours(); }, "the finish"),
                 qPrintable(lastSeen_));
        break;
    case Phase::AwaitingRematch:
        QVERIFY(Tap(Key::Pad1));
        QVERIFY2(WaitFor(
                     Command2, [this](const QImage &) { return RematchShown(); }, "the rematch"),
                 qPrintable(lastSeen_));
        break;
    case Phase::Paused:
        QVERIFY(Tap(Key::Escape));
        QVERIFY2(WaitFor(
                     Command1, [this](const QImage &) { return SpeedControlsShown(); }, "OK"),
                 qPrintable(lastSeen_));
        break;
    }
}

void WaylandTest::closeDrawsNothingMore_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::newRow("playing") << Phase::Playing;
    QTest::newRow("finishing") << Phase::Finishing;
    QTest::newRow("awaiting the rematch") << Phase::AwaitingRematch;
    QTest::newRow("paused") << Phase::Paused;
}

void WaylandTest::closeDrawsNothingMore()
{
    QFETCH(Phase, phase);
    // The game talks to the compositor through a tap that reads the messages on the wire: it
    // sees the close go to the game, and every frame and teardown that the game sends.
    EndGame();
    WaylandTap tap(*session_);
    QVERIFY2(tap.IsListening(), qPrintable(tap.Failure()));
    QVERIFY2(Launch({}, &tap), qPrintable(lastSeen_));
    Reach(phase);
    if (QTest::currentTestFailed()) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY(session_->RequestClose(game_->WindowOwner()));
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
        QVERIFY(Tap(i % 2 == 0 ? Key::Main2 : Key::Pad2));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(session_->RequestClose(game_->Pid()));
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
    const WaylandSession hidpi(2);
    QVERIFY2(hidpi.IsRunning(), qPrintable(hidpi.Failure()));
    VirtualKeyboard keys;
    QVERIFY2(keys.Start(hidpi, QStringLiteral(MURUTEKA_VIRTUAL_KEYBOARD)),
             qPrintable(keys.Failure()));
    QVERIFY(keys.SetNumLock(true));
    WaylandGame game;
    QVERIFY2(game.Start(hidpi, QStringLiteral(MURUTEKA_BINARY)), qPrintable(game.Errors()));
    QCOMPARE(game.Window().size(), QSize(638, 444));
    const QRect bar = Bar.translated(game.Window().topLeft());
    QImage last;
    // Form column f is device columns 2f and 2f + 1: a split at f shows as one at 2f + 1.
    QVERIFY2(WaitForScreen(
                 hidpi, bar, [](const QImage &shot) { return SplitOf(shot) == 2 * 320 + 1; }, Soon,
                 &last),
             qPrintable(QStringLiteral("the first step's bar splits at %1").arg(SplitOf(last))));
    QCOMPARE(last.size(), Bar.size() * 2);

    QVERIFY(keys.Tap(Key::Pad2));
    int pictures = 0;
    QVERIFY2(WaitForScreen(
                 hidpi, bar,
                 [&pictures](const QImage &shot) {
                     const int front = SplitOf(shot);
                     if (front < 0 || front % 2 == 0) {
                         QTest::qFail(qPrintable(QStringLiteral("picture %1: not a clean split "
                                                                "(%2)")
                                                     .arg(pictures)
                                                     .arg(front)),
                                      __FILE__, __LINE__);
                         return true;
                     }
                     ++pictures;
                     return front == 1;
                 },
                 Soon, &last),
             "the second player's win");
    if (QTest::currentTestFailed()) {
        last.save(QDir::temp().filePath(QStringLiteral("muruteka-scale2-bar.png")));
        return;
    }
    QVERIFY(hidpi.RequestClose(game.Pid()));
    QVERIFY2(game.EndsCleanly(Soon), qPrintable(game.Ending()));
    qInfo("%d pictures of the bar at scale 2, each split on a whole form pixel", pictures);
}

QTEST_GUILESS_MAIN(WaylandTest)
#include "waylandtest.moc"
