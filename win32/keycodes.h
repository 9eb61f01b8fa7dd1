#ifndef MURUTEKA_WIN32_KEYCODES_H
#define MURUTEKA_WIN32_KEYCODES_H

#include <cstdint>

// The game's code of a key struck, from a WM_KEYDOWN's virtual key and the lParam that carries
// its scan code: 49-51 for the main row's 1-3, 97-99 for the keypad's while Num Lock is on,
// 27 for Escape, 0 for any other key. The keypad is told by its scan code, since Shift or Num
// Lock off turn its virtual keys into End, Down and Page Down.
int KeyCodeFor(std::uintptr_t virtualKey, std::intptr_t keyData, bool numLockOn);

#endif
