#include "chromiumgame.h"

#include "firefoxgame.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr int StartTimeoutMs = 30000;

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
        break;
    }
    return {"", "", 0, 0, ""};
}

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
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

} // namespace

BrowserDisplay::BrowserDisplay(QString browser) : browser_(std::move(browser))
{
    const QString site = qEnvironmentVariable("MURUTEKA_WEB_SITE");
    if (site.isEmpty() || !QFile::exists(site + QLatin1String("/index.html"))) {
        failure_ = QStringLiteral("no web site in MURUTEKA_WEB_SITE (\"%1\"): build it with "
                                  "scripts/package web")
                       .arg(site);
        return;
    }
    const QString program = browser_ == QLatin1String("firefox") ? QStringLiteral("firefox-esr")
                                                                 : QStringLiteral("chromium");
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        failure_ = QStringLiteral("no %1: install Debian's %1").arg(program);
        return;
    }
    // Port 0 lets the system choose; the server says which it took.
    server_.setProgram(QStringLiteral("python3"));
    server_.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                          QStringLiteral("0"), QStringLiteral("--bind"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), site});
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < StartTimeoutMs && server_.state() != QProcess::NotRunning) {
        server_.waitForReadyRead(100);
        said += server_.readAllStandardOutput();
        const QRegularExpressionMatch match = serving.match(QString::fromUtf8(said));
        if (match.hasMatch()) {
            address_ = QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1));
            return;
        }
    }
    failure_ = QStringLiteral("the site's server did not start: %1 %2")
                   .arg(QString::fromUtf8(said), QString::fromUtf8(server_.readAllStandardError()));
}

BrowserDisplay::~BrowserDisplay()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        server_.waitForFinished(5000);
    }
}

bool BrowserDisplay::IsRunning() const
{
    return !address_.isEmpty() && server_.state() == QProcess::Running;
}

std::unique_ptr<GameUnderTest> BrowserDisplay::NewGame(const QString & /*binary*/)
{
    if (browser_ == QLatin1String("firefox")) {
        return std::make_unique<FirefoxGame>(address_);
    }
    return std::make_unique<ChromiumGame>(address_);
}

ChromiumGame::ChromiumGame(QString address) : address_(std::move(address)) {}

ChromiumGame::~ChromiumGame()
{
    EndBrowser(StartTimeoutMs);
}

void ChromiumGame::EndBrowser(int timeoutMs)
{
    if (browser_.IsRunning()) {
        browser_.Process().terminate();
        browser_.Process().waitForFinished(timeoutMs);
    }
    // Its network service may still write its state for a moment after the browser is gone.
    QElapsedTimer clock;
    clock.start();
    while (!QDir(profile_.path()).removeRecursively() && clock.elapsed() < timeoutMs) {
        QThread::msleep(20);
    }
}

bool ChromiumGame::Start(const QStringList &environment, const QStringList &arguments)
{
    QProcess &process = browser_.Process();
    process.setProgram(QStringLiteral("chromium"));
    QStringList flags{QStringLiteral("--headless"),
                      QStringLiteral("--disable-gpu"),
                      QStringLiteral("--no-first-run"),
                      QStringLiteral("--disable-background-networking"),
                      QStringLiteral("--disable-component-update"),
                      QStringLiteral("--disable-sync"),
                      QStringLiteral("--window-size=800,600"),
                      QStringLiteral("--remote-debugging-port=0"),
                      QStringLiteral("--user-data-dir=%1").arg(profile_.path())};
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0) {
        flags << QStringLiteral("--no-sandbox");
    }
    process.setArguments(flags + arguments + QStringList{QStringLiteral("about:blank")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ApplySettings(env, environment);
    process.setProcessEnvironment(env);
    if (!browser_.Launch()) {
        ending_ = QStringLiteral("chromium did not start");
        return false;
    }
    if (!ConnectToPage(StartTimeoutMs)) {
        return false;
    }
    page_.Call(QStringLiteral("Runtime.enable"));
    // The page ends its own match after the deadline, however busy it keeps the browser.
    const QString url = address_ + QStringLiteral("?deadline=%1").arg(DeadlineSeconds);
    if (!page_.Call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}})) {
        ending_ = page_.Failure();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const QString area =
        QStringLiteral("(() => { const form = document.getElementById('Form1');"
                       " if (!form || !document.getElementById('Label1')) return null;"
                       " const box = form.getBoundingClientRect();"
                       " return [box.left, box.top, box.width, box.height]; })()");
    while (clock.elapsed() < StartTimeoutMs) {
        const std::optional<QJsonValue> box = page_.Evaluate(area);
        if (box && box->isArray()) {
            const QJsonArray values = box->toArray();
            client_ = QRect(qRound(values.at(0).toDouble()), qRound(values.at(1).toDouble()),
                            qRound(values.at(2).toDouble()), qRound(values.at(3).toDouble()));
            return true;
        }
        QThread::msleep(5);
    }
    ending_ = QStringLiteral("the page built no form: %1").arg(page_.Failure());
    return false;
}

bool ChromiumGame::ConnectToPage(int timeoutMs)
{
    // Chromium writes the port it listens on, and the browser's path, to this file.
    const QString portFile = profile_.filePath(QStringLiteral("DevToolsActivePort"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray port = file.readLine().trimmed();
            const QByteArray list = Get(
                QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(QString::fromUtf8(port))),
                timeoutMs);
            for (const QJsonValue target : QJsonDocument::fromJson(list).array()) {
                const QJsonObject object = target.toObject();
                if (object.value(QLatin1String("type")).toString() == QLatin1String("page")) {
                    const QUrl socket(
                        object.value(QLatin1String("webSocketDebuggerUrl")).toString());
                    if (page_.Open(socket, timeoutMs)) {
                        return true;
                    }
                    ending_ = page_.Failure();
                    return false;
                }
            }
        }
        if (!browser_.IsRunning()) {
            ending_ = QStringLiteral("chromium ended: %1").arg(browser_.Errors().right(2000));
            return false;
        }
        QThread::msleep(20);
    }
    ending_ =
        QStringLiteral("chromium's DevTools did not answer: %1").arg(browser_.Errors().right(2000));
    return false;
}

QImage ChromiumGame::Grab(const QRect &area) const
{
    const QRect wanted = area.translated(client_.topLeft());
    const std::optional<QJsonObject> shot = page_.Call(
        QStringLiteral("Page.captureScreenshot"),
        {{QStringLiteral("format"), QStringLiteral("png")},
         {QStringLiteral("clip"), QJsonObject{{QStringLiteral("x"), wanted.x()},
                                              {QStringLiteral("y"), wanted.y()},
                                              {QStringLiteral("width"), wanted.width()},
                                              {QStringLiteral("height"), wanted.height()},
                                              {QStringLiteral("scale"), 1}}}});
    if (!shot) {
        return {};
    }
    const QByteArray png =
        QByteArray::fromBase64(shot->value(QLatin1String("data")).toString().toLatin1());
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool ChromiumGame::SendKey(GameKey key, bool down)
{
    const BrowserKey named = KeyOf(key, numLock_);
    if (named.KeyCode == 0) {
        return false;
    }
    const int bit = ModifierBit(key);
    if (down) {
        modifiers_ |= bit;
    }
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
        return page_.Send(QStringLiteral("Input.dispatchKeyEvent"), event);
    }
    return page_.Call(QStringLiteral("Input.dispatchKeyEvent"), event).has_value();
}

bool ChromiumGame::Press(GameKey key)
{
    return SendKey(key, true);
}

bool ChromiumGame::Release(GameKey key)
{
    return SendKey(key, false);
}

bool ChromiumGame::SetNumLock(bool on)
{
    numLock_ = on;
    return true;
}

bool ChromiumGame::Click(QPoint at)
{
    const QPoint point = at + client_.topLeft();
    for (const char *type : {"mousePressed", "mouseReleased"}) {
        const QJsonObject event{{QStringLiteral("type"), QLatin1String(type)},
                                {QStringLiteral("x"), point.x()},
                                {QStringLiteral("y"), point.y()},
                                {QStringLiteral("button"), QStringLiteral("left")},
                                {QStringLiteral("buttons"), 1},
                                {QStringLiteral("clickCount"), 1}};
        if (!page_.Call(QStringLiteral("Input.dispatchMouseEvent"), event)) {
            return false;
        }
    }
    return true;
}

bool ChromiumGame::RequestClose()
{
    // As a player closes the tab.
    closed_ = page_.Call(QStringLiteral("Page.close")).has_value();
    return closed_;
}

bool ChromiumGame::EndsCleanly(int timeoutMs)
{
    const bool pageClosed = closed_ && page_.WaitForClose(timeoutMs);
    const QStringList errors = page_.PageErrors();
    EndBrowser(timeoutMs);
    if (!pageClosed) {
        ending_ = QStringLiteral("the page did not close");
        return false;
    }
    if (!errors.isEmpty()) {
        ending_ = QStringLiteral("the page reported errors");
        return false;
    }
    ending_ = QStringLiteral("the page closed");
    endedCleanly_ = true;
    return true;
}

QString ChromiumGame::Errors()
{
    return page_.PageErrors().join(QLatin1Char('\n'));
}
