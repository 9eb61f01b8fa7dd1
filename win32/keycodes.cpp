#include "win32/keycodes.h"

#include <windows.h>

#include <array>

namespace {

using KeyTriple = std::array<unsigned, 3>;

// Set 1 scan codes: the main row's 1-3 and the keypad's 1-3 (the cursor block's End, Down and
// Page Down share these with the extended bit set).
constexpr KeyTriple MainRow{0x02, 0x03, 0x04};
constexpr KeyTriple Keypad{0x4f, 0x50, 0x51};
constexpr unsigned ScanShift = 16;
constexpr unsigned ScanMask = 0xff;
constexpr std::intptr_t Extended = 1 << 24;

constexpr int MainRowCodes = 49;
constexpr int KeypadCodes = 97;
constexpr int EscapeCode = 27;

int IndexIn(const KeyTriple &keys, unsigned code)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == code) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

int KeyCodeFor(std::uintptr_t virtualKey, std::intptr_t keyData, bool numLockOn)
{
    if (virtualKey == VK_ESCAPE) {
        return EscapeCode;
    }
    const unsigned scan = (static_cast<std::uintptr_t>(keyData) >> ScanShift) & ScanMask;
    if ((keyData & Extended) == 0) {
        if (const int index = IndexIn(MainRow, scan); index >= 0) {
            return MainRowCodes + index;
        }
        if (const int index = IndexIn(Keypad, scan); index >= 0) {
            return numLockOn ? KeypadCodes + index : 0;
        }
    }
    // A key without a scan code, as some programs send them: go by what it gives.
    if (scan == 0) {
        if (virtualKey >= VK_NUMPAD1 && virtualKey <= VK_NUMPAD3) {
            return KeypadCodes + static_cast<int>(virtualKey - VK_NUMPAD1);
        }
        if (virtualKey >= '1' && virtualKey <= '3') {
            return MainRowCodes + static_cast<int>(virtualKey - '1');
        }
    }
    return 0;
}
