/*
 * Measures the web page in headless Chromium and Firefox and lays the results out as two tables,
 * start-up and step pace, for the benchmark's report. For each browser, MeasureBrowsers first
 * times a series of page loads, then plays one longer match and reads the step intervals out of
 * the page's own record. The raw numbers gather in one BrowserRuns per browser, and StartupTable
 * and StepTable turn them into figures once both browsers are done. Browsers and Levels fix the
 * order of the results and of the columns, so those indexes must agree throughout. Any failure
 * travels up through the `failure` string and ends the whole measurement without partial tables.
 */
#include "browserfigures.h"

#include "browserdisplay.h"
#include "browsergame.h"
#include "flow/matchflow.h"
#include "gamescreen.h"
#include "player.h"
#include "sample.h"
#include "stats.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>

#include <algorithm>
#include <array>

namespace {

// These names pick the display's browser and also form the column keys, such as "chromium_0", so
// renaming one changes the keys in the report.
constexpr std::array<const char *, 2> Browsers{"chromium", "firefox"};
// In the order they are played: TimeSteps expects a fresh page to stand at level 0 and then moves
// it to the slowest, so the two entries cannot be swapped.
constexpr std::array<int, 2> Levels{0, Screen::SlowestLevel};
// Intervals not counted after the page's start and after the resume at the slowest level,
// while the browser compiles the game's code anew.
constexpr int WarmUpSteps = 100;
// While the steps are timed both players change hands this often, one key each.
constexpr int KeysEveryMs = 50;
// Added to the ideal step before the late steps are counted. The label in StepFigures spells out
// 0.5 by hand, so the two must change together.
constexpr double LateMarginMs = 0.5;
// A browser may take a while to start and close on a busy machine.
constexpr int CloseTimeoutMs = BrowserGame::StartTimeoutMs;

// Where the page tells the moment it drew its first bar, in ms from the navigation's start.
const QString FirstBar =
    QStringLiteral("(() => { const mark = performance.getEntriesByName('muruteka-first-bar')[0];"
                   " return mark ? mark.startTime : null; })()");

// Each hand beats the one before it, so that between the two keys of a change the player who
// changed first wins the steps; the players take turns at changing first, and the line stays
// near the middle.
constexpr std::array<GameKey, 3> FirstHands{GameKey::Main1, GameKey::Main3, GameKey::Main2};
// Entry by entry the same hands as FirstHands, on the second player's keys. ChangeHands uses one
// index for both arrays, so they need the same length and order.
constexpr std::array<GameKey, 3> SecondHands{GameKey::Pad1, GameKey::Pad3, GameKey::Pad2};

// A site named in the environment beforehand wins over the built one. Both public functions that
// open browsers call this before they make a display.
void UseBuiltSite()
{
    if (!qEnvironmentVariableIsSet("MURUTEKA_WEB_SITE")) {
        qputenv("MURUTEKA_WEB_SITE", MURUTEKA_WEB_SITE_DIR);
    }
}

// One ms above the flow's threshold: a threshold of 20 gives 21.0. The late share, the distance
// from the ideal and the time limit in PlaySteps all rest on this value.
double IdealStepMs(int speed)
{
    return StepThreshold(speed) + 1.0;
}

// Asks the browser's own program, with its error output discarded so that only the version line is
// read. Everything from " built " on is cut off; a line without it is kept whole.
QString Version(const char *browser)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QLatin1String(browser) == QLatin1String("firefox") ? QStringLiteral("firefox-esr")
                                                                     : QStringLiteral("chromium"),
                  {QStringLiteral("--version")});
    // Also false when the program could not be started. The version is only a label in the table,
    // so "unknown" stands in and the measurement goes on. The second wait lets the killed process
    // end before the QProcess is destroyed.
    if (!process.waitForFinished(CloseTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("unknown");
    }
    // "Chromium 156.0.8078.159 built on Debian …", "Mozilla Firefox 153.9.0esr".
    return QString::fromUtf8(process.readAllStandardOutput())
        .section(QStringLiteral(" built "), 0, 0)
        .trimmed();
}

// The ms from the navigation to the first bar in a fresh browser; negative on a failure.
double LoadOnce(BrowserDisplay &display, QString &failure)
{
    // A new browser for each call, so no load profits from a page that is already open; it goes
    // away with this pointer on every return.
    const std::unique_ptr<BrowserGame> page = display.NewBrowserGame();
    if (!page->Start()) {
        failure = page->Ending();
        return -1;
    }
    // Started only after Start() has succeeded, so the limit covers the wait for the bar and not
    // the browser's own start.
    QElapsedTimer clock;
    clock.start();
    std::optional<QJsonValue> mark = page->Script(FirstBar);
    // Until the bar is drawn the script yields null, which is no double, so the loop goes on. A
    // script that gave no answer is tried again too, unlike in PlaySteps, where it ends the run.
    while (!mark || !mark->isDouble()) {
        if (clock.elapsed() > FrameTimeoutMs) {
            failure = QStringLiteral("the page drew no bar");
            return -1;
        }
        // The pause does not blur the result: the page stamped the moment itself, and polling only
        // finds out later that it did.
        Sleep(5);
        mark = page->Script(FirstBar);
    }
    failure = page->CloseAndCheck(CloseTimeoutMs);
    // A load counts only if the browser also closed as it should. The caller takes any negative
    // value as a failure.
    return failure.isEmpty() ? mark->toDouble() : -1;
}

// Both players change hands, one key each, the `turn`th time.
void ChangeHands(GameUnderTest &page, int turn)
{
    // The hand repeats every three turns and the order every two, so the pattern repeats after
    // six. Turn 0 taps Main1 then Pad1, turn 1 Pad3 then Main3, turn 2 Main2 then Pad2, and turn 3
    // Pad1 then Main1.
    const auto hand = static_cast<std::size_t>(turn) % FirstHands.size();
    const bool firstChangesFirst = turn % 2 == 0;
    page.Tap(firstChangesFirst ? FirstHands.at(hand) : SecondHands.at(hand));
    page.Tap(firstChangesFirst ? SecondHands.at(hand) : FirstHands.at(hand));
}

// Plays on, the hands changing, until the page has recorded `count` intervals at `speed`.
bool PlaySteps(BrowserGame &page, int speed, int count, QString &failure)
{
    // The page may have no entry for a level before its first interval; the empty array makes that
    // count as 0 instead of a script error.
    const QString recorded = QStringLiteral("(window.murutekaSteps[%1] || []).length").arg(speed);
    // Four times the ideal, and then some, is time enough for the page on any machine.
    const qint64 timeoutMs = count * static_cast<qint64>(IdealStepMs(speed)) * 4 + FrameTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    // Left only by the returns. The count is checked before the clock, so a page that reaches its
    // count late still passes.
    for (int turn = 0;; ++turn) {
        const std::optional<QJsonValue> steps = page.Script(recorded);
        if (!steps) {
            failure = QStringLiteral("the page's record could not be read");
            return false;
        }
        if (steps->toInt() >= count) {
            return true;
        }
        if (clock.elapsed() > timeoutMs) {
            failure = QStringLiteral("the page recorded %1 of %2 steps at level %3 in %4 ms")
                          .arg(steps->toInt())
                          .arg(count)
                          .arg(speed)
                          .arg(clock.elapsed());
            return false;
        }
        ChangeHands(page, turn);
        Sleep(KeysEveryMs);
    }
}

// The intervals between `steps` steps at each level, after the warm-up, as the page recorded
// them; empty on a failure.
std::optional<std::array<std::vector<double>, Levels.size()>> TimeSteps(BrowserDisplay &display,
                                                                        int steps, QString &failure)
{
    // The record's size has to be in the query before the player starts the page. With 500 steps
    // it asks for 2 * (100 + 500) + 1000 = 2200.
    const std::unique_ptr<BrowserGame> page = display.NewBrowserGame();
    // The steps before the pause take the record's first level a little past its count.
    page->AddToQuery(
        QStringLiteral("steps=%1")
            .arg(static_cast<int>(Levels.size()) * (WarmUpSteps + steps) + WarmUpSteps * 10));
    Player player(*page);
    if (!player.Start()) {
        failure = player.Seen();
        return std::nullopt;
    }
    for (const int speed : Levels) {
        // Only the slowest level is set by hand; level 0 is where the page starts. The comparison
        // with player.Speed() below stops the run if the page is at another level, since its
        // intervals would land under another index.
        if (speed == Screen::SlowestLevel && !player.SetSlowest()) {
            failure = player.Seen();
            return std::nullopt;
        }
        if (speed != player.Speed() || !PlaySteps(*page, speed, WarmUpSteps + steps, failure)) {
            return std::nullopt;
        }
    }
    std::array<std::vector<double>, Levels.size()> intervals;
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        // The end of slice is exclusive, so 500 steps give slice(100, 600), exactly 500 intervals
        // without the warm-up. PlaySteps has already waited for that many, and any recorded beyond
        // them are dropped.
        const std::optional<QJsonValue> kept =
            page->Script(QStringLiteral("window.murutekaSteps[%1].slice(%2, %3)")
                             .arg(Levels.at(i))
                             .arg(WarmUpSteps)
                             .arg(WarmUpSteps + steps));
        if (!kept || !kept->isArray()) {
            failure = QStringLiteral("the page's record could not be read");
            return std::nullopt;
        }
        for (const QJsonValue interval : kept->toArray()) {
            intervals.at(i).push_back(interval.toDouble());
        }
    }
    // The intervals are already copied out of the page here, but they are given back only if the
    // browser closes as it should.
    failure = page->CloseAndCheck(CloseTimeoutMs);
    if (!failure.isEmpty()) {
        return std::nullopt;
    }
    return intervals;
}

// The raw results of one browser, kept at its index in Browsers. FirstBarMs holds the counted
// loads only, and IntervalsMs follows the order of Levels.
struct BrowserRuns
{
    QString Version;
    std::vector<double> FirstBarMs;
    std::array<std::vector<double>, Levels.size()> IntervalsMs;
};

// A figure of the desktop's pace table at a speed level; null where it was not measured.
QJsonValue Desktop(const Table *levels, const QString &figure, int speed)
{
    if (levels == nullptr) {
        return QJsonValue::Null;
    }
    // The pace table's columns are found by the level's number as text, "0" for level 0, so that
    // table must keep such keys.
    const QString column = QString::number(speed);
    for (const Figure &each : levels->Figures) {
        // The key test in the condition skips the other figures at once, and the size test covers
        // a figure with fewer values than the table has columns.
        for (std::size_t i = 0; each.Key == figure && i < levels->Columns.size(); ++i) {
            if (levels->Columns.at(i).Key == column && i < each.Values.size()) {
                return each.Values.at(i);
            }
        }
    }
    return QJsonValue::Null;
}

Table StartupTable(const std::array<BrowserRuns, Browsers.size()> &runs, int loads)
{
    Table table{QStringLiteral("web_startup"),
                QStringLiteral("The web page's start-up in headless browsers (%1 loads each, each "
                               "in a fresh browser)")
                    .arg(loads),
                {},
                {},
                {QStringLiteral("From the navigation's start to the page's drawing of the first "
                                "bar, as the page's clock marks it; the screen shows it at the "
                                "next frame."),
                 QStringLiteral("A first load of each browser fills the caches and is not "
                                "counted.")}};
    Figure version{QStringLiteral("browser"), QStringLiteral("browser"), Unit::Text, {}};
    Figure median{QStringLiteral("first_bar"),
                  QStringLiteral("navigation to the first bar, median"),
                  Unit::Ms,
                  {}};
    Figure fastest{QStringLiteral("first_bar_fastest"), QStringLiteral("fastest"), Unit::Ms, {}};
    Figure slowest{QStringLiteral("first_bar_slowest"), QStringLiteral("slowest"), Unit::Ms, {}};
    // Each pass adds one column and one value to every figure; values belong to columns by
    // position alone, so none may be left out.
    for (std::size_t i = 0; i < Browsers.size(); ++i) {
        const QString name = QLatin1String(Browsers.at(i));
        table.Columns.push_back({name, name, {}});
        const BrowserRuns &run = runs.at(i);
        const Summary loaded = Summarize(run.FirstBarMs);
        version.Values.emplace_back(run.Version);
        median.Values.emplace_back(loaded.Median);
        // Needs at least one counted load, as the smallest element of an empty list cannot be
        // read.
        fastest.Values.emplace_back(
            *std::min_element(run.FirstBarMs.begin(), run.FirstBarMs.end()));
        slowest.Values.emplace_back(loaded.Max);
    }
    table.Figures = {version, median, fastest, slowest};
    return table;
}

// What the page's record gives of one level's intervals.
struct LevelFigures
{
    // A count, but held as a double so that every member has the one type that StepFigure's member
    // pointer can name.
    double Steps = 0;
    double Mean = 0;
    double P99 = 0;
    double Max = 0;
    double Late = 0;
    // Signed, as a share of the ideal: a mean of 21.42 ms against an ideal of 21 gives 0.02, and a
    // faster mean gives a negative value.
    double OffIdeal = 0;
};

// The values are matched to LevelFigures by position, so a change in the order of its members must
// be made here too.
LevelFigures FiguresOf(const std::vector<double> &intervalsMs, int speed)
{
    const Summary summary = Summarize(intervalsMs);
    const double ideal = IdealStepMs(speed);
    return {static_cast<double>(summary.Count),
            summary.Mean,
            summary.P99,
            summary.Max,
            ShareAbove(intervalsMs, ideal + LateMarginMs),
            (summary.Mean - ideal) / ideal};
}

// A figure of the page's steps, under the key that the desktop's pace table gives it too.
struct StepFigure
{
    const char *Key;
    const char *Label;
    Unit Kind;
    // Which member of LevelFigures fills the row, so that StepTable can build all these rows in
    // one loop.
    double LevelFigures::*Value;
};

// The rows in the order they are shown. The count of steps must stay first, because StepTable
// inserts the ideal step right after the first row.
constexpr std::array<StepFigure, 6> StepFigures{{
    {"steps", "steps timed", Unit::Count, &LevelFigures::Steps},
    {"mean_step", "mean step", Unit::Ms, &LevelFigures::Mean},
    {"p99_step", "99th percentile step", Unit::Ms, &LevelFigures::P99},
    {"max_step", "longest step", Unit::Ms, &LevelFigures::Max},
    // By LateMarginMs.
    {"late", "late by more than 0.5 ms", Unit::Share, &LevelFigures::Late},
    {"mean_step_off_ideal", "mean step off its ideal", Unit::Share, &LevelFigures::OffIdeal},
}};

Table StepTable(const std::array<BrowserRuns, Browsers.size()> &runs, int steps,
                const Table *levels)
{
    Table table{
        QStringLiteral("web_steps"),
        QStringLiteral("The web page's steps in headless browsers, beside the desktop's (%1 "
                       "steps at each level)")
            .arg(steps),
        {},
        {},
        {QStringLiteral("From the start of one step to the start of the next by the page's "
                        "clock, as the page records them, after %1 steps that are not counted; "
                        "both players change hands every %2 ms.")
             .arg(WarmUpSteps)
             .arg(KeysEveryMs),
         QStringLiteral("Firefox's clock counts whole ms on a page without cross-origin "
                        "isolation.")}};
    // Each level's columns: the desktop's, then each browser's.
    struct Source
    {
        int Speed = 0;
        std::optional<LevelFigures> Page; // none for the desktop
    };
    std::vector<Source> sources;
    // Columns and sources grow together, one source per column: desktop_0, chromium_0, firefox_0,
    // then the same three for the slowest level. The loops below fill each row by walking the
    // sources.
    for (std::size_t level = 0; level < Levels.size(); ++level) {
        const int speed = Levels.at(level);
        const QString number = QString::number(speed);
        table.Columns.push_back(
            {QStringLiteral("desktop_") + number, QStringLiteral("desktop ") + number, {}});
        sources.push_back({speed, std::nullopt});
        for (std::size_t browser = 0; browser < Browsers.size(); ++browser) {
            const QString name = QLatin1String(Browsers.at(browser));
            table.Columns.push_back(
                {name + QLatin1Char('_') + number, name + QLatin1Char(' ') + number, {}});
            sources.push_back({speed, FiguresOf(runs.at(browser).IntervalsMs.at(level), speed)});
        }
    }
    Figure ideal{QStringLiteral("ideal_step"), QStringLiteral("ideal step"), Unit::Ms, {}};
    Figure offDesktop{QStringLiteral("mean_step_off_desktop"),
                      QStringLiteral("mean step off the desktop's"),
                      Unit::Share,
                      {}};
    for (const Source &source : sources) {
        ideal.Values.emplace_back(IdealStepMs(source.Speed));
        const QJsonValue desktop = Desktop(levels, QStringLiteral("mean_step"), source.Speed);
        // A desktop column has nothing to be compared with and gets Undefined; a browser's column
        // gets Null when the desktop's mean was not measured. Otherwise a page mean of 10.5 ms
        // against 10 on the desktop gives 0.05.
        if (!source.Page) {
            offDesktop.Values.emplace_back(QJsonValue::Undefined);
        } else if (!desktop.isDouble()) {
            offDesktop.Values.emplace_back(QJsonValue::Null);
        } else {
            offDesktop.Values.emplace_back((source.Page->Mean - desktop.toDouble()) /
                                           desktop.toDouble());
        }
    }
    for (const StepFigure &each : StepFigures) {
        Figure figure{QLatin1String(each.Key), QLatin1String(each.Label), each.Kind, {}};
        for (const Source &source : sources) {
            // The first star opens the optional and `.*` then picks the member. A desktop column
            // has no page figures and looks up the same key in the pace table instead.
            figure.Values.push_back(source.Page ? QJsonValue(*source.Page.*each.Value)
                                                : Desktop(levels, figure.Key, source.Speed));
        }
        table.Figures.push_back(figure);
    }
    // After the count of steps, as in the desktop's table.
    table.Figures.insert(table.Figures.begin() + 1, ideal);
    table.Figures.push_back(offDesktop);
    return table;
}

} // namespace

// Tries to bring up a display for each browser in turn and reports the first that fails. Each one
// is closed again at the end of its pass, so nothing stays running for the measurement itself.
QString BrowsersMissing()
{
    UseBuiltSite();
    for (const char *browser : Browsers) {
        const BrowserDisplay display{QLatin1String(browser), /*isolated=*/false};
        if (!display.IsRunning()) {
            return display.Failure();
        }
    }
    return {};
}

std::optional<std::vector<Table>> MeasureBrowsers(int loads, int steps, const Table *levels,
                                                  QString &failure)
{
    UseBuiltSite();
    std::array<BrowserRuns, Browsers.size()> runs;
    for (std::size_t i = 0; i < Browsers.size(); ++i) {
        const QString name = QLatin1String(Browsers.at(i));
        // Lives for one pass of the loop, so one browser's display is gone before the next one's
        // is made.
        BrowserDisplay display(name, /*isolated=*/false);
        if (!display.IsRunning()) {
            failure = display.Failure();
            return std::nullopt;
        }
        BrowserRuns &run = runs.at(i);
        run.Version = Version(Browsers.at(i));
        // Runs one load more than asked: with 5 loads the page opens six times, and load 0 is
        // dropped from the figures. A failure in that uncounted load still ends the measurement.
        for (int load = 0; load <= loads; ++load) {
            const double ms = LoadOnce(display, failure);
            if (ms < 0) {
                // Both parts are filled in by one call, so a percent sign with a digit inside the
                // failure's own text is not taken for a placeholder.
                failure = QStringLiteral("%1: %2").arg(name, failure);
                return std::nullopt;
            }
            if (load > 0) {
                run.FirstBarMs.push_back(ms);
            }
        }
        const auto intervals = TimeSteps(display, steps, failure);
        if (!intervals) {
            failure = QStringLiteral("%1: %2").arg(name, failure);
            return std::nullopt;
        }
        run.IntervalsMs = *intervals;
    }
    return std::vector<Table>{StartupTable(runs, loads), StepTable(runs, steps, levels)};
}

// The table and figure keys must match those StepTable gives, and 0.05 is a share, as in that row:
// 5%.
std::vector<Target> BrowserTargets()
{
    return {{QStringLiteral("web_mean_step_off_desktop"),
             QStringLiteral("the page's mean step off the desktop's, worst browser and level"),
             {{QStringLiteral("web_steps"), QStringLiteral("mean_step_off_desktop"), {}}},
             Target::Bound::AtMost,
             0.05}};
}
