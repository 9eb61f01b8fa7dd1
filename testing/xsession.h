#ifndef MURUTEKA_TESTING_XSESSION_H
#define MURUTEKA_TESTING_XSESSION_H

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

// A private X server for one test program: an Xvfb on a display number of its own choosing.
class XServer
{
public:
    // A screen of 1024 x 768 unless told otherwise.
    explicit XServer(QSize screen = QSize(1024, 768));
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    XServer(XServer &&) = delete;
    XServer &operator=(XServer &&) = delete;

    bool IsRunning() const { return pid_ > 0 && !display_.isEmpty(); }
    QString Display() const { return display_; }

private:
    long pid_ = -1;
    QString display_;
};

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for a Display

// Drives windows on an X server as a player would: XTEST keys and clicks, the window manager's
// close message, and the screen's pixels read back.
class XSession
{
public:
    explicit XSession(const QString &display);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;
    XSession(XSession &&) = delete;
    XSession &operator=(XSession &&) = delete;

    bool IsOpen() const { return display_ != nullptr; }

    // The first mapped top-level window with this title, or 0 once `timeoutMs` have passed.
    unsigned long FindWindow(const QString &title, int timeoutMs) const;
    // The mapped window anywhere in the tree that the process marked as its own (a window
    // manager puts its clients inside frames of its own), or 0 while it has none.
    unsigned long WindowOfProcess(qint64 pid) const;
    // Gives the window the keyboard, as a window manager would on a click in it.
    void Focus(unsigned long window) const;
    // Where the window's client area lies on the screen.
    QPoint ClientOrigin(unsigned long window) const;
    // Whether the window is still on the screen (false once closed or gone).
    bool IsShown(unsigned long window) const;

    // Keys by X keysym (XK_1, XK_KP_1, XK_Escape, ...), pressed and released through XTEST.
    void Press(unsigned long keysym) const;
    void Release(unsigned long keysym) const;
    void Tap(unsigned long keysym) const;
    bool NumLock() const;
    void SetNumLock(bool on) const;
    // Gives the keysym a key of the keyboard if none has it (Multi_key, say, which a plain PC
    // keymap lacks); programs that start later find it in their keymap.
    bool Bind(unsigned long keysym) const;

    // A left click at a point of the window's client area.
    void Click(unsigned long window, QPoint at) const;
    // The window manager's close message, as the close box sends it.
    void RequestClose(unsigned long window) const;

    // A press and release of a pointer button at a point of the client area: 3 is the right
    // button; 4 and 5 turn the wheel one notch up and down, 6 and 7 left and right.
    void ClickButton(unsigned long window, QPoint at, unsigned int button) const;
    // Presses the left button at one point of the client area and lets it go at another.
    void Drag(unsigned long window, QPoint from, QPoint to) const;
    // Waits until nobody holds the pointer. A window manager that catches clicks (to raise the
    // window) holds them until it passes them on, and keys sent meanwhile would overtake them.
    void WaitUntilPointerFree() const;

    // Whether a window manager runs: it names its check window on the root window.
    bool HasWindowManager() const;
    // Waits up to `timeoutMs` until the window manager has handled every request sent before,
    // which it tells by answering a request for a new window's frame extents in turn; false when
    // it never answered (mutter answers; openbox 3.6 left the probe unanswered).
    bool WindowManagerCaughtUp(int timeoutMs) const;
    // Asks the window manager, as a pager's maximise button does, to maximise the window.
    void RequestMaximise(unsigned long window) const;
    // The mapped window with this title anywhere in the tree (a window manager puts its
    // clients inside frames of its own), or 0 once `timeoutMs` have passed.
    unsigned long FindClient(const QString &title, int timeoutMs) const;
    // The screen's rectangle that the window covers, with the frame and title bar around it.
    QRect FrameRect(unsigned long window) const;
    // The window manager's frame above the client area, title bar and all, as the frame holds
    // it: with its alpha channel where the frame has one (a frame with rounded corners and a
    // shadow); a null image while the window has no frame of its own around it.
    QImage TitleBar(unsigned long window) const;
    QSize ScreenSize() const;
    // The size of the window's client area.
    QSize ClientSize(unsigned long window) const;
    // How many windows that bypass the window manager (menus, tooltips) are on the screen.
    int PopupCount() const;

    // A part of the window's client area as shown on the screen.
    QImage Grab(unsigned long window, const QRect &area) const;
    // The same from the window's own contents, where the root window shows nothing of it (a
    // rootless XWayland, whose compositor puts the windows together).
    QImage GrabOwn(unsigned long window, const QRect &area) const;
    // A part of the screen.
    QImage GrabScreen(const QRect &area) const;
    // Polls `ready` on fresh grabs of `area` every few ms until it holds or `timeoutMs` pass.
    bool WaitFor(unsigned long window, const QRect &area,
                 const std::function<bool(const QImage &)> &ready, int timeoutMs) const;

    // A window's property by the names of its atom and type, up to `longs` 32-bit words of it,
    // as its bytes (each 32-bit item as a long, as Xlib hands it); empty when the window has
    // none of that type.
    QByteArray Property(unsigned long window, const char *name, const char *type, long longs) const;
    // The same of a property of 32-bit items (CARDINAL, WINDOW, ATOM), item by item.
    std::vector<unsigned long> Items(unsigned long window, const char *name, const char *type,
                                     long longs) const;
    // The names of the atoms in a window's ATOM property (_NET_WM_STATE and the like).
    QStringList AtomNames(unsigned long window, const char *name) const;

private:
    void Sync() const;
    // Sends a 32-bit client message of `type` about `window`: to the window manager through the
    // root window, or to the window itself where `toRoot` is false.
    void SendClientMessage(unsigned long window, const char *type, std::initializer_list<long> data,
                           bool toRoot) const;
    // `area` of the drawable, in its own coordinates; with the alpha channel of a drawable of
    // depth 32 where `alpha` asks for it.
    QImage GrabFrom(unsigned long drawable, const QRect &area, bool alpha = false) const;
    // Whether the window's _NET_WM_NAME is `title`.
    bool HasTitle(unsigned long window, const QString &title) const;
    struct TreeNode
    {
        // 0 for a top-level window (and for one that is gone).
        unsigned long Parent = 0;
        // Bottom first.
        std::vector<unsigned long> Children;
    };
    TreeNode Tree(unsigned long window) const;
    std::vector<unsigned long> Children(unsigned long window) const;
    // The first mapped child of the root window for which `matches` holds, or 0.
    unsigned long FirstTopLevel(const std::function<bool(unsigned long)> &matches) const;
    // The first window anywhere below the root window for which `matches` holds, or 0.
    unsigned long FirstInTree(const std::function<bool(unsigned long)> &matches) const;

    _XDisplay *display_ = nullptr;
};

#endif
