#include "screenreadercost.h"

#include "player.h"
#include "screenreader.h"
#include "stats.h"
#include "x11game.h"

#include <QElapsedTimer>
#include <QProcess>

#include <memory>

namespace {

constexpr int CloseTimeoutMs = 15000;
constexpr int SessionLimitMs = 10000;

const QString RematchButton = QStringLiteral("もういっちょ！(Press Enter or Space)");

// A D-Bus session of its own for the programs that this process starts, as a desktop has one:
// the accessibility bus, Orca and the game meet there. Put back as it was when it ends.
class DBusSession
{
public:
    DBusSession() : previous_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {}
    ~DBusSession()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
        if (previous_.isEmpty()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
        }
    }
    DBusSession(const DBusSession &) = delete;
    DBusSession &operator=(const DBusSession &) = delete;
    DBusSession(DBusSession &&) = delete;
    DBusSession &operator=(DBusSession &&) = delete;

    bool Start()
    {
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(SessionLimitMs)) {
            return false;
        }
        const QByteArray address = daemon_.readLine().trimmed();
        if (address.isEmpty()) {
            return false;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return true;
    }

private:
    QByteArray previous_;
    QProcess daemon_;
};

// The ms from the first player's winning key to the rematch button on the screen, in a new
// game; with Orca listening, it must also have spoken the button. Orca starts afresh for each
// game: Orca 48 takes an object of a new program for dead for a minute when it happens to lie
// where one of the last program's lay, and would miss the button. Negative on a failure.
double KeyToRematch(X11Display &display, bool withOrca)
{
    std::unique_ptr<ScreenReader> orca;
    if (withOrca) {
        orca = std::make_unique<ScreenReader>();
        if (!orca->Start(display.Display())) {
            return -1;
        }
    }
    const std::unique_ptr<X11Game> game = display.NewX11Game(QStringLiteral(MURUTEKA_BINARY));
    Player player(*game);
    if (!player.Start({QStringLiteral("-QT_XCB_NO_MITSHM"),
                       QStringLiteral("-QT_LINUX_ACCESSIBILITY_ALWAYS_ON")})) {
        return -1;
    }
    if (orca != nullptr) {
        orca->SkipSpoken();
    }
    QElapsedTimer clock;
    clock.start();
    if (!player.PlayToWin(true, GameKey::Main1) || !player.AwaitRematch()) {
        return -1;
    }
    const double took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (orca != nullptr && !orca->HearMatch(ScreenReader::Button(RematchButton), Player::Soon)) {
        return -1;
    }
    return game->CloseAndCheck(CloseTimeoutMs).isEmpty() ? took : -1;
}

// The median of `runs` games after one that fills the caches.
double MedianKeyToRematch(X11Display &display, int runs, bool withOrca)
{
    std::vector<double> samples;
    for (int run = 0; run <= runs; ++run) {
        const double took = KeyToRematch(display, withOrca);
        if (took < 0) {
            return -1;
        }
        if (run > 0) {
            samples.push_back(took);
        }
    }
    return MedianOf(samples);
}

} // namespace

std::optional<Table> MeasureScreenReader(int runs)
{
    DBusSession session;
    X11Display display(QSize(1024, 768), WindowManager::Openbox);
    if (!session.Start() || !display.IsRunning()) {
        return std::nullopt;
    }
    // Without Orca first: once Orca has run, the session's accessibility stays switched on.
    const double without = MedianKeyToRematch(display, runs, false);
    if (without < 0) {
        return std::nullopt;
    }
    const double with = MedianKeyToRematch(display, runs, true);
    if (with < 0) {
        return std::nullopt;
    }
    return Table{QStringLiteral("screen_reader"),
                 QStringLiteral("Orca's cost, fastest level, under openbox"),
                 {{QStringLiteral("without"), QStringLiteral("without Orca"), {}},
                  {QStringLiteral("orca"), QStringLiteral("with Orca"), {}},
                  {QStringLiteral("ratio"), QStringLiteral("with / without"), Unit::Ratio}},
                 {{QStringLiteral("key_to_rematch"),
                   QStringLiteral("key → rematch button on screen (median)"),
                   Unit::Ms,
                   {without, with, with / without}}},
                 {QStringLiteral("The first player's key from the start of a new game: a match "
                                 "of 107 steps and the finish; with Orca, the button spoken "
                                 "too.")}};
}
