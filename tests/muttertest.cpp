#include "waylandsession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

private:
    std::unique_ptr<WaylandSession> mutter_;
    std::unique_ptr<WaylandSession> sway_;
};

namespace {

const QString X11Plugin = QStringLiteral("libqxcb.so");
const QString WaylandPlugin = QStringLiteral("libqwayland-generic.so");

// The platform plugin that the process has loaded, once it has one of the two; empty when it
// ended or took none in time.
QString LoadedPlugin(const QProcess &game)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(game.processId()));
    QElapsedTimer clock;
    clock.start();
    while (game.state() == QProcess::Running && clock.elapsed() < 10000) {
        if (maps.open(QIODevice::ReadOnly)) {
            const QByteArray mapped = maps.readAll();
            maps.close();
            for (const QString &plugin : {X11Plugin, WaylandPlugin}) {
                if (mapped.contains(plugin.toLatin1())) {
                    return plugin;
                }
            }
        }
        QTest::qWait(10);
    }
    return {};
}

} // namespace

void MutterTest::initTestCase()
{
    mutter_ = std::make_unique<WaylandSession>(1, WaylandSession::Compositor::Mutter);
    QVERIFY2(mutter_->IsRunning(), qPrintable(mutter_->Failure()));
    sway_ = std::make_unique<WaylandSession>();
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

    const WaylandSession &session = underMutter ? *mutter_ : *sway_;
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
    // As a desktop session starts its programs.
    session.Prepare(game, QStringLiteral(MURUTEKA_BINARY), arguments,
                    QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland")} + environment);
    game.start();
    QVERIFY(game.waitForStarted());
    const QString loaded = LoadedPlugin(game);
    game.kill();
    game.waitForFinished();
    QVERIFY2(loaded == plugin,
             qPrintable(QStringLiteral("the game loaded \"%1\", not %2; it said: %3")
                            .arg(loaded, plugin, QString::fromLocal8Bit(game.readAll()))));
}

QTEST_GUILESS_MAIN(MutterTest)
#include "muttertest.moc"
