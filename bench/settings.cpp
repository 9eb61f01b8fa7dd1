/*
 * Turns the benchmark's command line into an Options value and describes a run's surroundings as a
 * one-column table for the report. The two halves meet in Options: the step and run counts that
 * parsing has clamped are the ones the table shows, not the text the user typed. The processor's
 * name is read afresh for the table, while the font figures come ready-made from the caller.
 */
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace {

constexpr int DefaultSteps = 2000;
constexpr int DefaultRuns = 11;

// Takes the first "model name" line, since Linux repeats it for each logical processor. "model
// name : Foo 3" gives "Foo 3"; kernels for some architectures write no such line, which gives
// "unknown".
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

} // namespace

Options ParseOptions(const QCoreApplication &app)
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
    const QCommandLineOption windows(
        QStringLiteral("windows"),
        QStringLiteral("Measure only the Windows program under Wine, beside the Linux game."));
    const QCommandLineOption web(
        QStringLiteral("web"),
        QStringLiteral("Measure only the web page in the browsers, beside the desktop's pace."));
    parser.addOptions({json, steps, runs, fonts, startup, windows, web});
    // Prints a message and ends the program on --help, an unknown option or a missing value, so
    // the lines below see only well-formed options. That is also why --fonts has to be registered
    // although its value is not used here.
    parser.process(app);
    Options options;
    // toInt() gives 0 for text that is no number, so "--steps abc" and "--steps 50" both become
    // 100 instead of an error; likewise "--runs 0" becomes 1.
    options.Steps = std::max(100, parser.value(steps).toInt());
    options.Runs = std::max(1, parser.value(runs).toInt());
    // Empty when --json was not given, as that option has no default.
    options.Json = parser.value(json);
    options.StartupOnly = parser.isSet(startup);
    options.WindowsOnly = parser.isSet(windows);
    options.WebOnly = parser.isSet(web);
    return options;
}

Table SettingTable(const Options &options, const FontSet &fonts)
{
    // The JSON type of the value picks the unit: the processor's name prints as Text, the step
    // count as Count.
    const auto setting = [](const char *key, const char *label, const QJsonValue &value) {
        return Figure{QLatin1String(key),
                      QString::fromUtf8(label),
                      value.isString() ? Unit::Text : Unit::Count,
                      {value}};
    };
    return {
        QStringLiteral("setting"),
        QStringLiteral("muruteka benchmark, under Xvfb"),
        {},
        {setting("cores", "cores", QThread::idealThreadCount()),
         setting("cpu", "processor", CpuModel()),
         setting("qt", "Qt", QString::fromLatin1(qVersion())),
         setting("steps_per_level", "steps timed per speed level", options.Steps),
         setting("runs", "starts of each program timed", options.Runs),
         setting("font_families", "font families, as fontconfig lists them", fonts.Families),
         setting("font_faces", "font faces", fonts.Faces),
         setting("font_configuration", "fonts", fonts.Config),
         setting("game_font_family", "the game's font", fonts.GameFamily),
         setting("game_font_size", "the game's font size", fonts.GameSize)},
        {},
    };
}
