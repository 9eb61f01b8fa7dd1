#ifndef MURUTEKA_BENCH_PRESENTRATE_H
#define MURUTEKA_BENCH_PRESENTRATE_H

#include <QString>

// How often the built game sends the X server new pixels, seen from outside through the X
// Damage extension: each rectangle drawn into its window is one report.
struct PresentFigures
{
    double SampleSeconds = 0;
    // Playing at level 0 with no key pressed: the steps run, the picture holds.
    double StillPerSecond = -1;
    // Playing at level 0 with the line moving every step, back and forth around the middle.
    double MovingPerSecond = -1;
    // Reports on the bar alone while it moves, per step of the level's ideal pace.
    double MovingBarPerStep = -1;
    double PausedPerSecond = -1;
};

bool MeasurePresents(const QString &display, PresentFigures &figures);

#endif
