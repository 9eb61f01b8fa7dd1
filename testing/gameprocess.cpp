#include "gameprocess.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

void ApplySettings(QProcessEnvironment &env, const QStringList &settings)
{
    for (const QString &setting : settings) {
        if (setting.startsWith(QLatin1Char('-'))) {
            env.remove(setting.mid(1));
            continue;
        }
        // Splits at the first equals sign, so A=b=c sets A to "b=c". Settings apply in order, and
        // a later one for the same name wins.
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        env.insert(setting.left(equals), setting.mid(equals + 1));
    }
}

QString PrepareXSocketFolder()
{
    static const char folder[] = "/tmp/.X11-unix";
    constexpr mode_t Wanted = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;
    struct stat info = {};
    // mkdir's mode is cut by the umask, so the mode is set again after it.
    if (mkdir(folder, Wanted) == 0 || (lstat(folder, &info) == 0 && info.st_uid == geteuid() &&
                                       (info.st_mode & 07777) != Wanted)) {
        chmod(folder, Wanted);
    }
    // XWayland refuses a folder of another user's; root takes back one that a user's X server
    // made, as the boot makes it root's.
    if (geteuid() == 0 && lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid != 0 &&
        chown(folder, 0, 0) == 0) {
        chmod(folder, Wanted);
    }
    if (lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 07777) != Wanted) {
        return QStringLiteral("%1 is not a sticky folder that everyone may write in, as XWayland "
                              "needs, and cannot be made one")
            .arg(QLatin1String(folder));
    }
    return {};
}

bool StartHelper(QProcess &process, const std::function<void(QProcess &)> &prepare,
                 const QString &what, QString *failure)
{
    prepare(process);
    // Set after `prepare`, so the channels stay apart whatever it chose.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted()) {
        *failure = what + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    return true;
}

void EndHelper(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished();
    }
}

GameProcess::~GameProcess()
{
    // errors_ is declared after process_ and so destroyed before it; ending the game here means it
    // is gone before its error file is.
    if (IsRunning()) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool GameProcess::IsRunning() const
{
    // QProcess learns of the end from its event loop, which the tests' waits do not run, or from
    // a wait.
    if (process_.state() != QProcess::NotRunning) {
        process_.waitForFinished(0);
    }
    return process_.state() != QProcess::NotRunning;
}

bool GameProcess::Launch()
{
    if (!output_.open() || !errors_.open()) {
        return false;
    }
    process_.setStandardOutputFile(output_.fileName());
    process_.setStandardErrorFile(errors_.fileName());
    launched_ = std::chrono::steady_clock::now();
    process_.start();
    return process_.waitForStarted();
}

bool GameProcess::EndsCleanly(int timeoutMs)
{
    if (IsRunning() && !process_.waitForFinished(timeoutMs)) {
        return false;
    }
    return ExitCode() == 0;
}

bool GameProcess::HasEnded() const
{
    // A process that never started has not ended either, whatever QProcess says of its status.
    return !IsRunning() && launched_ != std::chrono::steady_clock::time_point() &&
           process_.error() != QProcess::FailedToStart;
}

QString GameProcess::Ending() const
{
    if (IsRunning()) {
        return QStringLiteral("still running");
    }
    if (!HasEnded()) {
        return QStringLiteral("never started: ") + process_.errorString();
    }
    if (process_.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("crashed");
    }
    // The shell's way of telling a signal: a status of 128 and more.
    return QStringLiteral("status %1").arg(process_.exitCode());
}

int GameProcess::ExitCode() const
{
    return HasEnded() && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

namespace {

QString TextOf(const QTemporaryFile &kept)
{
    QFile file(kept.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

QString GameProcess::Output() const
{
    return TextOf(output_);
}

QString GameProcess::Errors() const
{
    return TextOf(errors_);
}

double GameProcess::MsSinceLaunch() const
{
    if (launched_ == std::chrono::steady_clock::time_point()) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched_)
        .count();
}

long ProcessStatusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            // From "VmRSS:   5120 kB" the name is cut off, the rest trimmed to "5120 kB", and the
            // first word gives 5120.
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

QStringList ProcessMappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (pid <= 0 || !maps.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Each line ends with the mapped file's path, where the mapping is of a file.
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (line.indexOf(" /") >= 0 && slash >= 0) {
            const QString file = QString::fromLocal8Bit(line.mid(slash + 1));
            if (!files.contains(file)) {
                files.append(file);
            }
        }
    }
    return files;
}

double ProcessCpuSeconds(qint64 pid)
{
    // schedstat counts each thread's time on a processor in nanoseconds; the clock ticks of
    // /proc/PID/stat are too coarse for a program that should be asleep.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double total = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        // A thread may end between the listing and this open; it is then left out. For a process
        // that is gone the list is empty and the total 0, not -1.
        if (schedstat.open(QIODevice::ReadOnly)) {
            // The first field is the time on a processor: 2500000000 ns adds 2.5 s.
            total += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return total;
}
