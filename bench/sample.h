#ifndef MURUTEKA_BENCH_SAMPLE_H
#define MURUTEKA_BENCH_SAMPLE_H

#include <functional>

// How long the benchmark waits for the programs it measures, and how it samples them.
inline constexpr int FrameTimeoutMs = 10000;
inline constexpr int SettleMs = 300;
inline constexpr int CloseTimeoutMs = 2000;

void Sleep(int ms);

// How fast `total` grows over `ms` of wall time, per second; `during`, when given, runs every
// few ms meanwhile.
double PerSecondOver(int ms, const std::function<double()> &total,
                     const std::function<void()> &during = {});

#endif
