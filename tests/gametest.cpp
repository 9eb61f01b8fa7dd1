/*
 * Plays the real game binary on a virtual X server, sending keys and clicks and judging the result
 * from grabbed pictures. The server and the session are started once and shared by all tests,
 * while init launches a new game process for each and cleanup ends it. Tests wait for the bar to
 * reach a state instead of sleeping, except where they check that nothing moves.
 */
#include "gamescreen.h"
#include "xsession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <X11/keysym.h>

#include <memory>

using namespace Screen;

class GameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstPlayerAloneWinsAndCloseEnds();
    void secondPlayerWinsWithNumLockOn();
    void enterStartsRematchFromTheMiddle();
    void escapePausesAndOkResumes();

private:
    bool Launch();

    // Members are destroyed in reverse order, so the game goes first, then the session, and the
    // server they both need goes last.
    std::unique_ptr<XServer> server_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<QProcess> game_;
    unsigned long window_ = 0;
};

void GameTest::initTestCase()
{
    server_ = std::make_unique<XServer>();
    if (!server_->IsRunning()) {
        QFAIL("Xvfb did not start");
    }
    x_ = std::make_unique<XSession>(server_->Display());
    QVERIFY(x_->IsOpen());
}

void GameTest::init()
{
    QVERIFY(Launch());
}

void GameTest::cleanup()
{
    // A test that stopped early leaves its game running; it is killed and waited for, so the next
    // launch finds only its own window.
    if (game_ && game_->state() != QProcess::NotRunning) {
        game_->kill();
        game_->waitForFinished();
    }
    game_.reset();
}

bool GameTest::Launch()
{
    game_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server_->Display());
    // Drops a platform chosen for the test run, such as an offscreen one, so the game opens its
    // window on the X server.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    game_->setProcessEnvironment(env);
    game_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    game_->start(QStringLiteral(MURUTEKA_BINARY), {});
    if (!game_->waitForStarted()) {
        return false;
    }
    // Zero means that no window with this title turned up within ten seconds.
    window_ = x_->FindWindow(QStringLiteral("ムルテカ"), 10000);
    if (window_ == 0) {
        return false;
    }
    x_->Focus(window_);
    // The first step draws the bar split in the middle.
    return x_->WaitFor(
        window_, Bar, [](const QImage &bar) { return SplitOf(bar) == 320; }, 5000);
}

void GameTest::firstPlayerAloneWinsAndCloseEnds()
{
    // The first player's key moves the split to the right; 637 is where it ends when he wins.
    x_->Tap(XK_2);
    QVERIFY(x_->WaitFor(
        window_, Bar, [](const QImage &bar) { return SplitOf(bar) == 637; }, 5000));
    // The last picture stays: the loop has stopped.
    QTest::qWait(100);
    QCOMPARE(SplitOf(x_->Grab(window_, Bar)), 637);

    x_->RequestClose(window_);
    QVERIFY(WaitForExit(*game_, 2000));
    QCOMPARE(game_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(game_->exitCode(), 0);
}

void GameTest::secondPlayerWinsWithNumLockOn()
{
    // The keypad's digits count only with Num Lock on, so it is set and confirmed before the tap.
    x_->SetNumLock(true);
    QVERIFY(x_->NumLock());
    // Shift held on the first player's side plays no part; the keypad's 1 does.
    x_->Tap(XK_KP_1);
    QVERIFY(x_->WaitFor(
        window_, Bar, [](const QImage &bar) { return SplitOf(bar) == 0; }, 5000));
    x_->RequestClose(window_);
    QVERIFY(WaitForExit(*game_, 2000));
    QCOMPARE(game_->exitCode(), 0);
}

void GameTest::enterStartsRematchFromTheMiddle()
{
    // Taken before the game is decided, as a reference: the button has appeared once the area
    // differs from this, and is gone once it matches again.
    const QImage noButton = x_->Grab(window_, Command2);
    x_->Press(XK_Shift_L);
    x_->Tap(XK_1); // Shift+1 is still the first player's rock
    x_->Release(XK_Shift_L);
    QVERIFY(x_->WaitFor(
        window_, Bar, [](const QImage &bar) { return SplitOf(bar) == 637; }, 5000));
    // The rematch button appears once the shouts have shrunk.
    QVERIFY(x_->WaitFor(
        window_, Command2, [&noButton](const QImage &area) { return area != noButton; }, 5000));
    x_->Tap(XK_Return);
    QVERIFY(x_->WaitFor(
        window_, Bar, [](const QImage &bar) { return SplitOf(bar) == 320; }, 5000));
    QVERIFY(x_->WaitFor(
        window_, Command2, [&noButton](const QImage &area) { return area == noButton; }, 2000));
    // Both hands were cleared: the line holds in the middle, "むむっ" on both sides.
    QTest::qWait(100);
    // A hand left over from the first round would have moved the split by now.
    QCOMPARE(SplitOf(x_->Grab(window_, Bar)), 320);
    QVERIFY(HasInk(x_->Grab(window_, QRect(140, 72, 60, 16))));
    QVERIFY(HasInk(x_->Grab(window_, QRect(440, 72, 60, 16))));
    x_->RequestClose(window_);
    QVERIFY(WaitForExit(*game_, 2000));
    QCOMPARE(game_->exitCode(), 0);
}

void GameTest::escapePausesAndOkResumes()
{
    x_->Tap(XK_3);
    // Waits until the split is well past 320, so the pause catches the line on its way and not at
    // either end.
    QVERIFY(x_->WaitFor(
        window_, Bar, [](const QImage &bar) { return SplitOf(bar) > 340; }, 5000));
    x_->Tap(XK_Escape);
    QTest::qWait(100);
    const int paused = SplitOf(x_->Grab(window_, Bar));
    QVERIFY(paused > 340 && paused < 637);
    QTest::qWait(200);
    // Two grabs 200 ms apart must agree, which shows that the line stands still.
    QCOMPARE(SplitOf(x_->Grab(window_, Bar)), paused);

    // OK resumes with both hands cleared: the line holds where the pause left it...
    x_->Click(window_, QPoint(272 + 32, 400 + 12));
    QTest::qWait(100);
    QCOMPARE(SplitOf(x_->Grab(window_, Bar)), paused);
    // ...and moves again on the next key.
    x_->Tap(XK_KP_3);
    // The second player's key pushes the other way, so the split has to fall by more than 30
    // columns from where it was paused.
    QVERIFY(x_->WaitFor(
        window_, Bar, [paused](const QImage &bar) { return SplitOf(bar) < paused - 30; }, 5000));
    x_->RequestClose(window_);
    QVERIFY(WaitForExit(*game_, 2000));
    QCOMPARE(game_->exitCode(), 0);
}

// The test process opens no window of its own, so it runs without a GUI application.
QTEST_GUILESS_MAIN(GameTest)
#include "gametest.moc"
