/*
 * Checks how a Report becomes JSON through ToJson and printed text through ToText, and which
 * figure Hold finds for a target. Each test builds its own report in memory, converts it and looks
 * up a key in the JSON or a line in the text, so the tests share no state. The JSON side expects
 * values as measured, under keys that carry the unit, while the text side expects them scaled and
 * rounded. Targets are read from the report's tables, so their unit and value come from the
 * figures they name.
 */
#include "bench/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

Q_DECLARE_METATYPE(Unit)
Q_DECLARE_METATYPE(Target::Bound)

namespace {

// The smallest report: table "t" with the single figure "f" and its one value. The empty braces
// stand for no columns, no notes and no targets, so the JSON holds the bare value under the
// figure's key instead of an object of columns.
Report OneFigure(Unit unit, const QJsonValue &value)
{
    return {{{QStringLiteral("t"),
              QStringLiteral("title"),
              {},
              {{QStringLiteral("f"), QStringLiteral("f"), unit, {value}}},
              {}}},
            {}};
}

// The printed line that starts with `label`.
QString LineOf(const QString &text, const QString &label)
{
    // Takes the first line that matches, so a label must not also begin an earlier line. Without a
    // match the result is an empty string, which the target tests use to see that nothing was
    // printed.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(label)) {
            return line;
        }
    }
    return {};
}

} // namespace

class BenchReportTest : public QObject
{
    Q_OBJECT

private slots:
    void figureIsNamedWithItsUnit_data();
    void figureIsNamedWithItsUnit();
    void cellShowsTheUnitsScale_data();
    void cellShowsTheUnitsScale();
    void columnsKeepWhatWasMeasured();
    void targetHoldsItsBound_data();
    void targetHoldsItsBound();
    void targetReadsItsFigures_data();
    void targetReadsItsFigures();
};

void BenchReportTest::figureIsNamedWithItsUnit_data()
{
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("ms") << Unit::Ms << "f_ms"
                        << "f (ms)";
    QTest::newRow("us") << Unit::Us << "f_us"
                        << "f (us)";
    // The two names differ on purpose: the JSON value stays in KiB, while the printed one is
    // divided by 1024.
    QTest::newRow("KiB, printed in MiB") << Unit::KiB << "f_kib"
                                         << "f (MiB)";
    QTest::newRow("share, printed as a percentage") << Unit::Share << "f_share"
                                                    << "f (%)";
    QTest::newRow("per second") << Unit::PerSecond << "f_per_second"
                                << "f (per second)";
    QTest::newRow("per step") << Unit::PerStep << "f_per_step"
                              << "f (per step)";
    // Ratios and counts add nothing to the key or the label.
    QTest::newRow("ratio") << Unit::Ratio << "f"
                           << "f";
    QTest::newRow("count") << Unit::Count << "f"
                           << "f";
}

void BenchReportTest::figureIsNamedWithItsUnit()
{
    QFETCH(Unit, unit);
    QFETCH(QString, key);
    QFETCH(QString, label);
    const Report report = OneFigure(unit, 1536.25);
    // The JSON keeps the value as measured, whatever the printed report makes of it.
    const QJsonObject table = ToJson(report).value(QStringLiteral("t")).toObject();
    // Comparing the whole key list also shows that an empty list of notes writes no "notes" key.
    QCOMPARE(table.keys(), QStringList{key});
    QCOMPARE(table.value(key).toDouble(), 1536.25);
    // The two spaces after the label mark its end. Without them the label "f" would match "f (ms)"
    // too, and the rows without a unit could not fail.
    QVERIFY2(LineOf(ToText(report), QStringLiteral("f")).startsWith(label + QStringLiteral("  ")),
             qPrintable(ToText(report)));
}

void BenchReportTest::cellShowsTheUnitsScale_data()
{
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("cell");
    QTest::newRow("ms") << Unit::Ms << QJsonValue(1.0) << "1.000";
    QTest::newRow("us") << Unit::Us << QJsonValue(12.34) << "12.3";
    // 1536 / 1024 = 1.5, with one decimal.
    QTest::newRow("KiB") << Unit::KiB << QJsonValue(1536) << "1.5";
    // 0.0123 * 100 = 1.23, with two decimals.
    QTest::newRow("share") << Unit::Share << QJsonValue(0.0123) << "1.23";
    // -0.001 % rounds to zero at two decimals, and the cell must then lose its minus sign; -5.00
    // keeps it.
    QTest::newRow("share below zero") << Unit::Share << QJsonValue(-0.05) << "-5.00";
    QTest::newRow("share that rounds to zero from below")
        << Unit::Share << QJsonValue(-0.00001) << "0.00";
    QTest::newRow("ratio") << Unit::Ratio << QJsonValue(1.0304) << "1.030";
    QTest::newRow("count") << Unit::Count << QJsonValue(20) << "20";
    QTest::newRow("text") << Unit::Text << QJsonValue(QStringLiteral("IPAGothic 12px"))
                          << "IPAGothic 12px";
    QTest::newRow("not measured") << Unit::PerSecond << QJsonValue(QJsonValue::Null)
                                  << "not measured";
}

void BenchReportTest::cellShowsTheUnitsScale()
{
    QFETCH(Unit, unit);
    QFETCH(QJsonValue, value);
    QFETCH(QString, cell);
    const QString line = LineOf(ToText(OneFigure(unit, value)), QStringLiteral("f"));
    // The two spaces before the cell make the match cover all of it: "-0.00" ends with "0.00" but
    // not with "  0.00".
    QVERIFY2(line.endsWith(QStringLiteral("  ") + cell), qPrintable(line));
}

void BenchReportTest::columnsKeepWhatWasMeasured()
{
    // Column b has a unit of its own, column a has none. "measured" has one value for two columns,
    // so it does not apply to b; "missed" has a null for a, so it was not measured there.
    const Report report{
        {{QStringLiteral("t"),
          QStringLiteral("title"),
          {{QStringLiteral("a"), QStringLiteral("heading a"), {}},
           {QStringLiteral("b"), QStringLiteral("heading b"), Unit::Ratio}},
          {{QStringLiteral("measured"), QStringLiteral("measured"), Unit::Us, {1.5}},
           {QStringLiteral("missed"),
            QStringLiteral("missed"),
            Unit::Us,
            {QJsonValue(QJsonValue::Null), 2.0}}},
          {QStringLiteral("a note")}}},
        {}};

    const QJsonObject table = ToJson(report).value(QStringLiteral("t")).toObject();
    // Where a figure does not apply it is left out; where it was not measured it is null.
    QCOMPARE(table.value(QStringLiteral("measured_us")).toObject(),
             (QJsonObject{{QStringLiteral("a"), 1.5}}));
    QCOMPARE(table.value(QStringLiteral("missed_us")).toObject(),
             (QJsonObject{{QStringLiteral("a"), QJsonValue::Null}, {QStringLiteral("b"), 2.0}}));
    QCOMPARE(table.value(QStringLiteral("notes")).toArray(), QJsonArray{QStringLiteral("a note")});

    const QString text = ToText(report);
    QVERIFY2(text.contains(QStringLiteral("heading a  heading b")), qPrintable(text));
    // A column of ratios shows them as ratios, beside the figure's own unit.
    const QString missed = LineOf(text, QStringLiteral("missed"));
    // The figure is in Us, which would print 2.0; the three decimals come from column b's Ratio.
    QVERIFY2(missed.contains(QStringLiteral(" not measured ")) &&
                 missed.endsWith(QStringLiteral(" 2.000")),
             qPrintable(text));
    // The line ends with its last value: the column that does not apply leaves neither a text nor
    // trailing spaces.
    QVERIFY2(LineOf(text, QStringLiteral("measured")).endsWith(QStringLiteral("1.5")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\n  a note\n")), qPrintable(text));
}

void BenchReportTest::targetHoldsItsBound_data()
{
    QTest::addColumn<Target::Bound>("relation");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("boundKey");
    QTest::addColumn<bool>("met");
    // The bound is 1.0 in each row, so a value of 1.0 separates the two relations: Under excludes
    // the bound, AtMost includes it.
    QTest::newRow("under, below") << Target::Bound::Under << 0.5 << "under" << true;
    QTest::newRow("under, on the bound") << Target::Bound::Under << 1.0 << "under" << false;
    QTest::newRow("at most, on the bound") << Target::Bound::AtMost << 1.0 << "at_most" << true;
    QTest::newRow("at most, above") << Target::Bound::AtMost << 1.5 << "at_most" << false;
}

void BenchReportTest::targetHoldsItsBound()
{
    QFETCH(Target::Bound, relation);
    QFETCH(double, value);
    QFETCH(QString, boundKey);
    QFETCH(bool, met);
    Report report = OneFigure(Unit::Ms, value);
    // The target names no unit. It takes Ms from figure "f", which is why the key below is "x_ms"
    // and the printed label "x (ms)". The empty list of columns lets it read whatever the figure
    // has.
    report.Targets = {{QStringLiteral("x"),
                       QStringLiteral("x"),
                       {{QStringLiteral("t"), QStringLiteral("f"), {}}},
                       relation,
                       1.0}};

    QCOMPARE(ToJson(report).value(QStringLiteral("targets")).toObject(),
             (QJsonObject{{QStringLiteral("x_ms"), QJsonObject{{QStringLiteral("figure"), value},
                                                               {boundKey, 1.0},
                                                               {QStringLiteral("met"), met}}}}));
    const QString line = LineOf(ToText(report), QStringLiteral("x (ms)"));
    // Compares the end of the line with its leading spaces, so the verdict must be the last cell.
    QVERIFY2(line.endsWith(met ? QStringLiteral("  met") : QStringLiteral("  MISSED")),
             qPrintable(line));
}

void BenchReportTest::targetReadsItsFigures_data()
{
    // Each source as TABLE/FIGURE or TABLE/FIGURE/COLUMN,COLUMN; sources apart by spaces.
    QTest::addColumn<QString>("sources");
    // Where this is false, the unit and value of the row are only fillers and are not compared.
    QTest::addColumn<bool>("held");
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<double>("value");
    // The values are -0.03 and 0.01. By size the first is the larger, and it is held without its
    // sign, as 0.03.
    QTest::newRow("the worst column, below zero by its size")
        << "levels/off" << true << Unit::Share << 0.03;
    // Column "1" holds 200, the worst of the figure, but it is not named and so must not be read.
    QTest::newRow("a named column") << "levels/cost/all" << true << Unit::Us << 150.0;
    QTest::newRow("two named columns") << "levels/cost/0,all" << true << Unit::Us << 150.0;
    // The figure is in Ms, but the column's own unit goes before it, as it does in the printed
    // cells.
    QTest::newRow("a ratio column, in its own unit")
        << "programs/startup/to_floor" << true << Unit::Ratio << 1.07;
    QTest::newRow("the worst of two figures")
        << "programs/cpu_paused programs/cpu_waiting" << true << Unit::Share << 0.007;
    QTest::newRow("an unmeasured column passed over") << "levels/partly" << true << Unit::Ms << 2.0;
    QTest::newRow("a table of one column") << "setting/cores" << true << Unit::Count << 15.0;
    // A missing figure does not take the target away as long as another source has a value:
    // cpu_paused gives 0.004.
    QTest::newRow("one of two figures missing")
        << "programs/cpu_gone programs/cpu_paused" << true << Unit::Share << 0.004;
    QTest::newRow("nothing measured") << "levels/unmeasured" << false << Unit::Ms << 0.0;
    QTest::newRow("a figure the table lacks") << "levels/gone" << false << Unit::Ms << 0.0;
    // A run of start-up only has no table of levels.
    QTest::newRow("a table the report lacks") << "pace/off" << false << Unit::Ms << 0.0;
}

void BenchReportTest::targetReadsItsFigures()
{
    QFETCH(QString, sources);
    QFETCH(bool, held);
    QFETCH(Unit, unit);
    QFETCH(double, value);
    const QJsonValue null(QJsonValue::Null);
    // Values are matched to columns by position, and a row may be shorter than the list of
    // columns: "off" has values for "0" and "1" but none for "all".
    Report report{
        {{QStringLiteral("levels"),
          QStringLiteral("levels"),
          {{QStringLiteral("0"), QStringLiteral("0"), {}},
           {QStringLiteral("1"), QStringLiteral("1"), {}},
           {QStringLiteral("all"), QStringLiteral("all"), {}}},
          {{QStringLiteral("off"), QStringLiteral("off"), Unit::Share, {-0.03, 0.01}},
           {QStringLiteral("cost"), QStringLiteral("cost"), Unit::Us, {100.0, 200.0, 150.0}},
           {QStringLiteral("partly"), QStringLiteral("partly"), Unit::Ms, {null, 2.0}},
           {QStringLiteral("unmeasured"), QStringLiteral("unmeasured"), Unit::Ms, {null, null}}},
          {}},
         {QStringLiteral("programs"),
          QStringLiteral("programs"),
          {{QStringLiteral("game"), QStringLiteral("game"), {}},
           {QStringLiteral("to_floor"), QStringLiteral("to floor"), Unit::Ratio}},
          {{QStringLiteral("startup"), QStringLiteral("startup"), Unit::Ms, {40.0, 1.07}},
           {QStringLiteral("cpu_paused"), QStringLiteral("paused"), Unit::Share, {0.004}},
           {QStringLiteral("cpu_waiting"), QStringLiteral("waiting"), Unit::Share, {0.007}}},
          {}},
         {QStringLiteral("setting"),
          QStringLiteral("setting"),
          {},
          {{QStringLiteral("cores"), QStringLiteral("cores"), Unit::Count, {15}}},
          {}}},
        {}};
    // Bound and relation are needed to build the target, but whether it is met is not checked
    // here; 150.0, for one, is not under 1.
    Target target{QStringLiteral("x"), QStringLiteral("the target"), {}, Target::Bound::Under, 1};
    for (const QString &source : sources.split(QLatin1Char(' '))) {
        const QStringList parts = source.split(QLatin1Char('/'));
        // "levels/cost/0,all" becomes table "levels", figure "cost" and columns "0" and "all".
        // Without a third part the list is empty, and then all the figure's columns are read.
        target.Of.push_back(
            {parts.at(0), parts.at(1),
             parts.size() > 2 ? parts.at(2).split(QLatin1Char(',')) : QStringList()});
    }
    report.Targets = {target};

    // Hold is asked directly, and the same target goes through ToJson and ToText below, so the
    // three have to agree on whether there is a figure.
    const std::optional<Held> figure = Hold(report.Tables, target);
    QCOMPARE(figure.has_value(), held);
    const QJsonObject targets = ToJson(report).value(QStringLiteral("targets")).toObject();
    const QString line = LineOf(ToText(report), QStringLiteral("the target"));
    if (!held) {
        // A target without a figure is neither printed nor written.
        QVERIFY2(targets.isEmpty(), qPrintable(QJsonDocument(targets).toJson()));
        QVERIFY2(line.isEmpty(), qPrintable(line));
        // Nothing is left to compare without a figure, and reading the empty optional further down
        // would be undefined.
        return;
    }
    if (!figure.has_value()) {
        QFAIL("a target with its figures measured holds no figure");
    }
    QCOMPARE(figure->Kind, unit);
    // QCOMPARE compares doubles with a small relative tolerance, so a rounding error in the last
    // digits does not fail the row.
    QCOMPARE(figure->Value, value);
    QCOMPARE(targets.keys().size(), 1);
    // The key depends on the unit, so the entry is reached as the first one, after the count has
    // shown that it is there and alone.
    QCOMPARE(targets.begin()->toObject().value(QStringLiteral("figure")).toDouble(), value);
    QVERIFY2(!line.isEmpty(), qPrintable(ToText(report)));
}

QTEST_GUILESS_MAIN(BenchReportTest)
#include "benchreporttest.moc"
