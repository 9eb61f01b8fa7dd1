#include "presentrate.h"

#include "displaywatch.h"
#include "gamescreen.h"
#include "programrun.h"
#include "sample.h"
#include "xsession.h"

#include <QColor>
#include <QImage>

#include <X11/keysym.h>

namespace {

constexpr int SampleMs = 2000;
constexpr int FrontStart = 320;
// At level 0 a step follows every millisecond.
constexpr double StepsPerSecond = 1000;

const QRect Window(0, 0, 638, 444);

// The last blue column of the bar as the screen shows it.
int FrontOf(const XSession &x, unsigned long window)
{
    const QImage row = x.Grab(window, QRect(0, 50, Screen::Bar.width(), 1));
    int front = -1;
    while (front + 1 < row.width() && QColor(row.pixel(front + 1, 0)) == Screen::Blue) {
        ++front;
    }
    return front;
}

// Reports per second on `area` over the sample while `during` runs every few ms.
double RateOver(DamageWatch &damage, const QRect &area, const std::function<void()> &during = {})
{
    // The first take also drops whatever arrived before the sample.
    double reports = 0;
    const auto total = [&] {
        return reports += damage.Take(area);
    };
    return PerSecondOver(SampleMs, total, during);
}

QJsonValue Measured(double figure)
{
    return figure < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(figure);
}

} // namespace

std::optional<PresentFigures> MeasurePresents(const QString &display)
{
    ProgramRun run(QStringLiteral(MURUTEKA_BINARY), {}, display);
    if (run.WaitForBar(FrameTimeoutMs) < 0) {
        return std::nullopt;
    }
    const XSession x(display);
    const unsigned long window = run.WindowId();
    x.Focus(window);
    x.SetNumLock(true);
    DamageWatch damage(display, window);
    if (!damage.IsWatching()) {
        return std::nullopt;
    }
    PresentFigures figures;
    Sleep(SettleMs);
    figures.StillPerSecond = RateOver(damage, Window);

    // The first player holds rock; the second player's scissors and paper take turns, so that
    // one side or the other wins every step, steered from the first step on to keep the line
    // near the middle: at level 0 it would reach an end in a tenth of a second.
    x.Tap(XK_1);
    x.Tap(XK_KP_2);
    bool firstWins = true;
    const auto steer = [&] {
        const bool wanted = FrontOf(x, window) < FrontStart;
        if (wanted != firstWins) {
            x.Tap(wanted ? XK_KP_2 : XK_KP_3);
            firstWins = wanted;
        }
    };
    figures.MovingPerSecond = RateOver(damage, Window, steer);
    figures.MovingBarPerStep = RateOver(damage, Screen::Bar, steer) / StepsPerSecond;

    x.Tap(XK_Escape);
    Sleep(SettleMs);
    figures.PausedPerSecond = RateOver(damage, Window);
    if (!run.Close(CloseTimeoutMs)) {
        return std::nullopt;
    }
    return figures;
}

Table PresentTable(const PresentFigures &x11, const PresentFigures &wayland,
                   const QString &waylandFailure)
{
    const auto both = [&](const QString &key, const QString &label, Unit unit,
                          double PresentFigures::*figure) {
        return Figure{key, label, unit, {Measured(x11.*figure), Measured(wayland.*figure)}};
    };
    Table table{
        QStringLiteral("presents"),
        QStringLiteral("Presents at level 0"),
        {{QStringLiteral("x11"), QStringLiteral("X11"), {}},
         {QStringLiteral("wayland"), QStringLiteral("Wayland"), {}}},
        {both(QStringLiteral("still"), QStringLiteral("playing, bar still (no key)"),
              Unit::PerSecond, &PresentFigures::StillPerSecond),
         both(QStringLiteral("moving"), QStringLiteral("playing, bar moving every step"),
              Unit::PerSecond, &PresentFigures::MovingPerSecond),
         {QStringLiteral("moving_bar"),
          QStringLiteral("on the bar while it moves"),
          Unit::PerStep,
          {Measured(x11.MovingBarPerStep)}},
         both(QStringLiteral("paused"), QStringLiteral("paused"), Unit::PerSecond,
              &PresentFigures::PausedPerSecond)},
        {QStringLiteral("X11: X Damage reports on the game's window, %1 s each (Xvfb)")
             .arg(SampleMs / 1000.0, 0, 'f', 1),
         QStringLiteral("Wayland: surface commits (headless sway); moving: from the bar's first "
                        "moved frame to its last")},
    };
    if (!waylandFailure.isEmpty()) {
        table.Notes.append(QStringLiteral("Wayland not measured: ") +
                           waylandFailure.section(QLatin1Char('\n'), 0, 0));
    }
    return table;
}
