#include "waylandsession.h"
#include "xsession.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

// What only GNOME's compositor has: mutter frames no Wayland window itself, so the game, asked
// for no platform in particular, goes to XWayland there, where mutter's frame has a close box
// alone; under a compositor that frames its windows it stays on Wayland.
class MutterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void platformFollowsTheFrame_data();
    void platformFollowsTheFrame();
    void frameOffersMoveAndCloseAlone();

private:
    std::unique_ptr<WaylandSession> mutter_;
    std::unique_ptr<WaylandSession> sway_;
};

namespace {

const QString X11Plugin = QStringLiteral("libqxcb.so");
const QString WaylandPlugin = QStringLiteral("libqwayland");

// The platform plugin files of each platform: Qt up to 6.10 has a Wayland plugin for each shell
// integration (libqwayland-generic.so for the desktops'), Qt 6.11 one for all, libqwayland.so.
const QMap<QString, QStringList> PluginFiles{
    {X11Plugin, {X11Plugin}},
    {WaylandPlugin, {QStringLiteral("libqwayland-generic.so"), QStringLiteral("libqwayland.so")}},
};

// The platform plugin that the process has loaded, once it has one of the two; empty when it
// ended or took none in time.
QString LoadedPlugin(const QProcess &game)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(game.processId()));
    QElapsedTimer clock;
    clock.start();
    while (game.state() == QProcess::Running && clock.elapsed() < 10000) {
        if (maps.open(QIODevice::ReadOnly)) {
            const QByteArray mapped = maps.readAll();
            maps.close();
            for (auto plugin = PluginFiles.cbegin(); plugin != PluginFiles.cend(); ++plugin) {
                for (const QString &file : plugin.value()) {
                    if (mapped.contains('/' + file.toLatin1() + '\n')) {
                        return plugin.key();
                    }
                }
            }
        }
        QTest::qWait(10);
    }
    return {};
}

// Asks the window manager, as a pager's maximise button does, to maximise the window.
void RequestMaximise(Display *x, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 2; // from a pager
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(x, False);
}

// Waits until the window manager has handled every request sent before: it answers a request
// for a new window's frame extents in turn.
bool WindowManagerCaughtUp(Display *x)
{
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(x, False);
    const Atom extents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    while (!answered && clock.elapsed() < 5000) {
        int count = 0;
        Atom *properties = XListProperties(x, probe, &count);
        answered = std::find(properties, properties + count, extents) != properties + count;
        XFree(properties);
        QTest::qWait(10);
    }
    XDestroyWindow(x, probe);
    return answered;
}

// The runs of columns with dark ink across the title bar that mutter drew above the client
// (its frame is the client's parent): the caption, and one a button. Runs less than 8 pixels
// apart are one.
QList<QPair<int, int>> TitleInk(Display *x, Window client)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, client, &root, &parent, &children, &count) == 0) {
        return {};
    }
    XFree(children);
    int left = 0;
    int top = 0;
    Window child = 0;
    XWindowAttributes frame{};
    if (parent == root || XGetWindowAttributes(x, parent, &frame) == 0 ||
        XTranslateCoordinates(x, client, parent, 0, 0, &left, &top, &child) == 0 || top <= 0) {
        return {};
    }
    XImage *bar = XGetImage(x, parent, 0, 0, static_cast<unsigned int>(frame.width),
                            static_cast<unsigned int>(top), AllPlanes, ZPixmap);
    if (bar == nullptr) {
        return {};
    }
    constexpr int Gap = 8;
    // A frame with an alpha channel (mutter 44 on) is see-through around its rounded corners
    // and casts a shadow into a margin around it: only its opaque bar can hold ink.
    const bool translucent = frame.depth == 32;
    QList<QPair<int, int>> runs;
    // Clear of the frame's edges too.
    for (int column = 2; column < frame.width - 2; ++column) {
        bool inked = false;
        // The middle of the bar: clear of its rounded corners and the line below it.
        for (int row = top / 4; row < top * 3 / 4 && !inked; ++row) {
            const auto pixel = static_cast<QRgb>(XGetPixel(bar, column, row));
            inked = (!translucent || qAlpha(pixel) == 255) && qGray(pixel) < 128;
        }
        if (!inked) {
            continue;
        }
        if (!runs.isEmpty() && column - runs.last().second <= Gap) {
            runs.last().second = column;
        } else {
            runs.append({column, column});
        }
    }
    XDestroyImage(bar);
    return runs;
}

QString Describe(const QList<QPair<int, int>> &runs)
{
    QStringList parts;
    for (const auto &[first, last] : runs) {
        parts.append(QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return parts.isEmpty() ? QStringLiteral("no ink") : parts.join(QLatin1String(", "));
}

} // namespace

void MutterTest::initTestCase()
{
    mutter_ = std::make_unique<WaylandSession>(1, WaylandSession::Compositor::Mutter);
    QVERIFY2(mutter_->IsRunning(), qPrintable(mutter_->Failure()));
    sway_ = std::make_unique<WaylandSession>();
    QVERIFY2(sway_->IsRunning(), qPrintable(sway_->Failure()));
}

void MutterTest::platformFollowsTheFrame_data()
{
    QTest::addColumn<bool>("underMutter");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("plugin");

    QTest::newRow("mutter") << true << QStringList{} << QStringList{} << X11Plugin;
    QTest::newRow("mutter, -platform wayland")
        << true << QStringList{QStringLiteral("-platform"), QStringLiteral("wayland")}
        << QStringList{} << WaylandPlugin;
    QTest::newRow("mutter, QT_QPA_PLATFORM=wayland")
        << true << QStringList{} << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")}
        << WaylandPlugin;
    QTest::newRow("sway, an X display beside it")
        << false << QStringList{} << QStringList{QStringLiteral("DISPLAY=:0")} << WaylandPlugin;
}

void MutterTest::platformFollowsTheFrame()
{
    QFETCH(bool, underMutter);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, plugin);

    const WaylandSession &session = underMutter ? *mutter_ : *sway_;
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
    // As a desktop session starts its programs.
    session.Prepare(game, QStringLiteral(MURUTEKA_BINARY), arguments,
                    QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland")} + environment);
    game.start();
    QVERIFY(game.waitForStarted());
    const QString loaded = LoadedPlugin(game);
    game.kill();
    game.waitForFinished();
    QVERIFY2(loaded == plugin,
             qPrintable(QStringLiteral("the game loaded \"%1\", not %2; it said: %3")
                            .arg(loaded, plugin, QString::fromLocal8Bit(game.readAll()))));
}

// mutter draws the frame of an X11 window with a button for each action it allows there: the
// game's must allow moving and closing and neither minimising nor maximising, its title bar
// must show the caption and the close box alone, and a request to maximise it must leave it as
// it is.
void MutterTest::frameOffersMoveAndCloseAlone()
{
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
    mutter_->Prepare(game, QStringLiteral(MURUTEKA_BINARY), {},
                     {QStringLiteral("XDG_SESSION_TYPE=wayland")});
    game.start();
    QVERIFY(game.waitForStarted());
    qputenv("XAUTHORITY", QFile::encodeName(mutter_->XAuthority()));
    const XSession session(mutter_->XDisplay());
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> x(
        XOpenDisplay(mutter_->XDisplay().toLatin1().constData()), &XCloseDisplay);
    QVERIFY2(x != nullptr && session.IsOpen(),
             qPrintable(QStringLiteral("cannot open XWayland's display ") + mutter_->XDisplay()));
    Window window = 0;
    QStringList actions;
    QElapsedTimer clock;
    clock.start();
    // The window manager sets the actions once it has taken the window on.
    while (actions.isEmpty() && game.state() == QProcess::Running && clock.elapsed() < 10000) {
        window = window != 0 ? window : session.WindowOfProcess(game.processId());
        actions = window != 0 ? session.AtomNames(window, "_NET_WM_ALLOWED_ACTIONS") : actions;
        QTest::qWait(20);
    }
    const auto lastSeen = [&] {
        return QStringLiteral("window 0x%1, actions %2; the game said: %3")
            .arg(window, 0, 16)
            .arg(actions.join(QLatin1Char(' ')), QString::fromLocal8Bit(game.readAll()));
    };
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")) &&
                 actions.contains(QLatin1String("_NET_WM_ACTION_MOVE")),
             qPrintable(lastSeen()));
    for (const char *refused :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
          "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"}) {
        QVERIFY2(!actions.contains(QLatin1String(refused)), qPrintable(lastSeen()));
    }

    // In the pixels: the caption in the middle of the title bar and a single button at its
    // right end, where minimise and maximise would stand beside the close box.
    QList<QPair<int, int>> ink;
    const int width = session.ClientSize(window).width();
    const auto framed = [&] {
        ink = TitleInk(x.get(), window);
        return ink.size() == 2 && ink.first().first > width / 4 &&
               ink.first().second < width * 3 / 4 && ink.last().first > width - 48;
    };
    clock.restart();
    while (!framed() && clock.elapsed() < 10000) {
        QTest::qWait(20);
    }
    QVERIFY2(framed(),
             qPrintable(QStringLiteral("the title bar's ink, by columns: ") + Describe(ink)));

    const QSize before = session.ClientSize(window);
    RequestMaximise(x.get(), window);
    QVERIFY2(WindowManagerCaughtUp(x.get()), "mutter never answered for a window's frame");
    const QStringList state = session.AtomNames(window, "_NET_WM_STATE");
    const QSize after = session.ClientSize(window);
    game.kill();
    game.waitForFinished();
    QVERIFY2(!state.join(QLatin1Char(' ')).contains(QLatin1String("MAXIMIZED")) && after == before,
             qPrintable(QStringLiteral("after the request: state %1, size %2 x %3, before %4 x %5")
                            .arg(state.join(QLatin1Char(' ')))
                            .arg(after.width())
                            .arg(after.height())
                            .arg(before.width())
                            .arg(before.height())));
}

QTEST_GUILESS_MAIN(MutterTest)
#include "muttertest.moc"
