#include "programrun.h"

#include <QDir>
#include <QFile>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto PollInterval = std::chrono::microseconds(250);
// Where the game and the bare window both paint blue first.
const QPoint BarPixel(100, 50);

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
    : x_(display)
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
}

double ProgramRun::WaitForBar(int timeoutMs)
{
    if (!x_.IsOpen() || process_.state() != QProcess::Running) {
        return -1;
    }
    const std::int64_t deadline = startNs_ + std::int64_t{timeoutMs} * 1000000;
    const QRgb wanted = QColor(Qt::blue).rgb() & 0xFFFFFFU;
    while (NowNs() < deadline) {
        if (window_ == 0) {
            window_ = x_.WindowOfProcess(process_.processId());
        }
        if (window_ != 0 &&
            (x_.Grab(window_, QRect(BarPixel, QSize(1, 1))).pixel(0, 0) & 0xFFFFFFU) == wanted) {
            return static_cast<double>(NowNs() - startNs_) / 1e6;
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
    if (window_ == 0 || !x_.IsOpen()) {
        return false;
    }
    x_.RequestClose(window_);
    return process_.waitForFinished(timeoutMs) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
}
