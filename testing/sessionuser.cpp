/*
 * Decides which user and which environment a session's programs get, and starts them that way.
 * Pick has to succeed first: it fixes the runtime folder, the ids and whether privileges are
 * dropped, and the other methods build on these. Environment uses Reachable to bring the
 * suppressions file within the user's reach, Prepare does the same for the program and builds its
 * command line, and Run wraps Prepare for a command that ends by itself.
 */
#include "sessionuser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CommandLimitMs = 10000;

} // namespace

bool SessionUser::Pick(const QString &runtime, const QString &compositor)
{
    runtime_ = runtime;
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            failure_ =
                QStringLiteral("running as root, and there is no user nobody to run ") + compositor;
            return false;
        }
        dropPrivileges_ = true;
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
    } else {
        uid_ = getuid();
        gid_ = getgid();
    }
    // S_IRWXU is mode 0700: a folder that serves as XDG_RUNTIME_DIR has to be closed to other
    // users.
    if (chmod(QFile::encodeName(runtime_).constData(), S_IRWXU) != 0 || !Hand(runtime_)) {
        failure_ = QStringLiteral("cannot hand the runtime folder to the session's user");
        return false;
    }
    return true;
}

// Succeeds without touching the file unless privileges are dropped, as the session then runs as
// the test's own user.
bool SessionUser::Hand(const QString &path) const
{
    return !dropPrivileges_ || chown(QFile::encodeName(path).constData(), uid_, gid_) == 0;
}

QProcessEnvironment SessionUser::Environment() const
{
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    // Filled from nothing, so an outer DISPLAY or WAYLAND_DISPLAY does not leak into the session.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               outer.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), runtime_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // A sanitized build reports the same way here as under X.
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (outer.contains(QLatin1String(name))) {
            env.insert(QLatin1String(name), outer.value(QLatin1String(name)));
        }
    }
    // The leak suppressions are read by the game, as the session's user.
    static const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]+)"));
    QString leaks = env.value(QStringLiteral("LSAN_OPTIONS"));
    const QRegularExpressionMatch match = suppressions.match(leaks);
    // Only the path is swapped and the options around it stay: in
    // "a=1:suppressions=/b/leaks.txt:c=2" the group captures "/b/leaks.txt", ending at the colon.
    if (match.hasMatch()) {
        leaks.replace(match.capturedStart(1), match.capturedLength(1),
                      Reachable(match.captured(1)));
        env.insert(QStringLiteral("LSAN_OPTIONS"), leaks);
    }
    return env;
}

QString SessionUser::Reachable(const QString &file) const
{
    const QFileInfo info(file);
    // A bare name such as "sway" is not absolute and passes unchanged, to be found through PATH.
    if (!dropPrivileges_ || !info.isAbsolute() || file.startsWith(QLatin1String("/usr/")) ||
        runtime_.isEmpty()) {
        return file;
    }
    QString copy = QDir(runtime_).filePath(QStringLiteral("from-build-") + info.fileName());
    // The first call makes the copy; later ones for the same file name reuse it.
    if (!QFile::exists(copy)) {
        QFile::copy(file, copy);
    }
    return copy;
}

void SessionUser::Prepare(QProcess &process, const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment) const
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(runtime_);
    if (dropPrivileges_) {
        process.setProgram(QStringLiteral("setpriv"));
        // setpriv executes the program in its own place, so the QProcess's id is that of the
        // program, which window lookups by process id rely on. The "--" keeps the program's
        // arguments from being read as setpriv's own.
        process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(uid_),
                                         QStringLiteral("--regid=%1").arg(gid_),
                                         QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                         Reachable(program)} +
                             arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
}

QByteArray SessionUser::Run(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &environment) const
{
    QProcess process;
    Prepare(process, program, arguments, environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(CommandLimitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // For a program that overran the limit; one that has already ended is not affected. The
        // wait makes sure it is gone before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.readAllStandardOutput();
}
