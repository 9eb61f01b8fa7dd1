/*
 * Times the Windows program under Wine against the Linux game on one display and turns the medians
 * into a table. Play takes a single game from its launch to its checked close. MeasureWindows
 * calls it in two phases whose order matters: first with a wineserver for each game, then with one
 * lasting server and the two programs in turns. A game that fails prints its reason to stderr and
 * ends the whole measurement, so no table comes from a partial set. WindowsMissing is for the
 * caller to ask beforehand, as MeasureWindows does not ask it.
 */
#include "winefigures.h"

#include "gamescreen.h"
#include "player.h"
#include "sample.h"
#include "stats.h"
#include "winegame.h"

#include "flow/matchflow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <array>
#include <cstdio>
#include <optional>

namespace {

// A Wine program takes longer to start and to end than a Linux one, more so on a busy machine.
constexpr int StartLimitMs = 30000;
constexpr int WineCloseLimitMs = 10000;
// From the middle past the far end of the bar: 320 + 3 x 107 = 641.
constexpr int StepsToWin = 107;
// The position of a level here indexes the sample arrays, and its number becomes part of a
// figure's key. The targets read key_to_rematch_0 and key_to_rematch_4, so a change here has to be
// made there too.
constexpr std::array<int, 2> Levels{0, Screen::SlowestLevel};
// Where the game paints blue first.
const QRect BarPixel(100, 50, 1, 1);
// The Linux game starts as it would from a shell, with its own settings only.
const QStringList ShellSettings{QStringLiteral("-QT_XCB_NO_MITSHM")};

// Each step waits out its threshold and one ms more, each size of the finish likewise.
double IdealKeyToRematchMs(int level)
{
    // With a step threshold of 9 ms, for example, the match alone takes 107 x (9 + 1) = 1070 ms,
    // and the finish is added to that.
    return StepsToWin * (StepThreshold(level) + 1.0) + FinishSizes * (FinishThreshold(level) + 1.0);
}

struct Game
{
    double StartMs = -1;
    // Stays -1 when Play is given no level, as in the cold games, so only StartMs may be read from
    // those.
    double KeyToRematchMs = -1;
};

// Returning nullopt_t lets one statement both report and fail, whatever the caller's optional
// holds: a Game in Play, a Table in MeasureWindows.
std::nullopt_t Failed(const char *program, const QString &what)
{
    std::fprintf(stderr, "murutekabench: the %s game: %s\n", program, qPrintable(what));
    return std::nullopt;
}

// A game started to its first bar pixel and then, at `level` if any (0, or the slowest set
// after a pause), played from the first player's winning key to the rematch button on the
// screen.
std::optional<Game> Play(X11Game &game, const char *program, const QStringList &environment,
                         std::optional<int> level, int closeLimitMs)
{
    game.WatchClosely();
    if (!game.Start(environment)) {
        return Failed(program, QStringLiteral("no window; it said: ") + game.Errors());
    }
    // The image is the single pixel of BarPixel, so its own coordinates are (0, 0), not those in
    // the window.
    const auto blue = [](const QImage &pixel) {
        return QColor(pixel.pixel(0, 0)) == Screen::Blue;
    };
    Game figures;
    figures.StartMs = game.MsUntil(BarPixel, blue, StartLimitMs);
    if (figures.StartMs < 0) {
        return Failed(program, QStringLiteral("no bar"));
    }
    // Only the slowest level is actively set; at level 0 the comparison is false and SetSlowest is
    // skipped. Any other number would be played at the level the game starts with, so a new entry
    // in Levels needs a step here.
    if (level) {
        Player player(game);
        if (!player.Begin() || (*level == Screen::SlowestLevel && !player.SetSlowest())) {
            return Failed(program, player.Seen());
        }
        // Started after the level is set, so that neither the start-up nor the pause counts
        // towards the match.
        QElapsedTimer clock;
        clock.start();
        if (!player.PlayToWin(true, GameKey::Main1) || !player.AwaitRematch()) {
            return Failed(program, player.Seen());
        }
        // Read before the game is closed, and from nanoseconds to keep the fraction: 1,234,500,000
        // ns becomes 1234.5 ms.
        figures.KeyToRematchMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    // The figures are already taken, but a game that ends badly still loses them.
    const QString ending = game.CloseAndCheck(closeLimitMs);
    if (!ending.isEmpty()) {
        return Failed(program, ending);
    }
    return figures;
}

// The member pointer chooses which of the two times is taken, so one function serves both.
double Median(const std::vector<Game> &games, double Game::*figure)
{
    std::vector<double> samples;
    samples.reserve(games.size());
    for (const Game &game : games) {
        samples.push_back(game.*figure);
    }
    return MedianOf(samples);
}

QString WineVersion()
{
    QProcess wine;
    wine.setStandardErrorFile(QProcess::nullDevice());
    wine.start(QStringLiteral("wine"), {QStringLiteral("--version")});
    // False both when wine could not be started and when it outlasts Qt's default wait of 30
    // seconds. The version is only a note under the table, so neither stops the measurement.
    if (!wine.waitForFinished()) {
        return QStringLiteral("unknown");
    }
    return QString::fromLocal8Bit(wine.readAllStandardOutput()).trimmed();
}

// An absent file gives a JSON null and leaves the rest of the table standing. The Undefined used
// in MeasureWindows marks something else, a column that does not apply to the row.
QJsonValue FileBytes(const char *path)
{
    const QFileInfo file{QString::fromLocal8Bit(path)};
    return file.exists() ? QJsonValue(file.size()) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString WindowsMissing()
{
    // The path is fixed at build time but looked up at run time, so a file deleted since then
    // gives this same answer.
    if (!QFileInfo::exists(QStringLiteral(MURUTEKA_WINDOWS_EXE))) {
        return QStringLiteral("the benchmark was built without the Windows program "
                              "(MURUTEKA_WINDOWS)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("wineserver")).isEmpty()) {
        return QStringLiteral("Wine is not installed");
    }
    return {};
}

// With 5 runs this plays 6 cold games and then 6 x 2 levels x 2 programs = 24 warm ones, of which
// 5 and 20 are counted.
std::optional<Table> MeasureWindows(int runs)
{
    WineDisplay display;
    if (!display.IsRunning()) {
        return Failed("Windows", display.Failure());
    }
    const QString exe = QStringLiteral(MURUTEKA_WINDOWS_EXE);
    const QString linuxGame = QStringLiteral(MURUTEKA_BINARY);
    // The first game of each kind fills the caches and is not counted.
    const auto take = [](const std::optional<Game> &game, int run, std::vector<Game> &games) {
        if (game && run > 0) {
            games.push_back(*game);
        }
        // Tells whether the game succeeded, not whether it was counted: run 0 adds nothing yet
        // returns true, and a failure in run 0 still ends the measurement.
        return game.has_value();
    };

    // Each with a wineserver of its own, started with the game, as the first Windows program
    // after a login starts.
    std::vector<Game> cold;
    // Has to come before StartLastingServer, since with a server already up these starts would no
    // longer be cold.
    for (int run = 0; run <= runs; ++run) {
        const std::unique_ptr<WineGame> windows = display.NewWineGame(exe);
        if (!take(Play(*windows, "Windows", {}, std::nullopt, WineCloseLimitMs), run, cold)) {
            return std::nullopt;
        }
    }

    // Then in one wineserver that stays up, in turns with the Linux game.
    if (!display.StartLastingServer()) {
        return Failed("Windows", display.Failure());
    }
    std::array<std::vector<Game>, Levels.size()> wine;
    std::array<std::vector<Game>, Levels.size()> native;
    // The runs are the outer loop, so a slow drift in the machine's load falls on both levels and
    // both programs instead of on one of them.
    for (int run = 0; run <= runs; ++run) {
        for (std::size_t level = 0; level < Levels.size(); ++level) {
            const std::unique_ptr<WineGame> windows = display.NewWineGame(exe);
            // Set before Play, which takes the game all the way to its close; the later games
            // count on the server still being up.
            windows->KeepServer();
            if (!take(Play(*windows, "Windows", {}, Levels.at(level), WineCloseLimitMs), run,
                      wine.at(level))) {
                return std::nullopt;
            }
            const std::unique_ptr<X11Game> onLinux = display.X11().NewX11Game(linuxGame);
            if (!take(Play(*onLinux, "Linux", ShellSettings, Levels.at(level), CloseTimeoutMs), run,
                      native.at(level))) {
                return std::nullopt;
            }
        }
    }

    const QJsonValue none = QJsonValue::Undefined;
    // The rows added below give their values by position in the order of these columns: ideal,
    // Wine, Linux, ratio, share. A row may stop early, as the start-up ones do, but a gap before a
    // value needs `none`.
    Table table{
        QStringLiteral("windows"),
        QStringLiteral("The Windows program under Wine beside the Linux game, on one Xvfb with "
                       "openbox (medians of %1 games of each kind, in turns)")
            .arg(runs),
        {{QStringLiteral("ideal"), QStringLiteral("ideal"), {}},
         {QStringLiteral("wine"), QStringLiteral("Wine"), {}},
         {QStringLiteral("linux"), QStringLiteral("Linux"), {}},
         {QStringLiteral("wine_to_linux"), QStringLiteral("Wine ÷ Linux"), Unit::Ratio},
         {QStringLiteral("wine_off_linux"), QStringLiteral("Wine off Linux (%)"), Unit::Share}},
        {},
        {QStringLiteral("%1; the prefix made in %2 s.")
             .arg(WineVersion())
             .arg(display.PrefixMs() / 1000, 0, 'f', 1),
         QStringLiteral("The first player's key from the start of a new game: a match of %1 "
                        "steps and the finish, at level 4 after a pause and OK.")
             .arg(StepsToWin),
         QStringLiteral("The warm start-ups are those of these games, both levels'; the others "
                        "each start a wineserver, in games of their own.")}};
    // StartMs is taken before a level is set, so the games of both levels are samples of the same
    // thing and are pooled: 5 runs give 10 starts for each program.
    std::vector<Game> wineStarts;
    std::vector<Game> nativeStarts;
    for (std::size_t level = 0; level < Levels.size(); ++level) {
        const double ideal = IdealKeyToRematchMs(Levels.at(level));
        const double onWine = Median(wine.at(level), &Game::KeyToRematchMs);
        const double onLinux = Median(native.at(level), &Game::KeyToRematchMs);
        // The last value is signed: Wine at 1050 ms against Linux at 1000 ms gives a ratio of 1.05
        // and a share of 0.05, while 950 ms gives -0.05.
        table.Figures.push_back(
            {QStringLiteral("key_to_rematch_%1").arg(Levels.at(level)),
             QStringLiteral("key → rematch button at level %1").arg(Levels.at(level)),
             Unit::Ms,
             {ideal, onWine, onLinux, onWine / onLinux, onWine / onLinux - 1}});
        wineStarts.insert(wineStarts.end(), wine.at(level).begin(), wine.at(level).end());
        nativeStarts.insert(nativeStarts.end(), native.at(level).begin(), native.at(level).end());
    }
    const double warmStart = Median(wineStarts, &Game::StartMs);
    const double nativeStart = Median(nativeStarts, &Game::StartMs);
    table.Figures.push_back({QStringLiteral("startup"),
                             QStringLiteral("start to the first bar pixel, wineserver warm"),
                             Unit::Ms,
                             {none, warmStart, nativeStart, warmStart / nativeStart}});
    table.Figures.push_back({QStringLiteral("startup_cold"),
                             QStringLiteral("the same, with a wineserver of its own"),
                             Unit::Ms,
                             {none, Median(cold, &Game::StartMs)}});
    table.Figures.push_back({QStringLiteral("exe_bytes"),
                             QStringLiteral("muruteka.exe (bytes)"),
                             Unit::Count,
                             {none, FileBytes(MURUTEKA_WINDOWS_EXE)}});
    table.Figures.push_back({QStringLiteral("zip_bytes"),
                             QStringLiteral("the zip for players (bytes)"),
                             Unit::Count,
                             {none, FileBytes(MURUTEKA_WINDOWS_ZIP)}});
    return table;
}
