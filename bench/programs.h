#ifndef MURUTEKA_BENCH_PROGRAMS_H
#define MURUTEKA_BENCH_PROGRAMS_H

#include "report.h"

#include "x11game.h"

#include <QString>
#include <QStringList>

#include <optional>

// The built game beside a bare Qt window and the text floor (the bare window drawing one line
// in the game's font), as separate processes: medians of interleaved starts to the first bar
// pixel and of the peak memory a second after the start; with `idle`, also the game's processor
// use while playing, paused and while the rematch button waits, and its memory after a match.
// Empty when a program did not start, draw or close as expected.
std::optional<Table> MeasurePrograms(X11Display &display, int runs,
                                     const QStringList &textArguments, bool idle);

#endif
