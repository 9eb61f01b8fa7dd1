#ifndef MURUTEKA_BENCH_REPORT_H
#define MURUTEKA_BENCH_REPORT_H

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a figure counts. The printed report and the JSON each show a unit their own way: the
// JSON keeps the value as measured and names the unit in the key, the report may scale it.
enum class Unit
{
    Count,
    Text,
    Ms,
    Us,
    KiB,   // printed in MiB
    Share, // 0 to 1, printed as a percentage
    Ratio,
    PerSecond,
    PerStep,
};

// A column of a table; a ratio beside the measured columns has a unit of its own.
struct Column
{
    QString Key;
    QString Heading;
    std::optional<Unit> Kind;
};

// One figure with a value for each column of its table: undefined where it does not apply,
// null where it could not be measured.
struct Figure
{
    QString Key;
    QString Label;
    Unit Kind = Unit::Count;
    std::vector<QJsonValue> Values;
};

struct Table
{
    QString Key;
    QString Title;
    // None for a table of one column.
    std::vector<Column> Columns;
    std::vector<Figure> Figures;
    // Printed under the table, and kept in the JSON.
    QStringList Notes;
};

// A bound that a figure of the report is held against; missing one fails nothing.
struct Target
{
    enum class Bound
    {
        Under,
        AtMost,
    };

    // Where the figure comes from: a figure of a table, by their keys, at the named columns
    // (every column when none is named).
    struct Source
    {
        QString Table;
        QString Figure;
        QStringList Columns;
    };

    QString Key;
    QString Label;
    // The figure held to the bound is the largest distance from zero among the measured
    // values these name, in the unit of the first value's column or figure.
    std::vector<Source> Of;
    Bound Relation = Bound::AtMost;
    double Limit = 0;
};

// A target's figure as the report's tables give it.
struct Held
{
    Unit Kind = Unit::Count;
    double Value = 0;
    bool Met = false;
};

// Empty when the tables hold no measured value of the target's figures.
std::optional<Held> Hold(const std::vector<Table> &tables, const Target &target);

// The tables, and the targets that they hold figures for.
struct Report
{
    std::vector<Table> Tables;
    std::vector<Target> Targets;
};

// The tables and then the targets with their figures, met or missed, as the benchmark prints
// them.
QString ToText(const Report &report);
// Each table an object of its figures, each figure its value or an object of its columns.
QJsonObject ToJson(const Report &report);

#endif
