#include "firefoxgame.h"

#include "chromiumgame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr int StartTimeoutMs = 30000;

// WebDriver's value of a key: a character, or one of the code points it gives the keys that type
// none, each with its place on the keyboard (the keypad's End is Numpad1's).
QString ValueOf(GameKey key, bool numLock)
{
    switch (key) {
    case GameKey::Main1:
        return QStringLiteral("1");
    case GameKey::Main2:
        return QStringLiteral("2");
    case GameKey::Main3:
        return QStringLiteral("3");
    case GameKey::Pad1:
        return numLock ? QStringLiteral("\uE01B") : QStringLiteral("\uE056");
    case GameKey::Pad2:
        return numLock ? QStringLiteral("\uE01C") : QStringLiteral("\uE05B");
    case GameKey::Pad3:
        return numLock ? QStringLiteral("\uE01D") : QStringLiteral("\uE055");
    case GameKey::PadEnter:
        return QStringLiteral("\uE007");
    case GameKey::Escape:
        return QStringLiteral("\uE00C");
    case GameKey::Enter:
        return QStringLiteral("\uE006");
    case GameKey::Space:
        return QStringLiteral(" ");
    case GameKey::Tab:
        return QStringLiteral("\uE004");
    case GameKey::Left:
        return QStringLiteral("\uE012");
    case GameKey::Up:
        return QStringLiteral("\uE013");
    case GameKey::Right:
        return QStringLiteral("\uE014");
    case GameKey::Down:
        return QStringLiteral("\uE015");
    case GameKey::LeftShift:
        return QStringLiteral("\uE008");
    case GameKey::RightShift:
        return QStringLiteral("\uE050");
    case GameKey::LeftCtrl:
        return QStringLiteral("\uE009");
    case GameKey::LeftAlt:
        return QStringLiteral("\uE00A");
    case GameKey::Compose:
        break;
    }
    return {};
}

} // namespace

FirefoxGame::FirefoxGame(QString address) : address_(std::move(address)) {}

FirefoxGame::~FirefoxGame()
{
    EndBrowser(StartTimeoutMs);
}

void FirefoxGame::EndBrowser(int timeoutMs)
{
    if (process_.IsRunning()) {
        process_.Process().terminate();
        process_.Process().waitForFinished(timeoutMs);
    }
    QElapsedTimer clock;
    clock.start();
    while (!QDir(profile_.path()).removeRecursively() && clock.elapsed() < timeoutMs) {
        QThread::msleep(20);
    }
}

bool FirefoxGame::Start(const QStringList &environment, const QStringList &arguments)
{
    QProcess &process = process_.Process();
    process.setProgram(QStringLiteral("firefox-esr"));
    const QStringList flags{QStringLiteral("--headless"),
                            QStringLiteral("--no-remote"),
                            QStringLiteral("--profile"),
                            profile_.path(),
                            QStringLiteral("--window-size=800,600"),
                            QStringLiteral("--remote-debugging-port=0")};
    process.setArguments(flags + arguments + QStringList{QStringLiteral("about:blank")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ApplySettings(env, environment);
    process.setProcessEnvironment(env);
    if (!process_.Launch()) {
        ending_ = QStringLiteral("firefox did not start");
        return false;
    }
    if (!Connect(StartTimeoutMs)) {
        return false;
    }
    const QString url =
        address_ + QStringLiteral("?deadline=%1").arg(ChromiumGame::DeadlineSeconds);
    if (!browser_.Call(QStringLiteral("browsingContext.navigate"),
                       {{QStringLiteral("context"), context_},
                        {QStringLiteral("url"), url},
                        {QStringLiteral("wait"), QStringLiteral("complete")}})) {
        ending_ = browser_.Failure();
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
        const std::optional<QJsonValue> box = Evaluate(area);
        if (box && box->isArray()) {
            const QJsonArray values = box->toArray();
            client_ = QRect(qRound(values.at(0).toDouble()), qRound(values.at(1).toDouble()),
                            qRound(values.at(2).toDouble()), qRound(values.at(3).toDouble()));
            return true;
        }
        QThread::msleep(5);
    }
    ending_ = QStringLiteral("the page built no form: %1").arg(browser_.Failure());
    return false;
}

bool FirefoxGame::Connect(int timeoutMs)
{
    // Firefox says where it listens on its error output.
    const QRegularExpression listening(QStringLiteral("WebDriver BiDi listening on (ws://\\S+)"));
    QElapsedTimer clock;
    clock.start();
    QString socket;
    while (socket.isEmpty()) {
        const QRegularExpressionMatch match = listening.match(process_.Errors());
        if (match.hasMatch()) {
            socket = match.captured(1);
        } else if (!process_.IsRunning() || clock.elapsed() > timeoutMs) {
            ending_ = QStringLiteral("firefox's WebDriver BiDi did not answer: %1")
                          .arg(process_.Errors().right(2000));
            return false;
        } else {
            QThread::msleep(20);
        }
    }
    if (!browser_.Open(QUrl(socket + QStringLiteral("/session")), timeoutMs) ||
        !browser_.Call(QStringLiteral("session.new"),
                       {{QStringLiteral("capabilities"), QJsonObject()}})) {
        ending_ = browser_.Failure();
        return false;
    }
    browser_.Call(QStringLiteral("session.subscribe"),
                  {{QStringLiteral("events"), QJsonArray{QStringLiteral("log.entryAdded")}}});
    const std::optional<QJsonObject> tree =
        browser_.Call(QStringLiteral("browsingContext.getTree"));
    if (!tree) {
        ending_ = browser_.Failure();
        return false;
    }
    context_ = tree->value(QLatin1String("contexts"))
                   .toArray()
                   .at(0)
                   .toObject()
                   .value(QLatin1String("context"))
                   .toString();
    return !context_.isEmpty();
}

std::optional<QJsonValue> FirefoxGame::Evaluate(const QString &expression) const
{
    const std::optional<QJsonObject> result = browser_.Call(
        QStringLiteral("script.evaluate"),
        {{QStringLiteral("expression"), QStringLiteral("JSON.stringify(%1)").arg(expression)},
         {QStringLiteral("target"), QJsonObject{{QStringLiteral("context"), context_}}},
         {QStringLiteral("awaitPromise"), true}});
    if (!result || result->value(QLatin1String("type")).toString() != QLatin1String("success")) {
        return std::nullopt;
    }
    const QString json =
        result->value(QLatin1String("result")).toObject().value(QLatin1String("value")).toString();
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringLiteral("[%1]").arg(json).toUtf8());
    return document.array().at(0);
}

QImage FirefoxGame::Grab(const QRect &area) const
{
    const QRect wanted = area.translated(client_.topLeft());
    const std::optional<QJsonObject> shot = browser_.Call(
        QStringLiteral("browsingContext.captureScreenshot"),
        {{QStringLiteral("context"), context_},
         {QStringLiteral("clip"), QJsonObject{{QStringLiteral("type"), QStringLiteral("box")},
                                              {QStringLiteral("x"), wanted.x()},
                                              {QStringLiteral("y"), wanted.y()},
                                              {QStringLiteral("width"), wanted.width()},
                                              {QStringLiteral("height"), wanted.height()}}}});
    if (!shot) {
        return {};
    }
    const QByteArray png =
        QByteArray::fromBase64(shot->value(QLatin1String("data")).toString().toLatin1());
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool FirefoxGame::SendKey(GameKey key, bool down)
{
    const QString value = ValueOf(key, numLock_);
    if (value.isEmpty()) {
        return false;
    }
    const QJsonObject action{
        {QStringLiteral("type"), down ? QStringLiteral("keyDown") : QStringLiteral("keyUp")},
        {QStringLiteral("value"), value}};
    const QJsonObject params{
        {QStringLiteral("context"), context_},
        {QStringLiteral("actions"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("key")},
                                {QStringLiteral("id"), QStringLiteral("keyboard")},
                                {QStringLiteral("actions"), QJsonArray{action}}}}}};
    // As in Chromium, a key is let go without waiting for the answer.
    if (!down) {
        return browser_.Send(QStringLiteral("input.performActions"), params);
    }
    return browser_.Call(QStringLiteral("input.performActions"), params).has_value();
}

bool FirefoxGame::Press(GameKey key)
{
    return SendKey(key, true);
}

bool FirefoxGame::Release(GameKey key)
{
    return SendKey(key, false);
}

bool FirefoxGame::SetNumLock(bool on)
{
    numLock_ = on;
    return true;
}

bool FirefoxGame::Click(QPoint at)
{
    const QPoint point = at + client_.topLeft();
    const QJsonArray actions{QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerMove")},
                                         {QStringLiteral("x"), point.x()},
                                         {QStringLiteral("y"), point.y()}},
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerDown")},
                                         {QStringLiteral("button"), 0}},
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerUp")},
                                         {QStringLiteral("button"), 0}}};
    const QJsonObject params{
        {QStringLiteral("context"), context_},
        {QStringLiteral("actions"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("pointer")},
                                {QStringLiteral("id"), QStringLiteral("mouse")},
                                {QStringLiteral("actions"), actions}}}}};
    return browser_.Call(QStringLiteral("input.performActions"), params).has_value();
}

bool FirefoxGame::RequestClose()
{
    // As a player closes the tab; the last tab's close may take the browser with it.
    closed_ =
        browser_
            .Call(QStringLiteral("browsingContext.close"), {{QStringLiteral("context"), context_}})
            .has_value() ||
        !browser_.IsOpen();
    return closed_;
}

bool FirefoxGame::EndsCleanly(int timeoutMs)
{
    const QStringList errors = browser_.PageErrors();
    EndBrowser(timeoutMs);
    if (!closed_) {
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
