#ifndef MURUTEKA_RULES_MATCHSTATE_H
#define MURUTEKA_RULES_MATCHSTATE_H

#include <cstdint>
#include <optional>
#include <string_view>

// The whole state of a match and the rules of one step. Nothing here knows of a window.

enum class Hand : std::uint8_t
{
    None = 0,
    Rock = 1,
    Scissors = 2,
    Paper = 3,
    // Escape is stored in the first player's hand, so a pause request and a hand of the
    // first player replace each other: the later key press wins.
    PauseRequest = 4,
};

enum class StepOutcome : std::uint8_t
{
    Player1Wins,
    Player2Wins,
    Draw,
};

inline constexpr std::int16_t FrontStart = 320;
inline constexpr std::int16_t FrontStep = 3;
inline constexpr std::int16_t FrontLimit = 640;

struct MatchState
{
    Hand Player1Hand = Hand::None;
    Hand Player2Hand = Hand::None;
    // Where the blue bar ends and the red bar begins.
    std::int16_t FrontLine = FrontStart;
    // 0 is the fastest pace, 4 the slowest.
    std::int16_t Speed = 0;
    // The tick count taken when the last wait ended.
    std::uint32_t LastTick = 0;
};

struct Shouts
{
    std::string_view Player1;
    std::string_view Player2;
};

struct StepResult
{
    StepOutcome Outcome = StepOutcome::Draw;
    Shouts Texts;
};

// Both hands empty and the front line back in the middle; Speed and LastTick stay.
void ResetMatch(MatchState &state);

// The text shown for a hand, or nothing for None and PauseRequest.
std::optional<std::string_view> HandName(Hand hand);

StepOutcome ResolveStep(Hand p1, Hand p2);
Shouts ShoutsFor(Hand p1, Hand p2, StepOutcome outcome);

// Resolves the current hands, moves the front line by one step and gives the shouts.
StepResult ApplyStep(MatchState &state);

// The match goes on while the front line lies in 0 to 640, both ends included.
constexpr bool IsMatchOver(int frontLine)
{
    return frontLine < 0 || frontLine > FrontLimit;
}

#endif
