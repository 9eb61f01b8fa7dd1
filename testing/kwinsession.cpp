/*
 * Brings up a private KWin inside an Xvfb, starts programs in it and asks it about windows by
 * script. Start builds a chain in which later links need earlier ones: X server, user,
 * configuration files, D-Bus daemon, then KWin, whose first application reports that it is ready.
 * After that, WindowOf, RequestClose and RequestMaximise compose JavaScript with FactsScript and
 * pass it to RunScript, which loads it over D-Bus and picks the answer out of KWin's log file.
 * That log is therefore a data channel as well as a diagnostic.
 */
#include "kwinsession.h"

#include "gameprocess.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// One budget for the bus and KWin together: if the bus takes 2 s to appear, KWin has 18 s left.
constexpr int StartLimitMs = 20000;
constexpr int ScriptLimitMs = 5000;
const QString Service = QStringLiteral("org.kde.KWin");
const QString Socket = QStringLiteral("wayland-muruteka");

// A session bus for the session's user that the test program, whoever runs it, may join.
QByteArray BusConfig(const QString &socket)
{
    return QStringLiteral("<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:path=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow user=\"*\"/>\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n")
        .arg(socket)
        .toUtf8();
}

// The windows of a process, one line each, after a tag that the runner fills in. KWin 5 lists its
// windows with clientList and gives the client area of Wayland windows as bufferGeometry (of X11
// windows only the frame, so the line ends with the X window for the rest); KWin 6 lists them with
// windowList and has clientGeometry for both.
QString FactsScript(qint64 pid, const QString &then)
{
    // `@TAG@` stays for RunScript to replace; %2 is an action on the window `w`, run before its
    // facts are read and empty for a plain query. WindowOf relies on the order of the fields: 0 to
    // 3 the frame, 4 to 7 the client area, 8 to 13 six flags as 0 or 1, 14 the X window or 0. The
    // caption comes last because it may contain spaces itself.
    return QStringLiteral(
               "var tag = '@TAG@';\n"
               "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
               "function r(g) { return [g.x, g.y, g.width, g.height].map(Math.round).join(' '); }\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "  var w = all[i];\n"
               "  if (w.pid !== %1 || !w.normalWindow) continue;\n"
               "  %2\n"
               "  var area = workspace.clientArea(KWin.MaximizeArea, w);\n"
               "  var f = w.frameGeometry;\n"
               "  var x11 = w.clientGeometry === undefined && w.windowId ? w.windowId : 0;\n"
               "  var c = w.clientGeometry !== undefined ? w.clientGeometry : w.bufferGeometry;\n"
               "  var maximized = Math.round(f.width) === Math.round(area.width) &&\n"
               "      Math.round(f.height) === Math.round(area.height);\n"
               "  print(tag + ' ' + r(f) + ' ' + r(c) + ' ' + [!w.noBorder, w.closeable,\n"
               "      w.minimizable, w.maximizable, w.resizeable, maximized].map(Number).join(' "
               "')\n"
               "      + ' ' + x11 + ' ' + w.caption);\n"
               "}\n"
               "print(tag + ' end');\n")
        .arg(pid)
        .arg(then);
}

// Four fields from `first` on as x, y, width and height: with `first` 4, fields 4 to 7. A missing
// or non-numeric field counts as 0.
QRect RectOf(const QStringList &fields, int first)
{
    return {fields.value(first).toInt(), fields.value(first + 1).toInt(),
            fields.value(first + 2).toInt(), fields.value(first + 3).toInt()};
}

} // namespace

KWinSession::KWinSession(bool xwayland)
    : runtime_(QDir::tempPath() + QStringLiteral("/muruteka-kwin-XXXXXX")), host_(Screen.size())
{
    if (!Start(xwayland)) {
        // Start may have stopped at an early step, so either pointer can be null. Both processes
        // are ended before the log is read, and the reason that Start gave stays in front of
        // KWin's own words.
        for (const auto &process : {compositor_.get(), bus_.get()}) {
            if (process != nullptr && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        QFile log(runtime_.filePath(QStringLiteral("kwin.log")));
        if (log.open(QIODevice::ReadOnly)) {
            failure_ += QStringLiteral("\nKWin said:\n") + QString::fromLocal8Bit(log.readAll());
        }
    }
}

KWinSession::~KWinSession()
{
    // The connection goes before the bus it belongs to, and KWin before the bus it uses. Each
    // process gets 3 s to end on request before it is killed.
    QDBusConnection::disconnectFromBus(connectionName_);
    for (const auto &process : {compositor_.get(), bus_.get()}) {
        if (process != nullptr && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
}

bool KWinSession::Start(bool xwayland)
{
    if (!runtime_.isValid()) {
        failure_ = QStringLiteral("no runtime folder: ") + runtime_.errorString();
        return false;
    }
    if (!host_.IsRunning()) {
        failure_ = QStringLiteral("no Xvfb to show KWin's screen (Debian: xvfb)");
        return false;
    }
    screen_ = std::make_unique<XSession>(host_.Display());
    if (!screen_->IsOpen()) {
        failure_ = QStringLiteral("no connection to the Xvfb that shows KWin's screen");
        return false;
    }
    if (!user_.Pick(runtime_.path(), QStringLiteral("KWin"))) {
        failure_ = user_.Failure();
        return false;
    }
    // KWin starts with Num Lock off, as the tests' input device assumes; its keyboard has a
    // compose key, the Menu key, set as Plasma's keyboard settings set it. KWin 5 gives its
    // Wayland clients the options only with a list of layouts.
    const QDir dir(runtime_.path());
    dir.mkpath(QStringLiteral("config"));
    const QString busSocket = runtime_.filePath(QStringLiteral("bus"));
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("bus.conf"), BusConfig(busSocket)},
        {QStringLiteral("config/kcminputrc"), QByteArrayLiteral("[Keyboard]\nNumLock=1\n")},
        {QStringLiteral("config/kxkbrc"),
         QByteArrayLiteral(
             "[Layout]\nLayoutList=us\nOptions=compose:menu\nResetOldOptions=true\n")},
    };
    for (const auto &[name, text] : files) {
        QFile file(runtime_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0) {
            failure_ = QStringLiteral("cannot write ") + name;
            return false;
        }
    }
    // The installed kwin_wayland carries a file capability, which a sandbox may refuse to
    // grant; a copy has none and runs anywhere.
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    const QString kwin = runtime_.filePath(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty() || !QFile::copy(installed, kwin)) {
        failure_ = QStringLiteral("no kwin_wayland to copy (Debian: kwin-wayland)");
        return false;
    }
    for (const QString &path : {runtime_.filePath(QStringLiteral("config")),
                                runtime_.filePath(QStringLiteral("config/kcminputrc")),
                                runtime_.filePath(QStringLiteral("config/kxkbrc"))}) {
        if (!user_.Hand(path)) {
            failure_ = QStringLiteral("cannot hand the runtime folder to the session's user");
            return false;
        }
    }

    bus_ = std::make_unique<QProcess>();
    // With --nofork the daemon does not move to the background, where the QProcess kept for the
    // clean-up could no longer reach it.
    if (!Launch(*bus_, QStringLiteral("dbus-daemon"),
                {QStringLiteral("--nofork"),
                 QStringLiteral("--config-file=") + runtime_.filePath(QStringLiteral("bus.conf"))},
                {}, QStringLiteral("bus.log"))) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A timeout is not reported here: the connection attempt below then fails and gives the
    // reason.
    while (!QFile::exists(busSocket) && clock.elapsed() < StartLimitMs) {
        QThread::msleep(10);
    }
    busAddress_ = QStringLiteral("unix:path=") + busSocket;
    // Qt keeps connections by name across the whole process; the random folder name keeps two
    // sessions apart, and RunScript finds the connection again by this name.
    connectionName_ = QStringLiteral("muruteka-kwin-") + runtime_.path();
    if (!QDBusConnection::connectToBus(busAddress_, connectionName_).isConnected()) {
        failure_ = QStringLiteral("the session's bus did not start");
        return false;
    }

    // KWin starts its applications once it is ready, XWayland included: the one here says so
    // and which X display is there, with the authority to reach it.
    const QString ready = runtime_.filePath(QStringLiteral("ready"));
    // KWin's screen is a window of the Xvfb's size at its top-left corner, with nothing else
    // on that X server.
    QStringList arguments{QStringLiteral("--x11-display"), host_.Display(),
                          QStringLiteral("--socket"),      Socket,
                          QStringLiteral("--width"),       QString::number(Screen.width()),
                          QStringLiteral("--height"),      QString::number(Screen.height())};
    if (xwayland) {
        failure_ = PrepareXSocketFolder();
        if (!failure_.isEmpty()) {
            return false;
        }
        arguments.append(QStringLiteral("--xwayland"));
    }
    // What a session with no screen locker, shortcuts daemon or activities does without; the
    // options differ between KWin 5 and 6, so only those it offers are given.
    const QByteArray help = Run(kwin, {QStringLiteral("--help")});
    for (const char *option : {"--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"}) {
        if (help.contains(option)) {
            arguments.append(QLatin1String(option));
        }
    }
    // One argument, which KWin runs as a command. QProcess uses no shell, so the variables stay
    // unexpanded until this `sh`, started by KWin, fills in the values KWin gave it.
    arguments.append(QStringLiteral("sh -c \"echo $DISPLAY $XAUTHORITY > %1\"").arg(ready));
    compositor_ = std::make_unique<QProcess>();
    if (!Launch(*compositor_, kwin, arguments,
                // Fake input without a desktop file that grants it.
                {QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"),
                 QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + busAddress_,
                 QStringLiteral("XDG_CONFIG_HOME=") + runtime_.filePath(QStringLiteral("config")),
                 // The scripts' print() is how the window facts come back.
                 QStringLiteral("QT_LOGGING_RULES=kwin_scripting.debug=true;js.debug=true")},
                QStringLiteral("kwin.log"))) {
        return false;
    }
    QDBusConnection bus(connectionName_);
    while (clock.elapsed() < StartLimitMs) {
        if (compositor_->state() == QProcess::NotRunning) {
            failure_ = QStringLiteral("KWin ended at once, status %1").arg(compositor_->exitCode());
            return false;
        }
        // The shell creates the file before echo writes to it, so an empty file means not yet.
        // KWin must also own its bus name by now, since RunScript addresses it by that name.
        QFile file(ready);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0 &&
            bus.interface()->isServiceRegistered(Service).value()) {
            const QStringList words =
                QString::fromLocal8Bit(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Without XWayland, two empty variables leave just a newline, which trims to an empty
            // display; with it, ":1 /tmp/auth" gives ":1" and "/tmp/auth".
            xDisplay_ = words.value(0).trimmed();
            xAuthority_ = words.value(1).trimmed();
            // Checked both ways: a missing display fails a session with XWayland, an unexpected
            // one a session without it.
            if (xwayland == !xDisplay_.isEmpty()) {
                return true;
            }
            failure_ = QStringLiteral("KWin came up without the X display asked for");
            return false;
        }
        QThread::msleep(20);
    }
    failure_ = QStringLiteral("KWin was not ready within %1 ms").arg(StartLimitMs);
    return false;
}

bool KWinSession::Launch(QProcess &process, const QString &program, const QStringList &arguments,
                         const QStringList &environment, const QString &log)
{
    // Both output channels go to one file in the runtime folder. For KWin this is the kwin.log
    // that RunScript searches for answers, so the name and the merging matter beyond diagnosis.
    process.setStandardOutputFile(runtime_.filePath(log));
    process.setProcessChannelMode(QProcess::MergedChannels);
    Prepare(process, program, arguments, environment);
    process.start();
    if (!process.waitForStarted()) {
        failure_ = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    return true;
}

// `xDisplay_` is still empty while Start launches the bus and KWin, so those get no X display from
// here; programs started later in an XWayland session do.
QProcessEnvironment KWinSession::Environment() const
{
    QProcessEnvironment env = user_.Environment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), Socket);
    if (!xDisplay_.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), xDisplay_);
    }
    return env;
}

void KWinSession::Prepare(QProcess &process, const QString &program, const QStringList &arguments,
                          const QStringList &environment) const
{
    // The caller's settings go on last, so that they can override the session's own.
    QProcessEnvironment env = Environment();
    ApplySettings(env, environment);
    user_.Prepare(process, program, arguments, env);
}

QByteArray KWinSession::Run(const QString &program, const QStringList &arguments) const
{
    return user_.Run(program, arguments, Environment());
}

// Runs one script in KWin and returns the lines it printed under its tag, with the tag cut off.
// The body must print the tag and " end" last, as FactsScript does, or the wait runs to its limit.
// The result is empty when the script could not be written or loaded, when its end did not appear
// in time, and when it printed nothing else; callers cannot tell these apart.
QStringList KWinSession::RunScript(const QString &body) const
{
    // The log is read from its beginning each time and still holds earlier scripts' lines, so each
    // run needs its own tag: the third in process 4711 gets "muruteka3-4711".
    const QString name = QStringLiteral("muruteka%1").arg(++scripts_);
    const QString tag = QStringLiteral("%1-%2").arg(name).arg(QCoreApplication::applicationPid());
    QFile script(runtime_.filePath(name + QStringLiteral(".js")));
    if (!script.open(QIODevice::WriteOnly) ||
        script.write(QString(body).replace(QStringLiteral("@TAG@"), tag).toUtf8()) < 0) {
        return {};
    }
    // Closing flushes the text before KWin opens the file; the read permission is for a KWin that
    // runs as another user.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ReadOther);

    QDBusConnection bus(connectionName_);
    const auto call = [&bus](const QString &path, const QString &interface, const QString &method,
                             const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, path, interface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, ScriptLimitMs);
    };
    const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
    const QDBusMessage loaded = call(QStringLiteral("/Scripting"), scripting,
                                     QStringLiteral("loadScript"), {script.fileName(), name});
    QStringList lines;
    if (loaded.type() == QDBusMessage::ReplyMessage) {
        call(QStringLiteral("/Scripting"), scripting, QStringLiteral("start"), {});
        // print() lands in KWin's log; the script's last line says it is through.
        QFile log(runtime_.filePath(QStringLiteral("kwin.log")));
        QElapsedTimer clock;
        clock.start();
        const QString end = tag + QStringLiteral(" end");
        while (clock.elapsed() < ScriptLimitMs && log.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(log.readAll());
            log.close();
            // Lines are taken only once the end line is there, so a half-written answer is not
            // parsed.
            if (text.contains(end)) {
                for (const QString &line : text.split(QLatin1Char('\n'))) {
                    // The tag need not start the line. In "js: muruteka3-4711 10 20" it is found
                    // at 4 and is 14 long, so the text from 19 on, "10 20", is kept.
                    const qsizetype at = line.indexOf(tag + QLatin1Char(' '));
                    if (at >= 0 && !line.endsWith(end)) {
                        lines.append(line.mid(at + tag.size() + 1));
                    }
                }
                break;
            }
            QThread::msleep(5);
        }
    }
    // Reached after a failed load or a timeout too, so that scripts do not pile up in KWin over
    // many polls.
    call(QStringLiteral("/Scripting"), scripting, QStringLiteral("unloadScript"), {name});
    QFile::remove(script.fileName());
    return lines;
}

// Only the first window counts if the process has several. Without any, a default KWinWindow comes
// back, and KWinGame::Start keeps polling.
KWinWindow KWinSession::WindowOf(qint64 pid) const
{
    const QStringList lines = RunScript(FactsScript(pid, QString()));
    KWinWindow window;
    if (lines.isEmpty()) {
        return window;
    }
    const QStringList fields = lines.constFirst().split(QLatin1Char(' '));
    window.frame = RectOf(fields, 0);
    window.client = RectOf(fields, 4);
    window.decorated = fields.value(8) == QLatin1String("1");
    window.closeable = fields.value(9) == QLatin1String("1");
    window.minimizable = fields.value(10) == QLatin1String("1");
    window.maximizable = fields.value(11) == QLatin1String("1");
    window.resizeable = fields.value(12) == QLatin1String("1");
    window.maximized = fields.value(13) == QLatin1String("1");
    const unsigned long x11 = fields.value(14).toULong();
    window.caption = fields.mid(15).join(QLatin1Char(' '));
    // Nonzero when KWin gave an X window but no clientGeometry: the area parsed above is then
    // replaced by the X server's answer.
    if (x11 != 0) {
        window.client = X11ClientArea(x11);
    }
    return window;
}

QRect KWinSession::X11ClientArea(unsigned long window) const
{
    // The X server knows where the client lies inside KWin's frame.
    const QString info = QString::fromLocal8Bit(
        Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}));
    // The number after a label, or -1 when the label is missing, as when xwininfo fails. Case
    // matters: "Width:" passes over "Border width:".
    const auto value = [&info](const char *label) {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        const qsizetype at = info.indexOf(QLatin1String(label));
        return at < 0 ? -1
                      : info.mid(at + qsizetype(qstrlen(label)))
                            .trimmed()
                            .split(spaces)
                            .value(0)
                            .toInt();
    };
    const QRect area(value("Absolute upper-left X:"), value("Absolute upper-left Y:"),
                     value("Width:"), value("Height:"));
    // A missing position gives -1 and so an empty area, as does a client that starts left of or
    // above the screen.
    return area.x() < 0 || area.y() < 0 ? QRect() : area;
}

bool KWinSession::RequestClose(qint64 pid) const
{
    // True means that the window was found and the script ran to its end, not that the game has
    // ended.
    return !RunScript(FactsScript(pid, QStringLiteral("w.closeWindow();"))).isEmpty();
}

// With no window active the property may be null, which still differs from undefined, so the
// script tells the two KWin interfaces apart by whether the property exists. The result means the
// same as in RequestClose: the request was made, not that the window has its new size.
bool KWinSession::RequestMaximise(qint64 pid) const
{
    // The window menu's Maximise acts on the active window: the game, made active first.
    return !RunScript(FactsScript(pid, QStringLiteral("if (workspace.activeWindow !== undefined) "
                                                      "workspace.activeWindow = w; "
                                                      "else workspace.activeClient = w; "
                                                      "workspace.slotWindowMaximize();")))
                .isEmpty();
}
