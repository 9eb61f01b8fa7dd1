#ifndef MURUTEKA_BENCH_PACE_H
#define MURUTEKA_BENCH_PACE_H

#include "report.h"
#include "stats.h"

#include <optional>
#include <vector>

// The game's real window in this process at each speed level (PacedForm), against the ideals
// that the flow's waits set.
struct LevelFigures
{
    int Speed = 0;
    double IdealStepMs = 0;
    Summary IntervalsMs;
    // Off the ideal, as a share of it.
    double MeanOff = 0;
    double LateShare = 0;
    Summary StepCostUs;
    double PaintsPerStep = 0;
    double IdealFinishMs = 0;
    double FinishMs = 0;
    double FinishOff = 0;
};

struct PaceFigures
{
    std::vector<LevelFigures> Levels;
    // Over every level.
    Summary StepCostUs;
};

// Needs the application; empty when the paced match did not run through every level.
std::optional<PaceFigures> MeasurePace(int stepsPerLevel);

Table PaceTable(const PaceFigures &figures);

#endif
