#include "window/platform.h"

#include "window/gameicon.h"
#include "window/waylandframes.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QtGlobal>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>

// X11 and Wayland alike ----------------------------------------------------------------------

namespace {

bool IsSet(const char *variable)
{
    const char *value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

bool DisplayInEnvironment()
{
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

// X11 ----------------------------------------------------------------------------------------

namespace {

// Sets the icon on an X11 window directly, as it is packed; false where the window is not on
// X11 or the icon could not be sent whole.
bool SetX11Icon(const QWidget &window)
{
#if QT_CONFIG(xcb)
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    static constexpr char name[] = "_NET_WM_ICON";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name),
                              nullptr),
        &std::free);
    // In the request's units of four bytes, its header included.
    if (atom == nullptr || IconPiece + 6 > xcb_get_maximum_request_length(connection)) {
        return false;
    }
    const auto target = static_cast<xcb_window_t>(window.winId());
    // Nobody sees the property between its pieces.
    xcb_grab_server(connection);
    std::uint8_t mode = XCB_PROP_MODE_REPLACE;
    const bool sent = UnpackIcon([&](const quint32 *values, std::size_t count) {
        xcb_change_property(connection, mode, target, atom->atom, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(count), values);
        mode = XCB_PROP_MODE_APPEND;
    });
    if (!sent) {
        // No icon rather than part of one.
        xcb_delete_property(connection, target, atom->atom);
    }
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return sent;
#else
    // A toolkit built without X11.
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace

void PrepareDisplay(bool platformNamed)
{
    // A Wayland compositor that leaves the frame to its clients (GNOME's mutter) gets Qt's own
    // title bar, and that one draws minimise and maximise whatever the window's flags say. The
    // same compositor frames X11 windows itself, with a close box alone: there the game goes
    // through XWayland, unless the player chose a platform.
    if (!platformNamed && !IsSet("QT_QPA_PLATFORM") && IsSet("WAYLAND_DISPLAY") &&
        IsSet("DISPLAY") && AskWaylandFrames() == WaylandFrames::Client) {
        qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
    }
    // On X11 Qt hands each repaint to the server in shared memory, and before it paints into a
    // region the server may still be reading it waits for a round trip to the server. The game
    // repaints a sliver of the bar every millisecond or so: copying those few pixels over the
    // connection costs far less than that wait.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
    }
}

void ShowIcon(QWidget &window)
{
    // On X11 the pixels go to the window manager as they are packed; elsewhere (Wayland) the
    // toolkit sends them its own way.
    if (!SetX11Icon(window)) {
        QApplication::setWindowIcon(GameIcon());
    }
}

// Wayland ------------------------------------------------------------------------------------

void EndAfterClose(QWidget &window)
{
    // Qt's Wayland plugin is not safe in its own teardown: hiding the window destroys its
    // Wayland objects, and on a busy machine libwayland can abort there on one that has no
    // references left; and when the compositor's answer arrives as the event loop winds down,
    // one of the plugin's reading threads waits for a read that nobody will do any more.
    // Nothing of the game is left to run or to show, so on Wayland the program ends here with
    // the window as it is, and the compositor frees what the window held.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::_Exit(EXIT_SUCCESS);
    }
    window.close();
}
