#ifndef MURUTEKA_TESTING_FIREFOXGAME_H
#define MURUTEKA_TESTING_FIREFOXGAME_H

#include "browsergame.h"

// The page in a headless Firefox ESR over WebDriver BiDi: keys as WebDriver's key values, which
// name the key and where it lies (the keypad's own values with Num Lock "off", which the
// protocol cannot hold), clicks as pointer actions.
class FirefoxGame : public BrowserGame
{
public:
    // `path`: how the page must say it takes its events, as BrowserGame has it.
    FirefoxGame(QString address, QString path);

    // The session's socket may outlive the page's tab.
    bool IsRunning() const override { return !Closed() && Connection().IsOpen(); }
    bool SetHidden(bool hidden) override;

private:
    QStringList Flags() const override;
    bool Connect(int timeoutMs) override;
    bool Navigate(const QString &url) override;
    std::optional<QJsonValue> Evaluate(const QString &expression) const override;
    std::optional<QJsonObject> Screenshot(const QRect &area) const override;
    bool SendKey(GameKey key, bool down) override;
    bool ClickPage(QPoint at) override;
    bool ClosePage() override;
    bool WaitForPageClose(int /*timeoutMs*/) override { return true; }

    // The protocol's events: the requests, the workers' realms.
    void Watch(const QString &method, const QJsonObject &params);

    QString context_;
    // The tab in front of the page while it is hidden.
    QString otherTab_;
};

#endif
