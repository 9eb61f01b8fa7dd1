#ifndef MURUTEKA_BENCH_FONTS_H
#define MURUTEKA_BENCH_FONTS_H

#include <QString>

class QTemporaryDir;

// The fonts the programs see, as fontconfig lists them, and the game's font among them.
struct FontSet
{
    int Families = 0;
    int Faces = 0;
    QString Config;
    QString GameFamily;
    QString GameSize;
};

// --fonts DIR: the system's fonts and the fonts anywhere under DIR, through a fontconfig file
// of our own that every measured program inherits, with a cache of its own. DIR may be where
// Debian's font packages were unpacked (dpkg -x), whose fontconfig settings then apply too.
// Read before anything here asks fontconfig. False when the file could not be written.
bool AddFonts(int argc, char *argv[], const QTemporaryDir &scratch, QString &dir);

// Once the application runs; `added` is the folder that AddFonts added, if any.
FontSet InstalledFonts(const QString &added);

#endif
