#ifndef MURUTEKA_TESTING_FIREFOXGAME_H
#define MURUTEKA_TESTING_FIREFOXGAME_H

#include "devtools.h"
#include "gameprocess.h"
#include "gameundertest.h"

#include <QJsonValue>
#include <QRect>
#include <QTemporaryDir>

#include <optional>

// The page in a headless Firefox ESR over WebDriver BiDi: the screen from screenshots, keys as
// WebDriver's key values, which name the key and where it lies (the keypad's own values with
// Num Lock "off", which the protocol cannot hold), clicks as pointer actions.
class FirefoxGame : public GameUnderTest
{
public:
    explicit FirefoxGame(QString address);
    ~FirefoxGame() override;
    FirefoxGame(const FirefoxGame &) = delete;
    FirefoxGame &operator=(const FirefoxGame &) = delete;
    FirefoxGame(FirefoxGame &&) = delete;
    FirefoxGame &operator=(FirefoxGame &&) = delete;

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    // A page has no process of its own to launch apart: launching is loading it.
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override
    {
        return Start(environment, arguments);
    }
    bool IsRunning() const override { return !closed_ && browser_.IsOpen(); }
    qint64 Pid() const override { return process_.Pid(); }
    double MsSinceStart() const override { return process_.MsSinceLaunch(); }
    QSize ClientSize() const override { return client_.size(); }
    bool IsShown() const override { return IsRunning(); }
    QImage Grab(const QRect &area) const override;
    double Scale() const override { return 1; }
    bool Press(GameKey key) override;
    bool Release(GameKey key) override;
    bool SetNumLock(bool on) override;
    bool HoldsNumLock() const override { return false; }
    bool HasPointer() const override { return true; }
    bool Click(QPoint at) override;
    bool RequestClose() override;
    bool EndsCleanly(int timeoutMs) override;
    QString Ending() const override { return ending_; }
    // A page's status: 0 once it has closed cleanly, -1 before and otherwise.
    int ExitCode() const override { return endedCleanly_ ? 0 : -1; }
    // A page writes to no output; what it reports goes to Errors().
    QString Output() override { return {}; }
    QString Errors() override { return browser_.PageErrors().join(QLatin1Char('\n')); }

private:
    bool Connect(int timeoutMs);
    // The value of a script's expression, as JSON.
    std::optional<QJsonValue> Evaluate(const QString &expression) const;
    bool SendKey(GameKey key, bool down);
    void EndBrowser(int timeoutMs);

    QString address_;
    QTemporaryDir profile_;
    GameProcess process_;
    mutable DevTools browser_;
    QString context_;
    QRect client_;
    bool numLock_ = true;
    bool closed_ = false;
    bool endedCleanly_ = false;
    QString ending_;
};

#endif
