#include "gamescreen.h"
#include "kwingame.h"
#include "player.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace {

// A refused maximise changes nothing; one that KWin carried out shows within this.
constexpr int MaximiseLimitMs = 1000;

QLatin1String Yes(bool flag)
{
    return QLatin1String(flag ? "yes" : "no");
}

QString Describe(const KWinWindow &window)
{
    const auto rect = [](const QRect &r) {
        return QStringLiteral("%1 x %2 at (%3, %4)")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x())
            .arg(r.y());
    };
    return QStringLiteral("\"%1\": frame %2, client %3; decorated %4, close %5, minimise %6, "
                          "maximise %7, resize %8, maximised %9")
        .arg(window.caption, rect(window.frame), rect(window.client))
        .arg(Yes(window.decorated))
        .arg(Yes(window.closeable))
        .arg(Yes(window.minimizable))
        .arg(Yes(window.maximizable))
        .arg(Yes(window.resizeable))
        .arg(Yes(window.maximized));
}

} // namespace

// What only KWin shows: the frame it draws around the game (Breeze's) and what it offers there,
// and its answer to a maximise; natively on Qt's Wayland plugin and through XWayland. The
// phases themselves run on KWin through phasestest.
class KWinTest : public QObject
{
    Q_OBJECT

private slots:
    void frameOffersCloseAndMinimise_data();
    void frameOffersCloseAndMinimise();
    void maximiseIsRefused_data();
    void maximiseIsRefused();

private:
    // Starts the game on a KWin of its own, natively or through XWayland.
    bool StartGame(bool xwayland);

    std::unique_ptr<KWinDisplay> display_;
    std::unique_ptr<KWinGame> game_;
};

bool KWinTest::StartGame(bool xwayland)
{
    game_.reset();
    display_ = std::make_unique<KWinDisplay>(xwayland);
    if (!display_->IsRunning()) {
        qWarning("%s", qPrintable(display_->Failure()));
        return false;
    }
    game_ = display_->NewKWinGame(QStringLiteral(MURUTEKA_BINARY));
    if (!game_->Start()) {
        qWarning("no window; it is %s; it said: %s", qPrintable(game_->Ending()),
                 qPrintable(game_->Errors()));
        return false;
    }
    return true;
}

void KWinTest::frameOffersCloseAndMinimise_data()
{
    QTest::addColumn<bool>("xwayland");
    QTest::newRow("Wayland") << false;
    QTest::newRow("XWayland") << true;
}

void KWinTest::frameOffersCloseAndMinimise()
{
    QFETCH(bool, xwayland);
    QVERIFY(StartGame(xwayland));
    const KWinWindow window = game_->Window();
    const QString seen = Describe(window);
    QCOMPARE(window.caption, QStringLiteral("ムルテカ"));
    QCOMPARE(window.client.size(), QSize(638, 444));
    // KWin's own frame, title bar and all, around the client area: the game draws none.
    QVERIFY2(window.decorated, qPrintable(seen));
    QVERIFY2(window.frame.contains(window.client) && window.client.top() > window.frame.top() + 10,
             qPrintable(seen));
    // Close, and minimise, which KWin offers every window by its own policy; neither maximise
    // nor resizing.
    QVERIFY2(window.closeable && window.minimizable, qPrintable(seen));
    QVERIFY2(!window.maximizable && !window.resizeable && !window.maximized, qPrintable(seen));
    QCOMPARE(game_->CloseAndCheck(Player::Soon), QString());
}

void KWinTest::maximiseIsRefused_data()
{
    frameOffersCloseAndMinimise_data();
}

void KWinTest::maximiseIsRefused()
{
    QFETCH(bool, xwayland);
    QVERIFY(StartGame(xwayland));
    Player player(*game_);
    QVERIFY2(player.Begin(), qPrintable(player.Seen()));
    const KWinWindow before = game_->WindowNow();
    QVERIFY(game_->RequestMaximise());
    KWinWindow now = game_->WindowNow();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < MaximiseLimitMs && now.frame == before.frame &&
           now.client == before.client && !now.maximized) {
        now = game_->WindowNow();
    }
    QVERIFY2(
        now.frame == before.frame && now.client == before.client && !now.maximized,
        qPrintable(QStringLiteral("before: %1; after: %2").arg(Describe(before), Describe(now))));
    // The game plays on in its window as before.
    QVERIFY(game_->Tap(GameKey::Main1));
    const auto pushed = [](int front) {
        return front > 350;
    };
    QVERIFY2(player.WaitForFront(pushed, "the first player's push"), qPrintable(player.Seen()));
    QCOMPARE(game_->CloseAndCheck(Player::Soon), QString());
}

QTEST_GUILESS_MAIN(KWinTest)
#include "kwintest.moc"
