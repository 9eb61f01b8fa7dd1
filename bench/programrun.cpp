#include "programrun.h"

#include <QDir>
#include <QFile>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto PollInterval = std::chrono::microseconds(250);

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A window that is not mapped yet must not end the benchmark through Xlib's default handler.
int IgnoreXError(Display * /*display*/, XErrorEvent * /*event*/)
{
    return 0;
}

} // namespace

ProgramRun::ProgramRun(const QString &program, const QStringList &arguments, const QString &display)
    : display_(XOpenDisplay(display.toLatin1().constData()))
{
    XSetErrorHandler(IgnoreXError);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // Each program starts as it would from a shell, with its own settings only.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The clock starts when the process does, not when this object did.
    startNs_ = NowNs(); // NOLINT(cppcoreguidelines-prefer-member-initializer)
    process_.start(program, arguments);
    process_.waitForStarted();
}

ProgramRun::~ProgramRun()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

unsigned long ProgramRun::FindWindow() const
{
    // Qt marks its top-level windows with the owner's process id.
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    const auto pid = static_cast<unsigned long>(process_.processId());
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
            if (items == 1 && *reinterpret_cast<unsigned long *>(data) == pid) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
            }
            XFree(data);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

double ProgramRun::WaitForPixel(QPoint pixel, const QColor &colour, int timeoutMs)
{
    if (display_ == nullptr || process_.state() != QProcess::Running) {
        return -1;
    }
    const std::int64_t deadline = startNs_ + std::int64_t{timeoutMs} * 1000000;
    const unsigned long wanted = colour.rgb() & 0xFFFFFFU;
    while (NowNs() < deadline) {
        if (window_ == 0) {
            window_ = FindWindow();
        }
        if (window_ != 0) {
            int x = 0;
            int y = 0;
            Window child = 0;
            XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), pixel.x(),
                                  pixel.y(), &x, &y, &child);
            if (XImage *shot = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1,
                                         AllPlanes, ZPixmap)) {
                const unsigned long seen = XGetPixel(shot, 0, 0) & 0xFFFFFFU;
                XDestroyImage(shot);
                if (seen == wanted) {
                    return static_cast<double>(NowNs() - startNs_) / 1e6;
                }
            }
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return -1;
}

double ProgramRun::PeakRssKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
    }
    return 0;
}

double ProgramRun::CpuSeconds() const
{
    // schedstat counts each thread's time on a processor in nanoseconds; the clock ticks of
    // /proc/PID/stat are too coarse for a program that should be asleep.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(process_.processId());
    double total = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly)) {
            total += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return total;
}

bool ProgramRun::Close(int timeoutMs)
{
    if (window_ == 0 || display_ == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
    return process_.waitForFinished(timeoutMs) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
}
