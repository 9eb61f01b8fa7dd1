#ifndef MURUTEKA_BENCH_WINEFIGURES_H
#define MURUTEKA_BENCH_WINEFIGURES_H

#include "report.h"

#include <QString>

#include <optional>

// Why the Windows program cannot be measured here: this benchmark was built without it, or Wine
// is not installed. Empty when it can.
QString WindowsMissing();

// The Windows program under Wine beside the Linux game, on one Xvfb with openbox: medians of
// games taken in turns, from the winning key to the rematch button at the fastest and the
// slowest level, and from the start to the first bar pixel, with a warm wineserver and with
// one of each game's own; and the sizes of the exe and of the zip that players download. Empty
// when a game did not start, play through or close as expected.
std::optional<Table> MeasureWindows(int runs);

#endif
