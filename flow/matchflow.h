#ifndef MURUTEKA_FLOW_MATCHFLOW_H
#define MURUTEKA_FLOW_MATCHFLOW_H

#include "flow/gamewindow.h"
#include "rules/matchstate.h"

#include <cstdint>

inline constexpr Colour Blue{0, 0, 255};
inline constexpr Colour Red{255, 0, 0};
inline constexpr Colour Black{0, 0, 0};

// The finish shrinks the last shouts one point at a time through these sizes.
inline constexpr int FinishLargest = 50;
inline constexpr int FinishSmallest = 9;
inline constexpr int FinishSizes = FinishLargest - FinishSmallest + 1;

// The thresholds the match waits for at each speed level, as WaitUntil takes them: between two
// steps, and after each size of the finish.
constexpr std::uint32_t StepThreshold(int speed)
{
    return 2U * static_cast<std::uint32_t>(speed);
}

constexpr std::uint32_t FinishThreshold(int speed)
{
    return 3U * static_cast<std::uint32_t>(speed) + 7U;
}

// Key codes as the window hands them on.
enum KeyCode : int
{
    KeyEscape = 27,
    KeyMain1 = 49,
    KeyMain2 = 50,
    KeyMain3 = 51,
    KeyPad1 = 97,
    KeyPad2 = 98,
    KeyPad3 = 99,
};

// The handlers of the game window's events. They run on the window's thread, nested inside
// each other's waits, and act on the screen only through GameWindow.
class MatchFlow
{
public:
    MatchFlow(GameWindow &window, MatchState &state);

    void OnLoad();
    void OnKey(int keyCode);
    void RunMatchLoop();
    void RunFinish();
    void OnRematch();
    void OnOk();

    // Pumps events until more than `threshold` ms have passed since LastTick. False when the
    // window closed meanwhile.
    bool WaitUntil(std::uint32_t threshold);

private:
    GameWindow &window_;
    MatchState &state_;
};

#endif
