#ifndef MURUTEKA_WINDOW_GAMEICON_H
#define MURUTEKA_WINDOW_GAMEICON_H

#include <QIcon>
#include <QString>

// The name the menu entry, the icon and the AppStream record share.
inline const QString GameAppId = QStringLiteral("io.github.muruteka.Muruteka");

// The game's icon from the desktop's icon theme, or the one built into the program.
QIcon GameIcon();

#endif
