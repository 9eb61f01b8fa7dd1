#ifndef MURUTEKA_WIN32_TICKCLOCK_H
#define MURUTEKA_WIN32_TICKCLOCK_H

#include <cstdint>

// A millisecond count that moves in steps of 1 ms. Windows' own GetTickCount moves in steps of
// the system's timer, some 15.6 ms, and the game's fastest levels wait 1 to 9 ms a step.
class TickClock
{
public:
    TickClock();

    std::uint32_t Milliseconds() const;

    // The count at `counts` of the performance counter running at `frequency` a second.
    static std::uint32_t MillisecondsAt(std::int64_t counts, std::int64_t frequency);

private:
    std::int64_t frequency_ = 1;
};

#endif
