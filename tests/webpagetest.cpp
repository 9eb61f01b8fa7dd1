#include "browsergame.h"
#include "gamedisplay.h"
#include "gamescreen.h"
#include "gametest.h"
#include "player.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Screen;

// A failed check that says what the screen showed last, as the helper that failed saw it.
#define VERIFY_SEEN(condition) QVERIFY2(condition, qPrintable(player_->Seen()))

// What only the page has, in a headless browser (MURUTEKA_BACKEND "chromium" or "firefox"): what
// it asks of the network and leaves in the browser's storage, its own deadline.
class WebPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void nothingFetchedOrStoredAfterLoad();
    void deadlineEndsTheMatch();

private:
    // A new page with its player, started as Player::Start does, ending its match itself after
    // `deadlineSeconds`.
    bool StartPage(int deadlineSeconds = BrowserGame::DeadlineSeconds);

    std::unique_ptr<GameDisplay> display_;
    std::unique_ptr<GameUnderTest> game_;
    BrowserGame *page_ = nullptr;
    std::unique_ptr<Player> player_;
};

void WebPageTest::initTestCase()
{
    const QString backend = qEnvironmentVariable("MURUTEKA_BACKEND", QStringLiteral("chromium"));
    display_ = MakeDisplay(backend);
    QVERIFY2(display_, qPrintable(QStringLiteral("no backend \"%1\"").arg(backend)));
    QVERIFY2(display_->IsRunning(), qPrintable(display_->Failure()));
    qInfo("on %s", qPrintable(display_->Name()));
}

void WebPageTest::cleanup()
{
    page_ = nullptr;
    const QString ending = EndTestGame(game_, player_);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

bool WebPageTest::StartPage(int deadlineSeconds)
{
    game_ = display_->NewGame(QString());
    page_ = dynamic_cast<BrowserGame *>(game_.get());
    if (page_ == nullptr) {
        qWarning("%s is no browser", qPrintable(display_->Name()));
        return false;
    }
    page_->SetDeadline(deadlineSeconds);
    player_ = std::make_unique<Player>(*game_);
    return player_->Start();
}

void WebPageTest::nothingFetchedOrStoredAfterLoad()
{
    QVERIFY2(StartPage(), qPrintable(player_ ? player_->Seen() : QString()));
    const qsizetype loaded = page_->Requests().size();
    // Every phase: a win, its finish and the rematch, the pause with the slider, a slow win.
    VERIFY_SEEN(player_->PlayToWin(false, GameKey::Pad2));
    VERIFY_SEEN(player_->AwaitRematch());
    QVERIFY(game_->Tap(GameKey::Enter));
    VERIFY_SEEN(player_->DrawShouts());
    VERIFY_SEEN(player_->SetSlowest());
    VERIFY_SEEN(player_->PlayToWin(true, GameKey::Main1));
    VERIFY_SEEN(player_->AwaitRematch());

    // The page asks for each of the site's files once at most (the icon may come after the
    // load), for nothing else, and never of another origin. A data: address holds its own
    // content.
    const QStringList site = QDir(qEnvironmentVariable("MURUTEKA_WEB_SITE")).entryList(QDir::Files);
    const QStringList requests = page_->Requests();
    QStringList faults;
    QMap<QString, int> times;
    for (const QString &request : requests) {
        const QUrl url(request);
        if (url.scheme() == QLatin1String("data")) {
            continue;
        }
        if (!request.startsWith(page_->Address())) {
            faults << QStringLiteral("another origin: %1").arg(request);
            continue;
        }
        QString file = url.path().mid(1);
        if (file.isEmpty()) {
            file = QStringLiteral("index.html");
        }
        if (!site.contains(file)) {
            faults << QStringLiteral("not the site's: %1").arg(request);
        } else if (++times[file] > 1) {
            faults << QStringLiteral("again: %1").arg(request);
        }
    }
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1\n(%2 of the requests while loading: %3)")
                            .arg(faults.join(QLatin1Char('\n')))
                            .arg(loaded)
                            .arg(requests.join(QLatin1String(", ")))));
    // The page and its Worker are among them: the protocol sees the requests at all.
    QVERIFY2(times.value(QStringLiteral("index.html")) == 1 && times.size() >= 3,
             qPrintable(requests.join(QLatin1String(", "))));

    // Nothing is kept in the browser: no cookie, no storage of any kind, no service worker.
    const std::optional<QJsonValue> stored = page_->Script(QStringLiteral(
        "(async () => ({ cookies: document.cookie, local: localStorage.length,"
        " session: sessionStorage.length,"
        " databases: (await indexedDB.databases()).map((database) => database.name),"
        " caches: await caches.keys(),"
        " serviceWorkers: (await navigator.serviceWorker.getRegistrations()).length }))()"));
    QVERIFY(stored.has_value());
    const QJsonObject nothing{
        {QStringLiteral("cookies"), QString()},   {QStringLiteral("local"), 0},
        {QStringLiteral("session"), 0},           {QStringLiteral("databases"), QJsonArray()},
        {QStringLiteral("caches"), QJsonArray()}, {QStringLiteral("serviceWorkers"), 0}};
    QVERIFY2(stored->toObject() == nothing,
             QJsonDocument(stored->toObject()).toJson(QJsonDocument::Compact).constData());
}

void WebPageTest::deadlineEndsTheMatch()
{
    // Long enough for a loaded machine to start the browser and load the page first.
    constexpr int deadlineSeconds = 5;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(StartPage(deadlineSeconds), qPrintable(player_ ? player_->Seen() : QString()));
    QCOMPARE(page_->Workers(), 1);
    // Nobody plays: the match runs on, stepping, until the page ends it. The page answers
    // the driver all along, which also takes in the protocol's news of the Worker.
    const auto ended = [this] {
        return page_->Script(QStringLiteral("true")) == std::optional<QJsonValue>(true) &&
               page_->Workers() == 0;
    };
    VERIFY_SEEN(
        player_->WaitFor(ended, "the game's Worker ended", deadlineSeconds * 1000 + Player::Soon));
    const qint64 took = clock.elapsed();
    qInfo("the Worker ended %lld ms after the page began to load", took);
    QVERIFY2(took >= deadlineSeconds * 1000, qPrintable(QString::number(took)));
    // The page still answers, but the game has gone: a key brings no hand and moves nothing.
    QCOMPARE(page_->Script(QStringLiteral("document.getElementById('Form1') !== null")),
             std::optional<QJsonValue>(true));
    QVERIFY(game_->Tap(GameKey::Main1));
    VERIFY_SEEN(player_->HoldsAt(320));
    QVERIFY2(!HasInk(game_->Grab(Hand1)), qPrintable(player_->Describe()));
}

QTEST_GUILESS_MAIN(WebPageTest)
#include "webpagetest.moc"
