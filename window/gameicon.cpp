#include "window/gameicon.h"

#include <array>

QIcon GameIcon()
{
    // Built in rather than looked up in the icon theme: the theme holds the same pictures, and
    // searching it costs the start-up a few milliseconds.
    constexpr std::array sizes{16, 22, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : sizes) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(GameAppId));
    }
    return icon;
}
