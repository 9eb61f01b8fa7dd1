#ifndef MURUTEKA_BENCH_BROWSERFIGURES_H
#define MURUTEKA_BENCH_BROWSERFIGURES_H

#include "report.h"

#include <QString>

#include <optional>
#include <vector>

// Why the web page cannot be measured here (no site, no browser); empty when it can.
QString BrowsersMissing();

// The web page in headless Chromium and Firefox ESR, played through the test library's browser
// backends: the start-up from the navigation to the first bar, as the page marks it, over
// `loads` loads each in a fresh browser; and the intervals between `steps` steps at the fastest
// and the slowest level, from the page's own record, beside the desktop's from `levels` (the
// pace table, null when it was not measured). Empty, with `failure` set, when a browser did not
// load the page or the page did not play as expected.
std::optional<std::vector<Table>> MeasureBrowsers(int loads, int steps, const Table *levels,
                                                  QString &failure);

// The bound that the page's pace is held to: within 5% of the desktop's.
std::vector<Target> BrowserTargets();

#endif
