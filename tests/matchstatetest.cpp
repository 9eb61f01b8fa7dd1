/*
 * Checks the rules of a single step with no window or clock involved: who wins a pair of hands,
 * what both players shout, how far the front line moves and when that ends the match. The table of
 * hand pairs is run twice, first through ResolveStep and ShoutsFor, then through ApplyStep on a
 * fresh MatchState, so the combined step has to agree with its parts. Further tests pin the exact
 * positions at which play stops, the names of the hands, and what ResetMatch clears or keeps. No
 * state is shared between tests.
 */
#include "rules/matchstate.h"

#include <QTest>

// Lets both enums travel through QVariant, which addColumn and QFETCH use to store the table's
// cells.
Q_DECLARE_METATYPE(Hand)
Q_DECLARE_METATYPE(StepOutcome)

namespace {

// Passes the length along because a string_view need not end in a null byte.
QString Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

class MatchStateTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once per row.
    void resolveAndShout_data();
    void resolveAndShout();
    void shoutsUseFullWidthPunctuation();
    void frontLineEnds_data();
    void frontLineEnds();
    void handNames();
    void resetKeepsPaceAndClock();
};

void MatchStateTest::resolveAndShout_data()
{
    QTest::addColumn<Hand>("p1");
    QTest::addColumn<Hand>("p2");
    QTest::addColumn<StepOutcome>("outcome");
    QTest::addColumn<QString>("shout1");
    QTest::addColumn<QString>("shout2");
    // Signed offset from FrontStart: 3 when player 1 wins, -3 when player 2 wins, 0 for a draw.
    QTest::addColumn<int>("move");

    using H = Hand;
    using O = StepOutcome;
    // Every pair of hands the loop can pass.
    QTest::newRow("none-none") << H::None << H::None << O::Draw << "むむっ"
                               << "むむっ" << 0;
    QTest::newRow("rock-rock") << H::Rock << H::Rock << O::Draw << "むむっ"
                               << "むむっ" << 0;
    QTest::newRow("scissors-scissors") << H::Scissors << H::Scissors << O::Draw << "むむっ"
                                       << "むむっ" << 0;
    QTest::newRow("paper-paper") << H::Paper << H::Paper << O::Draw << "むむっ"
                                 << "むむっ" << 0;
    // A loser without a hand is told apart before the winner's hand.
    QTest::newRow("rock-none") << H::Rock << H::None << O::Player1Wins << "先手必勝！"
                               << "あたふた" << 3;
    QTest::newRow("scissors-none") << H::Scissors << H::None << O::Player1Wins << "先手必勝！"
                                   << "あたふた" << 3;
    QTest::newRow("paper-none") << H::Paper << H::None << O::Player1Wins << "先手必勝！"
                                << "あたふた" << 3;
    QTest::newRow("none-rock") << H::None << H::Rock << O::Player2Wins << "あたふた"
                               << "先手必勝！" << -3;
    QTest::newRow("none-scissors") << H::None << H::Scissors << O::Player2Wins << "あたふた"
                                   << "先手必勝！" << -3;
    QTest::newRow("none-paper") << H::None << H::Paper << O::Player2Wins << "あたふた"
                                << "先手必勝！" << -3;
    // The winner's hand picks the shouts.
    QTest::newRow("rock-scissors") << H::Rock << H::Scissors << O::Player1Wins << "うりゃあ！"
                                   << "あう～" << 3;
    QTest::newRow("scissors-paper") << H::Scissors << H::Paper << O::Player1Wins << "あちょー！"
                                    << "うぐぅ" << 3;
    QTest::newRow("paper-rock") << H::Paper << H::Rock << O::Player1Wins << "はっ！"
                                << "べちっ" << 3;
    QTest::newRow("scissors-rock") << H::Scissors << H::Rock << O::Player2Wins << "ウボアァ"
                                   << "えいっ！" << -3;
    QTest::newRow("paper-scissors") << H::Paper << H::Scissors << O::Player2Wins << "どわっ"
                                    << "とぉ！" << -3;
    QTest::newRow("rock-paper") << H::Rock << H::Paper << O::Player2Wins << "ぐはあっ"
                                << "やっ！" << -3;
}

void MatchStateTest::resolveAndShout()
{
    QFETCH(Hand, p1);
    QFETCH(Hand, p2);
    QFETCH(StepOutcome, outcome);
    QFETCH(QString, shout1);
    QFETCH(QString, shout2);
    QFETCH(int, move);

    QCOMPARE(ResolveStep(p1, p2), outcome);
    const Shouts shouts = ShoutsFor(p1, p2, outcome);
    QCOMPARE(Text(shouts.Player1), shout1);
    QCOMPARE(Text(shouts.Player2), shout2);

    // A default MatchState must already stand at FrontStart, or the front line check below fails
    // even for a draw.
    MatchState state;
    state.Player1Hand = p1;
    state.Player2Hand = p2;
    const StepResult step = ApplyStep(state);
    QCOMPARE(step.Outcome, outcome);
    QCOMPARE(Text(step.Texts.Player1), shout1);
    QCOMPARE(Text(step.Texts.Player2), shout2);
    QCOMPARE(int(state.FrontLine), FrontStart + move);
    // A step leaves the hands in place, so the same choice still counts in the next step.
    QCOMPARE(state.Player1Hand, p1);
    QCOMPARE(state.Player2Hand, p2);
}

void MatchStateTest::shoutsUseFullWidthPunctuation()
{
    // U+FF01 and U+FF5E, not the ASCII ! and ~.
    const Shouts rock = ShoutsFor(Hand::Rock, Hand::Scissors, StepOutcome::Player1Wins);
    // The expected endings are spelled as UTF-8 bytes, so a look-alike character typed in the
    // source cannot slip through.
    QCOMPARE(rock.Player1, std::string_view("うりゃあ\xEF\xBC\x81"));
    QCOMPARE(rock.Player2, std::string_view("あう\xEF\xBD\x9E"));
    for (Hand p1 : {Hand::None, Hand::Rock, Hand::Scissors, Hand::Paper}) {
        for (Hand p2 : {Hand::None, Hand::Rock, Hand::Scissors, Hand::Paper}) {
            const Shouts s = ShoutsFor(p1, p2, ResolveStep(p1, p2));
            for (std::string_view text : {s.Player1, s.Player2}) {
                // Searching for one byte is enough: in UTF-8 every byte of a multi-byte character
                // is 0x80 or above, so it cannot be mistaken for an ASCII mark.
                QVERIFY(text.find('!') == std::string_view::npos);
                QVERIFY(text.find('~') == std::string_view::npos);
            }
        }
    }
}

void MatchStateTest::frontLineEnds_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<Hand>("p1");
    QTest::addColumn<Hand>("p2");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("over");

    // Positions 0 to 640 are in play, both ends included. From 320 in steps of 3, 107 net wins
    // give 320 + 321 = 641 or 320 - 321 = -1, the first positions outside.
    QTest::newRow("637 to 640 plays on") << 637 << Hand::Rock << Hand::None << 640 << false;
    QTest::newRow("638 to 641 ends") << 638 << Hand::Rock << Hand::None << 641 << true;
    QTest::newRow("640 drawn stays on") << 640 << Hand::Rock << Hand::Rock << 640 << false;
    QTest::newRow("3 to 0 plays on") << 3 << Hand::None << Hand::Paper << 0 << false;
    QTest::newRow("2 to -1 ends") << 2 << Hand::None << Hand::Paper << -1 << true;
    QTest::newRow("0 drawn stays on") << 0 << Hand::None << Hand::None << 0 << false;
}

void MatchStateTest::frontLineEnds()
{
    QFETCH(int, from);
    QFETCH(Hand, p1);
    QFETCH(Hand, p2);
    QFETCH(int, to);
    QFETCH(bool, over);

    // Each row must start in play; otherwise an expected end could be true before the step was
    // applied.
    QVERIFY(!IsMatchOver(from));
    MatchState state;
    state.FrontLine = static_cast<std::int16_t>(from);
    state.Player1Hand = p1;
    state.Player2Hand = p2;
    ApplyStep(state);
    QCOMPARE(int(state.FrontLine), to);
    QCOMPARE(IsMatchOver(state.FrontLine), over);
}

void MatchStateTest::handNames()
{
    // The fallback text turns a missing name into a readable mismatch.
    QCOMPARE(Text(HandName(Hand::Rock).value_or("(none)")), QStringLiteral("グー"));
    QCOMPARE(Text(HandName(Hand::Scissors).value_or("(none)")), QStringLiteral("チョキ"));
    QCOMPARE(Text(HandName(Hand::Paper).value_or("(none)")), QStringLiteral("パー"));
    // Neither value is a hand to show, so the result is empty, not an empty string.
    QVERIFY(!HandName(Hand::None).has_value());
    QVERIFY(!HandName(Hand::PauseRequest).has_value());
}

void MatchStateTest::resetKeepsPaceAndClock()
{
    // Every field starts away from what a reset gives: a pending pause, a chosen hand, a line past
    // player 2's end. The tick lies 16 below the 32-bit wrap, so a reset that touched it would
    // show.
    MatchState state{Hand::PauseRequest, Hand::Paper, -1, 4, 0xFFFFFFF0U};
    ResetMatch(state);
    QCOMPARE(state.Player1Hand, Hand::None);
    QCOMPARE(state.Player2Hand, Hand::None);
    QCOMPARE(int(state.FrontLine), 320);
    QCOMPARE(int(state.Speed), 4);
    QCOMPARE(state.LastTick, 0xFFFFFFF0U);
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(MatchStateTest)
#include "matchstatetest.moc"
