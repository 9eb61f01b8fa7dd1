/*
 * Checks how KeyCodeFor turns a key event into the game's codes: 49 to 51 for 1 to 3 on the main
 * row, 97 to 99 for 1 to 3 on the keypad, 27 for Escape and 0 for everything else. The rows
 * imitate what Qt delivers under X11, under Wayland and for events made by a program, including
 * Shift, Num Lock and other keyboard layouts. Each row is tried both on the bare values and on a
 * QKeyEvent made from them.
 */
#include "window/keymap.h"

#include <QKeyEvent>
#include <QTest>

// One test over a table: a new key case needs only another Row.
class KeyMapTest : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
};

namespace {

using Mods = Qt::KeyboardModifiers;

// Default-constructed flags, meaning no modifier.
const Mods None;
const Mods Shift = Qt::ShiftModifier;
const Mods Pad = Qt::KeypadModifier;
const Mods ShiftPad = Qt::ShiftModifier | Qt::KeypadModifier;

// Native modifiers: X11 and Wayland put Shift on bit 0 and Num Lock on Mod2.
constexpr quint32 XShift = 0x01;
constexpr quint32 XControl = 0x04;
// Num Lock can be seen only in the native modifiers, since Qt's own flags have none for it.
constexpr quint32 XNumLock = 0x10;

// X keysyms.
constexpr quint32 XK_1 = 0x31;
constexpr quint32 XK_exclam = 0x21;
constexpr quint32 XK_ampersand = 0x26;
constexpr quint32 XK_eacute = 0xe9;
constexpr quint32 XK_KP_1 = 0xffb1;
constexpr quint32 XK_KP_2 = 0xffb2;
constexpr quint32 XK_KP_3 = 0xffb3;
constexpr quint32 XK_KP_End = 0xff9c;
constexpr quint32 XK_KP_Down = 0xff99;
constexpr quint32 XK_KP_Next = 0xff9b;
constexpr quint32 XK_KP_Left = 0xff96;
constexpr quint32 XK_KP_4 = 0xffb4;

// Adds a row in the order of the columns below. The typed parameters matter: QTest checks each
// value's type against its column, and a bare 10 would be an int where quint32 is expected.
void Row(const char *name, int key, Mods modifiers, quint32 scanCode, quint32 virtualKey,
         quint32 nativeModifiers, int code)
{
    QTest::newRow(name) << key << modifiers << scanCode << virtualKey << nativeModifiers << code;
}

} // namespace

void KeyMapTest::codes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<quint32>("virtualKey");
    QTest::addColumn<quint32>("nativeModifiers");
    QTest::addColumn<int>("code");

    // X11 (xcb): key codes 10 to 12 for the main row's 1 to 3, 87 to 89 for the keypad's.
    Row("x11 main 1", Qt::Key_1, None, 10, XK_1, 0, 49);
    // Num Lock has no effect on the main row.
    Row("x11 main 2", Qt::Key_2, None, 11, 0x32, XNumLock, 50);
    Row("x11 main 3", Qt::Key_3, None, 12, 0x33, 0, 51);
    // Shift changes the symbol but not the key code, and the code 10 decides: the result is 49, as
    // for a plain 1.
    Row("x11 shift 1 is !", Qt::Key_Exclam, Shift, 10, XK_exclam, XShift, 49);
    Row("x11 shift 2 is @", Qt::Key_At, Shift, 11, 0x40, XShift | XNumLock, 50);
    // Ctrl and Alt do not stop a digit from counting.
    Row("x11 ctrl alt 3", Qt::Key_3, Qt::ControlModifier | Qt::AltModifier, 12, 0x33,
        XControl | 0x08, 51);
    // On a French layout the unshifted key gives "&", yet it is the same key in the same place, so
    // it still gives 49.
    Row("x11 azerty 1 is &", Qt::Key_Ampersand, None, 10, XK_ampersand, 0, 49);
    Row("x11 azerty 2 is é", Qt::Key_Eacute, None, 11, XK_eacute, 0, 50);
    Row("x11 azerty 3 is \"", Qt::Key_QuoteDbl, None, 12, 0x22, 0, 51);
    // Key codes next to the three digits must not count: 13 lies just past 12, the main row's 3.
    Row("x11 main 4", Qt::Key_4, None, 13, 0x34, 0, 0);
    Row("x11 main 0", Qt::Key_0, None, 19, 0x30, 0, 0);
    Row("x11 pad 1", Qt::Key_1, Pad, 87, XK_KP_1, XNumLock, 97);
    Row("x11 pad 2", Qt::Key_2, Pad, 88, XK_KP_2, XNumLock, 98);
    Row("x11 pad 3", Qt::Key_3, Pad, 89, XK_KP_3, XNumLock, 99);
    Row("x11 pad 3 with ctrl", Qt::Key_3, Pad | Qt::ControlModifier, 89, XK_KP_3,
        XNumLock | XControl, 99);
    // Shift inverts Num Lock on the keypad: with Num Lock on it gives End, Down, Page Down.
    Row("x11 shift pad 1 is End", Qt::Key_End, ShiftPad, 87, XK_KP_End, XShift | XNumLock, 97);
    // Qt reports Down here, but key code 88 with Num Lock on in the native modifiers still makes
    // it the keypad's 2, hence 98.
    Row("x11 shift pad 2 is Down", Qt::Key_Down, ShiftPad, 88, XK_KP_Down, XShift | XNumLock, 98);
    Row("x11 shift pad 3 is PageDown", Qt::Key_PageDown, ShiftPad, 89, XK_KP_Next,
        XShift | XNumLock, 99);
    // The same key and keysym as with Shift above; the missing Num Lock bit alone turns 97 into 0.
    Row("x11 pad 1, num lock off", Qt::Key_End, Pad, 87, XK_KP_End, 0, 0);
    Row("x11 pad 2, num lock off", Qt::Key_Down, Pad, 88, XK_KP_Down, 0, 0);
    Row("x11 pad 3, num lock off", Qt::Key_PageDown, Pad, 89, XK_KP_Next, 0, 0);
    // ... and with Num Lock off it gives the digits, which must still do nothing.
    Row("x11 shift pad 1, num lock off", Qt::Key_1, ShiftPad, 87, XK_KP_1, XShift, 0);
    Row("x11 shift pad 3, num lock off", Qt::Key_3, ShiftPad, 89, XK_KP_3, XShift, 0);
    // Num Lock is on, but only 1 to 3 are hands, so the 4 gives nothing.
    Row("x11 pad 4", Qt::Key_4, Pad, 83, XK_KP_4, XNumLock, 0);
    Row("x11 shift pad 4 is Left", Qt::Key_Left, ShiftPad, 83, XK_KP_Left, XShift | XNumLock, 0);
    Row("x11 escape", Qt::Key_Escape, None, 9, 0xff1b, 0, 27);
    // Escape keeps its code with Shift held.
    Row("x11 shift escape", Qt::Key_Escape, Shift, 9, 0xff1b, XShift, 27);
    // Neither Enter key nor Space has a code; all three must come out as 0.
    Row("x11 enter", Qt::Key_Return, None, 36, 0xff0d, 0, 0);
    Row("x11 keypad enter", Qt::Key_Enter, Pad, 104, 0xff8d, XNumLock, 0);
    Row("x11 space", Qt::Key_Space, None, 65, 0x20, 0, 0);
    Row("x11 letter a", Qt::Key_A, None, 38, 0x61, 0, 0);
    Row("x11 end key", Qt::Key_End, None, 115, 0xff57, XNumLock, 0);
    // The arrow key sends Key_Down with Num Lock and Shift set, as the shifted keypad 2 does; key
    // code 116 instead of 88 is what tells them apart.
    Row("x11 down arrow", Qt::Key_Down, None, 116, 0xff54, XShift | XNumLock, 0);

    // Wayland: the same key codes and keysyms, but the keypad's digits come without Qt's
    // keypad flag.
    Row("wayland main 1", Qt::Key_1, None, 10, XK_1, XNumLock, 49);
    Row("wayland shift main 1 is !", Qt::Key_Exclam, Shift, 10, XK_exclam, XShift, 49);
    Row("wayland azerty 1 is &", Qt::Key_Ampersand, None, 10, XK_ampersand, 0, 49);
    // Without the keypad flag, Qt's key and modifiers look like the main row's 1. Key code 87 and
    // the keypad keysym make it 97 and not 49.
    Row("wayland pad 1", Qt::Key_1, None, 87, XK_KP_1, XNumLock, 97);
    Row("wayland pad 2", Qt::Key_2, None, 88, XK_KP_2, XNumLock, 98);
    Row("wayland pad 3", Qt::Key_3, None, 89, XK_KP_3, XNumLock, 99);
    Row("wayland shift pad 1 is End", Qt::Key_End, Shift, 87, XK_KP_End, XShift | XNumLock, 97);
    Row("wayland shift pad 3 is PageDown", Qt::Key_PageDown, Shift, 89, XK_KP_Next,
        XShift | XNumLock, 99);
    Row("wayland pad 2, num lock off", Qt::Key_Down, None, 88, XK_KP_Down, 0, 0);
    // Shift brings the digit back with Num Lock off, but as on X11 it must give 0.
    Row("wayland shift pad 2, num lock off", Qt::Key_2, Shift, 88, XK_KP_2, XShift, 0);

    // Events that did not come from a keyboard carry no native codes: the symbols decide.
    Row("synthetic 1", Qt::Key_1, None, 0, 0, 0, 49);
    Row("synthetic 3", Qt::Key_3, None, 0, 0, 0, 51);
    // With no key code to show which key was pressed, "!" cannot be traced back to the 1.
    Row("synthetic !", Qt::Key_Exclam, None, 0, 0, 0, 0);
    // The keypad flag alone picks 97 over 49. No Num Lock bit is set here, so that condition
    // applies only where a native key code is present.
    Row("synthetic pad 1", Qt::Key_1, Pad, 0, 0, 0, 97);
    Row("synthetic pad End", Qt::Key_End, Pad, 0, 0, 0, 0);
    // A keypad keysym is enough by itself, without a key code or the keypad flag.
    Row("keysym KP_2 alone", Qt::Key_2, None, 0, XK_KP_2, 0, 98);
}

void KeyMapTest::codes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, virtualKey);
    QFETCH(quint32, nativeModifiers);
    QFETCH(int, code);

    QCOMPARE(KeyCodeFor({key, modifiers, scanCode, virtualKey, nativeModifiers}), code);
    // The event the window gets is read the same way.
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, virtualKey, nativeModifiers);
    // Building the event from the same five values proves that nothing is lost or mixed up when
    // they are read back from it.
    QCOMPARE(KeyCodeFor(event), code);
}

QTEST_MAIN(KeyMapTest)
#include "keymaptest.moc"
