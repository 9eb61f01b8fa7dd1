/*
 * Holds the rules of a step as functions of the two hands. ApplyStep ties them together:
 * ResolveStep names the winner, the front line moves towards the loser's end, and ShoutsFor picks
 * the texts from the same hands and outcome. The hands themselves are not cleared by a step, only
 * by ResetMatch.
 */
#include "rules/matchstate.h"

namespace {

constexpr bool Beats(Hand a, Hand b)
{
    return (a == Hand::Rock && b == Hand::Scissors) || (a == Hand::Scissors && b == Hand::Paper) ||
           (a == Hand::Paper && b == Hand::Rock);
}

} // namespace

void ResetMatch(MatchState &state)
{
    state.Player1Hand = Hand::None;
    state.Player2Hand = Hand::None;
    state.FrontLine = FrontStart;
}

std::optional<std::string_view> HandName(Hand hand)
{
    switch (hand) {
    case Hand::Rock:
        return "グー";
    case Hand::Scissors:
        return "チョキ";
    case Hand::Paper:
        return "パー";
    case Hand::None:
    case Hand::PauseRequest:
        break;
    }
    return std::nullopt;
}

StepOutcome ResolveStep(Hand p1, Hand p2)
{
    // Beats is false whenever a hand is None, so a hand against no hand needs its own test. Equal
    // hands, two empty ones among them, fall through to the draw.
    if (Beats(p1, p2) || (p2 == Hand::None && p1 != Hand::None)) {
        return StepOutcome::Player1Wins;
    }
    if (Beats(p2, p1) || (p1 == Hand::None && p2 != Hand::None)) {
        return StepOutcome::Player2Wins;
    }
    return StepOutcome::Draw;
}

Shouts ShoutsFor(Hand p1, Hand p2, StepOutcome outcome)
{
    // A loser caught without a hand is told apart before the winner's hand picks the shouts.
    if (outcome == StepOutcome::Player1Wins) {
        if (p2 == Hand::None) {
            return {"先手必勝！", "あたふた"};
        }
        if (p1 == Hand::Rock) {
            return {"うりゃあ！", "あう～"};
        }
        if (p1 == Hand::Scissors) {
            return {"あちょー！", "うぐぅ"};
        }
        // Only Paper over Rock is left here, given an outcome that ResolveStep made from the same
        // hands.
        return {"はっ！", "べちっ"};
    }
    if (outcome == StepOutcome::Player2Wins) {
        if (p1 == Hand::None) {
            return {"あたふた", "先手必勝！"};
        }
        if (p2 == Hand::Rock) {
            return {"ウボアァ", "えいっ！"};
        }
        if (p2 == Hand::Scissors) {
            return {"どわっ", "とぉ！"};
        }
        return {"ぐはあっ", "やっ！"};
    }
    return {"むむっ", "むむっ"};
}

StepResult ApplyStep(MatchState &state)
{
    const StepOutcome outcome = ResolveStep(state.Player1Hand, state.Player2Hand);
    if (outcome == StepOutcome::Player1Wins) {
        // From 320 in steps of 3, 107 more wins than losses give 641 and end the match; 107 more
        // losses give -1.
        state.FrontLine = static_cast<std::int16_t>(state.FrontLine + FrontStep);
    } else if (outcome == StepOutcome::Player2Wins) {
        state.FrontLine = static_cast<std::int16_t>(state.FrontLine - FrontStep);
    }
    return {outcome, ShoutsFor(state.Player1Hand, state.Player2Hand, outcome)};
}
