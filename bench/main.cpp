// Measures how closely the game keeps the pace its rules set and what it costs the machine:
// the real window under a private Xvfb, driven in this process for the pace and the cost of a
// step, and the built game beside a bare Qt window and the text floor (the bare window drawing
// one line in the game's font), as separate processes, for start-up, memory and idle processor
// use. Prints a table; --json FILE writes the same figures; --fonts DIR adds a folder of fonts.
#include "fonts.h"
#include "pace.h"
#include "presentrate.h"
#include "programs.h"
#include "report.h"
#include "waylandpresents.h"
#include "window/platform.h"
#include "x11game.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int DefaultSteps = 2000;
constexpr int DefaultRuns = 11;

struct Options
{
    int Steps = DefaultSteps;
    int Runs = DefaultRuns;
    QString Json;
    // Start-up and memory only, without the pace, the presents and the idle processor use.
    bool StartupOnly = false;
};

Options ParseOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pace and cost benchmark of muruteka"));
    parser.addHelpOption();
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Write the figures as JSON to <file>."),
                                  QStringLiteral("file"));
    const QCommandLineOption steps(QStringLiteral("steps"),
                                   QStringLiteral("Steps timed at each speed level."),
                                   QStringLiteral("n"), QString::number(DefaultSteps));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Starts of each program timed."),
                                  QStringLiteral("n"), QString::number(DefaultRuns));
    // Read by AddFonts before the application starts.
    const QCommandLineOption fonts(
        QStringLiteral("fonts"),
        QStringLiteral("Add the fonts under <dir> to the system's for every program measured."),
        QStringLiteral("dir"));
    const QCommandLineOption startup(
        QStringLiteral("startup"),
        QStringLiteral("Measure only the start-up and the memory of the programs."));
    parser.addOptions({json, steps, runs, fonts, startup});
    parser.process(app);
    return {std::max(100, parser.value(steps).toInt()), std::max(1, parser.value(runs).toInt()),
            parser.value(json), parser.isSet(startup)};
}

// The measured programs and this one on the private X server, as the game talks to a display.
void UseDisplay(const QString &display, const QTemporaryDir &runtime)
{
    qputenv("DISPLAY", display.toLatin1());
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    PrepareDisplay();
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

Table SettingTable(const Options &options, const FontSet &fonts)
{
    return {
        QStringLiteral("setting"),
        QStringLiteral("muruteka benchmark, under Xvfb"),
        {},
        {{QStringLiteral("cores"),
          QStringLiteral("cores"),
          Unit::Count,
          {QThread::idealThreadCount()}},
         {QStringLiteral("cpu"), QStringLiteral("processor"), Unit::Text, {CpuModel()}},
         {QStringLiteral("qt"),
          QStringLiteral("Qt"),
          Unit::Text,
          {QString::fromLatin1(qVersion())}},
         {QStringLiteral("steps_per_level"),
          QStringLiteral("steps timed per speed level"),
          Unit::Count,
          {options.Steps}},
         {QStringLiteral("runs"),
          QStringLiteral("starts of each program timed"),
          Unit::Count,
          {options.Runs}},
         {QStringLiteral("font_families"),
          QStringLiteral("font families, as fontconfig lists them"),
          Unit::Count,
          {fonts.Families}},
         {QStringLiteral("font_faces"), QStringLiteral("font faces"), Unit::Count, {fonts.Faces}},
         {QStringLiteral("font_configuration"),
          QStringLiteral("fonts"),
          Unit::Text,
          {fonts.Config}},
         {QStringLiteral("game_font_family"),
          QStringLiteral("the game's font"),
          Unit::Text,
          {fonts.GameFamily}},
         {QStringLiteral("game_font_size"),
          QStringLiteral("the game's font size"),
          Unit::Text,
          {fonts.GameSize}}},
        {},
    };
}

// The largest distance from zero of a figure over every level.
double Worst(const PaceFigures &pace, double LevelFigures::*figure)
{
    double worst = 0;
    for (const LevelFigures &level : pace.Levels) {
        worst = std::max(worst, std::abs(level.*figure));
    }
    return worst;
}

// The targets that the figures are held against. Any window that shows Japanese pays for the
// font database and the font: the game is held to the bare window that draws one line in its
// font.
std::vector<Target> StartupTargets(const ProgramFigures &programs)
{
    using enum Target::Bound;
    return {
        {QStringLiteral("startup_to_text_floor"), QStringLiteral("start-up ÷ the text floor's"),
         Unit::Ratio, programs.GameStartMs / programs.TextStartMs, AtMost, 1.05},
        {QStringLiteral("peak_rss_to_text_floor"), QStringLiteral("peak memory ÷ the text floor's"),
         Unit::Ratio, programs.GameRssKiB / programs.TextRssKiB, AtMost, 1.02},
    };
}

std::vector<Target> Targets(const PaceFigures &pace, const ProgramFigures &programs)
{
    using enum Target::Bound;
    std::vector<Target> targets{
        {QStringLiteral("mean_step_off_ideal"),
         QStringLiteral("mean step off its ideal, worst level"), Unit::Share,
         Worst(pace, &LevelFigures::MeanOff), AtMost, 0.02},
        {QStringLiteral("late_steps"), QStringLiteral("late steps, worst level"), Unit::Share,
         Worst(pace, &LevelFigures::LateShare), Under, 0.001},
        {QStringLiteral("step_cost_p99"),
         QStringLiteral("99th percentile step cost over every level"), Unit::Us,
         pace.StepCostUs.P99, Under, 300},
        {QStringLiteral("finish_off_ideal"), QStringLiteral("finish off its ideal, worst level"),
         Unit::Share, Worst(pace, &LevelFigures::FinishOff), AtMost, 0.02},
    };
    for (Target &target : StartupTargets(programs)) {
        targets.push_back(std::move(target));
    }
    targets.push_back({QStringLiteral("idle_cpu"),
                       QStringLiteral("CPU paused or awaiting the rematch, of a core"), Unit::Share,
                       std::max(programs.PausedShare, programs.AwaitingShare), Under, 0.01});
    return targets;
}

bool WriteJson(const QString &path, const Report &report)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(QJsonDocument(ToJson(report)).toJson()) >= 0;
}

int Fail(const char *what)
{
    std::fprintf(stderr, "murutekabench: %s\n", what);
    return 2;
}

int Print(const Report &report, const QString &json)
{
    std::fputs(qPrintable(ToText(report)), stdout);
    if (!json.isEmpty() && !WriteJson(json, report)) {
        return Fail("cannot write the JSON file");
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QTemporaryDir fontScratch;
    QString addedFonts;
    if (!AddFonts(argc, argv, fontScratch, addedFonts)) {
        return Fail("cannot write the fontconfig file for --fonts");
    }
    X11Display display;
    if (!display.IsRunning()) {
        return Fail(qPrintable(display.Failure()));
    }
    const QTemporaryDir runtime;
    UseDisplay(display.Display(), runtime);
    QApplication app(argc, argv);
    const Options options = ParseOptions(app);

    const FontSet fonts = InstalledFonts(addedFonts);
    const QStringList text{QStringLiteral("--text"), fonts.GameFamily, fonts.GameSize};
    const std::optional<ProgramFigures> programs =
        MeasurePrograms(display, options.Runs, text, !options.StartupOnly);
    if (!programs) {
        return Fail("a program did not start, draw or close as expected");
    }
    if (options.StartupOnly) {
        Table table = ProgramTable(*programs);
        // The game's figures after a match and its processor use were not measured.
        std::erase_if(table.Figures, [](const Figure &figure) {
            return figure.Key != QLatin1String("startup") &&
                   figure.Key != QLatin1String("peak_rss");
        });
        const Report report{{SettingTable(options, fonts), table}, StartupTargets(*programs)};
        return Print(report, options.Json);
    }
    const std::optional<PresentFigures> presents = MeasurePresents(display);
    if (!presents) {
        return Fail("the game did not start, play or close as expected");
    }
    const std::optional<PaceFigures> pace = MeasurePace(options.Steps);
    if (!pace) {
        return Fail("the paced match did not run through every level");
    }
    const WaylandPresents wayland = MeasureWaylandPresents(QStringLiteral(MURUTEKA_BINARY));

    const Report report{{SettingTable(options, fonts), PaceTable(*pace), ProgramTable(*programs),
                         PresentTable(*presents, wayland.Figures, wayland.Failure)},
                        Targets(*pace, *programs)};
    return Print(report, options.Json);
}
