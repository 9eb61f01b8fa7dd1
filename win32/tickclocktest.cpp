// The tick counter that the flow gets on Windows, run under Wine: it must step in 1 ms, where
// Windows' GetTickCount steps in the system timer's 15.6 ms and every level of the game would
// step alike. No Qt for MinGW on Debian, so this test is a plain program: it prints each
// failure and ends with status 1.

#include "win32/tickclock.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>

namespace {

int failures = 0;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

// Counts of performance counters that Windows machines have: the 10 MHz that Windows 10 gives,
// and the ACPI timer's 3.579545 MHz.
void CountsBecomeMilliseconds()
{
    constexpr std::int64_t TenMHz = 10'000'000;
    constexpr std::int64_t Acpi = 3'579'545;
    Check(TickClock::MillisecondsAt(0, TenMHz) == 0, "no counts are 0 ms");
    Check(TickClock::MillisecondsAt(9'999, TenMHz) == 0, "just under 1 ms is still 0 ms");
    Check(TickClock::MillisecondsAt(10'000, TenMHz) == 1, "10,000 counts at 10 MHz are 1 ms");
    Check(TickClock::MillisecondsAt(Acpi, Acpi) == 1000, "one second of the ACPI timer");
    Check(TickClock::MillisecondsAt(3'580, Acpi) == 1, "1 ms of the ACPI timer");
    // A machine that has run for 200 days: the product of counts and 1000 would pass 2^63 at
    // a few GHz, and the count is taken modulo 2^32 as GetTickCount's is.
    constexpr std::int64_t Days200 = 200LL * 24 * 3600;
    constexpr std::int64_t Ghz3 = 3'000'000'000;
    Check(TickClock::MillisecondsAt(Days200 * Ghz3, Ghz3) ==
              static_cast<std::uint32_t>(Days200 * 1000),
          "200 days of a 3 GHz counter, modulo 2^32 ms");
    Check(TickClock::MillisecondsAt((Days200 * Ghz3) + (Ghz3 / 1000), Ghz3) ==
              static_cast<std::uint32_t>((Days200 * 1000) + 1),
          "1 ms more after 200 days");
    // Every millisecond of counts moves the count by one, never by a system timer's tick.
    bool steady = true;
    for (std::int64_t ms = 0; ms < 100; ++ms) {
        steady = steady && TickClock::MillisecondsAt(ms * 10'000 + 5'000, TenMHz) == ms;
    }
    Check(steady, "the count follows the counter millisecond by millisecond");
}

// The steps between readings that differ, over a fifth of a second of asking.
std::map<std::uint32_t, int> Steps(std::uint32_t (*read)(const TickClock &), const TickClock &clock)
{
    std::map<std::uint32_t, int> steps;
    std::uint32_t last = read(clock);
    const std::uint32_t start = last;
    while (static_cast<std::uint32_t>(last - start) < 200) {
        const std::uint32_t now = read(clock);
        if (now != last) {
            ++steps[static_cast<std::uint32_t>(now - last)];
            last = now;
        }
    }
    return steps;
}

void Print(const char *name, const std::map<std::uint32_t, int> &steps)
{
    std::printf("%s steps:", name);
    for (const auto &[step, count] : steps) {
        std::printf(" %u ms x %d", step, count);
    }
    std::printf("\n");
}

void ClockStepsInOneMillisecond()
{
    const TickClock clock;
    const auto ours = Steps([](const TickClock &c) { return c.Milliseconds(); }, clock);
    const auto system =
        Steps([](const TickClock &) { return static_cast<std::uint32_t>(GetTickCount()); }, clock);
    Print("the game's counter", ours);
    Print("GetTickCount", system);
    int total = 0;
    for (const auto &[step, count] : ours) {
        total += count;
    }
    const auto ones = ours.find(1);
    // A busy machine may hold the test off the processor now and then, and a reading skips
    // a few ms; a counter of the system timer's steps would give no step of 1 ms at all.
    Check(ones != ours.end() && ones->second * 2 >= total,
          "the game's counter steps by 1 ms at least half of the time");
}

} // namespace

int main()
{
    CountsBecomeMilliseconds();
    ClockStepsInOneMillisecond();
    std::printf("%s\n", failures == 0 ? "PASS" : "FAILED");
    return failures == 0 ? 0 : 1;
}
