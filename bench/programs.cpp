#include "programs.h"

#include "gamescreen.h"
#include "programrun.h"
#include "sample.h"
#include "stats.h"
#include "xsession.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace {

// Peak memory is read this long after the start, once the first frame's aftermath is done.
constexpr int MemorySampleMs = 1000;
constexpr int IdleSampleMs = 2000;
constexpr int PlayingSampleMs = 500;

struct Starts
{
    QString Program;
    QStringList Arguments;
    std::vector<double> StartMs;
    std::vector<double> RssKiB;
};

// One start of a program to its first bar pixel, and its peak memory a second after the start.
bool StartOnce(const QString &display, Starts &starts, bool counted)
{
    ProgramRun run(starts.Program, starts.Arguments, display);
    const double ms = run.WaitForBar(FrameTimeoutMs);
    if (ms < 0) {
        return false;
    }
    Sleep(std::max(SettleMs, MemorySampleMs - static_cast<int>(ms)));
    if (counted) {
        starts.StartMs.push_back(ms);
        starts.RssKiB.push_back(run.PeakRssKiB());
    }
    return run.Close(CloseTimeoutMs);
}

double CpuShareOver(const ProgramRun &run, int ms)
{
    const auto cpuSeconds = [&run] {
        return run.CpuSeconds();
    };
    return PerSecondOver(ms, cpuSeconds);
}

bool WaitForChange(const XSession &x, unsigned long window, const QRect &area, const QImage &before,
                   bool changed)
{
    const auto done = [&](const QImage &now) {
        return (now != before) == changed;
    };
    return x.WaitFor(window, area, done, FrameTimeoutMs);
}

// The game paused, then waiting for a rematch after the first player's win.
bool MeasureIdle(const QString &display, ProgramFigures &figures)
{
    ProgramRun run(QStringLiteral(MURUTEKA_BINARY), {}, display);
    if (run.WaitForBar(FrameTimeoutMs) < 0) {
        return false;
    }
    const XSession x(display);
    x.Focus(run.WindowId());
    const QImage noOk = x.Grab(run.WindowId(), Screen::Command1);
    const QImage noRematch = x.Grab(run.WindowId(), Screen::Command2);

    // The wait between steps polls the clock, so a match in play keeps one core busy.
    figures.PlayingShare = CpuShareOver(run, PlayingSampleMs);
    x.Tap(XK_Escape);
    if (!WaitForChange(x, run.WindowId(), Screen::Command1, noOk, true)) {
        return false;
    }
    Sleep(SettleMs);
    figures.PausedShare = CpuShareOver(run, IdleSampleMs);

    // Enter on the slider confirms the speed; then the first player's rock wins alone.
    x.Tap(XK_Return);
    if (!WaitForChange(x, run.WindowId(), Screen::Command1, noOk, false)) {
        return false;
    }
    x.Tap(XK_1);
    if (!WaitForChange(x, run.WindowId(), Screen::Command2, noRematch, true)) {
        return false;
    }
    Sleep(SettleMs);
    figures.AwaitingShare = CpuShareOver(run, IdleSampleMs);
    figures.GameRssAfterMatchKiB = run.PeakRssKiB();
    return run.Close(CloseTimeoutMs);
}

// A figure of the game beside the same of the yardsticks, and its ratios to them.
Figure Beside(const QString &key, const QString &label, Unit unit, double game, double bare,
              double text)
{
    return {key, label, unit, {game, bare, text, game / bare, game / text}};
}

} // namespace

std::optional<ProgramFigures> MeasurePrograms(const QString &display, int runs,
                                              const QStringList &textArguments, bool idle)
{
    const QString bare = QStringLiteral(BARE_WINDOW_BINARY);
    std::array<Starts, 3> starts{{{bare, {}, {}, {}},
                                  {bare, textArguments, {}, {}},
                                  {QStringLiteral(MURUTEKA_BINARY), {}, {}, {}}}};
    // A first start of each fills the caches; it is not counted.
    for (int run = 0; run <= runs; ++run) {
        for (Starts &each : starts) {
            if (!StartOnce(display, each, run > 0)) {
                return std::nullopt;
            }
        }
    }
    ProgramFigures figures;
    figures.Runs = runs;
    figures.BareStartMs = MedianOf(starts[0].StartMs);
    figures.BareRssKiB = MedianOf(starts[0].RssKiB);
    figures.TextStartMs = MedianOf(starts[1].StartMs);
    figures.TextRssKiB = MedianOf(starts[1].RssKiB);
    figures.GameStartMs = MedianOf(starts[2].StartMs);
    figures.GameRssKiB = MedianOf(starts[2].RssKiB);
    if (idle && !MeasureIdle(display, figures)) {
        return std::nullopt;
    }
    return figures;
}

Table ProgramTable(const ProgramFigures &figures)
{
    const ProgramFigures &f = figures;
    return {
        QStringLiteral("programs"),
        QStringLiteral(
            "Programs (median of %1 interleaved starts each; memory 1 s after the start)")
            .arg(f.Runs),
        {{QStringLiteral("game"), QStringLiteral("game"), {}},
         {QStringLiteral("bare"), QStringLiteral("bare"), {}},
         {QStringLiteral("text_floor"), QStringLiteral("text floor"), {}},
         {QStringLiteral("game_to_bare"), QStringLiteral("÷ bare"), Unit::Ratio},
         {QStringLiteral("game_to_text_floor"), QStringLiteral("÷ text floor"), Unit::Ratio}},
        {Beside(QStringLiteral("startup"), QStringLiteral("start to the first bar pixel"), Unit::Ms,
                f.GameStartMs, f.BareStartMs, f.TextStartMs),
         Beside(QStringLiteral("peak_rss"), QStringLiteral("peak resident memory"), Unit::KiB,
                f.GameRssKiB, f.BareRssKiB, f.TextRssKiB),
         Beside(QStringLiteral("peak_rss_after_match"),
                QStringLiteral("peak resident memory after a whole match"), Unit::KiB,
                f.GameRssAfterMatchKiB, f.BareRssKiB, f.TextRssKiB),
         {QStringLiteral("cpu_playing"),
          QStringLiteral("CPU while playing, of a core"),
          Unit::Share,
          {f.PlayingShare}},
         {QStringLiteral("cpu_paused"),
          QStringLiteral("CPU while paused, of a core"),
          Unit::Share,
          {f.PausedShare}},
         {QStringLiteral("cpu_awaiting_rematch"),
          QStringLiteral("CPU while the rematch button waits, of a core"),
          Unit::Share,
          {f.AwaitingShare}}},
        {},
    };
}
