// Measures how closely the game keeps the pace its rules set and what it costs the machine:
// the real window under a private Xvfb, driven in this process for the pace and the cost of a
// step, and the built game beside a bare Qt window and the text floor (the bare window drawing
// one line in the game's font), as separate processes, for start-up, memory and idle processor
// use. Prints a table; --json FILE writes the same figures; --fonts DIR adds a folder of fonts.
#include "pacedform.h"
#include "presentrate.h"
#include "programrun.h"
#include "stats.h"
#include "waylandpresents.h"
#include "window/gamefont.h"
#include "window/platform.h"
#include "xsession.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

constexpr int DefaultSteps = 2000;
constexpr int DefaultRuns = 11;
constexpr int FrameTimeoutMs = 10000;
constexpr int SettleMs = 300;
// Peak memory is read this long after the start, once the first frame's aftermath is done.
constexpr int MemorySampleMs = 1000;
constexpr int IdleSampleMs = 2000;
constexpr int PlayingSampleMs = 500;
constexpr int CloseTimeoutMs = 2000;
constexpr int InProcessTimeoutMs = 5 * 60 * 1000;
constexpr double LateMarginMs = 0.5;
constexpr int FinishSizes = 42;
constexpr int PresentSampleMs = 1000;

// Where the game and the bare window both paint blue first.
const QPoint BluePixel(100, 50);
const QColor Blue(0, 0, 255);
const QRect OkButton(272, 400, 65, 25);
const QRect RematchButton(200, 176, 241, 33);

// The targets that the figures are held against; missing one fails nothing.
constexpr double PaceTolerance = 0.02;
constexpr double LateShareTarget = 0.001;
constexpr double StepCostTargetUs = 300;
constexpr double FinishTolerance = 0.02;
constexpr double StartUpRatioTarget = 1.10;
constexpr double MemoryRatioTarget = 1.03;
constexpr double IdleShareTarget = 0.01;

double StepIdealMs(int speed)
{
    return 2.0 * speed + 1.0;
}

double FinishIdealMs(int speed)
{
    return FinishSizes * (3.0 * speed + 8.0);
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct ProcessFigures
{
    std::vector<double> GameStartMs;
    std::vector<double> BareStartMs;
    std::vector<double> GameRssKiB;
    std::vector<double> BareRssKiB;
    std::vector<double> TextStartMs;
    std::vector<double> TextRssKiB;
    double GameRssAfterMatchKiB = 0;
    double PlayingShare = -1;
    double PausedShare = -1;
    double AwaitingShare = -1;
};

// One start of a program to its first blue pixel, and its peak memory a second after the start.
bool MeasureStart(const QString &program, const QStringList &arguments, const QString &display,
                  std::vector<double> &startMs, std::vector<double> &rssKiB)
{
    ProgramRun run(program, arguments, display);
    const double ms = run.WaitForPixel(BluePixel, Blue, FrameTimeoutMs);
    if (ms < 0) {
        return false;
    }
    Sleep(std::max(SettleMs, MemorySampleMs - static_cast<int>(ms)));
    startMs.push_back(ms);
    rssKiB.push_back(run.PeakRssKiB());
    return run.Close(CloseTimeoutMs);
}

double CpuShareOver(const ProgramRun &run, int ms)
{
    const auto start = std::chrono::steady_clock::now();
    const double before = run.CpuSeconds();
    Sleep(ms);
    const double after = run.CpuSeconds();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (after - before) / wall;
}

bool WaitForChange(const XSession &x, unsigned long window, const QRect &area, const QImage &before,
                   bool changed)
{
    return x.WaitFor(
        window, area, [&](const QImage &now) { return (now != before) == changed; }, 10000);
}

// The game paused, then waiting for a rematch after the first player's win.
bool MeasureIdle(const QString &display, ProcessFigures &figures)
{
    ProgramRun run(QStringLiteral(MURUTEKA_BINARY), {}, display);
    if (run.WaitForPixel(BluePixel, Blue, FrameTimeoutMs) < 0) {
        return false;
    }
    const XSession x(display);
    x.Focus(run.WindowId());
    const QImage noOk = x.Grab(run.WindowId(), OkButton);
    const QImage noRematch = x.Grab(run.WindowId(), RematchButton);

    // The wait between steps polls the clock, so a match in play keeps one core busy.
    figures.PlayingShare = CpuShareOver(run, PlayingSampleMs);
    x.Tap(XK_Escape);
    if (!WaitForChange(x, run.WindowId(), OkButton, noOk, true)) {
        return false;
    }
    Sleep(SettleMs);
    figures.PausedShare = CpuShareOver(run, IdleSampleMs);

    // Enter on the slider confirms the speed; then the first player's rock wins alone.
    x.Tap(XK_Return);
    if (!WaitForChange(x, run.WindowId(), OkButton, noOk, false)) {
        return false;
    }
    x.Tap(XK_1);
    if (!WaitForChange(x, run.WindowId(), RematchButton, noRematch, true)) {
        return false;
    }
    Sleep(SettleMs);
    figures.AwaitingShare = CpuShareOver(run, IdleSampleMs);
    figures.GameRssAfterMatchKiB = run.PeakRssKiB();
    return run.Close(CloseTimeoutMs);
}

bool MeasureProcesses(const QString &display, int runs, const QStringList &text,
                      ProcessFigures &figures)
{
    const QString game = QStringLiteral(MURUTEKA_BINARY);
    const QString bare = QStringLiteral(BARE_WINDOW_BINARY);
    // A first start of each fills the caches; it is not counted.
    ProcessFigures warmUp;
    if (!MeasureStart(bare, {}, display, warmUp.BareStartMs, warmUp.BareRssKiB) ||
        !MeasureStart(bare, text, display, warmUp.TextStartMs, warmUp.TextRssKiB) ||
        !MeasureStart(game, {}, display, warmUp.GameStartMs, warmUp.GameRssKiB)) {
        return false;
    }
    for (int i = 0; i < runs; ++i) {
        if (!MeasureStart(bare, {}, display, figures.BareStartMs, figures.BareRssKiB) ||
            !MeasureStart(bare, text, display, figures.TextStartMs, figures.TextRssKiB) ||
            !MeasureStart(game, {}, display, figures.GameStartMs, figures.GameRssKiB)) {
            return false;
        }
    }
    return MeasureIdle(display, figures);
}

QString CpuModel()
{
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
            }
        }
    }
    return QStringLiteral("unknown");
}

// The fonts the programs see, as fontconfig lists them, and the game's font among them.
struct FontSet
{
    int Families = 0;
    int Faces = 0;
    QString Config;
    QString GameFamily;
    QString GameSize;
};

FontSet InstalledFonts(const QString &added)
{
    FontSet fonts;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
    if (FcFontSet *list = FcFontList(nullptr, pattern, objects)) {
        // Counted as `fc-list : family` lists them: each distinct set of family names, so that
        // a family's weights that carry names of their own count apart.
        std::set<std::string> families;
        for (int i = 0; i < list->nfont; ++i) {
            std::string names;
            FcChar8 *family = nullptr;
            for (int n = 0;
                 FcPatternGetString(list->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                names += reinterpret_cast<const char *>(family);
                names += ',';
            }
            families.insert(names);
        }
        fonts.Families = static_cast<int>(families.size());
        fonts.Faces = list->nfont;
        FcFontSetDestroy(list);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!added.isEmpty()) {
        fonts.Config = QStringLiteral("the system's and %1").arg(added);
    } else if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
        fonts.Config = qEnvironmentVariable("FONTCONFIG_FILE");
    } else {
        fonts.Config = QStringLiteral("the system's");
    }
    // The text floor draws in the font the game ends up with, at the game's size.
    const QFont game = GameFont();
    fonts.GameFamily = QFontInfo(game).family();
    fonts.GameSize = game.pixelSize() > 0 ? QStringLiteral("%1px").arg(game.pixelSize())
                                          : QStringLiteral("%1pt").arg(game.pointSizeF());
    return fonts;
}

// --fonts DIR: the system's fonts and the fonts anywhere under DIR, through a fontconfig file
// of our own that every measured program inherits, with a cache of its own. DIR may be where
// Debian's font packages were unpacked (dpkg -x), whose fontconfig settings then apply too.
// Read before anything here asks fontconfig.
bool AddFonts(int argc, char *argv[], const QTemporaryDir &scratch, QString &dir)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fonts") == 0 && i + 1 < argc) {
            dir = QFile::decodeName(argv[i + 1]);
        } else if (std::strncmp(argv[i], "--fonts=", 8) == 0) {
            dir = QFile::decodeName(argv[i] + 8);
        }
    }
    if (dir.isEmpty()) {
        return true;
    }
    if (!scratch.isValid()) {
        return false;
    }
    dir = QDir(dir).absolutePath();
    // On top of whatever configuration the programs would otherwise read.
    const QString base = qEnvironmentVariableIsSet("FONTCONFIG_FILE")
                             ? qEnvironmentVariable("FONTCONFIG_FILE")
                             : QStringLiteral("/etc/fonts/fonts.conf");
    const QString config = scratch.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <cachedir>%1</cachedir>\n"
                              "  <include ignore_missing=\"no\">%2</include>\n"
                              "  <dir>%3</dir>\n"
                              "  <include ignore_missing=\"yes\">%3/etc/fonts/conf.d</include>\n"
                              "</fontconfig>\n")
                   .arg(scratch.filePath(QStringLiteral("cache")).toHtmlEscaped(),
                        base.toHtmlEscaped(), dir.toHtmlEscaped())
                   .toUtf8());
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    return true;
}

QString Verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

QJsonObject ToJson(const Summary &summary)
{
    return {{QStringLiteral("count"), static_cast<qint64>(summary.Count)},
            {QStringLiteral("mean"), summary.Mean},
            {QStringLiteral("median"), summary.Median},
            {QStringLiteral("p99"), summary.P99},
            {QStringLiteral("max"), summary.Max}};
}

void Print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

// What the game sends the X server, from outside.
void PrintPresents(const PresentFigures &presents)
{
    Print(QString());
    Print(QStringLiteral("Presents (X Damage reports on the game's window, %1 s each)")
              .arg(presents.SampleSeconds, 0, 'f', 1));
    Print(QStringLiteral("playing, bar still (no key)           %1 per second")
              .arg(presents.StillPerSecond, 8, 'f', 1));
    Print(QStringLiteral(
              "playing, bar moving every step        %1 per second, %2 per step on the bar")
              .arg(presents.MovingPerSecond, 8, 'f', 1)
              .arg(presents.MovingBarPerStep, 0, 'f', 3));
    Print(QStringLiteral("paused                                %1 per second")
              .arg(presents.PausedPerSecond, 8, 'f', 1));
}

QJsonObject PresentsJson(const PresentFigures &presents)
{
    return {{QStringLiteral("still"), presents.StillPerSecond},
            {QStringLiteral("moving"), presents.MovingPerSecond},
            {QStringLiteral("moving_bar_per_step"), presents.MovingBarPerStep},
            {QStringLiteral("paused"), presents.PausedPerSecond}};
}

// The game on Qt's Wayland plugin, in a compositor of its own.
QJsonValue ReportWaylandPresents()
{
    const WaylandPresents presents = MeasureWaylandPresents(
        QStringLiteral(MURUTEKA_BINARY), QStringLiteral(VIRTUAL_KEYBOARD_BINARY), PresentSampleMs);
    Print(QString());
    Print(QStringLiteral("Presents per second on Wayland (headless sway, surface commits)"));
    if (!presents.Failure.isEmpty()) {
        Print(QStringLiteral("  not measured: ") +
              presents.Failure.section(QLatin1Char('\n'), 0, 0));
        return QJsonValue::Null;
    }
    Print(QStringLiteral("  bar still                             %1")
              .arg(presents.StillPerSecond, 7, 'f', 1));
    Print(QStringLiteral("  bar moving                            %1")
              .arg(presents.MovingPerSecond, 7, 'f', 1));
    Print(presents.PausedPerSecond < 0
              ? QStringLiteral("  paused                                not measured")
              : QStringLiteral("  paused                                %1")
                    .arg(presents.PausedPerSecond, 7, 'f', 1));
    return QJsonObject{{QStringLiteral("still"), presents.StillPerSecond},
                       {QStringLiteral("moving"), presents.MovingPerSecond},
                       {QStringLiteral("paused"), presents.PausedPerSecond}};
}

} // namespace

int main(int argc, char *argv[])
{
    const QTemporaryDir fontScratch;
    QString addedFonts;
    if (!AddFonts(argc, argv, fontScratch, addedFonts)) {
        std::fputs("murutekabench: cannot write the fontconfig file for --fonts\n", stderr);
        return 2;
    }
    XServer server;
    if (!server.IsRunning()) {
        std::fputs("murutekabench: Xvfb did not start\n", stderr);
        return 2;
    }
    qputenv("DISPLAY", server.Display().toLatin1());
    const QTemporaryDir runtime;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The paced window talks to the display as the game does.
    PrepareDisplay();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pace and cost benchmark of muruteka"));
    parser.addHelpOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Write the figures as JSON to <file>."),
                                        QStringLiteral("file"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"),
                                         QStringLiteral("Steps timed at each speed level."),
                                         QStringLiteral("n"), QString::number(DefaultSteps));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Starts of each program timed."),
                                        QStringLiteral("n"), QString::number(DefaultRuns));
    const QCommandLineOption fontsOption(
        QStringLiteral("fonts"),
        QStringLiteral("Add the fonts under <dir> to the system's for every program measured."),
        QStringLiteral("dir"));
    parser.addOptions({jsonOption, stepsOption, runsOption, fontsOption});
    parser.process(app);
    const int steps = std::max(100, parser.value(stepsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const FontSet fonts = InstalledFonts(addedFonts);
    const QStringList text{QStringLiteral("--text"), fonts.GameFamily, fonts.GameSize};
    ProcessFigures processes;
    if (!MeasureProcesses(server.Display(), runs, text, processes)) {
        std::fputs("murutekabench: a program did not start, draw or close as expected\n", stderr);
        return 2;
    }

    PresentFigures presents;
    if (!MeasurePresents(server.Display(), presents)) {
        std::fputs("murutekabench: the game did not start, play or close as expected\n", stderr);
        return 2;
    }

    PacedForm form(steps);
    form.show();
    QTimer::singleShot(InProcessTimeoutMs, &app, &QCoreApplication::quit);
    QApplication::exec();
    if (!form.Finished()) {
        std::fputs("murutekabench: the paced match did not run through every level\n", stderr);
        return 2;
    }

    // The pace at each level.
    QJsonArray levelsJson;
    std::vector<double> allCosts;
    bool paceMet = true;
    bool lateMet = true;
    bool finishMet = true;
    Print(QStringLiteral("muruteka benchmark: %1 cores, %2, Qt %3, %4 steps per level, Xvfb")
              .arg(QThread::idealThreadCount())
              .arg(CpuModel(), QString::fromLatin1(qVersion()))
              .arg(steps));
    Print(QString());
    Print(QStringLiteral("Step intervals (ms) and cost of one step (us)"));
    Print(QStringLiteral("speed  ideal    mean  median     p99     max    late   cost med   "
                         "cost p99  paints/step"));
    for (const PacedForm::Level &level : form.Levels()) {
        const double ideal = StepIdealMs(level.Speed);
        const Summary pace = Summarize(level.IntervalsMs);
        const double late = ShareAbove(level.IntervalsMs, ideal + LateMarginMs);
        const Summary cost = Summarize(level.StepCostsUs);
        allCosts.insert(allCosts.end(), level.StepCostsUs.begin(), level.StepCostsUs.end());
        paceMet = paceMet && std::abs(pace.Mean - ideal) <= PaceTolerance * ideal;
        lateMet = lateMet && late < LateShareTarget;
        const double finishIdeal = FinishIdealMs(level.Speed);
        finishMet =
            finishMet && std::abs(level.FinishMs - finishIdeal) <= FinishTolerance * finishIdeal;
        const double paints = static_cast<double>(level.Frames) / static_cast<double>(pace.Count);
        Print(QStringLiteral("%1  %2 %3 %4 %5 %6 %7%  %8 %9  %10")
                  .arg(level.Speed, 5)
                  .arg(ideal, 5, 'f', 2)
                  .arg(pace.Mean, 7, 'f', 3)
                  .arg(pace.Median, 7, 'f', 3)
                  .arg(pace.P99, 7, 'f', 3)
                  .arg(pace.Max, 7, 'f', 3)
                  .arg(late * 100, 6, 'f', 2)
                  .arg(cost.Median, 9, 'f', 1)
                  .arg(cost.P99, 10, 'f', 1)
                  .arg(paints, 11, 'f', 2));
        levelsJson.append(QJsonObject{
            {QStringLiteral("speed"), level.Speed},
            {QStringLiteral("ideal_ms"), ideal},
            {QStringLiteral("interval_ms"), ToJson(pace)},
            {QStringLiteral("late_share"), late},
            {QStringLiteral("step_cost_us"), ToJson(cost)},
            {QStringLiteral("paints_per_step"), paints},
            {QStringLiteral("finish_ms"), level.FinishMs},
            {QStringLiteral("finish_ideal_ms"), finishIdeal},
        });
    }
    const Summary allCost = Summarize(allCosts);
    Print(QStringLiteral("  all  cost of one step: median %1 us, p99 %2 us, max %3 us")
              .arg(allCost.Median, 0, 'f', 1)
              .arg(allCost.P99, 0, 'f', 1)
              .arg(allCost.Max, 0, 'f', 1));
    Print(QString());
    Print(QStringLiteral("Finish animation (ms)"));
    Print(QStringLiteral("speed   ideal  measured   diff"));
    for (const PacedForm::Level &level : form.Levels()) {
        const double ideal = FinishIdealMs(level.Speed);
        Print(QStringLiteral("%1  %2  %3  %4%")
                  .arg(level.Speed, 5)
                  .arg(ideal, 6, 'f', 0)
                  .arg(level.FinishMs, 8, 'f', 1)
                  .arg((level.FinishMs - ideal) / ideal * 100, 5, 'f', 2));
    }

    // The programs beside each other.
    const double gameStart = MedianOf(processes.GameStartMs);
    const double bareStart = MedianOf(processes.BareStartMs);
    const double gameRss = MedianOf(processes.GameRssKiB);
    const double bareRss = MedianOf(processes.BareRssKiB);
    const double textStart = MedianOf(processes.TextStartMs);
    const double textRss = MedianOf(processes.TextRssKiB);
    // Any window that shows Japanese pays for the font database and the font: the game is held
    // to the bare window that draws one line in its font.
    const double startRatio = gameStart / textStart;
    const double rssRatio = gameRss / textRss;
    Print(QString());
    Print(QStringLiteral("Fonts: %1 families in %2 faces as fontconfig lists them (%3 fonts); "
                         "the game's font: %4 %5")
              .arg(fonts.Families)
              .arg(fonts.Faces)
              .arg(fonts.Config, fonts.GameFamily, fonts.GameSize));
    Print(QStringLiteral(
              "Programs (median of %1 interleaved starts each; memory 1 s after the start)")
              .arg(runs));
    Print(QStringLiteral(
        "                                      game     bare  ratio text floor  ratio"));
    const auto row = [](const QString &what, double game, double bare, double text) {
        Print(QStringLiteral("%1 %2 %3 %4 %5 %6")
                  .arg(what, -34)
                  .arg(game, 7, 'f', 1)
                  .arg(bare, 8, 'f', 1)
                  .arg(game / bare, 6, 'f', 2)
                  .arg(text, 10, 'f', 1)
                  .arg(game / text, 6, 'f', 2));
    };
    row(QStringLiteral("start to first painted frame (ms)"), gameStart, bareStart, textStart);
    row(QStringLiteral("peak resident memory (MiB)"), gameRss / 1024, bareRss / 1024,
        textRss / 1024);
    row(QStringLiteral("  after a whole match (MiB)"), processes.GameRssAfterMatchKiB / 1024,
        bareRss / 1024, textRss / 1024);
    Print(QStringLiteral("CPU while playing                     %1% of a core")
              .arg(processes.PlayingShare * 100, 7, 'f', 2));
    Print(QStringLiteral("CPU while paused                      %1% of a core")
              .arg(processes.PausedShare * 100, 7, 'f', 2));
    Print(QStringLiteral("CPU while the rematch button waits    %1% of a core")
              .arg(processes.AwaitingShare * 100, 7, 'f', 2));

    PrintPresents(presents);
    const QJsonValue waylandPresents = ReportWaylandPresents();

    const bool costMet = allCost.P99 < StepCostTargetUs;
    const bool startMet = startRatio <= StartUpRatioTarget;
    const bool rssMet = rssRatio <= MemoryRatioTarget;
    const bool idleMet =
        processes.PausedShare < IdleShareTarget && processes.AwaitingShare < IdleShareTarget;
    Print(QString());
    Print(QStringLiteral("Targets"));
    Print(QStringLiteral("  mean step interval within 2% of ideal at every level   %1")
              .arg(Verdict(paceMet)));
    Print(QStringLiteral("  under 0.1% late steps at every level                   %1")
              .arg(Verdict(lateMet)));
    Print(QStringLiteral("  step cost p99 under 300 us                             %1")
              .arg(Verdict(costMet)));
    Print(QStringLiteral("  finish within 2% of ideal at every level               %1")
              .arg(Verdict(finishMet)));
    Print(QStringLiteral("  start-up at most 1.10 x the text floor's               %1")
              .arg(Verdict(startMet)));
    Print(QStringLiteral("  peak memory at most 1.03 x the text floor's            %1")
              .arg(Verdict(rssMet)));
    Print(QStringLiteral("  under 1% of a core paused and awaiting the rematch     %1")
              .arg(Verdict(idleMet)));

    if (parser.isSet(jsonOption)) {
        QJsonObject root{
            {QStringLiteral("machine"),
             QJsonObject{{QStringLiteral("cores"), QThread::idealThreadCount()},
                         {QStringLiteral("cpu"), CpuModel()},
                         {QStringLiteral("qt"), QString::fromLatin1(qVersion())}}},
            {QStringLiteral("fonts"), QJsonObject{{QStringLiteral("families"), fonts.Families},
                                                  {QStringLiteral("faces"), fonts.Faces},
                                                  {QStringLiteral("configuration"), fonts.Config},
                                                  {QStringLiteral("game_family"), fonts.GameFamily},
                                                  {QStringLiteral("game_size"), fonts.GameSize}}},
            {QStringLiteral("steps_per_level"), steps},
            {QStringLiteral("levels"), levelsJson},
            {QStringLiteral("step_cost_us"), ToJson(allCost)},
            {QStringLiteral("startup_ms"),
             QJsonObject{{QStringLiteral("runs"), runs},
                         {QStringLiteral("game"), gameStart},
                         {QStringLiteral("bare"), bareStart},
                         {QStringLiteral("text_floor"), textStart},
                         {QStringLiteral("ratio_to_text_floor"), startRatio}}},
            {QStringLiteral("peak_rss_kib"),
             QJsonObject{{QStringLiteral("game"), gameRss},
                         {QStringLiteral("game_whole_match"), processes.GameRssAfterMatchKiB},
                         {QStringLiteral("bare"), bareRss},
                         {QStringLiteral("text_floor"), textRss},
                         {QStringLiteral("ratio_to_text_floor"), rssRatio}}},
            {QStringLiteral("cpu_share"),
             QJsonObject{{QStringLiteral("playing"), processes.PlayingShare},
                         {QStringLiteral("paused"), processes.PausedShare},
                         {QStringLiteral("awaiting_rematch"), processes.AwaitingShare}}},
            {QStringLiteral("presents_per_second"), PresentsJson(presents)},
            {QStringLiteral("targets_met"),
             QJsonObject{{QStringLiteral("step_interval_mean"), paceMet},
                         {QStringLiteral("late_steps"), lateMet},
                         {QStringLiteral("step_cost_p99"), costMet},
                         {QStringLiteral("finish_length"), finishMet},
                         {QStringLiteral("startup_ratio"), startMet},
                         {QStringLiteral("peak_rss_ratio"), rssMet},
                         {QStringLiteral("idle_cpu"), idleMet}}},
        };
        root.insert(QStringLiteral("wayland_presents_per_second"), waylandPresents);
        QFile out(parser.value(jsonOption));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(QJsonDocument(root).toJson()) < 0) {
            std::fputs("murutekabench: cannot write the JSON file\n", stderr);
            return 2;
        }
    }
    return 0;
}
