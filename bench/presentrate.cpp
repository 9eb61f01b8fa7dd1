#include "presentrate.h"

#include "displaywatch.h"
#include "flow/matchflow.h"
#include "gamescreen.h"
#include "player.h"
#include "sample.h"

namespace {

constexpr int SampleMs = 2000;
// At level 0 a step waits until more than StepThreshold(0) ms of the millisecond clock passed.
constexpr double StepsPerSecond = 1000.0 / (StepThreshold(0) + 1);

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

std::optional<PresentFigures> MeasurePresents(X11Display &display)
{
    const std::unique_ptr<X11Game> run = display.NewX11Game(QStringLiteral(MURUTEKA_BINARY));
    Player player(*run);
    if (!player.Start()) {
        return std::nullopt;
    }
    DamageWatch damage(display.Display(), run->Window());
    if (!damage.IsWatching()) {
        return std::nullopt;
    }
    const QRect window(QPoint(), run->ClientSize());
    PresentFigures figures;
    Sleep(SettleMs);
    figures.StillPerSecond = RateOver(damage, window);

    // The first player holds rock; the second player's scissors and paper take turns, so that
    // one side or the other wins every step, steered from the first step on to keep the line
    // near the middle: at level 0 it would reach an end in a tenth of a second.
    run->Tap(GameKey::Main1);
    run->Tap(GameKey::Pad2);
    bool firstWins = true;
    const auto steer = [&] {
        const int front = player.Front();
        const bool wanted = front < FrontStart;
        if (front >= 0 && wanted != firstWins) {
            run->Tap(wanted ? GameKey::Pad2 : GameKey::Pad3);
            firstWins = wanted;
        }
    };
    figures.MovingPerSecond = RateOver(damage, window, steer);
    figures.MovingBarPerStep = RateOver(damage, Screen::Bar, steer) / StepsPerSecond;

    if (!player.Pause()) {
        return std::nullopt;
    }
    Sleep(SettleMs);
    figures.PausedPerSecond = RateOver(damage, window);
    if (!run->CloseAndCheck(CloseTimeoutMs).isEmpty()) {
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
