#include "muttergame.h"
#include "player.h"
#include "swaygame.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMap>
#include <QTest>

#include <memory>

// What only GNOME's compositor has: mutter frames no Wayland window itself, so the game, asked
// for no platform in particular, goes to XWayland there, where mutter's frame has a close box
// alone; under a compositor that frames its windows it stays on Wayland.
class MutterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void platformFollowsTheFrame_data();
    void platformFollowsTheFrame();
    void frameOffersMoveAndCloseAlone();

private:
    std::unique_ptr<MutterDisplay> mutter_;
    std::unique_ptr<SwayDisplay> sway_;
};

namespace {

const QString X11Plugin = QStringLiteral("libqxcb.so");
const QString WaylandPlugin = QStringLiteral("libqwayland");

// The platform plugin files of each platform: Qt up to 6.10 has a Wayland plugin for each shell
// integration (libqwayland-generic.so for the desktops'), Qt 6.11 one for all, libqwayland.so.
const QMap<QString, QStringList> PluginFiles{
    {X11Plugin, {X11Plugin}},
    {WaylandPlugin, {QStringLiteral("libqwayland-generic.so"), QStringLiteral("libqwayland.so")}},
};

// The platform plugin that the game has loaded, once it has one of the two; empty when it ended
// or took none in time.
QString LoadedPlugin(const GameUnderTest &game)
{
    QStringList files;
    for (const QStringList &each : PluginFiles) {
        files += each;
    }
    const QString loaded = game.WaitForFile(files, 10000);
    for (auto plugin = PluginFiles.cbegin(); plugin != PluginFiles.cend(); ++plugin) {
        if (!loaded.isEmpty() && plugin.value().contains(loaded)) {
            return plugin.key();
        }
    }
    return {};
}

// The runs of columns with dark ink across the title bar that mutter drew above the client:
// the caption, and one a button. Runs less than 8 pixels apart are one.
QList<QPair<int, int>> TitleInk(const QImage &bar)
{
    constexpr int Gap = 8;
    const int top = bar.height();
    QList<QPair<int, int>> runs;
    // Clear of the frame's edges too.
    for (int column = 2; column < bar.width() - 2; ++column) {
        bool inked = false;
        // The middle of the bar: clear of its rounded corners and the line below it.
        for (int row = top / 4; row < top * 3 / 4 && !inked; ++row) {
            // A frame with an alpha channel (mutter 44 on) is see-through around its rounded
            // corners and casts a shadow into a margin around it: only its opaque bar can hold
            // ink.
            const QRgb pixel = bar.pixel(column, row);
            inked = qAlpha(pixel) == 255 && qGray(pixel) < 128;
        }
        if (!inked) {
            continue;
        }
        if (!runs.isEmpty() && column - runs.last().second <= Gap) {
            runs.last().second = column;
        } else {
            runs.append({column, column});
        }
    }
    return runs;
}

QString Describe(const QList<QPair<int, int>> &runs)
{
    QStringList parts;
    for (const auto &[first, last] : runs) {
        parts.append(QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return parts.isEmpty() ? QStringLiteral("no ink") : parts.join(QLatin1String(", "));
}

} // namespace

void MutterTest::initTestCase()
{
    mutter_ = std::make_unique<MutterDisplay>();
    QVERIFY2(mutter_->IsRunning(), qPrintable(mutter_->Failure()));
    sway_ = std::make_unique<SwayDisplay>();
    QVERIFY2(sway_->IsRunning(), qPrintable(sway_->Failure()));
}

void MutterTest::platformFollowsTheFrame_data()
{
    QTest::addColumn<bool>("underMutter");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("plugin");

    QTest::newRow("mutter") << true << QStringList{} << QStringList{} << X11Plugin;
    QTest::newRow("mutter, -platform wayland")
        << true << QStringList{QStringLiteral("-platform"), QStringLiteral("wayland")}
        << QStringList{} << WaylandPlugin;
    QTest::newRow("mutter, QT_QPA_PLATFORM=wayland")
        << true << QStringList{} << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")}
        << WaylandPlugin;
    QTest::newRow("sway, an X display beside it")
        << false << QStringList{} << QStringList{QStringLiteral("DISPLAY=:0")} << WaylandPlugin;
}

void MutterTest::platformFollowsTheFrame()
{
    QFETCH(bool, underMutter);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, plugin);

    GameDisplay &display = underMutter ? static_cast<GameDisplay &>(*mutter_) : *sway_;
    const std::unique_ptr<GameUnderTest> game = display.NewGame(QStringLiteral(MURUTEKA_BINARY));
    // As a desktop session starts its programs: with no platform named but the row's, which the
    // game then chooses for itself. Only the process is started, as the plugin is what counts.
    const QStringList session{QStringLiteral("XDG_SESSION_TYPE=wayland"),
                              QStringLiteral("-QT_QPA_PLATFORM")};
    QVERIFY2(game->Launch(session + environment, arguments), qPrintable(game->Ending()));
    const QString loaded = LoadedPlugin(*game);
    QVERIFY2(loaded == plugin,
             qPrintable(QStringLiteral("the game loaded \"%1\", not %2; it is %3; it said: %4")
                            .arg(loaded, plugin, game->Ending(), game->Errors())));
    // It is dropped, killed, and runs no leak check; what the sanitizers found until then still
    // counts.
    QCOMPARE(game->SanitizerReports(), QString());
}

// mutter draws the frame of an X11 window with a button for each action it allows there: the
// game's must allow moving and closing and neither minimising nor maximising, its title bar
// must show the caption and the close box alone, and a request to maximise it must leave it as
// it is.
void MutterTest::frameOffersMoveAndCloseAlone()
{
    const std::unique_ptr<MutterGame> game =
        mutter_->NewMutterGame(QStringLiteral(MURUTEKA_BINARY));
    QVERIFY2(game->Start(), qPrintable(QStringLiteral("no window; the game is %1; it said: %2")
                                           .arg(game->Ending(), game->Errors())));
    const XSession &session = mutter_->XWayland();
    const unsigned long window = game->Window();
    QStringList actions;
    QElapsedTimer clock;
    clock.start();
    // The window manager sets the actions once it has taken the window on.
    while (actions.isEmpty() && game->IsRunning() && clock.elapsed() < 10000) {
        actions = session.AtomNames(window, "_NET_WM_ALLOWED_ACTIONS");
        QTest::qWait(20);
    }
    const auto lastSeen = [&] {
        return QStringLiteral("window 0x%1, actions %2; the game said: %3")
            .arg(window, 0, 16)
            .arg(actions.join(QLatin1Char(' ')), game->Errors());
    };
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")) &&
                 actions.contains(QLatin1String("_NET_WM_ACTION_MOVE")),
             qPrintable(lastSeen()));
    for (const char *refused :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
          "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"}) {
        QVERIFY2(!actions.contains(QLatin1String(refused)), qPrintable(lastSeen()));
    }

    // In the pixels: the caption in the middle of the title bar and a single button at its
    // right end, where minimise and maximise would stand beside the close box.
    QList<QPair<int, int>> ink;
    const int width = game->ClientSize().width();
    const auto framed = [&] {
        ink = TitleInk(session.TitleBar(window));
        return ink.size() == 2 && ink.first().first > width / 4 &&
               ink.first().second < width * 3 / 4 && ink.last().first > width - 48;
    };
    clock.restart();
    while (!framed() && clock.elapsed() < 10000) {
        QTest::qWait(20);
    }
    QVERIFY2(framed(),
             qPrintable(QStringLiteral("the title bar's ink, by columns: ") + Describe(ink)));

    const QSize before = game->ClientSize();
    session.RequestMaximise(window);
    QVERIFY2(session.WindowManagerCaughtUp(5000), "mutter never answered for a window's frame");
    const QStringList state = session.AtomNames(window, "_NET_WM_STATE");
    const QSize after = game->ClientSize();
    QVERIFY2(!state.join(QLatin1Char(' ')).contains(QLatin1String("MAXIMIZED")) && after == before,
             qPrintable(QStringLiteral("after the request: state %1, size %2 x %3, before %4 x %5")
                            .arg(state.join(QLatin1Char(' ')))
                            .arg(after.width())
                            .arg(after.height())
                            .arg(before.width())
                            .arg(before.height())));
    // The game closes from mutter's frame as anywhere else.
    QCOMPARE(game->CloseAndCheck(Player::Soon), QString());
}

QTEST_GUILESS_MAIN(MutterTest)
#include "muttertest.moc"
