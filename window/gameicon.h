#ifndef MURUTEKA_WINDOW_GAMEICON_H
#define MURUTEKA_WINDOW_GAMEICON_H

#include <QIcon>
#include <QLatin1String>

class QWidget;

// The name the menu entry, the icon and the AppStream record share.
inline constexpr QLatin1String GameAppId("io.github.muruteka.Muruteka");

// The game's icon, at every size the desktop may ask for. Each size is unpacked from the
// program's own copy when it is asked for, and not kept.
QIcon GameIcon();

// Gives the application, and so `window`, the game's icon once `window` has painted its first
// frame: the window manager has no use for it before the window is mapped, and decoding every
// size would hold the first frame back.
void SetIconAfterFirstFrame(QWidget &window);

#endif
