#ifndef MURUTEKA_TESTING_GAMEKEY_H
#define MURUTEKA_TESTING_GAMEKEY_H

// The keys of a PC keyboard that the game reads, or that a player holds beside them; each
// display's backend turns them into what its input path sends (X keysyms, evdev codes).
enum class GameKey
{
    Main1,
    Main2,
    Main3,
    Pad1,
    Pad2,
    Pad3,
    PadEnter,
    Escape,
    Enter,
    Space,
    Tab,
    Left,
    Right,
    Up,
    Down,
    LeftShift,
    RightShift,
    LeftCtrl,
    LeftAlt,
    // A key bound to Multi_key, which starts a compose sequence under an input method.
    Compose,
};

#endif
