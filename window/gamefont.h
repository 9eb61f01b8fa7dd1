#ifndef MURUTEKA_WINDOW_GAMEFONT_H
#define MURUTEKA_WINDOW_GAMEFONT_H

#include "form/formlayout.h"

#include <QFont>
#include <QString>
#include <QStringList>

// The families tried for the window's font, best first: the gothic the layout was drawn with,
// then Japanese gothics of the same metrics.
QStringList GameFontFamilies();

// The first of `families` that is installed, compared without regard to case or spaces, or an
// empty string. Fontconfig is asked for each name in turn, without the toolkit's list of every
// installed family; a name it would only substitute, as it maps a missing "MS Gothic" to a
// Latin sans, does not count as installed.
QString FirstInstalledFamily(const QStringList &families);

// A point size of the form in pixels, as the form was laid out.
constexpr int FormPixelSize(int points)
{
    return FormLayout::PixelSize(points);
}

// 9 points of the form, regular, in the first of GameFontFamilies() that is installed.
QFont GameFont();

#endif
