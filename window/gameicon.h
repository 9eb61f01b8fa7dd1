#ifndef MURUTEKA_WINDOW_GAMEICON_H
#define MURUTEKA_WINDOW_GAMEICON_H

#include <QIcon>
#include <QLatin1String>
#include <QtGlobal>

#include <cstddef>
#include <functional>

class QWidget;

// The name the menu entry, the icon and the AppStream record share.
inline constexpr QLatin1String GameAppId("io.github.muruteka.Muruteka");

// The icon as packed into the program: the X11 window property, a run of 32-bit values.
// Unpacked this many values at a time.
inline constexpr std::size_t IconPiece = 1024;

// Unpacks the icon piece by piece, handing each piece to `take`, so that the whole icon need
// never be in memory at once. False when the pack is missing or broken.
bool UnpackIcon(const std::function<void(const quint32 *values, std::size_t count)> &take);

// The game's icon, at every size the desktop may ask for. Each size is unpacked from the
// program's own copy when it is asked for, and not kept.
QIcon GameIcon();

// Gives the application, and so `window`, the game's icon shortly after `window` has painted
// its first frame: the window manager has no use for it before the window is mapped, and
// decoding and sending every size would hold the first frame back.
void SetIconAfterFirstFrame(QWidget &window);

#endif
