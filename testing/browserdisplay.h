#ifndef MURUTEKA_TESTING_BROWSERDISPLAY_H
#define MURUTEKA_TESTING_BROWSERDISPLAY_H

#include "browsergame.h"
#include "gamedisplay.h"

#include <QProcess>

// The web page's site served on 127.0.0.1 by the site's own Python server, for a headless
// browser that each game starts afresh: "chromium" or "firefox". An isolated site comes with
// the headers that isolate the page from other origins, with which it shares memory with the
// game's Worker. MURUTEKA_WEB_SITE names the site's folder.
class BrowserDisplay : public GameDisplay
{
public:
    BrowserDisplay(QString browser, bool isolated);
    ~BrowserDisplay() override;
    BrowserDisplay(const BrowserDisplay &) = delete;
    BrowserDisplay &operator=(const BrowserDisplay &) = delete;
    BrowserDisplay(BrowserDisplay &&) = delete;
    BrowserDisplay &operator=(BrowserDisplay &&) = delete;

    QString Name() const override;
    bool IsRunning() const override;
    QString Failure() const override { return failure_; }
    // The game is the page: `binary` is not used.
    std::unique_ptr<GameUnderTest> NewGame(const QString &binary) override;
    // The same, with what only a browser has: the page's query and its script.
    std::unique_ptr<BrowserGame> NewBrowserGame();

private:
    QString browser_;
    bool isolated_ = false;
    QProcess server_;
    QString address_;
    QString failure_;
};

#endif
