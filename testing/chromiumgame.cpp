/*
 * Drives the page in headless Chromium by turning each of BrowserGame's virtual steps into
 * DevTools commands. Connect finds the port that Chromium chose, opens the socket of its blank
 * page and switches on the events that Watch turns into lists of requests and workers; this comes
 * before Navigate, so the page's first requests are seen too. Keys go through KeyOf, which names
 * them as a browser would, and through modifiers_, which carries the held modifiers from one
 * SendKey to the next. Most commands wait for their answer, but key releases and the commands to
 * attached sessions do not.
 */
#include "chromiumgame.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

// A key as a browser's event names it: its value, its place, the Windows key code, where it
// lies (0 standard, 1 left, 3 keypad) and the text it types.
struct BrowserKey
{
    const char *Key;
    const char *Code;
    int KeyCode;
    int Location;
    const char *Text;
};

// The DevTools protocol's modifier bits.
constexpr int AltBit = 1;
constexpr int CtrlBit = 2;
constexpr int ShiftBit = 8;

// Num Lock changes a keypad digit's value, key code and text, but not its place: Pad1 is "1" with
// code 97 when on and "End" with code 35 when off, and "Numpad1" at location 3 in both cases.
// Enter and PadEnter share code 13 and differ only in place and location.
BrowserKey KeyOf(GameKey key, bool numLock)
{
    switch (key) {
    case GameKey::Main1:
        return {"1", "Digit1", 49, 0, "1"};
    case GameKey::Main2:
        return {"2", "Digit2", 50, 0, "2"};
    case GameKey::Main3:
        return {"3", "Digit3", 51, 0, "3"};
    case GameKey::Pad1:
        return numLock ? BrowserKey{"1", "Numpad1", 97, 3, "1"}
                       : BrowserKey{"End", "Numpad1", 35, 3, ""};
    case GameKey::Pad2:
        return numLock ? BrowserKey{"2", "Numpad2", 98, 3, "2"}
                       : BrowserKey{"ArrowDown", "Numpad2", 40, 3, ""};
    case GameKey::Pad3:
        return numLock ? BrowserKey{"3", "Numpad3", 99, 3, "3"}
                       : BrowserKey{"PageDown", "Numpad3", 34, 3, ""};
    case GameKey::PadEnter:
        return {"Enter", "NumpadEnter", 13, 3, "\r"};
    case GameKey::Escape:
        return {"Escape", "Escape", 27, 0, ""};
    case GameKey::Enter:
        return {"Enter", "Enter", 13, 0, "\r"};
    case GameKey::Space:
        return {" ", "Space", 32, 0, " "};
    case GameKey::Tab:
        return {"Tab", "Tab", 9, 0, ""};
    case GameKey::Left:
        return {"ArrowLeft", "ArrowLeft", 37, 0, ""};
    case GameKey::Right:
        return {"ArrowRight", "ArrowRight", 39, 0, ""};
    case GameKey::Up:
        return {"ArrowUp", "ArrowUp", 38, 0, ""};
    case GameKey::Down:
        return {"ArrowDown", "ArrowDown", 40, 0, ""};
    case GameKey::LeftShift:
        return {"Shift", "ShiftLeft", 16, 1, ""};
    case GameKey::RightShift:
        return {"Shift", "ShiftRight", 16, 2, ""};
    case GameKey::LeftCtrl:
        return {"Control", "ControlLeft", 17, 1, ""};
    case GameKey::LeftAlt:
        return {"Alt", "AltLeft", 18, 1, ""};
    case GameKey::Compose:
        // Compose has no entry here and gets the empty key below, whose KeyCode of 0 tells SendKey
        // to refuse it.
        break;
    }
    return {"", "", 0, 0, ""};
}

// Both Shift keys share one bit, and keys that are not modifiers give 0, which leaves modifiers_
// unchanged when it is set or cleared.
int ModifierBit(GameKey key)
{
    switch (key) {
    case GameKey::LeftShift:
    case GameKey::RightShift:
        return ShiftBit;
    case GameKey::LeftCtrl:
        return CtrlBit;
    case GameKey::LeftAlt:
        return AltBit;
    default:
        return 0;
    }
}

// The body of an HTTP GET, or empty after `timeoutMs`.
QByteArray Get(const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    // The reply arrives through the event loop, so a local loop runs until either the reply or the
    // timer quits it. The timer is tied to the loop and is dropped with it when the reply comes
    // first.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

} // namespace

ChromiumGame::ChromiumGame(QString address, QString path)
    : BrowserGame(std::move(address), std::move(path), QStringLiteral("chromium"),
                  QStringLiteral("chromium"))
{}

QStringList ChromiumGame::Flags() const
{
    // Port 0 lets Chromium pick a free port, so games running side by side do not compete for one.
    // Connect learns the choice from a file in the profile folder, which is why the folder must be
    // this game's own.
    QStringList flags{QStringLiteral("--headless"),
                      QStringLiteral("--disable-gpu"),
                      QStringLiteral("--no-first-run"),
                      QStringLiteral("--disable-background-networking"),
                      QStringLiteral("--disable-component-update"),
                      QStringLiteral("--disable-sync"),
                      QStringLiteral("--window-size=800,600"),
                      QStringLiteral("--remote-debugging-port=0"),
                      QStringLiteral("--user-data-dir=%1").arg(Profile().path())};
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0) {
        flags << QStringLiteral("--no-sandbox");
    }
    return flags;
}

bool ChromiumGame::Connect(int timeoutMs)
{
    // Chromium writes the port it listens on, and the browser's path, to this file.
    const QString portFile = Profile().filePath(QStringLiteral("DevToolsActivePort"));
    QElapsedTimer clock;
    clock.start();
    // The file appears some time after the launch, and the list may still be empty when it does.
    // Both cases fall through to the pause at the end and are tried again until the time is up.
    while (clock.elapsed() < timeoutMs) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            // The port is the first line alone; trimming takes off the line break, which would
            // spoil the URL.
            const QByteArray port = file.readLine().trimmed();
            const QByteArray list = Get(
                QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(QString::fromUtf8(port))),
                timeoutMs);
            // The list can hold targets of other types, and the first one of type "page" is taken.
            // An empty or unreadable answer parses to an empty array, so the loop body is skipped.
            for (const QJsonValue target : QJsonDocument::fromJson(list).array()) {
                const QJsonObject object = target.toObject();
                if (object.value(QLatin1String("type")).toString() == QLatin1String("page")) {
                    const QUrl socket(
                        object.value(QLatin1String("webSocketDebuggerUrl")).toString());
                    // A socket that does not open ends the attempt at once, unlike a missing file
                    // or page, which is tried again.
                    if (!Connection().Open(socket, timeoutMs)) {
                        SetEnding(Connection().Failure());
                        return false;
                    }
                    const auto watch = [this](const QString &method, const QJsonObject &params,
                                              const QString & /*session*/) {
                        Watch(method, params);
                    };
                    // The listener is set before the commands below, so that it is there for the
                    // events they switch on.
                    Connection().OnEvent(watch);
                    // This makes the browser report exceptions and console errors, which
                    // DevTools::Receive collects as the page's errors.
                    Connection().Call(QStringLiteral("Runtime.enable"));
                    Connection().Call(QStringLiteral("Network.enable"));
                    // Each worker waits for its own requests to be watched before it runs.
                    Connection().Call(QStringLiteral("Target.setAutoAttach"),
                                      {{QStringLiteral("autoAttach"), true},
                                       {QStringLiteral("waitForDebuggerOnStart"), true},
                                       {QStringLiteral("flatten"), true}});
                    return true;
                }
            }
        }
        // A browser that has died will not write the file, so there is no use in waiting out the
        // timeout. The end of its error output goes into the message.
        if (!Browser().IsRunning()) {
            SetEnding(QStringLiteral("chromium ended: %1").arg(Browser().Errors().right(2000)));
            return false;
        }
        QThread::msleep(20);
    }
    SetEnding(QStringLiteral("chromium's DevTools did not answer: %1")
                  .arg(Browser().Errors().right(2000)));
    return false;
}

// Runs inside DevTools::Receive, while a message is being handled. It therefore uses SendTo, which
// does not wait; a Call here would spin a nested event loop in the middle of that message. The
// session of an event is not looked at, so the requests of workers join the page's in one list.
void ChromiumGame::Watch(const QString &method, const QJsonObject &params)
{
    if (method == QLatin1String("Network.requestWillBeSent")) {
        AddRequest(params.value(QLatin1String("request"))
                       .toObject()
                       .value(QLatin1String("url"))
                       .toString());
    } else if (method == QLatin1String("Target.attachedToTarget")) {
        const QString session = params.value(QLatin1String("sessionId")).toString();
        if (params.value(QLatin1String("targetInfo"))
                .toObject()
                .value(QLatin1String("type"))
                .toString() == QLatin1String("worker")) {
            // The session id stands for the worker until the detach event, which brings the same
            // id.
            WorkerStarted(session);
            // This must go out before the command that lets the worker run, or its first requests
            // could be missed.
            Connection().SendTo(session, QStringLiteral("Network.enable"));
        }
        // Sent to each attached target, not just to workers, because auto-attach holds them all at
        // their start and they would otherwise stay paused.
        Connection().SendTo(session, QStringLiteral("Runtime.runIfWaitingForDebugger"));
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        // The id may belong to a target that is not a worker; erasing an id that the set does not
        // hold does nothing.
        WorkerEnded(params.value(QLatin1String("sessionId")).toString());
    }
}

bool ChromiumGame::SetHidden(bool hidden)
{
    if (hidden) {
        const std::optional<QJsonObject> tab =
            Connection().Call(QStringLiteral("Target.createTarget"),
                              {{QStringLiteral("url"), QStringLiteral("about:blank")}});
        // The id is kept for the later call with false, which needs it to close this tab. An empty
        // id means that no tab was made.
        otherTab_ = tab ? tab->value(QLatin1String("targetId")).toString() : QString();
        return !otherTab_.isEmpty();
    }
    // The page comes to the front before the other tab is closed. If this fails, otherTab_ is
    // kept, so the call can be made again.
    if (!Connection().Call(QStringLiteral("Page.bringToFront"))) {
        return false;
    }
    const bool closed =
        Connection()
            .Call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), otherTab_}})
            .has_value();
    otherTab_.clear();
    return closed;
}

bool ChromiumGame::EmulateTouchScreen()
{
    return Connection()
        .Call(QStringLiteral("Emulation.setTouchEmulationEnabled"),
              {{QStringLiteral("enabled"), true}, {QStringLiteral("maxTouchPoints"), 5}})
        .has_value();
}

// True means that the browser answered the command, not that the page has loaded; Start polls for
// the form after this.
bool ChromiumGame::Navigate(const QString &url)
{
    return Connection()
        .Call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}})
        .has_value();
}

std::optional<QJsonValue> ChromiumGame::Evaluate(const QString &expression) const
{
    return Connection().Evaluate(expression);
}

std::optional<QJsonObject> ChromiumGame::Screenshot(const QRect &area) const
{
    // The clip is in the page's coordinates, to which Grab has already moved the area.
    return Connection().Call(
        QStringLiteral("Page.captureScreenshot"),
        {{QStringLiteral("format"), QStringLiteral("png")},
         {QStringLiteral("clip"), QJsonObject{{QStringLiteral("x"), area.x()},
                                              {QStringLiteral("y"), area.y()},
                                              {QStringLiteral("width"), area.width()},
                                              {QStringLiteral("height"), area.height()},
                                              {QStringLiteral("scale"), 1}}}});
}

bool ChromiumGame::SendKey(GameKey key, bool down)
{
    const BrowserKey named = KeyOf(key, NumLock());
    // Nothing has been sent yet and modifiers_ is untouched, so a refused key leaves no trace.
    if (named.KeyCode == 0) {
        return false;
    }
    const int bit = ModifierBit(key);
    // The bit goes in before the event is built, so a press of Shift already carries ShiftBit
    // itself.
    if (down) {
        modifiers_ |= bit;
    }
    // Only a key that types gets "keyDown" with text; others go as "rawKeyDown". With Ctrl held,
    // modifiers_ is 2 and 2 & 3 is not 0, so Main1 types nothing; with Shift held, 8 & 3 is 0 and
    // it still types "1".
    const bool types = down && *named.Text != '\0' && (modifiers_ & (CtrlBit | AltBit)) == 0;
    QJsonObject event{{QStringLiteral("type"),
                       down ? (types ? QStringLiteral("keyDown") : QStringLiteral("rawKeyDown"))
                            : QStringLiteral("keyUp")},
                      {QStringLiteral("key"), QLatin1String(named.Key)},
                      {QStringLiteral("code"), QLatin1String(named.Code)},
                      {QStringLiteral("windowsVirtualKeyCode"), named.KeyCode},
                      {QStringLiteral("nativeVirtualKeyCode"), named.KeyCode},
                      {QStringLiteral("location"), named.Location},
                      {QStringLiteral("modifiers"), modifiers_}};
    // Holds with Num Lock off too, so the "End" of Pad1 can be told from that of the main
    // keyboard.
    if (named.Location == 3) {
        event.insert(QStringLiteral("isKeypad"), true);
    }
    if (types) {
        event.insert(QStringLiteral("text"), QLatin1String(named.Text));
        event.insert(QStringLiteral("unmodifiedText"), QLatin1String(named.Text));
    }
    if (!down) {
        modifiers_ &= ~bit;
    }
    // A key is let go without waiting for the page's answer, which comes a frame later: the
    // next key then follows within a frame, as a player's fingers do.
    if (!down) {
        // True here means only that the event was sent. If the browser refuses it, the error ends
        // up among the page's errors.
        return Connection().Send(QStringLiteral("Input.dispatchKeyEvent"), event);
    }
    // A press waits, so its result tells whether the browser accepted it.
    return Connection().Call(QStringLiteral("Input.dispatchKeyEvent"), event).has_value();
}

bool ChromiumGame::ClickPage(QPoint at)
{
    // The order matters, since a click is a press followed by a release at the same point. Each
    // waits for its answer, and a failed press sends no release.
    for (const char *type : {"mousePressed", "mouseReleased"}) {
        const QJsonObject event{{QStringLiteral("type"), QLatin1String(type)},
                                {QStringLiteral("x"), at.x()},
                                {QStringLiteral("y"), at.y()},
                                {QStringLiteral("button"), QStringLiteral("left")},
                                {QStringLiteral("buttons"), 1},
                                {QStringLiteral("clickCount"), 1}};
        if (!Connection().Call(QStringLiteral("Input.dispatchMouseEvent"), event)) {
            return false;
        }
    }
    return true;
}

bool ChromiumGame::ClosePage()
{
    return Connection().Call(QStringLiteral("Page.close")).has_value();
}

bool ChromiumGame::WaitForPageClose(int timeoutMs)
{
    // The socket belongs to the page, not to the whole browser, so its closing is the sign that
    // the page has gone.
    return Connection().WaitForClose(timeoutMs);
}
