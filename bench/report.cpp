/*
 * Turns the measured tables into the printed report and into JSON, and judges the targets against
 * them. Both outputs get a target's figure and verdict from Hold, so they rest on the same
 * comparison. StyleOf alone sets how a unit is named, scaled and rounded. Scaling happens only in
 * Cell, on the way to the printed text, so Hold and the JSON work on values as measured. No state
 * is kept between calls: text is appended to the caller's string, and a figure that was found is a
 * pointer into the caller's tables.
 */
#include "report.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// KeySuffix names the unit of the value as measured, LabelSuffix that of the value after Scale, so
// the two may name different units.
struct UnitStyle
{
    const char *KeySuffix;
    const char *LabelSuffix;
    double Scale;
    int Decimals;
};

UnitStyle StyleOf(Unit unit)
{
    switch (unit) {
    case Unit::Count:
    case Unit::Text:
        return {"", "", 1, 0};
    case Unit::Ms:
        return {"_ms", " (ms)", 1, 3};
    case Unit::Us:
        return {"_us", " (us)", 1, 1};
    case Unit::KiB:
        // 2048 KiB prints as 2.0 under a label in MiB, while the JSON keeps 2048 under a key
        // ending in _kib.
        return {"_kib", " (MiB)", 1.0 / 1024, 1};
    case Unit::Share:
        return {"_share", " (%)", 100, 2};
    case Unit::Ratio:
        return {"", "", 1, 3};
    case Unit::PerSecond:
        return {"_per_second", " (per second)", 1, 1};
    case Unit::PerStep:
        return {"_per_step", " (per step)", 1, 3};
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn about a new unit that has no case.
    return {"", "", 1, 0};
}

QString KeyOf(const QString &key, Unit unit)
{
    return key + QLatin1String(StyleOf(unit).KeySuffix);
}

QString LabelOf(const QString &label, Unit unit)
{
    return label + QLatin1String(StyleOf(unit).LabelSuffix);
}

QString Cell(const QJsonValue &value, Unit unit)
{
    if (value.isUndefined()) {
        return {};
    }
    if (value.isNull()) {
        return QStringLiteral("not measured");
    }
    if (value.isString()) {
        return value.toString();
    }
    const UnitStyle style = StyleOf(unit);
    // With three decimals -0.0004 becomes "-0.000"; that text read back equals 0, so it is written
    // again as "0.000".
    const QString text = QString::number(value.toDouble() * style.Scale, 'f', style.Decimals);
    // A figure that rounds to zero shows no sign.
    return text.toDouble() == 0 ? QString::number(0.0, 'f', style.Decimals) : text;
}

// The first column left-aligned, the others right-aligned unless `ragged`, each as wide as
// its widest cell; the first line holds the headings, left out when they are all empty.
void AddRows(QString &out, const QString &title, const std::vector<QStringList> &lines,
             bool ragged = false)
{
    // Needs at least one line, since widths.front() is read below; both callers always pass a
    // heading line.
    std::vector<qsizetype> widths;
    for (const QStringList &line : lines) {
        // Lines may differ in length: the list of widths only grows, and a new column starts at 0.
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(line.size())), 0);
        for (qsizetype i = 0; i < line.size(); ++i) {
            auto &width = widths.at(static_cast<std::size_t>(i));
            width = std::max(width, line.at(i).size());
        }
    }
    out += title + QLatin1Char('\n');
    for (const QStringList &line : lines) {
        // value() gives an empty string past the end of a line, so short lines are padded instead
        // of failing.
        QString text = line.value(0).leftJustified(widths.front());
        for (std::size_t i = 1; i < widths.size(); ++i) {
            const QString cell = line.value(static_cast<qsizetype>(i));
            text += QStringLiteral("  ") +
                    (ragged ? cell.leftJustified(widths.at(i)) : cell.rightJustified(widths.at(i)));
        }
        // Drops the padding after the last filled cell. A line of empty cells shrinks to nothing
        // here, which is how empty headings disappear.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        if (!text.isEmpty()) {
            out += text + QLatin1Char('\n');
        }
    }
}

void AddTable(QString &out, const Table &table)
{
    // A table without columns still prints one value for each figure.
    const std::size_t columns = std::max<std::size_t>(1, table.Columns.size());
    std::vector<QStringList> lines{{QString()}};
    for (const Column &column : table.Columns) {
        lines.front().append(column.Heading);
    }
    for (const Figure &figure : table.Figures) {
        QStringList line{LabelOf(figure.Label, figure.Kind)};
        for (std::size_t i = 0; i < columns; ++i) {
            // A column's own unit wins over the figure's, so a ratio in a row labelled in ms is
            // formatted as a ratio.
            const std::optional<Unit> own =
                i < table.Columns.size() ? table.Columns.at(i).Kind : std::nullopt;
            // A figure with fewer values than columns gets empty cells for the rest.
            line.append(Cell(i < figure.Values.size() ? figure.Values.at(i) : QJsonValue::Undefined,
                             own.value_or(figure.Kind)));
        }
        lines.push_back(line);
    }
    // A table of one column lists figures of all kinds, text among them.
    AddRows(out, table.Title, lines, table.Columns.empty());
    for (const QString &note : table.Notes) {
        out += QStringLiteral("  ") + note + QLatin1Char('\n');
    }
}

void AddTargets(QString &out, const Report &report)
{
    std::vector<QStringList> lines{
        {QString(), QStringLiteral("figure"), QStringLiteral("bound"), QString()}};
    for (const Target &target : report.Targets) {
        // A target without a measured value is left out, neither met nor missed.
        const std::optional<Held> held = Hold(report.Tables, target);
        if (!held) {
            continue;
        }
        const QString bound = target.Relation == Target::Bound::Under
                                  ? QStringLiteral("under %1")
                                  : QStringLiteral("at most %1");
        // The limit is formatted in the figure's unit, so 0.01 of a share reads "under 1.00"
        // beside a label in %. The verdict comes from the unrounded values, so a figure that
        // prints the same as its bound can still be missed.
        lines.push_back({LabelOf(target.Label, held->Kind), Cell(held->Value, held->Kind),
                         bound.arg(Cell(target.Limit, held->Kind)),
                         held->Met ? QStringLiteral("met") : QStringLiteral("MISSED")});
    }
    AddRows(out, QStringLiteral("Targets"), lines);
}

// Returns the first match and sets `table` only then. Both pointers lead into `tables` and hold
// only while it is unchanged.
const Figure *FindFigure(const std::vector<Table> &tables, const Target::Source &source,
                         const Table **table)
{
    for (const Table &each : tables) {
        if (each.Key != source.Table) {
            continue;
        }
        for (const Figure &figure : each.Figures) {
            if (figure.Key == source.Figure) {
                *table = &each;
                return &figure;
            }
        }
    }
    return nullptr;
}

// The key carries the figure's unit even where a column has its own: under startup_ms, only the
// column's key tells that a value is a ratio.
QJsonObject TableJson(const Table &table)
{
    QJsonObject object;
    for (const Figure &figure : table.Figures) {
        // An undefined value leaves its key out.
        const QString key = KeyOf(figure.Key, figure.Kind);
        if (table.Columns.empty()) {
            object.insert(key,
                          figure.Values.empty() ? QJsonValue::Undefined : figure.Values.front());
            continue;
        }
        QJsonObject cells;
        for (std::size_t i = 0; i < table.Columns.size() && i < figure.Values.size(); ++i) {
            cells.insert(table.Columns.at(i).Key, figure.Values.at(i));
        }
        object.insert(key, cells);
    }
    if (!table.Notes.isEmpty()) {
        object.insert(QStringLiteral("notes"), QJsonArray::fromStringList(table.Notes));
    }
    return object;
}

} // namespace

std::optional<Held> Hold(const std::vector<Table> &tables, const Target &target)
{
    // Stays empty until a number is found, which tells "not measured" from a measured zero.
    std::optional<Held> held;
    for (const Target::Source &source : target.Of) {
        const Table *table = nullptr;
        const Figure *figure = FindFigure(tables, source, &table);
        if (figure == nullptr) {
            continue;
        }
        // A table of one column holds each figure's value first.
        const std::size_t columns = std::max<std::size_t>(1, table->Columns.size());
        for (std::size_t i = 0; i < columns && i < figure->Values.size(); ++i) {
            // The first test is true only for a table without columns, whose single value counts
            // whatever columns the source names.
            const bool named = i >= table->Columns.size() || source.Columns.isEmpty() ||
                               source.Columns.contains(table->Columns.at(i).Key);
            const QJsonValue &value = figure->Values.at(i);
            // Null, undefined and text values are passed over, so a partly measured row is judged
            // by the numbers it has.
            if (!named || !value.isDouble()) {
                continue;
            }
            if (!held) {
                // The first number fixes the unit. Later ones are compared as bare numbers, so all
                // sources of a target must share one unit.
                const std::optional<Unit> own =
                    i < table->Columns.size() ? table->Columns.at(i).Kind : std::nullopt;
                held = Held{own.value_or(figure->Kind), std::abs(value.toDouble()), false};
            }
            // Distance from zero counts: -0.03 and 0.02 give 0.03.
            held->Value = std::max(held->Value, std::abs(value.toDouble()));
        }
    }
    if (held) {
        // Decided once the largest value is known. A figure equal to its limit meets AtMost but
        // misses Under.
        held->Met = target.Relation == Target::Bound::Under ? held->Value < target.Limit
                                                            : held->Value <= target.Limit;
    }
    return held;
}

QString ToText(const Report &report)
{
    QString out;
    for (const Table &table : report.Tables) {
        AddTable(out, table);
        out += QLatin1Char('\n');
    }
    AddTargets(out, report);
    return out;
}

QJsonObject ToJson(const Report &report)
{
    QJsonObject root;
    for (const Table &table : report.Tables) {
        root.insert(table.Key, TableJson(table));
    }
    QJsonObject targets;
    for (const Target &target : report.Targets) {
        const std::optional<Held> held = Hold(report.Tables, target);
        if (!held) {
            continue;
        }
        const QString bound = target.Relation == Target::Bound::Under ? QStringLiteral("under")
                                                                      : QStringLiteral("at_most");
        // The figure and the limit both stay in the unit that the key names, unscaled.
        targets.insert(KeyOf(target.Key, held->Kind),
                       QJsonObject{{QStringLiteral("figure"), held->Value},
                                   {bound, target.Limit},
                                   {QStringLiteral("met"), held->Met}});
    }
    // Inserted last, so a table with the key "targets" would be replaced.
    root.insert(QStringLiteral("targets"), targets);
    return root;
}
