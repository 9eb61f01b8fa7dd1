#include "window/keymap.h"

#include <QKeyEvent>

#include <array>

namespace {

using KeyTriple = std::array<quint32, 3>;

// Where a window system's key events say which key was struck and whether Num Lock is on.
struct NativeKeys
{
    // macOS gives no scan code: its virtual key code names the physical key.
    bool physicalInVirtualKey;
    KeyTriple mainRow;
    KeyTriple keypad;
    // The native virtual keys of the keypad's 1 to 3 when they give digits.
    KeyTriple keypadDigits;
    // The Num Lock bit of the native modifiers; 0 where the keypad always gives digits.
    quint32 numLock;
};

// XKB key codes are the evdev codes plus 8; the key symbols are X keysyms (KP_1 is 0xffb1);
// every standard keymap puts Num Lock on Mod2.
constexpr NativeKeys XkbKeys{false, {10, 11, 12}, {87, 88, 89}, {0xffb1, 0xffb2, 0xffb3}, 0x10};
// Set 1 scan codes (the navigation keys share the keypad's, with the extended bit added);
// VK_NUMPAD1 to 3; Qt's Num Lock bit.
constexpr NativeKeys WindowsKeys{
    false, {0x02, 0x03, 0x04}, {0x4f, 0x50, 0x51}, {0x61, 0x62, 0x63}, 0x200};
// kVK_ANSI_1 to 3 and kVK_ANSI_Keypad1 to 3; the Mac keypad has no Num Lock.
constexpr NativeKeys MacKeys{true, {0x12, 0x13, 0x14}, {0x53, 0x54, 0x55}, {0x53, 0x54, 0x55}, 0};

constexpr int MainRowCodes = 49;
constexpr int KeypadCodes = 97;
constexpr int EscapeCode = 27;

const NativeKeys &KeysOf(KeySystem system)
{
    switch (system) {
    case KeySystem::Windows:
        return WindowsKeys;
    case KeySystem::Mac:
        return MacKeys;
    case KeySystem::Xkb:
        break;
    }
    return XkbKeys;
}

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
bool NumLockOn(const KeyStroke &stroke, const NativeKeys &keys, int index)
{
    if (keys.numLock == 0 || (stroke.nativeModifiers & keys.numLock) != 0) {
        return true;
    }
    const bool givesDigit = IndexIn(keys.keypadDigits, stroke.nativeVirtualKey) == index ||
                            DigitIndex(stroke.key) == index;
    return givesDigit && !stroke.modifiers.testFlag(Qt::ShiftModifier);
}

} // namespace

int KeyCodeFor(const KeyStroke &stroke, KeySystem system)
{
    if (stroke.key == Qt::Key_Escape) {
        return EscapeCode;
    }
    const NativeKeys &keys = KeysOf(system);
    const quint32 physical =
        keys.physicalInVirtualKey ? stroke.nativeVirtualKey : stroke.nativeScanCode;
    if (const int index = IndexIn(keys.mainRow, physical); index >= 0) {
        return MainRowCodes + index;
    }
    if (const int index = IndexIn(keys.keypad, physical); index >= 0) {
        return NumLockOn(stroke, keys, index) ? KeypadCodes + index : 0;
    }
    // A key we cannot place, or an event from elsewhere than a keyboard: go by what it gives.
    if (const int index = IndexIn(keys.keypadDigits, stroke.nativeVirtualKey); index >= 0) {
        return NumLockOn(stroke, keys, index) ? KeypadCodes + index : 0;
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
