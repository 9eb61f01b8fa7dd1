/*
 * Pauses the calling thread, and measures how fast a running total grows by reading it before and
 * after a wait.
 */
#include "sample.h"

#include <chrono>
#include <thread>

namespace {

constexpr int DuringEveryMs = 20;

} // namespace

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double PerSecondOver(int ms, const std::function<double()> &total,
                     const std::function<void()> &during)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double before = total();
    const auto elapsedMs = [&start] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    if (during) {
        while (elapsedMs() < ms) {
            during();
            Sleep(DuringEveryMs);
        }
    } else {
        Sleep(ms);
    }
    const double after = total();
    // Divides by the time that really passed, since sleeps and `during` can overrun `ms`: 3 more
    // over 1500 ms is 2 per second.
    return (after - before) * 1000.0 / elapsedMs();
}
