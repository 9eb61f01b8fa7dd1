#ifndef MURUTEKA_BENCH_PRESENTRATE_H
#define MURUTEKA_BENCH_PRESENTRATE_H

#include "report.h"
#include "x11game.h"

#include <QString>

#include <optional>

// How often the built game sends new pixels per second: on X11 the X Damage reports on its
// window, on Wayland its surface commits. Negative where not measured.
struct PresentFigures
{
    // Playing, no key pressed: the steps run, the picture holds.
    double StillPerSecond = -1;
    // Playing with the line moving every step.
    double MovingPerSecond = -1;
    // On X11, the reports on the bar alone while it moves, per step of the level's ideal pace.
    double MovingBarPerStep = -1;
    double PausedPerSecond = -1;
};

// At level 0 with the line steered back and forth around the middle; empty when the game did
// not start, play or close as expected.
std::optional<PresentFigures> MeasurePresents(X11Display &display);

// `waylandFailure` says why Wayland was not measured, when it was not.
Table PresentTable(const PresentFigures &x11, const PresentFigures &wayland,
                   const QString &waylandFailure);

#endif
