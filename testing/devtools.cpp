/*
 * Speaks a JSON protocol over a WebSocket and makes its asynchronous answers look like plain
 * function calls. Post numbers each command; Receive sorts what comes back into answers, stored by
 * id, and events, passed to the listener and searched for page errors. Call waits for its answer
 * by spinning the event loop, while Send and SendTo mark their id in unawaited_ and return at
 * once. Because messages arrive during that spinning, the listener can run in the middle of a
 * Call. A failed command leaves its reason in failure_, which the next failure overwrites.
 */
#include "devtools.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Spins the event loop until `done` holds or `timeoutMs` pass.
bool SpinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before the time, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        QEventLoop loop;
        // The loop runs in slices of at most 5 ms, because nothing else wakes it when the
        // condition comes true. With 3 ms left the slice is 3 ms, which keeps to the limit.
        QTimer::singleShot(std::min<qint64>(left, 5), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString Described(const QJsonObject &details)
{
    const QJsonObject exception = details.value(QLatin1String("exception")).toObject();
    const QString description = exception.value(QLatin1String("description")).toString();
    // A thrown value may come without a description, and then the general text has to do.
    return description.isEmpty() ? details.value(QLatin1String("text")).toString() : description;
}

} // namespace

bool DevTools::Open(const QUrl &url, int timeoutMs)
{
    const auto receive = [this](const QString &message) {
        Receive(message);
    };
    // Connected before the socket opens, so that no early message is lost. Open is meant to be
    // called once per object: a second call would connect again and have each message handled
    // twice.
    connect(&socket_, &QWebSocket::textMessageReceived, this, receive);
    socket_.open(url);
    const auto connected = [this] {
        return IsOpen();
    };
    if (!SpinUntil(connected, timeoutMs)) {
        failure_ =
            QStringLiteral("no connection to %1: %2").arg(url.toString(), socket_.errorString());
        return false;
    }
    return true;
}

void DevTools::Receive(const QString &message)
{
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    if (object.contains(QLatin1String("id"))) {
        const int id = object.value(QLatin1String("id")).toInt();
        // Erasing gives 0 when the id was not marked as unawaited, so a Call may be waiting and
        // the answer is stored. Otherwise it is dropped, so that answers_ does not fill up, unless
        // it is an error, which has no caller left to tell.
        if (unawaited_.erase(id) == 0) {
            answers_[id] = object;
        } else if (object.contains(QLatin1String("error"))) {
            pageErrors_ << QString::fromUtf8(QJsonDocument(object).toJson());
        }
        return;
    }
    const QString method = object.value(QLatin1String("method")).toString();
    const QJsonObject params = object.value(QLatin1String("params")).toObject();
    if (listener_) {
        listener_(method, params, object.value(QLatin1String("sessionId")).toString());
    }
    if (method == QLatin1String("Runtime.exceptionThrown")) {
        pageErrors_ << Described(params.value(QLatin1String("exceptionDetails")).toObject());
    } else if (method == QLatin1String("log.entryAdded") &&
               params.value(QLatin1String("level")).toString() == QLatin1String("error")) {
        // WebDriver BiDi reports errors by this event, where the DevTools protocol uses the
        // Runtime events.
        pageErrors_ << params.value(QLatin1String("text")).toString();
    } else if (method == QLatin1String("Runtime.consoleAPICalled") &&
               params.value(QLatin1String("type")).toString() == QLatin1String("error")) {
        QStringList words;
        // Plain values come with a "value" and objects with a "description", so
        // console.error("score", 3) becomes "score 3".
        for (const QJsonValue argument : params.value(QLatin1String("args")).toArray()) {
            const QJsonObject value = argument.toObject();
            words << (value.contains(QLatin1String("value"))
                          ? value.value(QLatin1String("value")).toVariant().toString()
                          : value.value(QLatin1String("description")).toString());
        }
        pageErrors_ << words.join(QLatin1Char(' '));
    }
}

std::optional<QJsonObject> DevTools::Call(const QString &method, const QJsonObject &params,
                                          int timeoutMs)
{
    if (!IsOpen()) {
        failure_ = QStringLiteral("%1: the page is closed").arg(method);
        return std::nullopt;
    }
    const int id = Post(method, params);
    // A closed socket ends the wait too, since no answer can come after it. The count checked next
    // then tells an answer from a close.
    const auto answered = [this, id] {
        return answers_.count(id) > 0 || !IsOpen();
    };
    if (!SpinUntil(answered, timeoutMs) || answers_.count(id) == 0) {
        failure_ = QStringLiteral("%1: no answer within %2 ms").arg(method).arg(timeoutMs);
        return std::nullopt;
    }
    const QJsonObject answer = answers_[id];
    answers_.erase(id);
    if (answer.contains(QLatin1String("error"))) {
        failure_ =
            QStringLiteral("%1: %2").arg(method, QString::fromUtf8(QJsonDocument(answer).toJson()));
        return std::nullopt;
    }
    // A command without a result gives an empty object, which still counts as success; only
    // nullopt means failure.
    return answer.value(QLatin1String("result")).toObject();
}

// Does not check that the socket is open; its callers do. Ids are unique across sessions, so
// answers can be matched by id alone. Without a session the command goes to the page itself.
int DevTools::Post(const QString &method, const QJsonObject &params, const QString &session)
{
    const int id = nextId_++;
    QJsonObject command{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!session.isEmpty()) {
        command.insert(QStringLiteral("sessionId"), session);
    }
    socket_.sendTextMessage(
        QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    return id;
}

bool DevTools::Send(const QString &method, const QJsonObject &params)
{
    if (!IsOpen()) {
        failure_ = QStringLiteral("%1: the page is closed").arg(method);
        return false;
    }
    // Marking the id after sending is in time, because answers are received only once the event
    // loop runs again.
    unawaited_.insert(Post(method, params));
    return true;
}

bool DevTools::SendTo(const QString &session, const QString &method, const QJsonObject &params)
{
    if (!IsOpen()) {
        failure_ = QStringLiteral("%1: the page is closed").arg(method);
        return false;
    }
    unawaited_.insert(Post(method, params, session));
    return true;
}

std::optional<QJsonValue> DevTools::Evaluate(const QString &expression, int timeoutMs)
{
    // The value comes back as JSON rather than as a reference to an object in the page, and a
    // promise is waited for and gives what it resolves to.
    const std::optional<QJsonObject> result = Call(QStringLiteral("Runtime.evaluate"),
                                                   {{QStringLiteral("expression"), expression},
                                                    {QStringLiteral("returnByValue"), true},
                                                    {QStringLiteral("awaitPromise"), true}},
                                                   timeoutMs);
    if (!result) {
        return std::nullopt;
    }
    if (result->contains(QLatin1String("exceptionDetails"))) {
        failure_ = QStringLiteral("%1: %2").arg(
            expression, Described(result->value(QLatin1String("exceptionDetails")).toObject()));
        return std::nullopt;
    }
    // An expression that gives undefined has no "value", so the result then holds an undefined
    // QJsonValue rather than being nullopt.
    return result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

bool DevTools::WaitForClose(int timeoutMs)
{
    const auto closed = [this] {
        return !IsOpen();
    };
    // Succeeds at once if the socket is already closed.
    return SpinUntil(closed, timeoutMs);
}
