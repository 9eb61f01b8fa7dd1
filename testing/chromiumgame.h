#ifndef MURUTEKA_TESTING_CHROMIUMGAME_H
#define MURUTEKA_TESTING_CHROMIUMGAME_H

#include "browsergame.h"

// The page in a headless Chromium over the DevTools protocol: keys and clicks as input events
// that name the key as a browser does (key, code, key code and location). The protocol cannot
// hold Num Lock: with it "off" the keypad's keys come as the browser gives them then (End,
// ArrowDown, PageDown).
class ChromiumGame : public BrowserGame
{
public:
    // `path`: how the page must say it takes its events, as BrowserGame has it.
    ChromiumGame(QString address, QString path);

    bool IsRunning() const override { return Connection().IsOpen(); }
    bool SetHidden(bool hidden) override;
    bool EmulateTouchScreen() override;

private:
    QStringList Flags() const override;
    bool Connect(int timeoutMs) override;
    bool Navigate(const QString &url) override;
    std::optional<QJsonValue> Evaluate(const QString &expression) const override;
    std::optional<QJsonObject> Screenshot(const QRect &area) const override;
    bool SendKey(GameKey key, bool down) override;
    bool ClickPage(QPoint at) override;
    bool ClosePage() override;
    bool WaitForPageClose(int timeoutMs) override;

    // The protocol's events: the requests, the workers attached to the page's session.
    void Watch(const QString &method, const QJsonObject &params);

    int modifiers_ = 0;
    // The tab in front of the page while it is hidden.
    QString otherTab_;
};

#endif
