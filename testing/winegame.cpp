#include "winegame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

// Making a prefix takes some 5 s on a quiet machine.
constexpr int PrefixLimitMs = 120000;
constexpr int WindowManagerLimitMs = 10000;
constexpr int EndLimitMs = 10000;
// The probe's run, Wine's start included.
constexpr int ProbeLimitMs = 30000;
constexpr int DefaultDpi = 96;
// Where Debian's Wine keeps the fonts it brings (Tahoma, Marlett for the frame's glyphs, ...).
constexpr char WineFonts[] = "/usr/share/wine/fonts";

// Ends the prefix's wineserver, if one runs, and waits until it is gone.
void EndServer(const QStringList &environment)
{
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ApplySettings(env, environment);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    server.waitForFinished();
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    server.waitForFinished();
}

} // namespace

WineDisplay::WineDisplay(int dpi) : x11_(QSize(1920, 1200))
{
    if (!x11_.IsRunning()) {
        failure_ = x11_.Failure();
        return;
    }
    if (!StartWindowManager() || !MakePrefix()) {
        return;
    }
    if (dpi != DefaultDpi) {
        SetDpi(dpi);
    }
}

WineDisplay::~WineDisplay()
{
    if (prefixHome_.isValid()) {
        RunWine(QStringLiteral("wineserver"), {QStringLiteral("-k")}, EndLimitMs);
    }
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        if (!windowManager_.waitForFinished(EndLimitMs)) {
            windowManager_.kill();
            windowManager_.waitForFinished();
        }
    }
}

bool WineDisplay::IsRunning() const
{
    return failure_.isEmpty() && x11_.IsRunning() && windowManager_.state() == QProcess::Running;
}

QString WineDisplay::Failure() const
{
    if (!failure_.isEmpty()) {
        return failure_;
    }
    if (!x11_.IsRunning()) {
        return x11_.Failure();
    }
    return QStringLiteral("openbox ended");
}

bool WineDisplay::StartWindowManager()
{
    // The stock settings rather than any of the user's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x11_.Display());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), wmConfig_.path());
    windowManager_.setProcessEnvironment(env);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted()) {
        failure_ = QStringLiteral("openbox did not start");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!x11_.Session().HasWindowManager() && clock.elapsed() < WindowManagerLimitMs) {
        QThread::msleep(10);
    }
    if (!x11_.Session().HasWindowManager()) {
        failure_ = QStringLiteral("openbox did not take over the screen");
        return false;
    }
    return true;
}

QStringList WineDisplay::Environment() const
{
    return {
        QStringLiteral("DISPLAY=") + x11_.Display(),
        QStringLiteral("WINEPREFIX=") + PrefixPath(),
        // Wine's notes (fixme:, err:) are no faults of the game's.
        QStringLiteral("WINEDEBUG=-all"),
        // No offer to install Mono or Gecko, which the game needs neither of.
        QStringLiteral("WINEDLLOVERRIDES=mscoree,mshtml="),
        QStringLiteral("WINEARCH=win64"),
    };
}

bool WineDisplay::RunWine(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ApplySettings(env, Environment());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        failure_ = QStringLiteral("%1 did not end within %2 s").arg(program).arg(timeoutMs / 1000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure_ =
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

QString WineDisplay::PrefixPath() const
{
    return prefixHome_.filePath(QStringLiteral("prefix"));
}

bool WineDisplay::MakePrefix()
{
    if (!prefixHome_.isValid()) {
        failure_ = QStringLiteral("no directory for the Wine prefix");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // wineboot makes the prefix in a folder that does not exist yet: one made beforehand Wine
    // takes for another user's, and it makes none in a shared folder such as /tmp.
    if (!RunWine(QStringLiteral("wineboot"), {QStringLiteral("--init")}, PrefixLimitMs)) {
        return false;
    }
    // Wine 8 finds neither Tahoma nor Marlett by itself: its title bars would show boxes.
    const QDir fonts(PrefixPath() + QStringLiteral("/drive_c/windows/Fonts"));
    const QDir brought{QLatin1String(WineFonts)};
    for (const QFileInfo &font : brought.entryInfoList(QDir::Files)) {
        QFile::link(font.absoluteFilePath(), fonts.filePath(font.fileName()));
    }
    prefixMs_ = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return true;
}

bool WineDisplay::SetDpi(int dpi)
{
    // Written, then left to the server to save as it ends, before any game reads it.
    return RunWine(QStringLiteral("wine"),
                   {QStringLiteral("reg"), QStringLiteral("add"),
                    QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
                    QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                    QStringLiteral("/d"), QString::number(dpi), QStringLiteral("/f")},
                   PrefixLimitMs) &&
           RunWine(QStringLiteral("wineserver"), {QStringLiteral("-w")}, PrefixLimitMs);
}

bool WineDisplay::StartLastingServer()
{
    // Only one server runs for a prefix: the one that the last game started ends first. The new
    // one goes into the background at once; its first game starts the rest.
    EndServer(Environment());
    return RunWine(QStringLiteral("wineserver"), {QStringLiteral("--persistent")}, PrefixLimitMs);
}

std::unique_ptr<GameUnderTest> WineDisplay::NewGame(const QString &binary)
{
    return NewWineGame(binary);
}

std::unique_ptr<WineGame> WineDisplay::NewWineGame(const QString &exe)
{
    return std::make_unique<WineGame>(x11_.Session(), x11_.Display(), exe, Environment());
}

WineGame::WineGame(const XSession &session, const QString &display, QString exe,
                   QStringList environment)
    : X11Game(session, display, QStringLiteral("wine")), exe_(std::move(exe)),
      environment_(std::move(environment))
{}

bool WineGame::Start(const QStringList &environment, const QStringList &arguments)
{
    if (keepServer_) {
        return X11Game::Start(environment_ + environment, QStringList{exe_} + arguments);
    }
    // Each game gets a wineserver of its own. Wine reads the state of Num Lock from the X server
    // only when its server starts, and a server kept from an earlier game would hand this one
    // the state that game last saw.
    EndServer(environment_);
    return X11Game::Start(environment_ + environment, QStringList{exe_} + arguments);
}

bool WineGame::Probe(const QStringList &arguments, QString *output) const
{
    const QString probe = QFileInfo(exe_).dir().filePath(QStringLiteral("windowprobe.exe"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ApplySettings(env, environment_);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("wine"), QStringList{probe} + arguments);
    if (!process.waitForFinished(ProbeLimitMs)) {
        process.kill();
        process.waitForFinished();
        *output = QStringLiteral("windowprobe %1 did not end within %2 s")
                      .arg(arguments.join(QLatin1Char(' ')))
                      .arg(ProbeLimitMs / 1000);
        return false;
    }
    const bool ended = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    *output =
        QString::fromUtf8(ended ? process.readAllStandardOutput() : process.readAllStandardError());
    return ended;
}

bool WineGame::ChangeDpi(int from, int to, QString *failure) const
{
    return Probe({QStringLiteral("dpi"), QString::number(from), QString::number(to)}, failure);
}
