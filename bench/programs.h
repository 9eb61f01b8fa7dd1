#ifndef MURUTEKA_BENCH_PROGRAMS_H
#define MURUTEKA_BENCH_PROGRAMS_H

#include "report.h"

#include "x11game.h"

#include <QString>
#include <QStringList>

#include <optional>

// The built game beside a bare Qt window and the text floor (the bare window drawing one line
// in the game's font), as separate processes: medians of interleaved starts to the first bar
// pixel and of the peak memory a second after the start; and the game's processor use while
// playing, paused and while the rematch button waits.
struct ProgramFigures
{
    int Runs = 0;
    // Whether the processor use and the memory after a match were measured.
    bool Idle = false;
    double GameStartMs = 0;
    double BareStartMs = 0;
    double TextStartMs = 0;
    double GameRssKiB = 0;
    double BareRssKiB = 0;
    double TextRssKiB = 0;
    double GameRssAfterMatchKiB = 0;
    double PlayingShare = 0;
    double PausedShare = 0;
    double AwaitingShare = 0;
};

// Empty when a program did not start, draw or close as expected. Without `idle` the processor
// use and the memory after a match are not measured, and their figures are left out.
std::optional<ProgramFigures> MeasurePrograms(X11Display &display, int runs,
                                              const QStringList &textArguments, bool idle);

Table ProgramTable(const ProgramFigures &figures);

#endif
