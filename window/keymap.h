#ifndef MURUTEKA_WINDOW_KEYMAP_H
#define MURUTEKA_WINDOW_KEYMAP_H

#include <QtCore/qnamespace.h>
#include <QtGlobal>

class QKeyEvent;

// What a key event says about its key; the native codes are XKB's, as on X11 and Wayland.
struct KeyStroke
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeScanCode = 0;
    quint32 nativeVirtualKey = 0;
    quint32 nativeModifiers = 0;
};

// The game's key code for a key press: 49 to 51 for the main row's 1 to 3, 97 to 99 for the
// keypad's 1 to 3 with Num Lock on, 27 for Escape, 0 for anything else. Both players' digits
// are told by their physical key where the event carries one, so neither the layout (AZERTY
// gives & for 1) nor Shift (which turns 1 into !, and the keypad's 1 into End while Num Lock
// is on) changes who plays.
int KeyCodeFor(const KeyStroke &stroke);
int KeyCodeFor(const QKeyEvent &event);

#endif
