#include "window/gamefont.h"

#include <QFontDatabase>

namespace {

constexpr int GamePointSize = 9;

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

QFont GameFont()
{
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString &family : GameFontFamilies()) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            families.append(family);
        }
    }
    QFont font;
    if (!families.isEmpty()) {
        font.setFamilies(families);
    }
    font.setPixelSize(FormPixelSize(GamePointSize));
    font.setWeight(QFont::Normal);
    return font;
}
