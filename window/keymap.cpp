#include "window/keymap.h"

#include <QKeyEvent>

#include <array>

namespace {

// The native scan codes of the main row's 1, 2 and 3.
#if defined(Q_OS_WIN)
constexpr std::array<quint32, 3> MainRowScanCodes{0x02, 0x03, 0x04};
#elif defined(Q_OS_MACOS)
constexpr std::array<quint32, 3> MainRowScanCodes{0x12, 0x13, 0x14};
#else
// X11 and Wayland report XKB key codes: the evdev code plus 8.
constexpr std::array<quint32, 3> MainRowScanCodes{10, 11, 12};
#endif

constexpr int MainRowCodes = 49;
constexpr int KeypadCodes = 97;
constexpr int EscapeCode = 27;

int DigitIndex(int qtKey)
{
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_3) {
        return qtKey - Qt::Key_1;
    }
    return -1;
}

} // namespace

int KeyCodeFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    if (qtKey == Qt::Key_Escape) {
        return EscapeCode;
    }
    const int digit = DigitIndex(qtKey);
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        // With Num Lock off the keypad gives End, Down and PageDown instead.
        return digit >= 0 ? KeypadCodes + digit : 0;
    }
    for (std::size_t i = 0; i < MainRowScanCodes.size(); ++i) {
        if (nativeScanCode == MainRowScanCodes[i]) {
            return MainRowCodes + static_cast<int>(i);
        }
    }
    return digit >= 0 ? MainRowCodes + digit : 0;
}

int KeyCodeFor(const QKeyEvent &event)
{
    return KeyCodeFor(event.key(), event.modifiers(), event.nativeScanCode());
}
