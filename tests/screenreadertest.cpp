#include "screenreader.h"
#include "gametest.h"
#include "player.h"
#include "x11game.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int Soon = Player::Soon;

const QString WindowName = QStringLiteral("ムルテカ");
const QString RematchButton = QStringLiteral("もういっちょ！(Press Enter or Space)");
const QString Slider = QStringLiteral("速度");
const QString SliderMeaning = QStringLiteral("0 最速 ～ 4 遅い、Enter で決定");

} // namespace

// A failed check that says what Orca said, as the wait that failed heard it.
#define VERIFY_HEARD(condition) QVERIFY2(condition, qPrintable(orca_->Failure()))
// A failed check that says what the screen showed last.
#define VERIFY_SEEN(condition) QVERIFY2(condition, qPrintable(player_->Seen()))

// The game as a blind player meets it, with the Orca screen reader under a window manager, Orca
// started first, as a desktop starts it: Orca speaks the window, every match's end with the
// rematch button and who won, every pause with the slider, its level and its meaning, each
// level, the return to the match, and "where am I" in play finds the window and no hidden
// control. The players' keys reach the game past Orca, the keypad's too, which Orca's desktop
// layout would take for its own. The checks follow each other in one game, as a player's
// evening does.
class ScreenReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowIsHeardAtTheStart();
    void everyMatchEndIsHeard_data();
    void everyMatchEndIsHeard();
    void whereAmIFindsNoHiddenControl();
    void everyPauseIsHeard_data();
    void everyPauseIsHeard();

private:
    std::unique_ptr<X11Display> display_;
    std::unique_ptr<ScreenReader> orca_;
    std::unique_ptr<X11Game> game_;
    std::unique_ptr<Player> player_;
};

void ScreenReaderTest::initTestCase()
{
    display_ = std::make_unique<X11Display>(QSize(1024, 768), WindowManager::Openbox);
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
    orca_ = std::make_unique<ScreenReader>();
    VERIFY_HEARD(orca_->Start(display_->Display()));

    // As a player starts it: the toolkit finds the screen reader by itself.
    game_ = display_->NewX11Game(QStringLiteral(MURUTEKA_BINARY));
    player_ = std::make_unique<Player>(*game_);
    VERIFY_SEEN(player_->Start({QStringLiteral("-QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}));
}

void ScreenReaderTest::cleanupTestCase()
{
    const QString ending = EndTestGame(game_, player_);
    orca_.reset();
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

void ScreenReaderTest::windowIsHeardAtTheStart()
{
    VERIFY_HEARD(orca_->Hear(WindowName, Soon));
}

void ScreenReaderTest::everyMatchEndIsHeard_data()
{
    QTest::addColumn<bool>("firstPlayer");
    QTest::addColumn<QString>("result");
    // The second player first: the keypad, which Orca's desktop layout would take for its own.
    QTest::newRow("first match") << false << QStringLiteral("2Player の勝ち");
    QTest::newRow("second match") << true << QStringLiteral("1Player の勝ち");
}

namespace {

// Whether Orca echoed a hand's key, as it does a key that it was handed and let pass.
bool EchoesADigit(const QStringList &spoken)
{
    const auto digit = [](const QString &said) {
        return said == QLatin1String("1") || said == QLatin1String("3");
    };
    return std::any_of(spoken.begin(), spoken.end(), digit);
}

} // namespace

void ScreenReaderTest::everyMatchEndIsHeard()
{
    QFETCH(bool, firstPlayer);
    QFETCH(QString, result);

    orca_->SkipSpoken();
    VERIFY_SEEN(player_->PlayToWin(firstPlayer, firstPlayer ? GameKey::Main1 : GameKey::Pad3));
    VERIFY_SEEN(player_->AwaitRematch());
    QStringList before;
    VERIFY_HEARD(orca_->HearMatch(ScreenReader::Button(RematchButton), Soon, &before));
    // Both players' keys go to the game alone: neither waits for Orca while the other does not.
    // An Orca that watches the keyboard itself sees them all and holds up none.
    QVERIFY2(orca_->WatchesKeys() || !EchoesADigit(before),
             qPrintable(QStringLiteral("Orca had the key: ") + before.join(QLatin1String(", "))));
    // Who won, with the button or after it.
    if (!orca_->LastHeard().contains(result)) {
        VERIFY_HEARD(orca_->Hear(result, Soon));
    }
    game_->Tap(GameKey::Enter);
    VERIFY_SEEN(player_->DrawShouts());
    // Back in play the focus is the window's again.
    VERIFY_HEARD(orca_->HearExactly(WindowName, Soon));
}

void ScreenReaderTest::everyPauseIsHeard_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("first pause") << 0;
    QTest::newRow("second pause") << 1;
}

void ScreenReaderTest::everyPauseIsHeard()
{
    QFETCH(int, level);

    orca_->SkipSpoken();
    VERIFY_SEEN(player_->Pause());
    VERIFY_HEARD(orca_->HearMatch(ScreenReader::ScrollBar(Slider, level), Soon));
    VERIFY_HEARD(orca_->Hear(SliderMeaning, Soon));
    game_->Tap(GameKey::Right);
    VERIFY_SEEN(player_->WaitForLevel(level + 1));
    VERIFY_HEARD(orca_->HearExactly(QString::number(level + 1), Soon));
    // OK by Enter: the match goes on, and the focus goes back to the window.
    game_->Tap(GameKey::Enter);
    const auto resumed = [this] {
        return player_->SpeedControlsHidden();
    };
    VERIFY_SEEN(player_->WaitFor(resumed, "the speed controls to go"));
    VERIFY_HEARD(orca_->HearExactly(WindowName, Soon));
}

void ScreenReaderTest::whereAmIFindsNoHiddenControl()
{
    // In Orca's desktop layout the keypad's Enter asks where the focus is, with Num Lock off.
    // Each key is heard before the next. Orca 43 fails on Num Lock's release in that layout and
    // answers the game only once the toolkit has stopped waiting, a tenth of a second later;
    // the pauses follow, so that no key is left waiting when the game closes.
    orca_->SkipSpoken();
    QVERIFY(game_->SetNumLock(false));
    VERIFY_HEARD(orca_->Hear(QStringLiteral("num lock"), Soon));
    game_->Tap(GameKey::PadEnter);
    QStringList before;
    VERIFY_HEARD(orca_->Hear(WindowName, Soon, &before));
    for (const QString &said : before) {
        QVERIFY2(!said.contains(QLatin1String("scroll bar")) &&
                     !said.contains(QLatin1String("button")),
                 qPrintable(QStringLiteral("Orca named a hidden control: ") + said));
    }
    QVERIFY(game_->SetNumLock(true));
    VERIFY_HEARD(orca_->Hear(QStringLiteral("num lock"), Soon));
}

QTEST_GUILESS_MAIN(ScreenReaderTest)
#include "screenreadertest.moc"
