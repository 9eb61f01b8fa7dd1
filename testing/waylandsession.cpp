/*
 * Runs a headless sway or mutter in a temporary runtime folder and reaches it through command line
 * tools. The constructor picks the user, starts the compositor and polls until it is ready,
 * filling in the display, socket and bus addresses on the way. Environment() turns these into
 * variables, and Prepare and Run pass them to the session's programs. WindowOf and RequestClose go
 * through swaymsg and so need sway. VirtualKeyboard instead keeps one helper process running and
 * trades lines with it, one answer for each command.
 */
#include "waylandsession.h"

#include "gameprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

constexpr int StartLimitMs = 10000;
// Applies to each awaited answer on its own, so SendAll may wait this long for every one of its
// commands.
constexpr int AnswerLimitMs = 5000;

// One output of 1024 x 768 logical pixels, no borders or title bars from the compositor, and no
// X server beside it: the game must come up on Qt's Wayland plugin.
QByteArray SwayConfig(int scale)
{
    // The resolution is in physical pixels, which sway divides by the scale: scale 2 asks for 2048
    // x 1536, still 1024 x 768 logical pixels.
    return QStringLiteral("xwayland disable\n"
                          "output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n"
                          "default_border none\n"
                          "default_floating_border none\n"
                          "focus_follows_mouse no\n")
        .arg(1024 * scale)
        .arg(768 * scale)
        .arg(scale)
        .toLatin1();
}

// The node of the window that the process owns in sway's tree, or an empty object.
QJsonObject FindNode(const QJsonObject &node, qint64 pid)
{
    // A node without a "pid" reads as 0 here, so the process id looked for must not be 0.
    if (node.value(QLatin1String("pid")).toInteger() == pid) {
        return node;
    }
    // Goes depth first, tiled windows before floating ones; if the process owns several windows,
    // the first one met is taken.
    for (const char *children : {"nodes", "floating_nodes"}) {
        const QJsonArray nodes = node.value(QLatin1String(children)).toArray();
        for (const auto &child : nodes) {
            QJsonObject found = FindNode(child.toObject(), pid);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

// Missing members read as 0, so an empty object gives an empty rectangle.
QRect RectOf(const QJsonObject &rect)
{
    return {rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
            rect.value(QLatin1String("width")).toInt(),
            rect.value(QLatin1String("height")).toInt()};
}

} // namespace

WaylandSession::WaylandSession(int scale, Compositor compositor)
    : runtime_(QDir::tempPath() + QStringLiteral("/muruteka-wl-XXXXXX")), kind_(compositor),
      scale_(scale)
{
    if (!Start(scale)) {
        // compositor_ is still null when PickUser failed.
        if (compositor_ && compositor_->state() != QProcess::NotRunning) {
            compositor_->kill();
            compositor_->waitForFinished();
        }
        // Start has already put the reason in failure_. The log is added once the process has
        // ended, so it includes the last that the compositor wrote.
        failure_ += Log();
        display_.clear();
    }
}

WaylandSession::~WaylandSession()
{
    if (!compositor_ || compositor_->state() == QProcess::NotRunning) {
        return;
    }
    // mutter may let the first SIGTERM pass; its session, bus and PipeWire end with it.
    QFile pidFile(runtime_.filePath(QStringLiteral("mutter.pid")));
    // Only mutter's script writes this file, so under sway the id stays 0 and the signals go to
    // compositor_ itself. Under mutter, compositor_ is dbus-run-session, and ending mutter lets
    // the script move on and stop the others.
    const pid_t mutter =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
    // Three waits of 1500 ms give the session up to 4500 ms to end in order before it is killed.
    for (int attempt = 0; attempt < 3 && compositor_->state() != QProcess::NotRunning; ++attempt) {
        // The check matters beyond telling the compositors apart: kill() with 0 would signal the
        // test's own process group.
        if (mutter > 0) {
            kill(mutter, SIGTERM);
        } else {
            compositor_->terminate();
        }
        compositor_->waitForFinished(1500);
    }
    if (compositor_->state() != QProcess::NotRunning) {
        // SIGKILL is not passed on to children, so killing dbus-run-session alone would leave
        // mutter running.
        if (mutter > 0) {
            kill(mutter, SIGKILL);
        }
        compositor_->kill();
        compositor_->waitForFinished();
    }
}

QString WaylandSession::Log() const
{
    QFile log(runtime_.filePath(QStringLiteral("compositor.log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QStringLiteral("\nthe compositor said:\n") + QString::fromLocal8Bit(log.readAll());
}

bool WaylandSession::PickUser()
{
    // The folder is created along with runtime_ in the constructor; its success is looked at here,
    // before anything is put into it.
    if (!runtime_.isValid()) {
        failure_ = QStringLiteral("no runtime folder: ") + runtime_.errorString();
        return false;
    }
    if (!user_.Pick(runtime_.path(), QStringLiteral("the compositor"))) {
        failure_ = user_.Failure();
        return false;
    }
    compositor_ = std::make_unique<QProcess>();
    // Standard error is merged into the same file, which Log() reads for the failure text and
    // StartMutter searches for the X display's name.
    compositor_->setStandardOutputFile(runtime_.filePath(QStringLiteral("compositor.log")));
    compositor_->setProcessChannelMode(QProcess::MergedChannels);
    return true;
}

bool WaylandSession::Start(int scale)
{
    if (!PickUser()) {
        return false;
    }
    // The scale reaches only sway; mutter's virtual monitor is 1024 x 768 whatever the scale.
    return kind_ == Compositor::Mutter ? StartMutter() : StartSway(scale);
}

bool WaylandSession::StartSway(int scale)
{
    QFile config(runtime_.filePath(QStringLiteral("sway.config")));
    if (!config.open(QIODevice::WriteOnly) || config.write(SwayConfig(scale)) < 0) {
        failure_ = QStringLiteral("cannot write sway's configuration");
        return false;
    }
    // Closing writes out what is still buffered, so that sway reads the whole configuration.
    config.close();

    // The headless backend needs no monitor, pixman draws without a GPU, and the libinput setting
    // lets sway start with no input devices.
    Prepare(*compositor_, QStringLiteral("sway"), {QStringLiteral("-c"), config.fileName()},
            {QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
             QStringLiteral("WLR_RENDERER=pixman")});
    compositor_->start();
    if (!compositor_->waitForStarted()) {
        failure_ = QStringLiteral("sway did not start: ") + compositor_->errorString();
        return false;
    }

    // sway is ready once its Wayland socket is there and it answers on its IPC socket.
    QElapsedTimer clock;
    clock.start();
    const QDir dir(runtime_.path());
    while (clock.elapsed() < StartLimitMs) {
        if (compositor_->state() == QProcess::NotRunning) {
            failure_ = QStringLiteral("sway ended at once, status %1").arg(compositor_->exitCode());
            return false;
        }
        // QDir::System is the filter that makes entryList include sockets.
        const QStringList sockets = dir.entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList ipc = dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        for (const QString &socket : sockets) {
            // A lock file such as "wayland-1.lock" lies beside the socket "wayland-1" and matches
            // the same pattern.
            if (!socket.endsWith(QLatin1String(".lock")) && !ipc.isEmpty()) {
                display_ = socket;
                swaySocket_ = dir.filePath(ipc.constFirst());
            }
        }
        // swaymsg finds sway through SWAYSOCK, which Environment() sets only while display_ is not
        // empty. Both members therefore have to be filled in before it is known whether sway
        // answers.
        if (!display_.isEmpty() &&
            !Run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_version")})
                 .isEmpty()) {
            return true;
        }
        // Taken back after a failed try, so that the next round relies only on the sockets it
        // finds itself, and a timeout leaves no display named.
        display_.clear();
        QThread::msleep(20);
    }
    failure_ = QStringLiteral("sway did not answer within %1 ms").arg(StartLimitMs);
    return false;
}

bool WaylandSession::StartMutter()
{
    // An empty string means success; anything else is the reason for the failure.
    failure_ = PrepareXSocketFolder();
    if (!failure_.isEmpty()) {
        return false;
    }
    // A bus of the session's own, with PipeWire and its session manager on it for the screen
    // casts, and mutter on one virtual monitor; they end with mutter.
    QFile script(runtime_.filePath(QStringLiteral("mutter.sh")));
    // The names "bus" and "mutter.pid" are relative and land in the runtime folder, which Prepare
    // makes the working directory. The bus address is written before mutter starts, so it is there
    // once mutter is ready. The script waits for mutter, then stops the two helpers and exits with
    // mutter's status, which is how exitCode() below can report it.
    if (!script.open(QIODevice::WriteOnly) ||
        script.write(QByteArrayLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\" > bus\n"
                                       "pipewire & pipewire=$!\n"
                                       "wireplumber & wireplumber=$!\n"
                                       "mutter --headless --wayland --virtual-monitor 1024x768 "
                                       "--wayland-display=wayland-mutter & mutter=$!\n"
                                       "echo $mutter > mutter.pid\n"
                                       "wait $mutter; status=$?\n"
                                       "kill $wireplumber $pipewire; wait\n"
                                       "exit $status\n")) < 0) {
        failure_ = QStringLiteral("cannot write mutter's session");
        return false;
    }
    script.close();
    // dbus-run-session starts a bus, gives the script its address in DBUS_SESSION_BUS_ADDRESS, and
    // ends the bus when the script returns.
    Prepare(*compositor_, QStringLiteral("dbus-run-session"),
            {QStringLiteral("--"), QStringLiteral("sh"), script.fileName()});
    compositor_->start();
    if (!compositor_->waitForStarted()) {
        failure_ = QStringLiteral("mutter's session did not start: ") + compositor_->errorString();
        return false;
    }

    // mutter is ready once its Wayland socket is there and it has named its X display, whose
    // authority file it writes into the runtime folder.
    static const QRegularExpression named(QStringLiteral("Using public X11 display (:[0-9]+)"));
    QElapsedTimer clock;
    clock.start();
    const QDir dir(runtime_.path());
    while (clock.elapsed() < StartLimitMs) {
        if (compositor_->state() == QProcess::NotRunning) {
            failure_ =
                QStringLiteral("mutter ended at once, status %1").arg(compositor_->exitCode());
            return false;
        }
        // Opened and searched from the beginning in each round, because the log keeps growing
        // while mutter starts. From "Using public X11 display :2" the capture is ":2".
        QFile log(runtime_.filePath(QStringLiteral("compositor.log")));
        const QRegularExpressionMatch match =
            log.open(QIODevice::ReadOnly) ? named.match(QString::fromLocal8Bit(log.readAll()))
                                          : QRegularExpressionMatch();
        // The file's name begins with a dot, so it is listed only with QDir::Hidden.
        const QStringList authority =
            dir.entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (match.hasMatch() && !authority.isEmpty() &&
            dir.exists(QStringLiteral("wayland-mutter"))) {
            display_ = QStringLiteral("wayland-mutter");
            xDisplay_ = match.captured(1);
            xAuthority_ = dir.filePath(authority.constFirst());
            QFile bus(dir.filePath(QStringLiteral("bus")));
            if (bus.open(QIODevice::ReadOnly)) {
                // Trimming takes off the line break that echo added, which would otherwise become
                // part of the address.
                busAddress_ = QString::fromLocal8Bit(bus.readAll().trimmed());
            }
            return true;
        }
        QThread::msleep(20);
    }
    failure_ = QStringLiteral("mutter did not come up within %1 ms").arg(StartLimitMs);
    return false;
}

// Each group of variables appears only once the start has filled its members. Under sway DISPLAY
// stays unset, as xDisplay_ is found for mutter alone, and while a compositor is starting its own
// process gets none of them.
QProcessEnvironment WaylandSession::Environment() const
{
    QProcessEnvironment env = user_.Environment();
    if (!display_.isEmpty()) {
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), display_);
        env.insert(QStringLiteral("SWAYSOCK"), swaySocket_);
    }
    if (!xDisplay_.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), xDisplay_);
        env.insert(QStringLiteral("XAUTHORITY"), xAuthority_);
    }
    if (!busAddress_.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    }
    return env;
}

void WaylandSession::Prepare(QProcess &process, const QString &program,
                             const QStringList &arguments, const QStringList &environment) const
{
    QProcessEnvironment env = Environment();
    // Applied once the session's own variables are in place, so the caller's settings meet the
    // complete environment.
    ApplySettings(env, environment);
    user_.Prepare(process, program, arguments, env);
}

QByteArray WaylandSession::Run(const QString &program, const QStringList &arguments) const
{
    return user_.Run(program, arguments, Environment());
}

// Asks sway for the whole tree on each call, so the answer is current. If swaymsg fails, its empty
// output parses to an empty object and the result is an empty rectangle, the same as for a window
// that is missing or not visible.
QRect WaylandSession::WindowOf(qint64 pid) const
{
    const QJsonDocument tree = QJsonDocument::fromJson(
        Run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}));
    const QJsonObject node = FindNode(tree.object(), pid);
    if (node.isEmpty() || !node.value(QLatin1String("visible")).toBool()) {
        return {};
    }
    // The container's place on the screen, and the client's surface inside it.
    const QRect container = RectOf(node.value(QLatin1String("rect")).toObject());
    const QRect client = RectOf(node.value(QLatin1String("window_rect")).toObject());
    // The client's rectangle is relative to the container: a container at (100, 50) with a client
    // of 640 x 480 at (2, 3) gives 640 x 480 at (102, 53).
    return client.translated(container.topLeft());
}

// sway's kill command asks the window to close, as a close button would, and sends the process no
// signal. True means that sway took the command, not that the program has ended.
bool WaylandSession::RequestClose(qint64 pid) const
{
    const QByteArray answer =
        Run(QStringLiteral("swaymsg"), {QStringLiteral("[pid=%1] kill").arg(pid)});
    // Compared as text, so the space after the colon has to match the way swaymsg prints its JSON.
    return answer.contains("\"success\": true");
}

QImage WaylandSession::Grab(const QRect &area) const
{
    // The geometry is in logical pixels while the picture comes in physical ones: an area of 200 x
    // 100 at scale 2 yields 400 x 200.
    const QString geometry = QStringLiteral("%1,%2 %3x%4")
                                 .arg(area.x())
                                 .arg(area.y())
                                 .arg(area.width())
                                 .arg(area.height());
    const QByteArray shot =
        Run(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"),
                                     QStringLiteral("-g"), geometry, QStringLiteral("-")});
    QImage image = QImage::fromData(shot, "PPM").convertToFormat(QImage::Format_RGB32);
    if (image.size() != area.size() * scale_) {
        image = QImage(area.size() * scale_, QImage::Format_RGB32);
        image.fill(Qt::magenta);
    }
    return image;
}

VirtualKeyboard::~VirtualKeyboard()
{
    EndHelper(process_);
}

bool VirtualKeyboard::Start(const WaylandSession &session, const QString &binary)
{
    const auto prepare = [&session, &binary](QProcess &process) {
        // The helper gets the session's environment, and with it the WAYLAND_DISPLAY by which it
        // finds the compositor.
        session.Prepare(process, binary, {});
    };
    return Start(prepare);
}

bool VirtualKeyboard::Start(const std::function<void(QProcess &)> &prepare)
{
    // Success needs the "ready" line as well as a running process, so no key is sent before the
    // helper has announced itself.
    return StartHelper(process_, prepare, QStringLiteral("the keyboard"), &failure_) &&
           Expect("ready");
}

// Returns only after the answer, so consecutive calls are taken strictly one after another.
bool VirtualKeyboard::Send(const QString &command)
{
    process_.write(command.toLatin1() + '\n');
    return Expect("ok");
}

bool VirtualKeyboard::SendAll(const QStringList &commands)
{
    // Written in one go, so the commands follow each other without a wait for the test between
    // them.
    process_.write(commands.join(QLatin1Char('\n')).toLatin1() + '\n');
    bool done = true;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        // Expect stands before done so that it runs even after a failure. With the two swapped,
        // one missing "ok" would leave the remaining answers unread, and later commands would take
        // them for their own.
        done = Expect("ok") && done;
    }
    return done;
}

// Reads and drops lines until the awaited one comes. Complete lines are taken before the process
// state is looked at, so an answer written just before the helper ended still counts.
bool VirtualKeyboard::Expect(const QByteArray &answer)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < AnswerLimitMs) {
        if (process_.canReadLine()) {
            if (process_.readLine().trimmed() == answer) {
                return true;
            }
            continue;
        }
        if (process_.state() == QProcess::NotRunning) {
            break;
        }
        process_.waitForReadyRead(100);
    }
    // The helper's standard error goes into the reason, since that is where it explains why it
    // stopped.
    failure_ = QStringLiteral("the keyboard did not say %1: %2")
                   .arg(QString::fromLatin1(answer),
                        QString::fromLocal8Bit(process_.readAllStandardError()));
    return false;
}
