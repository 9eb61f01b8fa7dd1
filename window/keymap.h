#ifndef MURUTEKA_WINDOW_KEYMAP_H
#define MURUTEKA_WINDOW_KEYMAP_H

#include <QtCore/qnamespace.h>
#include <QtGlobal>

class QKeyEvent;

// The game's key code for a key press: 49 to 51 for the main row's 1 to 3, 97 to 99 for the
// keypad's 1 to 3 (Num Lock on), 27 for Escape, 0 for anything else. The main-row digits are
// told by their physical key where the event carries one, so Shift (which turns 1 into !) and
// layouts such as AZERTY (where the key gives &) still play.
int KeyCodeFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
int KeyCodeFor(const QKeyEvent &event);

#endif
