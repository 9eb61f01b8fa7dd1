#ifndef MURUTEKA_BENCH_WAYLANDPRESENTS_H
#define MURUTEKA_BENCH_WAYLANDPRESENTS_H

#include "presentrate.h"

#include <QString>

// How often the built game hands the compositor a new frame on Qt's Wayland plugin, under a
// headless sway of its own: a tap on the game's connection counts the surface commits, with the
// bar standing still, running from the middle to an end, and paused.
struct WaylandPresents
{
    // Empty when measured; otherwise why not.
    QString Failure;
    // The paused figure stays unmeasured when the game could not be brought back to play and
    // paused.
    PresentFigures Figures;
};

WaylandPresents MeasureWaylandPresents(const QString &game);

#endif
