/*
 * Puts a folder of fonts in front of fontconfig and reports which fonts are then visible. AddFonts
 * reads the folder from the command line, writes a configuration file into the scratch directory
 * and names it in FONTCONFIG_FILE. That variable is the link between the two halves: this process
 * and its children read their configuration through it. InstalledFonts later asks fontconfig for
 * the resulting list, so it must run after AddFonts.
 */
#include "fonts.h"

#include "window/gamefont.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <set>
#include <string>

FontSet InstalledFonts(const QString &added)
{
    FontSet fonts;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
    // An empty pattern matches every font, and the null config means the current one. Without a
    // list both counts stay 0.
    if (FcFontSet *list = FcFontList(nullptr, pattern, objects)) {
        // Counted as `fc-list : family` lists them: each distinct set of family names, so that
        // a family's weights that carry names of their own count apart.
        std::set<std::string> families;
        for (int i = 0; i < list->nfont; ++i) {
            std::string names;
            FcChar8 *family = nullptr;
            // A face can carry several family names, so this reads on until no value is left. The
            // strings belong to the pattern and are copied before the list is destroyed.
            for (int n = 0;
                 FcPatternGetString(list->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                names += reinterpret_cast<const char *>(family);
                names += ',';
            }
            // Three faces named "A", "A" and "A, A Light" give 2 families and 3 faces.
            families.insert(names);
        }
        fonts.Families = static_cast<int>(families.size());
        fonts.Faces = list->nfont;
        FcFontSetDestroy(list);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!added.isEmpty()) {
        // Tested first, because AddFonts has by then pointed FONTCONFIG_FILE at its scratch file,
        // whose path would say nothing in the report.
        fonts.Config = QStringLiteral("the system's and %1").arg(added);
    } else if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
        fonts.Config = qEnvironmentVariable("FONTCONFIG_FILE");
    } else {
        fonts.Config = QStringLiteral("the system's");
    }
    // The text floor draws in the font the game ends up with, at the game's size.
    const QFont game = GameFont();
    fonts.GameFamily = QFontInfo(game).family();
    // pixelSize() is -1 for a font set in points. The bare window reads the unit back from this
    // suffix.
    fonts.GameSize = game.pixelSize() > 0 ? QStringLiteral("%1px").arg(game.pixelSize())
                                          : QStringLiteral("%1pt").arg(game.pointSizeF());
    return fonts;
}

bool AddFonts(int argc, char *argv[], const QTemporaryDir &scratch, QString &dir)
{
    // Takes "--fonts DIR" and "--fonts=DIR". The last one wins, and a final "--fonts" without a
    // folder is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fonts") == 0 && i + 1 < argc) {
            dir = QFile::decodeName(argv[i + 1]);
        } else if (std::strncmp(argv[i], "--fonts=", 8) == 0) {
            dir = QFile::decodeName(argv[i] + 8);
        }
    }
    if (dir.isEmpty()) {
        return true;
    }
    if (!scratch.isValid()) {
        return false;
    }
    dir = QDir(dir).absolutePath();
    // On top of whatever configuration the programs would otherwise read.
    const QString base = qEnvironmentVariableIsSet("FONTCONFIG_FILE")
                             ? qEnvironmentVariable("FONTCONFIG_FILE")
                             : QStringLiteral("/etc/fonts/fonts.conf");
    const QString config = scratch.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // One arg() call fills all the places in a single pass, so a path that itself contains "%2" is
    // left intact.
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <cachedir>%1</cachedir>\n"
                              "  <include ignore_missing=\"no\">%2</include>\n"
                              "  <dir>%3</dir>\n"
                              "  <include ignore_missing=\"yes\">%3/etc/fonts/conf.d</include>\n"
                              "</fontconfig>\n")
                   .arg(scratch.filePath(QStringLiteral("cache")).toHtmlEscaped(),
                        base.toHtmlEscaped(), dir.toHtmlEscaped())
                   .toUtf8());
    file.close();
    // Set only after `base` was read, or the new file would include itself.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    return true;
}
