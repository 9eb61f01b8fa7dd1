/*
 * Plays the paced match to its end in a local event loop, then turns the samples it collected into
 * one table. Columns are the speed levels followed by "all", and each figure is a row whose values
 * line up with the columns by position. Small lambdas each compute one value for a level. perLevel
 * turns such a lambda into a row, and summaries builds a group of rows from one set of samples.
 * The rows appear in the order in which they are appended at the end.
 */
#include "pace.h"

#include "flow/matchflow.h"
#include "pacedform.h"
#include "stats.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <functional>

namespace {

// Upper limit for the whole run over all levels, not for each one.
constexpr int TimeoutMs = 5 * 60 * 1000;
constexpr double LateMarginMs = 0.5;

// WaitUntil(T) returns once more than T ms have passed: on a millisecond clock, T + 1 ms.
double IdealStepMs(int speed)
{
    return StepThreshold(speed) + 1.0;
}

// Counts the finish as FinishSizes waits, each with the same extra millisecond as a step's wait.
double IdealFinishMs(int speed)
{
    return FinishSizes * (FinishThreshold(speed) + 1.0);
}

// Signed share of the ideal: 17.34 ms against 17 ms gives 0.02, and a figure below the ideal comes
// out negative.
double Off(double figure, double ideal)
{
    return (figure - ideal) / ideal;
}

// One statistic of a Summary. The member pointer lets a single loop read whichever field the row
// needs.
struct SummaryPart
{
    const char *Key;
    const char *Label;
    double Summary::*Value;
};

// Key and label are joined with those of the samples: "p99" and "step" become "p99_step", labelled
// "99th percentile step".
constexpr std::array<SummaryPart, 4> SummaryParts{{{"mean", "mean", &Summary::Mean},
                                                   {"median", "median", &Summary::Median},
                                                   {"p99", "99th percentile", &Summary::P99},
                                                   {"max", "longest", &Summary::Max}}};

} // namespace

std::optional<Table> MeasurePace(int stepsPerLevel)
{
    PacedForm form(stepsPerLevel);
    form.show();
    // Ends the event loop below if the match gets stuck, since otherwise exec() might not return.
    QTimer::singleShot(TimeoutMs, qApp, &QCoreApplication::quit);
    QApplication::exec();
    // The loop can end by the timeout as well as by the last level, and only this flag tells them
    // apart. Partial samples are dropped.
    if (!form.Finished()) {
        return std::nullopt;
    }
    using Level = PacedForm::Level;
    // A reference into `form`, which therefore has to live until the table is built.
    const std::vector<Level> &levels = form.Levels();
    // The samples are pooled rather than the levels' summaries averaged, so each step weighs the
    // same: costs {1, 3} and {8} have a mean of 4, not 5. A percentile could not be derived from
    // the summaries at all.
    std::vector<double> allCosts;
    for (const Level &level : levels) {
        allCosts.insert(allCosts.end(), level.StepCostsUs.begin(), level.StepCostsUs.end());
    }
    const Summary allCost = Summarize(allCosts);

    Table table{
        QStringLiteral("levels"),
        QStringLiteral("By speed level: step intervals, the cost of a step (bar, labels, event "
                       "pump), the finish"),
        {},
        {},
        {}};
    for (const Level &level : levels) {
        const QString speed = QString::number(level.Speed);
        table.Columns.push_back({speed, speed, {}});
    }
    // The cost of a step also over every level.
    table.Columns.push_back({QStringLiteral("all"), QStringLiteral("all"), {}});

    // Adds values in the order of the columns but none for "all". A row that has an overall value
    // appends it afterwards.
    const auto perLevel = [&](const QString &key, const QString &label, Unit unit,
                              const std::function<QJsonValue(const Level &)> &value) {
        Figure figure{key, label, unit, {}};
        for (const Level &level : levels) {
            figure.Values.push_back(value(level));
        }
        return figure;
    };
    // Adds one row for each entry of SummaryParts. `samples` picks the vector of the level, and
    // `all` is null where no overall value is wanted.
    const auto summaries = [&](const QString &key, const QString &label, Unit unit,
                               std::vector<double> Level::*samples, const Summary *all) {
        for (const SummaryPart &part : SummaryParts) {
            const auto ofLevel = [&part, samples](const Level &level) {
                return Summarize(level.*samples).*part.Value;
            };
            Figure figure =
                perLevel(QLatin1String(part.Key) + QLatin1Char('_') + key,
                         QLatin1String(part.Label) + QLatin1Char(' ') + label, unit, ofLevel);
            // Goes last, because "all" is the last column.
            if (all != nullptr) {
                figure.Values.emplace_back(all->*part.Value);
            }
            table.Figures.push_back(figure);
        }
    };
    // Cast because QJsonValue has no constructor for size_t.
    const auto steps = [](const Level &level) {
        return static_cast<qint64>(level.IntervalsMs.size());
    };
    const auto idealStep = [](const Level &level) {
        return IdealStepMs(level.Speed);
    };
    const auto meanOff = [&](const Level &level) {
        return Off(Summarize(level.IntervalsMs).Mean, idealStep(level));
    };
    const auto late = [&](const Level &level) {
        return ShareAbove(level.IntervalsMs, idealStep(level) + LateMarginMs);
    };
    // 150 paints over 200 steps give 0.75. The divisor is not zero: a finished run has at least
    // one interval in each level, as PacedForm stores one before it checks whether the level is
    // done.
    const auto paints = [&](const Level &level) {
        return static_cast<double>(level.Frames) / static_cast<double>(steps(level));
    };
    const auto idealFinish = [](const Level &level) {
        return IdealFinishMs(level.Speed);
    };
    // The finish is timed once per level, so it is shown as it is, without a mean or percentiles.
    const auto finish = [](const Level &level) {
        return level.FinishMs;
    };
    const auto finishOff = [&](const Level &level) {
        return Off(level.FinishMs, idealFinish(level));
    };

    table.Figures.push_back(
        perLevel(QStringLiteral("steps"), QStringLiteral("steps timed"), Unit::Count, steps));
    // The overall count is that of the cost samples, while the level columns count intervals.
    table.Figures.back().Values.emplace_back(static_cast<qint64>(allCost.Count));
    table.Figures.push_back(
        perLevel(QStringLiteral("ideal_step"), QStringLiteral("ideal step"), Unit::Ms, idealStep));
    // No overall value here: the ideal step depends on the level, so pooled intervals would have
    // no single ideal to be held against.
    summaries(QStringLiteral("step"), QStringLiteral("step"), Unit::Ms, &Level::IntervalsMs,
              nullptr);
    table.Figures.push_back(perLevel(QStringLiteral("mean_step_off_ideal"),
                                     QStringLiteral("mean step off its ideal"), Unit::Share,
                                     meanOff));
    table.Figures.push_back(perLevel(QStringLiteral("late"),
                                     QStringLiteral("late by more than %1 ms").arg(LateMarginMs),
                                     Unit::Share, late));
    summaries(QStringLiteral("step_cost"), QStringLiteral("step cost"), Unit::Us,
              &Level::StepCostsUs, &allCost);
    table.Figures.push_back(
        perLevel(QStringLiteral("paints"), QStringLiteral("paints"), Unit::PerStep, paints));
    table.Figures.push_back(perLevel(QStringLiteral("ideal_finish"), QStringLiteral("ideal finish"),
                                     Unit::Ms, idealFinish));
    table.Figures.push_back(
        perLevel(QStringLiteral("finish"), QStringLiteral("finish"), Unit::Ms, finish));
    table.Figures.push_back(perLevel(QStringLiteral("finish_off_ideal"),
                                     QStringLiteral("finish off its ideal"), Unit::Share,
                                     finishOff));
    return table;
}
