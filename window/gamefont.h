#ifndef MURUTEKA_WINDOW_GAMEFONT_H
#define MURUTEKA_WINDOW_GAMEFONT_H

#include <QFont>
#include <QStringList>

// The families tried for the window's font, best first: the gothic the layout was drawn with,
// then Japanese gothics of the same metrics. Fontconfig would quietly map a missing
// "MS Gothic" to a Latin sans, so the list is walked against the installed families.
QStringList GameFontFamilies();

// 9 points, regular, in the first of GameFontFamilies() that is installed.
QFont GameFont();

#endif
