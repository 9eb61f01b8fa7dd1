#ifndef MURUTEKA_BENCH_SCREENREADERCOST_H
#define MURUTEKA_BENCH_SCREENREADERCOST_H

#include "report.h"

#include <optional>

// What the Orca screen reader costs the game: the median time from the winning key to the
// rematch button on the screen, at the fastest level, with Orca running and without, under
// openbox in a D-Bus session of their own. Empty when a game did not play through, or Orca did
// not start or speak the button.
std::optional<Table> MeasureScreenReader(int runs);

#endif
