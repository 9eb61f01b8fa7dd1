#ifndef MURUTEKA_BENCH_TARGETS_H
#define MURUTEKA_BENCH_TARGETS_H

#include "report.h"

#include <vector>

// The bounds that the benchmark holds the game's figures to, each naming the figures it reads.
std::vector<Target> Targets();

#endif
