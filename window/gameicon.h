#ifndef MURUTEKA_WINDOW_GAMEICON_H
#define MURUTEKA_WINDOW_GAMEICON_H

#include <QIcon>
#include <QLatin1String>

// The name the menu entry, the icon and the AppStream record share.
inline constexpr QLatin1String GameAppId("io.github.muruteka.Muruteka");

// The game's icon, at every size the desktop may ask for.
QIcon GameIcon();

#endif
