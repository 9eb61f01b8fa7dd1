#include "window/gamefont.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

struct PatternDeleter
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter
{
    void operator()(FcObjectSet *objects) const { FcObjectSetDestroy(objects); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet *fonts) const { FcFontSetDestroy(fonts); }
};

} // namespace

QStringList GameFontFamilies()
{
    return {
        QStringLiteral("ＭＳ ゴシック"),    QStringLiteral("MS Gothic"),
        QStringLiteral("IPAGothic"),        QStringLiteral("IPAゴシック"),
        QStringLiteral("IPAexGothic"),      QStringLiteral("TakaoGothic"),
        QStringLiteral("VL Gothic"),        QStringLiteral("Noto Sans Mono CJK JP"),
        QStringLiteral("Noto Sans CJK JP"),
    };
}

QString FirstInstalledFamily(const QStringList &families)
{
    // Listing, unlike matching, applies no substitution: only fonts that carry the family
    // name, in any of their languages, come back.
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, nullptr));
    for (const QString &family : families) {
        const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
        const QByteArray name = family.toUtf8();
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8 *>(name.constData()));
        const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
            FcFontList(nullptr, pattern.get(), objects.get()));
        if (fonts != nullptr && fonts->nfont > 0) {
            return family;
        }
    }
    return {};
}

QFont GameFont()
{
    QFont font;
    // One family, not the whole list: every text of the window is in the first installed
    // gothic, and each further family would make the toolkit look up fallback fonts for
    // every script the window shows.
    const QString family = FirstInstalledFamily(GameFontFamilies());
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPixelSize(FormPixelSize(FormLayout::FontPoints));
    font.setWeight(QFont::Normal);
    return font;
}
