// Measures how closely the game keeps the pace its rules set and what it costs the machine:
// the real window under a private Xvfb, driven in this process for the pace and the cost of a
// step, and the built game beside a bare Qt window and the text floor (the bare window drawing
// one line in the game's font), as separate processes, for start-up, memory and idle processor
// use; the Windows program under Wine beside the Linux game, and the web page in the browsers
// beside the desktop's pace. Prints a table; --json FILE writes the same figures; --fonts DIR
// adds a folder of fonts.
#include "fonts.h"
#include "pace.h"
#include "presentrate.h"
#include "programs.h"
#include "report.h"
#include "screenreadercost.h"
#include "settings.h"
#include "targets.h"
#include "waylandpresents.h"
#include "window/platform.h"
#include "winefigures.h"
#include "x11game.h"

#ifdef MURUTEKA_WEB_TESTS
#include "browserfigures.h"
#endif

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The measured programs and this one on the private X server, as the game talks to a display.
void UseDisplay(const QString &display, const QTemporaryDir &runtime)
{
    qputenv("DISPLAY", display.toLatin1());
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    PrepareDisplay(/*platformNamed=*/true);
}

// The Windows program's table after the others, where it can be measured; its absence fails
// only when it was asked for alone.
bool AddWindows(std::vector<Table> &tables, const Options &options, QString &failure)
{
    const QString missing = WindowsMissing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "murutekabench: no figures of the Windows program: %s\n",
                     qPrintable(missing));
        if (options.WindowsOnly) {
            failure = QStringLiteral("the Windows program cannot be measured here");
        }
        return !options.WindowsOnly;
    }
    const std::optional<Table> windows = MeasureWindows(options.Runs);
    if (!windows) {
        failure = QStringLiteral(
            "the Windows program or the Linux game did not start, play or close as expected");
        return false;
    }
    tables.push_back(*windows);
    return true;
}

// Why the web page cannot be measured here; empty when it can.
QString WebMissing()
{
#ifdef MURUTEKA_WEB_TESTS
    return BrowsersMissing();
#else
    return QStringLiteral("built without the browsers' backends: scripts/bench --web builds them");
#endif
}

// The web page's tables beside the desktop's pace, added to `tables`; false with `failure` set
// when the page could not be measured.
bool MeasureWeb([[maybe_unused]] const Options &options, [[maybe_unused]] const Table &pace,
                [[maybe_unused]] std::vector<Table> &tables, QString &failure)
{
#ifdef MURUTEKA_WEB_TESTS
    const auto web = MeasureBrowsers(options.Runs, options.Steps, &pace, failure);
    if (!web) {
        failure = QStringLiteral("the web page: ") + failure;
        return false;
    }
    tables.insert(tables.end(), web->begin(), web->end());
    return true;
#else
    failure = WebMissing();
    return false;
#endif
}

// Every table that the options ask for, after the setting; empty with `failure` set when a
// measurement could not be taken.
std::vector<Table> Measure(X11Display &display, const Options &options, const FontSet &fonts,
                           QString &failure)
{
    if (options.WindowsOnly) {
        std::vector<Table> tables{SettingTable(options, fonts)};
        return AddWindows(tables, options, failure) ? tables : std::vector<Table>{};
    }
    if (options.WebOnly) {
        failure = WebMissing();
        if (!failure.isEmpty()) {
            return {};
        }
        const std::optional<Table> pace = MeasurePace(options.Steps);
        if (!pace) {
            failure = QStringLiteral("the paced match did not run through every level");
            return {};
        }
        std::vector<Table> tables{SettingTable(options, fonts), *pace};
        return MeasureWeb(options, *pace, tables, failure) ? tables : std::vector<Table>{};
    }
    const QStringList text{QStringLiteral("--text"), fonts.GameFamily, fonts.GameSize};
    const std::optional<Table> programs =
        MeasurePrograms(display, options.Runs, text, !options.StartupOnly);
    if (!programs) {
        failure = QStringLiteral("a program did not start, draw or close as expected");
        return {};
    }
    if (options.StartupOnly) {
        return {SettingTable(options, fonts), *programs};
    }
    const std::optional<PresentFigures> presents = MeasurePresents(display);
    if (!presents) {
        failure = QStringLiteral("the game did not start, play or close as expected");
        return {};
    }
    const std::optional<Table> pace = MeasurePace(options.Steps);
    if (!pace) {
        failure = QStringLiteral("the paced match did not run through every level");
        return {};
    }
    const WaylandPresents wayland = MeasureWaylandPresents(QStringLiteral(MURUTEKA_BINARY));
    const std::optional<Table> screenReader = MeasureScreenReader(options.Runs);
    if (!screenReader) {
        failure = QStringLiteral(
            "the game did not play through with and without Orca, or Orca did not speak");
        return {};
    }
    std::vector<Table> tables{SettingTable(options, fonts), *pace, *programs,
                              PresentTable(*presents, wayland.Figures, wayland.Failure),
                              *screenReader};
    if (!AddWindows(tables, options, failure)) {
        return {};
    }
    // The full run measures the page where the site and the browsers are there.
    const QString webMissing = WebMissing();
    if (!webMissing.isEmpty()) {
        std::fprintf(stderr, "murutekabench: the web page is not measured: %s\n",
                     qPrintable(webMissing));
    } else if (!MeasureWeb(options, *pace, tables, failure)) {
        return {};
    }
    return tables;
}

int Fail(const QString &what)
{
    std::fprintf(stderr, "murutekabench: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const QTemporaryDir fontScratch;
    QString addedFonts;
    if (!AddFonts(argc, argv, fontScratch, addedFonts)) {
        return Fail(QStringLiteral("cannot write the fontconfig file for --fonts"));
    }
    X11Display display;
    if (!display.IsRunning()) {
        return Fail(display.Failure());
    }
    const QTemporaryDir runtime;
    UseDisplay(display.Display(), runtime);
    QApplication app(argc, argv);
    const Options options = ParseOptions(app);

    QString failure;
    std::vector<Target> targets = Targets();
#ifdef MURUTEKA_WEB_TESTS
    const std::vector<Target> web = BrowserTargets();
    targets.insert(targets.end(), web.begin(), web.end());
#endif
    const Report report{Measure(display, options, InstalledFonts(addedFonts), failure), targets};
    if (!failure.isEmpty()) {
        return Fail(failure);
    }
    std::fputs(qPrintable(ToText(report)), stdout);
    QFile json(options.Json);
    if (!options.Json.isEmpty() && (!json.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                                    json.write(QJsonDocument(ToJson(report)).toJson()) < 0)) {
        return Fail(QStringLiteral("cannot write the JSON file"));
    }
    return 0;
}
