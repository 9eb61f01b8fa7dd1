#ifndef MURUTEKA_TESTING_BROWSERGAME_H
#define MURUTEKA_TESTING_BROWSERGAME_H

#include "devtools.h"
#include "gameprocess.h"
#include "gameundertest.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRect>
#include <QTemporaryDir>

#include <optional>
#include <set>

// The page in a headless browser that the game starts afresh with a profile of its own, driven
// over a WebSocket JSON protocol: the screen from screenshots, keys and clicks as the protocol's
// input. Each browser's protocol connects, evaluates script, sends input, takes screenshots and
// closes the page in its own way.
class BrowserGame : public GameUnderTest
{
public:
    ~BrowserGame() override;
    BrowserGame(const BrowserGame &) = delete;
    BrowserGame &operator=(const BrowserGame &) = delete;
    BrowserGame(BrowserGame &&) = delete;
    BrowserGame &operator=(BrowserGame &&) = delete;

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    // A page has no process of its own to launch apart: launching is loading it.
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override
    {
        return Start(environment, arguments);
    }
    qint64 Pid() const override { return process_.Pid(); }
    double MsSinceStart() const override { return process_.MsSinceLaunch(); }
    QSize ClientSize() const override { return client_.size(); }
    bool IsShown() const override { return IsRunning(); }
    QImage Grab(const QRect &area) const override;
    double Scale() const override { return 1; }
    bool Press(GameKey key) override { return SendKey(key, true); }
    bool Release(GameKey key) override { return SendKey(key, false); }
    bool SetNumLock(bool on) override;
    bool HoldsNumLock() const override { return false; }
    bool HoldsFastestPace() const override { return true; }
    bool HasPointer() const override { return true; }
    bool Click(QPoint at) override;
    bool RequestClose() override;
    bool EndsCleanly(int timeoutMs) override;
    QString Ending() const override { return ending_; }
    // A page's status: 0 once it has closed cleanly, -1 before and otherwise.
    int ExitCode() const override { return endedCleanly_ ? 0 : -1; }
    // A page writes to no output; what it reports goes to Errors().
    QString Output() override { return {}; }
    QString Errors() override { return connection_.PageErrors().join(QLatin1Char('\n')); }

    // What only a page has, for the page's own tests:
    // the value of a script's expression in the page, as JSON; none when it threw or the page
    // did not answer;
    std::optional<QJsonValue> Script(const QString &expression) const
    {
        return Evaluate(expression);
    }
    // every address that the page and its workers asked for, in order, as the protocol saw the
    // requests go out (from the cache too);
    const QStringList &Requests() const { return requests_; }
    // how many workers the page runs, as the protocol saw them start and end;
    int Workers() const { return static_cast<int>(workers_.size()); }
    // another tab brought to the front, which hides the page, or the page brought back;
    virtual bool SetHidden(bool hidden) = 0;
    // a touch screen in place of the mouse, where the protocol can make one (false otherwise);
    virtual bool EmulateTouchScreen() { return false; }
    // the address the page is served from, its origin and a slash;
    const QString &Address() const { return address_; }
    // the deadline for the next Start;
    void SetDeadline(int seconds) { deadlineSeconds_ = seconds; }
    // `setting` (name=value) added to the query of the page's address, for the next Start.
    void AddToQuery(const QString &setting) { query_ += QLatin1Char('&') + setting; }

    // How long the page runs before it ends its own match, in seconds, unless set otherwise.
    static constexpr int DeadlineSeconds = 600;
    // How long the browser, its connection and the page's form each have to come up.
    static constexpr int StartTimeoutMs = 30000;

protected:
    // `name` for messages, `program` to run; the page is served at `address`, and must say
    // that it takes its events by `path`: "shared-memory" where the server isolates it from
    // other origins, "asyncify" where it does not.
    BrowserGame(QString address, QString path, QString name, QString program);

    const QString &Name() const { return name_; }
    const QTemporaryDir &Profile() const { return profile_; }
    const GameProcess &Browser() const { return process_; }
    DevTools &Connection() const { return connection_; }
    bool NumLock() const { return numLock_; }
    bool Closed() const { return closed_; }
    void SetEnding(QString ending) { ending_ = std::move(ending); }
    void AddRequest(const QString &url) { requests_ << url; }
    void WorkerStarted(const QString &id) { workers_.insert(id); }
    void WorkerEnded(const QString &id) { workers_.erase(id); }

private:
    // The browser's own flags, before the test's arguments and the blank page it opens with.
    virtual QStringList Flags() const = 0;
    // Connects to the browser's blank page once it runs; false with Ending() when it does not.
    virtual bool Connect(int timeoutMs) = 0;
    virtual bool Navigate(const QString &url) = 0;
    // The value of a script's expression, as JSON.
    virtual std::optional<QJsonValue> Evaluate(const QString &expression) const = 0;
    // The protocol's answer to a screenshot of `area` in the page's pixels, whose "data" is the
    // PNG in base64.
    virtual std::optional<QJsonObject> Screenshot(const QRect &area) const = 0;
    virtual bool SendKey(GameKey key, bool down) = 0;
    // A left click at a point of the page.
    virtual bool ClickPage(QPoint at) = 0;
    virtual bool ClosePage() = 0;
    // Waits for what tells that the page has closed, after ClosePage.
    virtual bool WaitForPageClose(int timeoutMs) = 0;

    // Ends the browser as a player's close would, so that it takes its helpers down with it.
    void EndBrowser(int timeoutMs);

    QString address_;
    QString path_;
    QString name_;
    QString program_;
    QString query_;
    QTemporaryDir profile_;
    GameProcess process_;
    mutable DevTools connection_;
    QRect client_;
    bool numLock_ = true;
    bool closed_ = false;
    bool endedCleanly_ = false;
    QString ending_;
    int deadlineSeconds_ = DeadlineSeconds;
    QStringList requests_;
    std::set<QString> workers_;
};

#endif
