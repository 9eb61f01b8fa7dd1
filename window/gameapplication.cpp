#include "window/gameapplication.h"

#include "window/keymap.h"

#include <QAccessible>
#include <QKeyEvent>

namespace {

// The main row's 1 to 3 and the keypad's 1 to 3, in the game's key codes.
constexpr int FirstMainRowCode = 49;
constexpr int LastMainRowCode = 51;
constexpr int FirstKeypadCode = 97;
constexpr int LastKeypadCode = 99;

bool IsHand(const QEvent &event)
{
    if ((event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) ||
        !event.spontaneous()) {
        return false;
    }
    const int code = KeyCodeFor(static_cast<const QKeyEvent &>(event));
    return (code >= FirstMainRowCode && code <= LastMainRowCode) ||
           (code >= FirstKeypadCode && code <= LastKeypadCode);
}

// The same key again, as a new event that has not come from the keyboard.
QKeyEvent *Copy(const QKeyEvent &key)
{
    return new QKeyEvent(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                         key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                         key.isAutoRepeat(), key.count());
}

} // namespace

GameApplication::GameApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GameApplication::notify(QObject *receiver, QEvent *event)
{
    // The toolkit hands the screen reader only the keys that come from the keyboard itself; the
    // same key sent on from the queue goes to the game alone, as the toolkit sends on the keys
    // that the reader lets pass.
    if (IsHand(*event) && QAccessible::isActive()) {
        postEvent(receiver, Copy(*static_cast<const QKeyEvent *>(event)));
        return true;
    }
    return QApplication::notify(receiver, event);
}
