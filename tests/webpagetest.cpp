#include "browsergame.h"
#include "flow/matchflow.h"
#include "gamedisplay.h"
#include "gamescreen.h"
#include "gametest.h"
#include "player.h"
#include "rules/matchstate.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

using namespace Screen;

// A failed check that says what the screen showed last, as the helper that failed saw it.
#define VERIFY_SEEN(condition) QVERIFY2(condition, qPrintable(player_->Seen()))

// What only the page has, in a headless browser (MURUTEKA_BACKEND "chromium" or "firefox"): what
// it asks of the network and leaves in the browser's storage, its own deadline, a hidden tab, a
// touch screen.
class WebPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void nothingFetchedOrStoredAfterLoad();
    void deadlineEndsTheMatch();
    void hiddenPageGoesOnAtItsPace();
    void touchScreenAloneIsToldOfTheKeyboard();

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
    // By the page's own clock, which starts as it begins to load.
    const double took = page_->Script(QStringLiteral("performance.now()")).value_or(0).toDouble();
    qInfo("the Worker had ended %.0f ms into the page", took);
    QVERIFY2(took >= deadlineSeconds * 1000.0, qPrintable(QString::number(took)));
    // The page still answers, but the game has gone: a key brings no hand and moves nothing.
    QCOMPARE(page_->Script(QStringLiteral("document.getElementById('Form1') !== null")),
             std::optional<QJsonValue>(true));
    QVERIFY(game_->Tap(GameKey::Main1));
    VERIFY_SEEN(player_->HoldsAt(320));
    QVERIFY2(!HasInk(game_->Grab(Hand1)), qPrintable(player_->Describe()));
}

namespace {

// Keeps, for each frame the page draws, its time and the front line that its bar shows (the last
// blue column), and the times when the page was hidden and shown.
const char *const FrameRecorder = R"(
(() => {
    const bar = document.getElementById('Bar');
    const context = bar.getContext('2d');
    const scale = bar.width / 638;
    const row = Math.round(50 * scale);
    window.murutekaFrames = [];
    window.murutekaHidden = [];
    document.addEventListener('visibilitychange', () => {
        window.murutekaHidden.push(performance.now());
    });
    const sample = () => {
        const pixels = context.getImageData(0, row, bar.width, 1).data;
        let front = -1;
        for (let x = 0; x < bar.width; ++x) {
            if (pixels[4 * x] > 200 && pixels[4 * x + 2] < 50) {
                front = Math.round(x / scale) - 1;
                break;
            }
        }
        window.murutekaFrames.push([performance.now(), front]);
        requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
    return true;
})()
)";

// The time from `from` to `to` that lies outside `hidden`, in ms.
double ShownMs(double from, double to, const QJsonArray &hidden)
{
    const double overlap = std::max(0.0, std::min(to, hidden.at(1).toDouble()) -
                                             std::max(from, hidden.at(0).toDouble()));
    return to - from - overlap;
}

} // namespace

void WebPageTest::hiddenPageGoesOnAtItsPace()
{
    QVERIFY2(StartPage(), qPrintable(player_ ? player_->Seen() : QString()));
    // At the slowest level a push from the middle to the end takes a second.
    VERIFY_SEEN(player_->SetSlowest());
    QCOMPARE(page_->Script(QString::fromLatin1(FrameRecorder)), std::optional<QJsonValue>(true));
    QVERIFY(game_->Tap(GameKey::Pad2));
    VERIFY_SEEN(player_->WaitForFront([](int front) { return front < 300; }, "the push"));
    const auto changes = [this](int count) {
        return [this, count] {
            return page_->Script(QStringLiteral("window.murutekaHidden.length")) ==
                   std::optional<QJsonValue>(count);
        };
    };
    QVERIFY(page_->SetHidden(true));
    VERIFY_SEEN(player_->WaitFor(changes(1), "the page hidden"));
    // Long enough for a third of the push, had the match gone on unseen.
    QTest::qWait(300);
    QVERIFY(page_->SetHidden(false));
    VERIFY_SEEN(player_->WaitFor(changes(2), "the page shown"));
    VERIFY_SEEN(player_->WaitForFront([](int front) { return front == 0; }, "the win"));

    // Between a frame and the one after the next the line moves no faster than a step every
    // threshold's ms of the time the page was shown (the tick counter moves on by more than the
    // threshold, whole ms of at least one less), counted from the frame before them, whose steps
    // may reach the page only with the next; give or take the steps still on their way and the
    // one that comes at once after the page is shown.
    const double leastStepMs = StepThreshold(SlowestLevel);
    constexpr int slackSteps = 5;
    const QJsonArray hidden = page_->Script(QStringLiteral("window.murutekaHidden"))->toArray();
    const QJsonArray frames = page_->Script(QStringLiteral("window.murutekaFrames"))->toArray();
    QStringList moves;
    QStringList faults;
    for (qsizetype i = 3; i < frames.size(); ++i) {
        const double from = frames.at(i - 3).toArray().at(0).toDouble();
        const QJsonArray first = frames.at(i - 2).toArray();
        const QJsonArray last = frames.at(i).toArray();
        const double shown = ShownMs(from, last.at(0).toDouble(), hidden);
        const int moved = first.at(1).toInt() - last.at(1).toInt();
        const int most = FrontStep * (static_cast<int>(shown / leastStepMs) + slackSteps);
        moves << QStringLiteral("%1 px in %2 ms").arg(moved).arg(shown, 0, 'f', 1);
        if (moved > most) {
            faults << moves.last();
        }
    }
    QVERIFY2(
        faults.isEmpty(),
        qPrintable(QStringLiteral("hidden from %1 to %2 ms; too fast: %3; all: %4")
                       .arg(hidden.at(0).toDouble(), 0, 'f', 1)
                       .arg(hidden.at(1).toDouble(), 0, 'f', 1)
                       .arg(faults.join(QLatin1String(", ")), moves.join(QLatin1String(", ")))));
}

void WebPageTest::touchScreenAloneIsToldOfTheKeyboard()
{
    QVERIFY2(StartPage(), qPrintable(player_ ? player_->Seen() : QString()));
    // Whether the note takes room on the screen.
    const auto shown = [this] {
        return page_->Script(QStringLiteral(
                   "document.getElementById('KeyboardNote').getClientRects().length > 0")) ==
               std::optional<QJsonValue>(true);
    };
    const auto gone = [&shown] {
        return !shown();
    };
    // A headless browser has no pointer at all, nor a touch screen.
    QVERIFY(gone());
    if (!page_->EmulateTouchScreen()) {
        QSKIP("the protocol cannot make a touch screen");
    }
    VERIFY_SEEN(player_->WaitFor(shown, "the keyboard's note"));
    // The first key of a keyboard takes it away, and plays.
    QVERIFY(game_->Tap(GameKey::Main1));
    VERIFY_SEEN(player_->WaitFor(gone, "the note gone"));
    VERIFY_SEEN(player_->WaitFor([this] { return HasInk(game_->Grab(Hand1)); }, "a hand"));
}

QTEST_GUILESS_MAIN(WebPageTest)
#include "webpagetest.moc"
