#ifndef MURUTEKA_TESTING_DEVTOOLS_H
#define MURUTEKA_TESTING_DEVTOOLS_H

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <map>
#include <optional>
#include <set>

// A connection to a browser over a WebSocket JSON protocol, command by command: Chromium's
// DevTools protocol or WebDriver BiDi, which frame commands and answers alike. The errors the
// page reports (exceptions, console errors) are kept.
class DevTools : public QObject
{
public:
    // Connects to the page's socket; false, with Failure(), when it does not answer in time.
    bool Open(const QUrl &url, int timeoutMs);
    bool IsOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Sends a command and waits for its result; none when the page answers with an error or
    // not in time, and Failure() says which.
    std::optional<QJsonObject> Call(const QString &method, const QJsonObject &params = {},
                                    int timeoutMs = DefaultTimeoutMs);
    // Sends a command without waiting for its result: the page takes the commands in order,
    // so the next Call's result comes after this one has been carried out. False when closed.
    bool Send(const QString &method, const QJsonObject &params = {});
    // The same to one of the sessions that the connection carries besides its own (Chromium's
    // workers, attached to the page's).
    bool SendTo(const QString &session, const QString &method, const QJsonObject &params = {});
    // Called with every event's method, parameters and session (empty for the connection's
    // own), as it comes.
    void
    OnEvent(std::function<void(const QString &, const QJsonObject &, const QString &)> listener)
    {
        listener_ = std::move(listener);
    }
    // The value of a script's expression, which must be JSON; awaits a promise.
    std::optional<QJsonValue> Evaluate(const QString &expression, int timeoutMs = DefaultTimeoutMs);
    // Waits until the socket closes.
    bool WaitForClose(int timeoutMs);
    const QString &Failure() const { return failure_; }
    const QStringList &PageErrors() const { return pageErrors_; }

    static constexpr int DefaultTimeoutMs = 15000;

private:
    void Receive(const QString &message);
    int Post(const QString &method, const QJsonObject &params, const QString &session = {});

    QWebSocket socket_;
    int nextId_ = 1;
    std::map<int, QJsonObject> answers_;
    // The commands sent by Send, whose results nobody waits for.
    std::set<int> unawaited_;
    QStringList pageErrors_;
    std::function<void(const QString &, const QJsonObject &, const QString &)> listener_;
    QString failure_;
};

#endif
