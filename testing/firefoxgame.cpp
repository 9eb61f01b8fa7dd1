#include "firefoxgame.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

namespace {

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

FirefoxGame::FirefoxGame(QString address, QString path)
    : BrowserGame(std::move(address), std::move(path), QStringLiteral("firefox"),
                  QStringLiteral("firefox-esr"))
{}

QStringList FirefoxGame::Flags() const
{
    return {QStringLiteral("--headless"),
            QStringLiteral("--no-remote"),
            QStringLiteral("--profile"),
            Profile().path(),
            QStringLiteral("--window-size=800,600"),
            QStringLiteral("--remote-debugging-port=0")};
}

bool FirefoxGame::Connect(int timeoutMs)
{
    // Firefox says where it listens on its error output.
    const QRegularExpression listening(QStringLiteral("WebDriver BiDi listening on (ws://\\S+)"));
    QElapsedTimer clock;
    clock.start();
    QString socket;
    while (socket.isEmpty()) {
        const QRegularExpressionMatch match = listening.match(Browser().Errors());
        if (match.hasMatch()) {
            socket = match.captured(1);
        } else if (!Browser().IsRunning() || clock.elapsed() > timeoutMs) {
            SetEnding(QStringLiteral("firefox's WebDriver BiDi did not answer: %1")
                          .arg(Browser().Errors().right(2000)));
            return false;
        } else {
            QThread::msleep(20);
        }
    }
    if (!Connection().Open(QUrl(socket + QStringLiteral("/session")), timeoutMs) ||
        !Connection().Call(QStringLiteral("session.new"),
                           {{QStringLiteral("capabilities"), QJsonObject()}})) {
        SetEnding(Connection().Failure());
        return false;
    }
    const auto watch = [this](const QString &method, const QJsonObject &params,
                              const QString & /*session*/) {
        Watch(method, params);
    };
    Connection().OnEvent(watch);
    Connection().Call(
        QStringLiteral("session.subscribe"),
        {{QStringLiteral("events"),
          QJsonArray{QStringLiteral("log.entryAdded"), QStringLiteral("network.beforeRequestSent"),
                     QStringLiteral("script.realmCreated"),
                     QStringLiteral("script.realmDestroyed")}}});
    const std::optional<QJsonObject> tree =
        Connection().Call(QStringLiteral("browsingContext.getTree"));
    if (!tree) {
        SetEnding(Connection().Failure());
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

void FirefoxGame::Watch(const QString &method, const QJsonObject &params)
{
    const QString realm = params.value(QLatin1String("realm")).toString();
    if (method == QLatin1String("network.beforeRequestSent")) {
        AddRequest(params.value(QLatin1String("request"))
                       .toObject()
                       .value(QLatin1String("url"))
                       .toString());
    } else if (method == QLatin1String("script.realmCreated") &&
               params.value(QLatin1String("type")).toString() ==
                   QLatin1String("dedicated-worker")) {
        WorkerStarted(realm);
    } else if (method == QLatin1String("script.realmDestroyed")) {
        WorkerEnded(realm);
    }
}

bool FirefoxGame::SetHidden(bool hidden)
{
    if (hidden) {
        const std::optional<QJsonObject> tab =
            Connection().Call(QStringLiteral("browsingContext.create"),
                              {{QStringLiteral("type"), QStringLiteral("tab")}});
        otherTab_ = tab ? tab->value(QLatin1String("context")).toString() : QString();
        return !otherTab_.isEmpty();
    }
    if (!Connection().Call(QStringLiteral("browsingContext.activate"),
                           {{QStringLiteral("context"), context_}})) {
        return false;
    }
    const bool closed =
        Connection()
            .Call(QStringLiteral("browsingContext.close"), {{QStringLiteral("context"), otherTab_}})
            .has_value();
    otherTab_.clear();
    return closed;
}

bool FirefoxGame::Navigate(const QString &url)
{
    return Connection()
        .Call(QStringLiteral("browsingContext.navigate"),
              {{QStringLiteral("context"), context_},
               {QStringLiteral("url"), url},
               {QStringLiteral("wait"), QStringLiteral("complete")}})
        .has_value();
}

std::optional<QJsonValue> FirefoxGame::Evaluate(const QString &expression) const
{
    const std::optional<QJsonObject> result = Connection().Call(
        QStringLiteral("script.evaluate"),
        {{QStringLiteral("expression"),
          QStringLiteral("(async () => JSON.stringify(await (%1)))()").arg(expression)},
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

std::optional<QJsonObject> FirefoxGame::Screenshot(const QRect &area) const
{
    return Connection().Call(
        QStringLiteral("browsingContext.captureScreenshot"),
        {{QStringLiteral("context"), context_},
         {QStringLiteral("clip"), QJsonObject{{QStringLiteral("type"), QStringLiteral("box")},
                                              {QStringLiteral("x"), area.x()},
                                              {QStringLiteral("y"), area.y()},
                                              {QStringLiteral("width"), area.width()},
                                              {QStringLiteral("height"), area.height()}}}});
}

bool FirefoxGame::SendKey(GameKey key, bool down)
{
    const QString value = ValueOf(key, NumLock());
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
        return Connection().Send(QStringLiteral("input.performActions"), params);
    }
    return Connection().Call(QStringLiteral("input.performActions"), params).has_value();
}

bool FirefoxGame::ClickPage(QPoint at)
{
    const QJsonArray actions{QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerMove")},
                                         {QStringLiteral("x"), at.x()},
                                         {QStringLiteral("y"), at.y()}},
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
    return Connection().Call(QStringLiteral("input.performActions"), params).has_value();
}

bool FirefoxGame::ClosePage()
{
    // The last tab's close may take the browser with it.
    return Connection()
               .Call(QStringLiteral("browsingContext.close"),
                     {{QStringLiteral("context"), context_}})
               .has_value() ||
           !Connection().IsOpen();
}
