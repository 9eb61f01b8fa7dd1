#include "player.h"

#include "gamescreen.h"

#include "flow/matchflow.h"

#include <QThread>

using namespace Screen;

namespace {

// From the middle past either end of the bar: 320 + 3 x 107 = 641, 320 - 3 x 107 = -1.
constexpr int StepsToWin = 107;

} // namespace

// Every step waits until the tick counter has moved on by more than its threshold. Only three
// quarters are asked for, and only as a lower bound: a slow machine makes the game slower, never
// faster.
int Player::LeastMatchMs(int speed)
{
    return (StepsToWin - 1) * static_cast<int>(StepThreshold(speed) + 1) * 3 / 4;
}

// Each size of the finish waits until the counter has moved on by more than its threshold, which
// takes the threshold's ms and one more, less what was left of the ms it started in. The finish is
// timed from before the last look that did not see the line at the end, so that a late look can
// only lengthen it: nine tenths of the ideal are asked for, more than a finish that waits a ms
// a size too little has at the slow levels.
// A window whose turn for the system waits for a timer that clamps short waits (a browser's
// 4 ms) makes the fastest level four times too slow, and was seen to take at least 396 ms on
// a busy machine. A sound page there took at most 233 ms: a match is held to three and a half
// times its ideal, where the game holds that pace (see GameUnderTest).
int Player::MostMatchMs(int speed)
{
    return StepsToWin * static_cast<int>(StepThreshold(speed) + 1) * 7 / 2;
}

int Player::LeastFinishMs(int speed)
{
    return FinishSizes * static_cast<int>(FinishThreshold(speed) + 1) * 9 / 10;
}

bool Player::Start(const QStringList &environment)
{
    if (!game_.SetNumLock(true)) {
        seen_ = QStringLiteral("the keyboard did not take Num Lock");
        return false;
    }
    if (!game_.Start(environment)) {
        seen_ = QStringLiteral("no window; the game is %1; it said: %2")
                    .arg(game_.Ending(), game_.Errors());
        return false;
    }
    return Begin();
}

bool Player::Begin()
{
    speed_ = 0;
    if (!WaitForFront([](int front) { return front == 320; }, "the bar split at 320")) {
        return false;
    }
    startOk_ = Grab(Command1);
    startSlider_ = Grab(HScroll1);
    startButton_ = Grab(Command2);
    return true;
}

int Player::Front() const
{
    return SplitOf(Grab(Bar));
}

QString Player::Describe() const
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

bool Player::WaitFor(const std::function<bool()> &ready, const char *what, int timeoutMs)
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

bool Player::WaitForFront(const std::function<bool(int)> &ready, const char *what)
{
    return WaitFor(
        [this, &ready] {
            const int front = Front();
            return front >= 0 && ready(front);
        },
        what);
}

bool Player::WaitForLevel(int level)
{
    QImage last;
    if (game_.WaitFor(
            HScroll1, [level](const QImage &slider) { return SliderLevel(slider) == level; }, Soon,
            &last)) {
        return true;
    }
    seen_ = QStringLiteral("waited in vain for the slider at level %1; it shows level %2, its "
                           "thumb %3 levels from 最速; %4")
                .arg(level)
                .arg(SliderLevel(last))
                .arg(SliderPosition(last), 0, 'f', 2)
                .arg(Describe());
    return false;
}

bool Player::HoldsAt(int front, int ms)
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

bool Player::SpeedControlsShown() const
{
    return HasInk(Grab(Fastest)) && HasInk(Grab(Slowest)) && Grab(HScroll1) != startSlider_ &&
           Grab(Command1) != startOk_;
}

bool Player::SpeedControlsHidden() const
{
    return !HasInk(Grab(Fastest)) && !HasInk(Grab(Slowest)) && Grab(HScroll1) == startSlider_ &&
           Grab(Command1) == startOk_;
}

bool Player::RematchShown() const
{
    return Grab(Command2) != startButton_;
}

bool Player::FinishColours() const
{
    const QImage first = Grab(Shout1);
    const QImage second = Grab(Shout2);
    return BluishPixels(first) > 0 && ReddishPixels(second) > 0 && HasColour(first, Screen::Blue) &&
           HasColour(second, Screen::Red);
}

bool Player::NoShoutColours() const
{
    return BluishPixels(Grab(Shout1)) == 0 && ReddishPixels(Grab(Shout2)) == 0;
}

bool Player::DrawShouts()
{
    // The small shouts sit at the top of their labels, centred, in black.
    return WaitFor(
        [this] {
            return HasInk(Grab(QRect(130, 72, 60, 16))) && HasInk(Grab(QRect(440, 72, 60, 16))) &&
                   NoShoutColours() && !HasInk(Grab(QRect(0, 100, 637, 40)));
        },
        "both shouts small and black");
}

bool Player::Pause()
{
    game_.Tap(GameKey::Escape);
    return WaitFor([this] { return SpeedControlsShown(); }, "the speed controls");
}

bool Player::SetSlowest(SliderWay way)
{
    if (!Pause()) {
        return false;
    }
    if (way == SliderWay::ClickInTrack && game_.HasPointer()) {
        game_.Click(QPoint(HScroll1.right() - 40, HScroll1.center().y()));
    } else {
        for (int level = 0; level < SlowestLevel; ++level) {
            game_.Tap(GameKey::Right);
        }
    }
    if (!WaitForLevel(SlowestLevel)) {
        return false;
    }
    // OK by a click, or by Enter on the slider without a pointer.
    if (game_.HasPointer()) {
        game_.Click(Centre(Command1));
    } else {
        game_.Tap(GameKey::Enter);
    }
    speed_ = SlowestLevel;
    return WaitFor([this] { return SpeedControlsHidden(); }, "the speed controls to go");
}

bool Player::PlayToWin(bool firstPlayer, GameKey key, std::initializer_list<GameKey> held)
{
    QElapsedTimer clock;
    clock.start();
    for (const GameKey modifier : held) {
        game_.Press(modifier);
    }
    game_.Press(key);
    // The display has the key, and the game with it where keys keep pace.
    const qint64 keyIn = clock.elapsed();
    game_.Release(key);
    for (const GameKey modifier : held) {
        game_.Release(modifier);
    }
    // The second player's win leaves only the first column blue.
    const int end = firstPlayer ? 637 : 0;
    // A look shows the screen at some moment between its start and its end, or, where it reads
    // a recording, as the picture it read was taken. The line reached the end after the moment
    // of the last look that saw it elsewhere, and before the end of the first look that saw it
    // there.
    qint64 seenBy = 0;
    qint64 notYet = 0;
    const auto atTheEnd = [this, end, &clock, &seenBy, &notYet] {
        const qint64 started = clock.elapsed();
        const bool there = Front() == end;
        seenBy = clock.elapsed();
        if (!there) {
            notYet = started - game_.GrabAge().count();
        }
        return there;
    };
    if (!WaitFor(atTheEnd, "the line at the end")) {
        return false;
    }
    ended_ = clock;
    endedAfter_ = notYet;
    const qint64 took = seenBy;
    // The line was still short of the end as the last look that missed it began.
    const qint64 tookAtLeast = notYet - keyIn;
    qInfo("a match at speed %d took at most %lld ms on screen (at least %lld): at least %lld "
          "steps per second",
          speed_, took, tookAtLeast, qint64{StepsToWin} * 1000 / qMax<qint64>(took, 1));
    if (!TookAtLeast("a match", took, LeastMatchMs(speed_))) {
        return false;
    }
    if (game_.HoldsFastestPace() && tookAtLeast > MostMatchMs(speed_)) {
        seen_ = QStringLiteral("a match at speed %1 took at least %2 ms, at most %3 expected")
                    .arg(speed_)
                    .arg(tookAtLeast)
                    .arg(MostMatchMs(speed_));
        return false;
    }
    return true;
}

bool Player::TookAtLeast(const char *what, qint64 took, int least)
{
    if (took >= least) {
        return true;
    }
    seen_ = QStringLiteral("%1 at speed %2 took only %3 ms, at least %4 expected")
                .arg(QString::fromUtf8(what))
                .arg(speed_)
                .arg(took)
                .arg(least);
    return false;
}

bool Player::AwaitRematch()
{
    if (!WaitFor([this] { return RematchShown(); }, "the rematch button")) {
        return false;
    }
    const qint64 took = ended_.elapsed() - endedAfter_;
    qInfo("the finish at speed %d took at most %lld ms on screen", speed_, took);
    return TookAtLeast("the finish", took, LeastFinishMs(speed_));
}

bool Player::Reach(Phase phase, SliderWay way)
{
    switch (phase) {
    case Phase::Playing:
        return true;
    case Phase::Pushing:
        game_.Tap(GameKey::Main2);
        return WaitForFront([](int front) { return front > 320; }, "a moving bar");
    case Phase::PushingSlowest: {
        // At the slowest pace each step waits 8 ms: a close comes during such a wait.
        if (!SetSlowest(way)) {
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        game_.Tap(GameKey::Main2);
        if (!WaitForFront([](int front) { return front > 340; }, "the line past 340")) {
            return false;
        }
        // Seven steps, each waiting out the slowest threshold after the one before.
        const qint64 took = clock.elapsed();
        if (took < 6 * static_cast<qint64>(StepThreshold(SlowestLevel) + 1) * 3 / 4) {
            seen_ = QStringLiteral("seven slow steps in %1 ms").arg(took);
            return false;
        }
        return true;
    }
    case Phase::Finishing:
        // At the slowest pace the finish lasts long enough to be caught in the middle.
        return SetSlowest(way) && PlayToWin(true, GameKey::Main1) &&
               WaitFor([this] { return FinishColours(); }, "the shouts in colour");
    case Phase::AwaitingRematch:
        return PlayToWin(false, GameKey::Pad3) && AwaitRematch();
    case Phase::Paused:
        return Pause();
    }
    return false;
}
