#include "window/gameicon.h"

#include <array>

QIcon GameIcon()
{
    constexpr std::array sizes{16, 22, 24, 32, 48, 64, 128, 256};
    QIcon builtIn;
    for (const int size : sizes) {
        builtIn.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(GameAppId));
    }
    return QIcon::fromTheme(GameAppId, builtIn);
}
