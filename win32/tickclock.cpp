#include "win32/tickclock.h"

#include <windows.h>

TickClock::TickClock()
{
    LARGE_INTEGER frequency{};
    // Never fails on Windows XP and later.
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

std::uint32_t TickClock::Milliseconds() const
{
    LARGE_INTEGER counts{};
    QueryPerformanceCounter(&counts);
    return MillisecondsAt(counts.QuadPart, frequency_);
}

std::uint32_t TickClock::MillisecondsAt(std::int64_t counts, std::int64_t frequency)
{
    // In two parts, so that the product cannot overflow however long the machine has run.
    constexpr std::int64_t PerSecond = 1000;
    const std::int64_t whole = counts / frequency;
    const std::int64_t part = counts % frequency;
    return static_cast<std::uint32_t>(whole * PerSecond + part * PerSecond / frequency);
}
