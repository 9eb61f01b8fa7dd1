#include "window/keymap.h"

#include <QKeyEvent>

#include <array>

namespace {

using KeyTriple = std::array<quint32, 3>;

// XKB key codes are the evdev codes plus 8; the key symbols are X keysyms (KP_1 is 0xffb1);
// every standard keymap puts Num Lock on Mod2.
constexpr KeyTriple MainRow{10, 11, 12};
constexpr KeyTriple Keypad{87, 88, 89};
// The key symbols of the keypad's 1 to 3 when they give digits.
constexpr KeyTriple KeypadDigits{0xffb1, 0xffb2, 0xffb3};
constexpr quint32 NumLock = 0x10;

constexpr int MainRowCodes = 49;
constexpr int KeypadCodes = 97;
constexpr int EscapeCode = 27;

int IndexIn(const KeyTriple &keys, quint32 code)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int DigitIndex(int qtKey)
{
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_3) {
        return qtKey - Qt::Key_1;
    }
    return -1;
}

// Whether the keypad's digit `index` was struck with Num Lock on. Shift inverts Num Lock for
// the keypad, so the symbol alone cannot tell: Shift + 1 gives End with Num Lock on and 1 with
// it off. The lock bit says it; events without native modifiers still show a digit with Num
// Lock on and no Shift.
bool NumLockOn(const KeyStroke &stroke, int index)
{
    if ((stroke.nativeModifiers & NumLock) != 0) {
        return true;
    }
    const bool givesDigit =
        IndexIn(KeypadDigits, stroke.nativeVirtualKey) == index || DigitIndex(stroke.key) == index;
    return givesDigit && !stroke.modifiers.testFlag(Qt::ShiftModifier);
}

} // namespace

int KeyCodeFor(const KeyStroke &stroke)
{
    if (stroke.key == Qt::Key_Escape) {
        return EscapeCode;
    }
    if (const int index = IndexIn(MainRow, stroke.nativeScanCode); index >= 0) {
        return MainRowCodes + index;
    }
    if (const int index = IndexIn(Keypad, stroke.nativeScanCode); index >= 0) {
        return NumLockOn(stroke, index) ? KeypadCodes + index : 0;
    }
    // A key we cannot place, or an event from elsewhere than a keyboard: go by what it gives.
    if (const int index = IndexIn(KeypadDigits, stroke.nativeVirtualKey); index >= 0) {
        return NumLockOn(stroke, index) ? KeypadCodes + index : 0;
    }
    const int digit = DigitIndex(stroke.key);
    if (digit < 0) {
        return 0;
    }
    return stroke.modifiers.testFlag(Qt::KeypadModifier) ? KeypadCodes + digit
                                                         : MainRowCodes + digit;
}

int KeyCodeFor(const QKeyEvent &event)
{
    return KeyCodeFor({event.key(), event.modifiers(), event.nativeScanCode(),
                       event.nativeVirtualKey(), event.nativeModifiers()});
}
