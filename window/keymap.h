#ifndef MURUTEKA_WINDOW_KEYMAP_H
#define MURUTEKA_WINDOW_KEYMAP_H

#include <QtCore/qnamespace.h>
#include <QtGlobal>

class QKeyEvent;

// Whose native codes a key event carries: XKB (X11 and Wayland), Windows, or macOS.
enum class KeySystem
{
    Xkb,
    Windows,
    Mac,
};

#if defined(Q_OS_WIN)
constexpr KeySystem NativeKeySystem = KeySystem::Windows;
#elif defined(Q_OS_MACOS)
constexpr KeySystem NativeKeySystem = KeySystem::Mac;
#else
constexpr KeySystem NativeKeySystem = KeySystem::Xkb;
#endif

// What a key event says about its key.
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
int KeyCodeFor(const KeyStroke &stroke, KeySystem system = NativeKeySystem);
int KeyCodeFor(const QKeyEvent &event);

#endif
