#ifndef MURUTEKA_TESTING_CHROMIUMGAME_H
#define MURUTEKA_TESTING_CHROMIUMGAME_H

#include "devtools.h"
#include "gamedisplay.h"
#include "gameprocess.h"
#include "gameundertest.h"

#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

// The web page's site served on 127.0.0.1 by Python's static server, for a headless browser
// that each game starts afresh: "chromium" or "firefox". MURUTEKA_WEB_SITE names the site's
// folder.
class BrowserDisplay : public GameDisplay
{
public:
    explicit BrowserDisplay(QString browser);
    ~BrowserDisplay() override;
    BrowserDisplay(const BrowserDisplay &) = delete;
    BrowserDisplay &operator=(const BrowserDisplay &) = delete;
    BrowserDisplay(BrowserDisplay &&) = delete;
    BrowserDisplay &operator=(BrowserDisplay &&) = delete;

    QString Name() const override { return browser_; }
    bool IsRunning() const override;
    QString Failure() const override { return failure_; }
    // The game is the page: `binary` is not used.
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;

private:
    QString browser_;
    QProcess server_;
    QString address_;
    QString failure_;
};

// The page in a headless Chromium over the DevTools protocol: the screen from screenshots, keys
// and clicks as input events that name the key as a browser does (key, code, key code and
// location). The protocol cannot hold Num Lock: with it "off" the keypad's keys come as the
// browser gives them then (End, ArrowDown, PageDown).
class ChromiumGame : public GameUnderTest
{
public:
    explicit ChromiumGame(QString address);
    ~ChromiumGame() override;
    ChromiumGame(const ChromiumGame &) = delete;
    ChromiumGame &operator=(const ChromiumGame &) = delete;
    ChromiumGame(ChromiumGame &&) = delete;
    ChromiumGame &operator=(ChromiumGame &&) = delete;

    bool Start(const QStringList &environment = {}, const QStringList &arguments = {}) override;
    // A page has no process of its own to launch apart: launching is loading it.
    bool Launch(const QStringList &environment = {}, const QStringList &arguments = {}) override
    {
        return Start(environment, arguments);
    }
    bool IsRunning() const override { return page_.IsOpen(); }
    qint64 Pid() const override { return browser_.Pid(); }
    double MsSinceStart() const override { return browser_.MsSinceLaunch(); }
    QSize ClientSize() const override { return client_.size(); }
    bool IsShown() const override { return page_.IsOpen(); }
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
    QString Errors() override;

    // How long the page runs before it ends its own match, in seconds.
    static constexpr int DeadlineSeconds = 600;

private:
    bool SendKey(GameKey key, bool down);
    // Ends the browser as a player's close would, so that it takes its helpers down with it.
    void EndBrowser(int timeoutMs);
    bool ConnectToPage(int timeoutMs);

    QString address_;
    QTemporaryDir profile_;
    GameProcess browser_;
    mutable DevTools page_;
    QRect client_;
    bool numLock_ = true;
    int modifiers_ = 0;
    bool closed_ = false;
    bool endedCleanly_ = false;
    QString ending_;
};

#endif
