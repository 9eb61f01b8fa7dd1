#ifndef MURUTEKA_BENCH_SETTINGS_H
#define MURUTEKA_BENCH_SETTINGS_H

#include "fonts.h"
#include "report.h"

#include <QString>

class QCoreApplication;

// What the command line asks the benchmark for.
struct Options
{
    int Steps = 0;
    int Runs = 0;
    QString Json;
    // Start-up and memory only, without the pace, the presents and the idle processor use.
    bool StartupOnly = false;
    // The Windows program under Wine only, beside the Linux game.
    bool WindowsOnly = false;
    // The web page's figures only, beside the desktop's pace.
    bool WebOnly = false;
};

Options ParseOptions(const QCoreApplication &app);

// The machine, the sample sizes and the fonts that the figures were taken with.
Table SettingTable(const Options &options, const FontSet &fonts);

#endif
