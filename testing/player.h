#ifndef MURUTEKA_TESTING_PLAYER_H
#define MURUTEKA_TESTING_PLAYER_H

#include "gamekey.h"
#include "gameundertest.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

// The phases a test brings the game to.
enum class Phase
{
    Playing,        // no hand chosen yet, the line still in the middle
    Pushing,        // a push under way at the fastest pace
    PushingSlowest, // a push under way at the slowest pace, between two steps
    Finishing,
    AwaitingRematch,
    Paused,
};

// How the speed slider is brought to its slow end.
enum class SliderWay
{
    ClickInTrack, // right of the thumb: a large step
    ArrowKeys,    // Right, once a level
};

// Plays a started game as a player would, from the screen alone: waits for what the window
// shows, brings the game to a phase, and on a failure says what it last saw (Seen()).
class Player
{
public:
    explicit Player(GameUnderTest &game) : game_(game) {}

    // Starts the game with Num Lock on and Begins; on a failure Seen() says what became of it.
    bool Start(const QStringList &environment = {});
    // Waits for the first step, the bar split at 320, and keeps the pictures of the hidden
    // speed controls and start button to tell them from shown ones.
    bool Begin();
    const QString &Seen() const { return seen_; }

    QImage Grab(const QRect &area) const { return game_.Grab(area); }
    int Front() const;
    // What the screen shows, in words, for a failure message.
    QString Describe() const;
    // Polls `ready` until it holds or `timeoutMs` pass; on a timeout Seen() tells what the
    // screen showed last.
    bool WaitFor(const std::function<bool()> &ready, const char *what, int timeoutMs = Soon);
    bool WaitForFront(const std::function<bool(int)> &ready, const char *what);
    bool WaitForLevel(int level);
    // True when the bar shows the same front line for `ms`.
    bool HoldsAt(int front, int ms = Still);

    bool SpeedControlsShown() const;
    bool SpeedControlsHidden() const;
    bool RematchShown() const;
    // The shouts in the players' colours, as while the finish runs.
    bool FinishColours() const;
    bool NoShoutColours() const;
    // "むむっ" on both sides, in black at the small size, as after a start or a rematch.
    bool DrawShouts();

    bool Pause();
    // Pauses, moves the slider to the slow end and confirms with OK; without a pointer by the
    // arrow keys and Enter.
    bool SetSlowest(SliderWay way = SliderWay::ClickInTrack);
    // Taps `key` (with the `held` keys down) and waits for the line at that player's end, no
    // sooner than the speed level allows, nor, where the game holds the fastest pace, much
    // later.
    bool PlayToWin(bool firstPlayer, GameKey key, std::initializer_list<GameKey> held = {});
    // Waits for the rematch button, no sooner than the finish at the speed level allows.
    bool AwaitRematch();
    // Brings the game from its first step to the phase.
    bool Reach(Phase phase, SliderWay way = SliderWay::ClickInTrack);
    // The speed level last confirmed, as the player set it.
    int Speed() const { return speed_; }

    // The fewest ms a match from the middle to an end can take at this speed level, the most
    // it may be seen to take, and the fewest for the finish after it (see player.cpp).
    static int LeastMatchMs(int speed);
    static int MostMatchMs(int speed);
    static int LeastFinishMs(int speed);

    // Generous bounds for things that take a few ms; only a fault comes near them. A sanitizer
    // build under a desktop that composites on the CPU, on two busy cores, has taken more than
    // five seconds for its first frame and for a match at the slowest level.
    static constexpr int Soon = 15000;
    // How long a picture must hold to count as still.
    static constexpr int Still = 150;

private:
    // Whether `took` ms reach `least`; if not, Seen() says so of `what` at the speed level.
    bool TookAtLeast(const char *what, qint64 took, int least);

    GameUnderTest &game_;
    QImage startOk_;
    QImage startSlider_;
    QImage startButton_;
    int speed_ = 0;
    // The line reached an end `endedAfter_` ms or later into `ended_`.
    QElapsedTimer ended_;
    qint64 endedAfter_ = 0;
    QString seen_;
};

#endif
