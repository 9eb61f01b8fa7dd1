#ifndef MURUTEKA_BENCH_STATS_H
#define MURUTEKA_BENCH_STATS_H

#include <cstddef>
#include <vector>

// Order statistics of one series of samples.
struct Summary
{
    std::size_t Count = 0;
    double Mean = 0;
    double Median = 0;
    double P99 = 0;
    double Max = 0;
};

Summary Summarize(std::vector<double> samples);

// The share (0 to 1) of samples strictly above `limit`.
double ShareAbove(const std::vector<double> &samples, double limit);

double MedianOf(std::vector<double> samples);

#endif
