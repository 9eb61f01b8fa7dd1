#include "programs.h"

#include "gamescreen.h"
#include "player.h"
#include "sample.h"
#include "stats.h"
#include "x11game.h"

#include <algorithm>
#include <array>

namespace {

// Peak memory is read this long after the start, once the first frame's aftermath is done.
constexpr int MemorySampleMs = 1000;
constexpr int IdleSampleMs = 2000;
constexpr int PlayingSampleMs = 500;
// Where the game and the bare window both paint blue first.
const QRect BarPixel(100, 50, 1, 1);

// Each program starts as it would from a shell, with its own settings only.
const QStringList ShellSettings{QStringLiteral("-QT_XCB_NO_MITSHM")};

struct Starts
{
    QString Program;
    QStringList Arguments;
    std::vector<double> StartMs;
    std::vector<double> RssKiB;
};

// One start of a program to its first bar pixel, and its peak memory a second after the start.
bool StartOnce(X11Display &display, Starts &starts, bool counted)
{
    const std::unique_ptr<X11Game> run = display.NewX11Game(starts.Program);
    run->WatchClosely();
    if (!run->Start(ShellSettings, starts.Arguments)) {
        return false;
    }
    const auto blue = [](const QImage &pixel) {
        return QColor(pixel.pixel(0, 0)) == Screen::Blue;
    };
    const double ms = run->MsUntil(BarPixel, blue, FrameTimeoutMs);
    if (ms < 0) {
        return false;
    }
    Sleep(std::max(SettleMs, MemorySampleMs - static_cast<int>(ms)));
    if (counted) {
        starts.StartMs.push_back(ms);
        starts.RssKiB.push_back(static_cast<double>(run->PeakResidentKiB()));
    }
    return run->CloseAndCheck(CloseTimeoutMs).isEmpty();
}

double CpuShareOver(const GameUnderTest &run, int ms)
{
    const auto cpuSeconds = [&run] {
        return run.CpuSeconds();
    };
    return PerSecondOver(ms, cpuSeconds);
}

// A figure of the game beside the same of the yardsticks, and its ratios to them.
Figure Beside(const QString &key, const QString &label, Unit unit, double game, double bare,
              double text)
{
    return {key, label, unit, {game, bare, text, game / bare, game / text}};
}

Figure Share(const QString &key, const QString &label, double value)
{
    return {key, label, Unit::Share, {value}};
}

// The game paused, then waiting for a rematch after the first player's win: its processor use,
// and its memory after the match beside the yardsticks' at the start.
bool MeasureIdle(X11Display &display, double bareRssKiB, double textRssKiB,
                 std::vector<Figure> &figures)
{
    const std::unique_ptr<X11Game> run = display.NewX11Game(QStringLiteral(MURUTEKA_BINARY));
    Player player(*run);
    if (!player.Start(ShellSettings)) {
        return false;
    }
    // The wait between steps polls the clock, so a match in play keeps one core busy.
    const double playing = CpuShareOver(*run, PlayingSampleMs);
    if (!player.Pause()) {
        return false;
    }
    Sleep(SettleMs);
    const double paused = CpuShareOver(*run, IdleSampleMs);

    // Enter on the slider confirms the speed; then the first player's rock wins alone.
    const auto resumed = [&player] {
        return player.SpeedControlsHidden();
    };
    if (!run->Tap(GameKey::Enter) || !player.WaitFor(resumed, "the speed controls to go") ||
        !player.PlayToWin(true, GameKey::Main1) || !player.AwaitRematch()) {
        return false;
    }
    Sleep(SettleMs);
    const double awaiting = CpuShareOver(*run, IdleSampleMs);
    figures.push_back(Beside(QStringLiteral("peak_rss_after_match"),
                             QStringLiteral("peak resident memory after a whole match"), Unit::KiB,
                             static_cast<double>(run->PeakResidentKiB()), bareRssKiB, textRssKiB));
    figures.push_back(Share(QStringLiteral("cpu_playing"),
                            QStringLiteral("CPU while playing, of a core"), playing));
    figures.push_back(
        Share(QStringLiteral("cpu_paused"), QStringLiteral("CPU while paused, of a core"), paused));
    figures.push_back(Share(QStringLiteral("cpu_awaiting_rematch"),
                            QStringLiteral("CPU while the rematch button waits, of a core"),
                            awaiting));
    return run->CloseAndCheck(CloseTimeoutMs).isEmpty();
}

} // namespace

std::optional<Table> MeasurePrograms(X11Display &display, int runs,
                                     const QStringList &textArguments, bool idle)
{
    const QString bare = QStringLiteral(BARE_WINDOW_BINARY);
    // The bare window, the text floor and the game take turns in that order.
    std::array<Starts, 3> starts{{{bare, {}, {}, {}},
                                  {bare, textArguments, {}, {}},
                                  {QStringLiteral(MURUTEKA_BINARY), {}, {}, {}}}};
    const Starts &bareStarts = starts[0];
    const Starts &textStarts = starts[1];
    const Starts &gameStarts = starts[2];
    // A first start of each fills the caches; it is not counted.
    for (int run = 0; run <= runs; ++run) {
        for (Starts &each : starts) {
            if (!StartOnce(display, each, run > 0)) {
                return std::nullopt;
            }
        }
    }
    const auto medians = [&](const QString &key, const QString &label, Unit unit,
                             std::vector<double> Starts::*samples) {
        return Beside(key, label, unit, MedianOf(gameStarts.*samples),
                      MedianOf(bareStarts.*samples), MedianOf(textStarts.*samples));
    };
    Table table{
        QStringLiteral("programs"),
        QStringLiteral(
            "Programs (median of %1 interleaved starts each; memory 1 s after the start)")
            .arg(runs),
        {{QStringLiteral("game"), QStringLiteral("game"), {}},
         {QStringLiteral("bare"), QStringLiteral("bare"), {}},
         {QStringLiteral("text_floor"), QStringLiteral("text floor"), {}},
         {QStringLiteral("game_to_bare"), QStringLiteral("÷ bare"), Unit::Ratio},
         {QStringLiteral("game_to_text_floor"), QStringLiteral("÷ text floor"), Unit::Ratio}},
        {medians(QStringLiteral("startup"), QStringLiteral("start to the first bar pixel"),
                 Unit::Ms, &Starts::StartMs),
         medians(QStringLiteral("peak_rss"), QStringLiteral("peak resident memory"), Unit::KiB,
                 &Starts::RssKiB)},
        {},
    };
    if (idle && !MeasureIdle(display, MedianOf(bareStarts.RssKiB), MedianOf(textStarts.RssKiB),
                             table.Figures)) {
        return std::nullopt;
    }
    return table;
}
