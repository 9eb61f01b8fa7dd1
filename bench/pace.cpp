#include "pace.h"

#include "flow/matchflow.h"
#include "pacedform.h"

#include <QApplication>
#include <QTimer>

#include <array>

namespace {

constexpr int TimeoutMs = 5 * 60 * 1000;
constexpr double LateMarginMs = 0.5;

// WaitUntil(T) returns once more than T ms have passed: on a millisecond clock, T + 1 ms.
double IdealStepMs(int speed)
{
    return StepThreshold(speed) + 1.0;
}

double IdealFinishMs(int speed)
{
    return FinishSizes * (FinishThreshold(speed) + 1.0);
}

LevelFigures FiguresOf(const PacedForm::Level &level)
{
    LevelFigures figures;
    figures.Speed = level.Speed;
    figures.IdealStepMs = IdealStepMs(level.Speed);
    figures.IntervalsMs = Summarize(level.IntervalsMs);
    figures.MeanOff = (figures.IntervalsMs.Mean - figures.IdealStepMs) / figures.IdealStepMs;
    figures.LateShare = ShareAbove(level.IntervalsMs, figures.IdealStepMs + LateMarginMs);
    figures.StepCostUs = Summarize(level.StepCostsUs);
    figures.PaintsPerStep =
        static_cast<double>(level.Frames) / static_cast<double>(figures.IntervalsMs.Count);
    figures.IdealFinishMs = IdealFinishMs(level.Speed);
    figures.FinishMs = level.FinishMs;
    figures.FinishOff = (level.FinishMs - figures.IdealFinishMs) / figures.IdealFinishMs;
    return figures;
}

struct SummaryPart
{
    const char *Key;
    const char *Label;
    double Summary::*Value;
};

constexpr std::array<SummaryPart, 4> SummaryParts{{{"mean", "mean", &Summary::Mean},
                                                   {"median", "median", &Summary::Median},
                                                   {"p99", "99th percentile", &Summary::P99},
                                                   {"max", "longest", &Summary::Max}}};

} // namespace

std::optional<PaceFigures> MeasurePace(int stepsPerLevel)
{
    PacedForm form(stepsPerLevel);
    form.show();
    QTimer::singleShot(TimeoutMs, qApp, &QCoreApplication::quit);
    QApplication::exec();
    if (!form.Finished()) {
        return std::nullopt;
    }
    PaceFigures figures;
    std::vector<double> allCosts;
    for (const PacedForm::Level &level : form.Levels()) {
        figures.Levels.push_back(FiguresOf(level));
        allCosts.insert(allCosts.end(), level.StepCostsUs.begin(), level.StepCostsUs.end());
    }
    figures.StepCostUs = Summarize(allCosts);
    return figures;
}

Table PaceTable(const PaceFigures &figures)
{
    Table table{
        QStringLiteral("levels"),
        QStringLiteral("By speed level: step intervals, the cost of a step (bar, labels, event "
                       "pump), the finish"),
        {},
        {},
        {}};
    for (const LevelFigures &level : figures.Levels) {
        const QString speed = QString::number(level.Speed);
        table.Columns.push_back({speed, speed, {}});
    }
    // The cost of a step also over every level.
    table.Columns.push_back({QStringLiteral("all"), QStringLiteral("all"), {}});

    const auto perLevel = [&](const QString &key, const QString &label, Unit unit,
                              double LevelFigures::*value) {
        Figure figure{key, label, unit, {}};
        for (const LevelFigures &level : figures.Levels) {
            figure.Values.emplace_back(level.*value);
        }
        table.Figures.push_back(figure);
    };
    const auto summaries = [&](const QString &key, const QString &label, Unit unit,
                               Summary LevelFigures::*series, const Summary *all) {
        for (const SummaryPart &part : SummaryParts) {
            Figure figure{QLatin1String(part.Key) + QLatin1Char('_') + key,
                          QLatin1String(part.Label) + QLatin1Char(' ') + label,
                          unit,
                          {}};
            for (const LevelFigures &level : figures.Levels) {
                figure.Values.emplace_back(level.*series.*part.Value);
            }
            if (all != nullptr) {
                figure.Values.emplace_back(all->*part.Value);
            }
            table.Figures.push_back(figure);
        }
    };

    Figure steps{QStringLiteral("steps"), QStringLiteral("steps timed"), Unit::Count, {}};
    for (const LevelFigures &level : figures.Levels) {
        steps.Values.emplace_back(static_cast<qint64>(level.IntervalsMs.Count));
    }
    steps.Values.emplace_back(static_cast<qint64>(figures.StepCostUs.Count));
    table.Figures.push_back(steps);
    perLevel(QStringLiteral("ideal_step"), QStringLiteral("ideal step"), Unit::Ms,
             &LevelFigures::IdealStepMs);
    summaries(QStringLiteral("step"), QStringLiteral("step"), Unit::Ms, &LevelFigures::IntervalsMs,
              nullptr);
    perLevel(QStringLiteral("mean_step_off_ideal"), QStringLiteral("mean step off its ideal"),
             Unit::Share, &LevelFigures::MeanOff);
    perLevel(QStringLiteral("late"), QStringLiteral("late by more than %1 ms").arg(LateMarginMs),
             Unit::Share, &LevelFigures::LateShare);
    summaries(QStringLiteral("step_cost"), QStringLiteral("step cost"), Unit::Us,
              &LevelFigures::StepCostUs, &figures.StepCostUs);
    perLevel(QStringLiteral("paints"), QStringLiteral("paints"), Unit::PerStep,
             &LevelFigures::PaintsPerStep);
    perLevel(QStringLiteral("ideal_finish"), QStringLiteral("ideal finish"), Unit::Ms,
             &LevelFigures::IdealFinishMs);
    perLevel(QStringLiteral("finish"), QStringLiteral("finish"), Unit::Ms, &LevelFigures::FinishMs);
    perLevel(QStringLiteral("finish_off_ideal"), QStringLiteral("finish off its ideal"),
             Unit::Share, &LevelFigures::FinishOff);
    return table;
}
