/*
 * Starts an Xvfb and drives the windows on it over one Xlib connection. XServer forks the server
 * and learns its display number through a pipe; XSession connects to that display. Input goes in
 * through XTEST and requests go out as client messages, each followed by a sync, so the server has
 * handled them on return although the programs they are for may not have. What happened is read
 * back from window attributes, properties and pixels. X errors are swallowed, so a window that has
 * gone shows up as a failed status or an empty result.
 */
#include "xsession.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Blocks until Xvfb reports its display number or closes the pipe. A failure leaves pid_ at -1 or
// display_ empty, and IsRunning is false for either.
XServer::XServer(QSize screen)
{
    // The default screen gives "1024x768x24", the last number being the colour depth.
    const QByteArray geometry =
        QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const QByteArray fd = QByteArray::number(fds[1]);
        // With -displayfd the server picks a free display number itself and writes it to the pipe,
        // so test programs that run side by side do not collide.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", geometry.constData(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // Reached only when Xvfb could not be run. _exit skips the exit handlers and the unwritten
        // output buffers that the child inherited from the test program.
        _exit(127);
    }
    // The parent has to drop its writing end before it reads. Otherwise the pipe would stay open
    // after a failed Xvfb and the read below would wait forever.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    // Kept before the display number is known, so that the destructor also collects a server that
    // never reported one.
    pid_ = pid;
    // Xvfb writes its display number once it accepts clients.
    QByteArray number;
    char c = 0;
    // The bytes "99" and a newline give the display ":99"; a pipe closed without a byte leaves the
    // number empty.
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number.append(c);
    }
    close(fds[0]);
    if (!number.isEmpty()) {
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
    }
}

XServer::~XServer()
{
    // The test matters: kill with -1 would signal every process the user may signal. The wait
    // afterwards collects the child, so no zombie stays behind.
    if (pid_ > 0) {
        kill(static_cast<pid_t>(pid_), SIGTERM);
        waitpid(static_cast<pid_t>(pid_), nullptr, 0);
    }
}

namespace {

// The game's window may go away between two requests about it; Xlib's default handler would
// end the test for that.
int IgnoreErrors(Display * /*display*/, XErrorEvent * /*error*/)
{
    return 0;
}

} // namespace

// Check IsOpen before calling anything else, as the other methods use display_ untested. The error
// handler belongs to the whole process, not to this connection, and stays in place after the
// session ends.
XSession::XSession(const QString &display) : display_(XOpenDisplay(display.toLatin1().constData()))
{
    XSetErrorHandler(IgnoreErrors);
}

XSession::~XSession()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void XSession::Sync() const
{
    // Sends what Xlib has buffered and waits until the server has processed it. False keeps the
    // events already queued.
    XSync(display_, False);
}

std::vector<unsigned long> XSession::Children(unsigned long window) const
{
    return Tree(window).Children;
}

XSession::TreeNode XSession::Tree(unsigned long window) const
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    TreeNode node;
    // A window without children gives a null list and a count of 0, which assigns an empty range.
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
        node.Children.assign(children, children + count);
        // The root window's children are the top-level windows.
        node.Parent = parent == root ? 0 : parent;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return node;
}

// `longs` counts units of 4 bytes whatever the format, so 256 reads up to 1024 bytes of text. A
// property of another type comes back with no items and so gives empty bytes.
QByteArray XSession::Property(unsigned long window, const char *name, const char *type,
                              long longs) const
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray bytes;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, longs, False,
                           XInternAtom(display_, type, False), &actualType, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit items as longs.
        const std::size_t itemBytes = format == 32   ? sizeof(long)
                                      : format == 16 ? sizeof(short)
                                                     : 1;
        // Where a long has 8 bytes, four CARDINALs take 32 bytes here, not 16. Text has format 8
        // and keeps its length.
        bytes = QByteArray(reinterpret_cast<const char *>(data),
                           static_cast<qsizetype>(items * itemBytes));
        XFree(data);
    }
    return bytes;
}

std::vector<unsigned long> XSession::Items(unsigned long window, const char *name, const char *type,
                                           long longs) const
{
    const QByteArray bytes = Property(window, name, type, longs);
    // The reverse of the widening in Property: 32 bytes become 4 items where a long has 8. That
    // holds for 32-bit properties only.
    std::vector<unsigned long> items(static_cast<std::size_t>(bytes.size()) / sizeof(long));
    // Without the property the array is null; GCC 16 takes its data for a one-byte placeholder
    // that the copy would overrun, unless told that nothing is copied then.
    if (!bytes.isNull() && !items.empty()) {
        std::memcpy(items.data(), bytes.constData(), items.size() * sizeof(long));
    }
    return items;
}

QStringList XSession::AtomNames(unsigned long window, const char *name) const
{
    QStringList names;
    for (const unsigned long atom : Items(window, name, "ATOM", 64)) {
        char *text = XGetAtomName(display_, static_cast<Atom>(atom));
        if (text != nullptr) {
            names.append(QString::fromLatin1(text));
            XFree(text);
        }
    }
    return names;
}

// Children come bottom first, so of several matches the lowest in the stack wins. A predicate that
// returns false throughout visits each mapped top-level window, which is how PopupCount counts.
unsigned long XSession::FirstTopLevel(const std::function<bool(unsigned long)> &matches) const
{
    for (const unsigned long child : Children(DefaultRootWindow(display_))) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, child, &attributes) != 0 &&
            attributes.map_state == IsViewable && matches(child)) {
            return child;
        }
    }
    return 0;
}

bool XSession::HasTitle(unsigned long window, const QString &title) const
{
    return QString::fromUtf8(Property(window, "_NET_WM_NAME", "UTF8_STRING", 256)) == title;
}

// Looks once even with a limit of 0. The title is read from children of the root window, so a
// client inside a window manager's frame is a case for FindClient.
unsigned long XSession::FindWindow(const QString &title, int timeoutMs) const
{
    const auto named = [this, &title](unsigned long window) {
        return HasTitle(window, title);
    };
    QElapsedTimer clock;
    clock.start();
    do {
        if (const unsigned long found = FirstTopLevel(named)) {
            return found;
        }
        QThread::msleep(20);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

unsigned long XSession::WindowOfProcess(qint64 pid) const
{
    // Qt marks its top-level windows with the owner's process id.
    const auto owned = [this, pid](unsigned long window) {
        // The size test comes first, because front must not be called on the empty list of an
        // unmarked window. IsShown leaves out windows that the process has marked but not mapped.
        const std::vector<unsigned long> owner = Items(window, "_NET_WM_PID", "CARDINAL", 1);
        return owner.size() == 1 && owner.front() == static_cast<unsigned long>(pid) &&
               IsShown(window);
    };
    return FirstInTree(owned);
}

// The window has to be mapped: the server refuses the focus to one that is not viewable, and that
// error is swallowed. Raising matters for Grab too, which sees whatever lies on top.
void XSession::Focus(unsigned long window) const
{
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    Sync();
}

// Asked anew for each use, as the window may have moved. A client 1 right and 20 down in a
// borderless frame at 100, 50 has its origin at 101, 70. A window that is gone gives 0, 0.
QPoint XSession::ClientOrigin(unsigned long window) const
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

bool XSession::IsShown(unsigned long window) const
{
    XWindowAttributes attributes;
    // IsViewable also needs each ancestor to be mapped, so a client whose frame is hidden counts
    // as not shown.
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// XTEST presses a key, not a symbol, so the modifiers in force decide what the program reads. A
// keysym without a key gives keycode 0, which the server refuses without a sign here; Bind
// prevents that. The key stays down until Release.
void XSession::Press(unsigned long keysym) const
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
    Sync();
}

void XSession::Release(unsigned long keysym) const
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
    Sync();
}

void XSession::Tap(unsigned long keysym) const
{
    Press(keysym);
    Release(keysym);
}

bool XSession::Bind(unsigned long keysym) const
{
    // Repeated calls stop here, so a keysym does not use up a second spare key.
    if (XKeysymToKeycode(display_, keysym) != 0) {
        return true;
    }
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display_, &first, &last);
    int perCode = 0;
    KeySym *map =
        XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode);
    if (map == nullptr) {
        return false;
    }
    // The highest key without any symbol.
    int spare = 0;
    for (int code = last; code >= first && spare == 0; --code) {
        // The map holds perCode symbols for each key in turn. With first 8 and perCode 7, the
        // symbols of key 10 start at index 14.
        const KeySym *symbols = map + static_cast<std::ptrdiff_t>(code - first) * perCode;
        if (std::all_of(symbols, symbols + perCode, [](KeySym s) { return s == NoSymbol; })) {
            spare = code;
        }
    }
    XFree(map);
    // X keycodes start at 8, so 0 can stand for no spare key.
    if (spare == 0) {
        return false;
    }
    KeySym symbol = keysym;
    XChangeKeyboardMapping(display_, spare, 1, &symbol, 1);
    Sync();
    // Xlib keeps its copy of the mapping until told it changed.
    XMappingEvent changed{};
    changed.type = MappingNotify;
    changed.display = display_;
    changed.request = MappingKeyboard;
    changed.first_keycode = spare;
    changed.count = 1;
    XRefreshKeyboardMapping(&changed);
    // Looks the keysym up again, since a refused change would raise no error here.
    return XKeysymToKeycode(display_, keysym) == spare;
}

bool XSession::NumLock() const
{
    XkbStateRec state;
    XkbGetState(display_, XkbUseCoreKbd, &state);
    // Which modifier bit stands for Num Lock depends on the keymap. With mask 16 and locked
    // modifiers 18, Caps Lock and Num Lock together, the result is 16 and so true. A keymap
    // without such a modifier gives mask 0 and so false.
    const unsigned int mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
    return (state.locked_mods & mask) != 0;
}

void XSession::SetNumLock(bool on) const
{
    // The key toggles, so a tap in the wanted state would undo it.
    if (NumLock() != on) {
        Tap(XK_Num_Lock);
    }
}

void XSession::Click(unsigned long window, QPoint at) const
{
    const QPoint origin = ClientOrigin(window);
    // The -1 stands for the screen the pointer is on. A point 10, 5 in a client at 101, 70 becomes
    // 111, 75 on the screen.
    XTestFakeMotionEvent(display_, -1, origin.x() + at.x(), origin.y() + at.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
}

void XSession::ClickButton(unsigned long window, QPoint at, unsigned int button) const
{
    const QPoint origin = ClientOrigin(window);
    XTestFakeMotionEvent(display_, -1, origin.x() + at.x(), origin.y() + at.y(), CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    Sync();
    WaitUntilPointerFree();
}

// The origin is taken once, so `to` counts from where the window lay before the drag, even if the
// drag moves it. The pointer jumps there in one motion, with no points between.
void XSession::Drag(unsigned long window, QPoint from, QPoint to) const
{
    const QPoint origin = ClientOrigin(window);
    XTestFakeMotionEvent(display_, -1, origin.x() + from.x(), origin.y() + from.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    Sync();
    XTestFakeMotionEvent(display_, -1, origin.x() + to.x(), origin.y() + to.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
    WaitUntilPointerFree();
}

void XSession::WaitUntilPointerFree() const
{
    constexpr int LimitMs = 2000;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < LimitMs) {
        // The grab succeeds only while no other client holds the pointer, which makes it the test.
        // It is given back at once, or the programs would get no clicks. After 2 s the method
        // returns without telling that it gave up.
        if (XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) == GrabSuccess) {
            XUngrabPointer(display_, CurrentTime);
            Sync();
            return;
        }
        QThread::msleep(1);
    }
}

bool XSession::HasWindowManager() const
{
    return Items(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", "WINDOW", 1).size() == 1;
}

bool XSession::WindowManagerCaughtUp(int timeoutMs) const
{
    // Never mapped, so it does not appear on the screen. A new window each time carries no answer
    // from an earlier call that could be taken for this one.
    const Window probe =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    SendClientMessage(probe, "_NET_REQUEST_FRAME_EXTENTS", {}, /*toRoot=*/true);
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    while (!answered && clock.elapsed() < timeoutMs) {
        answered = !Items(probe, "_NET_FRAME_EXTENTS", "CARDINAL", 4).empty();
        if (!answered) {
            QThread::msleep(10);
        }
    }
    XDestroyWindow(display_, probe);
    Sync();
    return answered;
}

void XSession::RequestMaximise(unsigned long window) const
{
    constexpr long Add = 1;
    constexpr long FromPager = 2;
    // Both directions travel in one message, so the window manager can handle them as one change.
    // It may not have acted yet when this returns.
    SendClientMessage(
        window, "_NET_WM_STATE",
        {Add, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
         static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
         FromPager},
        /*toRoot=*/true);
}

void XSession::SendClientMessage(unsigned long window, const char *type,
                                 std::initializer_list<long> data, bool toRoot) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, type, False);
    event.xclient.format = 32;
    // The message has room for five longs, so `data` must not be longer. Those not given stay 0
    // from the initialisation above.
    std::copy(data.begin(), data.end(), std::begin(event.xclient.data.l));
    if (toRoot) {
        // A window manager listens on the root window with the redirect mask, so the event reaches
        // it there while its window field still names the window meant.
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        // With no event mask the event goes to the client that created the window, whatever events
        // it selected.
        XSendEvent(display_, window, False, NoEventMask, &event);
    }
    Sync();
}

unsigned long XSession::FirstInTree(const std::function<bool(unsigned long)> &matches) const
{
    // Goes depth first and tests a window before its children. The lambda is held in a
    // std::function so that it can call itself by reference.
    const std::function<unsigned long(unsigned long)> search = [this, &matches,
                                                                &search](unsigned long parent) {
        for (const unsigned long child : Children(parent)) {
            if (const unsigned long found = matches(child) ? child : search(child)) {
                return found;
            }
        }
        return 0UL;
    };
    return search(DefaultRootWindow(display_));
}

unsigned long XSession::FindClient(const QString &title, int timeoutMs) const
{
    // FirstInTree does not look at the map state, so the predicate has to.
    const auto named = [this, &title](Window window) {
        return HasTitle(window, title) && IsShown(window);
    };
    QElapsedTimer clock;
    clock.start();
    do {
        if (const Window found = FirstInTree(named)) {
            return found;
        }
        QThread::msleep(20);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

QRect XSession::FrameRect(unsigned long window) const
{
    // The frame is the window's ancestor that is a child of the root window.
    unsigned long top = window;
    while (const unsigned long parent = Tree(top).Parent) {
        top = parent;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, top, &attributes) == 0) {
        return {};
    }
    // X gives the outer corner but the size without the border: a width of 800 with a border of 1
    // covers 802 pixels.
    const int border = attributes.border_width;
    return {attributes.x, attributes.y, attributes.width + 2 * border,
            attributes.height + 2 * border};
}

QImage XSession::TitleBar(unsigned long window) const
{
    // The frame is the client's parent.
    const unsigned long frame = Tree(window).Parent;
    XWindowAttributes attributes;
    int left = 0;
    int top = 0;
    Window child = 0;
    if (frame == 0 || XGetWindowAttributes(display_, frame, &attributes) == 0 ||
        XTranslateCoordinates(display_, window, frame, 0, 0, &left, &top, &child) == 0 ||
        top <= 0) {
        return {};
    }
    // `top` is how far the client lies below the frame's upper edge, hence the height of the bar.
    // A client at 1, 20 in a frame 802 wide gives an image of 802 x 20.
    return GrabFrom(frame, QRect(0, 0, attributes.width, top), true);
}

QSize XSession::ScreenSize() const
{
    return {DisplayWidth(display_, DefaultScreen(display_)),
            DisplayHeight(display_, DefaultScreen(display_))};
}

QSize XSession::ClientSize(unsigned long window) const
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return {};
    }
    return {attributes.width, attributes.height};
}

int XSession::PopupCount() const
{
    int count = 0;
    // Windows placed wholly outside the screen are mapped but not counted.
    FirstTopLevel([this, &count](unsigned long window) {
        XWindowAttributes attributes;
        const QRect screen(QPoint(), ScreenSize());
        if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.override_redirect != 0 &&
            screen.intersects(
                QRect(attributes.x, attributes.y, attributes.width, attributes.height))) {
            ++count;
        }
        return false;
    });
    return count;
}

// Goes straight to the window, so it works without a window manager. The program itself decides
// whether to close.
void XSession::RequestClose(unsigned long window) const
{
    SendClientMessage(
        window, "WM_PROTOCOLS",
        {static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime},
        /*toRoot=*/false);
}

// Reads the root window, so anything that covers the window is in the picture as well.
QImage XSession::Grab(unsigned long window, const QRect &area) const
{
    return GrabFrom(DefaultRootWindow(display_), area.translated(ClientOrigin(window)));
}

QImage XSession::GrabOwn(unsigned long window, const QRect &area) const
{
    return GrabFrom(window, area);
}

QImage XSession::GrabScreen(const QRect &area) const
{
    return GrabFrom(DefaultRootWindow(display_), area);
}

QImage XSession::GrabFrom(unsigned long drawable, const QRect &area, bool alpha) const
{
    XImage *shot =
        XGetImage(display_, drawable, area.x(), area.y(), static_cast<unsigned int>(area.width()),
                  static_cast<unsigned int>(area.height()), AllPlanes, ZPixmap);
    const bool withAlpha = alpha && shot != nullptr && shot->depth == 32;
    QImage image(area.size(), withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A grab that fails, for instance because the area reaches beyond the screen, still gives an
    // image of the size asked for, all magenta. Callers that need to tell have to look at the
    // pixels.
    if (shot == nullptr) {
        image.fill(Qt::magenta);
        return image;
    }
    // Without alpha the top byte is cut off: 0xFF336699 becomes 0x336699. Pixels are taken as they
    // are, which needs a visual with red, green and blue in that order.
    const unsigned long mask = withAlpha ? 0xFFFFFFFFU : 0xFFFFFFU;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            image.setPixel(x, y, static_cast<QRgb>(XGetPixel(shot, x, y) & mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

bool XSession::WaitFor(unsigned long window, const QRect &area,
                       const std::function<bool(const QImage &)> &ready, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (ready(Grab(window, area))) {
            return true;
        }
        QThread::msleep(5);
    } while (clock.elapsed() < timeoutMs);
    // One more look catches a change during the last sleep. With a limit of 0 `ready` is thus
    // asked twice, about 5 ms apart, before the answer is false.
    return ready(Grab(window, area));
}
