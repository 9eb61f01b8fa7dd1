/*
 * Runs one match of the page in a browser of its own, from launch to clean-up, and leaves the
 * protocol's part to the derived class's virtual methods. Start launches, connects, navigates and
 * waits for the form, whose place in the page it keeps in client_; Grab and Click add that offset,
 * so they need a Start that succeeded. Closing takes two steps in order, RequestClose and then
 * EndsCleanly, which share closed_. Start and EndsCleanly leave the reason for a failure in
 * ending_.
 */
#include "browsergame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>

BrowserGame::BrowserGame(QString address, QString path, QString name, QString program)
    : address_(std::move(address)), path_(std::move(path)), name_(std::move(name)),
      program_(std::move(program))
{}

BrowserGame::~BrowserGame()
{
    EndBrowser(StartTimeoutMs);
}

void BrowserGame::EndBrowser(int timeoutMs)
{
    if (process_.IsRunning()) {
        process_.Process().terminate();
        process_.Process().waitForFinished(timeoutMs);
    }
    // A browser's helpers may still write to the profile for a moment after it is gone.
    QElapsedTimer clock;
    // The removal has a time limit of its own, so with the wait above the whole can take twice
    // timeoutMs. A folder that is already gone counts as removed, which lets the destructor repeat
    // this after EndsCleanly.
    clock.start();
    while (!QDir(profile_.path()).removeRecursively() && clock.elapsed() < timeoutMs) {
        QThread::msleep(20);
    }
}

bool BrowserGame::Start(const QStringList &environment, const QStringList &arguments)
{
    QProcess &process = process_.Process();
    process.setProgram(program_);
    process.setArguments(Flags() + arguments + QStringList{QStringLiteral("about:blank")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ApplySettings(env, environment);
    process.setProcessEnvironment(env);
    if (!process_.Launch()) {
        ending_ = QStringLiteral("%1 did not start").arg(name_);
        return false;
    }
    if (!Connect(StartTimeoutMs)) {
        return false;
    }
    // The page ends its own match after the deadline, however busy it keeps the browser.
    if (!Navigate(address_ + QStringLiteral("?deadline=%1").arg(deadlineSeconds_) + query_)) {
        ending_ = connection_.Failure();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // The form with the way the game takes the page's events, which comes with its controls.
    const QString area =
        QStringLiteral("(() => { const form = document.getElementById('Form1');"
                       " if (!form || !document.getElementById('Label1')) return null;"
                       " const box = form.getBoundingClientRect();"
                       " return [box.left, box.top, box.width, box.height,"
                       " form.dataset.path || '', self.crossOriginIsolated === true]; })()");
    // The script gives null until both the form and its label exist. Null is not an array, so the
    // loop asks again, as it does after a failed evaluation.
    while (clock.elapsed() < StartTimeoutMs) {
        const std::optional<QJsonValue> box = Evaluate(area);
        if (box && box->isArray()) {
            const QJsonArray values = box->toArray();
            client_ = QRect(qRound(values.at(0).toDouble()), qRound(values.at(1).toDouble()),
                            qRound(values.at(2).toDouble()), qRound(values.at(3).toDouble()));
            const QString path = values.at(4).toString();
            if (path != path_) {
                ending_ =
                    QStringLiteral("the page takes its events by \"%1\", not by \"%2\" "
                                   "(cross-origin isolated: %3)")
                        .arg(path, path_, QLatin1String(values.at(5).toBool() ? "yes" : "no"));
                return false;
            }
            return true;
        }
        QThread::msleep(5);
    }
    ending_ = QStringLiteral("the page built no form: %1").arg(connection_.Failure());
    return false;
}

QImage BrowserGame::Grab(const QRect &area) const
{
    const std::optional<QJsonObject> shot = Screenshot(area.translated(client_.topLeft()));
    if (!shot) {
        return {};
    }
    const QByteArray png =
        QByteArray::fromBase64(shot->value(QLatin1String("data")).toString().toLatin1());
    // Data that is no PNG gives a null image, as a failed screenshot does.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool BrowserGame::SetNumLock(bool on)
{
    // Nothing is sent to the browser: the flag only chooses how later keypad keys are named.
    numLock_ = on;
    return true;
}

bool BrowserGame::Click(QPoint at)
{
    // With the form at (100, 50), a click at (3, 4) goes to (103, 54) of the page.
    return ClickPage(at + client_.topLeft());
}

bool BrowserGame::RequestClose()
{
    // As a player closes the tab.
    closed_ = ClosePage();
    return closed_;
}

bool BrowserGame::EndsCleanly(int timeoutMs)
{
    // A close that was not requested, or was refused, is not waited for.
    const bool pageClosed = closed_ && WaitForPageClose(timeoutMs);
    const QStringList errors = connection_.PageErrors();
    // The browser is ended before the verdict, so it is not left running on either failure path.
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
