/*
 * Summarizes samples by nearest rank, so a median or percentile is always a measured sample, never
 * an average of two.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Nearest rank: the smallest sample that at least `share` of all samples do not exceed.
double Quantile(const std::vector<double> &sorted, double share)
{
    // Of 11 samples the median has rank ceil(5.5) = 6 and the 99th percentile rank 11, the
    // largest. Of 4, the median is the second.
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted.at(std::clamp<std::size_t>(rank, 1, sorted.size()) - 1);
}

} // namespace

Summary Summarize(std::vector<double> samples)
{
    Summary summary;
    // Quantile and back() need at least one sample; an empty series gives all zeros.
    if (samples.empty()) {
        return summary;
    }
    // The quantiles and the maximum below rely on this order.
    std::sort(samples.begin(), samples.end());
    summary.Count = samples.size();
    summary.Mean =
        std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    summary.Median = Quantile(samples, 0.5);
    summary.P99 = Quantile(samples, 0.99);
    summary.Max = samples.back();
    return summary;
}

double ShareAbove(const std::vector<double> &samples, double limit)
{
    if (samples.empty()) {
        return 0;
    }
    const auto above = std::count_if(samples.begin(), samples.end(),
                                     [limit](double sample) { return sample > limit; });
    return static_cast<double>(above) / static_cast<double>(samples.size());
}

double MedianOf(std::vector<double> samples)
{
    return Summarize(std::move(samples)).Median;
}
