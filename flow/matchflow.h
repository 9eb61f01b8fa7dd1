#ifndef MURUTEKA_FLOW_MATCHFLOW_H
#define MURUTEKA_FLOW_MATCHFLOW_H

#include "flow/gamewindow.h"
#include "rules/matchstate.h"

#include <cstdint>

inline constexpr Colour Blue{0, 0, 255};
inline constexpr Colour Red{255, 0, 0};
inline constexpr Colour Black{0, 0, 0};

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
