#ifndef MURUTEKA_BENCH_PACE_H
#define MURUTEKA_BENCH_PACE_H

#include "report.h"

#include <optional>

// The game's real window in this process at each speed level (PacedForm): the step intervals
// and the finish against the ideals that the flow's waits set, and the cost of a step. Needs
// the application; empty when the paced match did not run through every level.
std::optional<Table> MeasurePace(int stepsPerLevel);

#endif
