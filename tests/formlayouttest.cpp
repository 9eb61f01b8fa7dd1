/*
 * Looks up each expected control in the form layout and checks the name stored with it, then
 * checks that no two entries share a name. The data rows supply the expected pairs, and the lookup
 * gathers matches from the labels and from the three controls held outside that list. It reads
 * only layout data, so it runs without an application object.
 */
#include "form/formlayout.h"

#include <QTest>

#include <set>

Q_DECLARE_METATYPE(Control)

// The layout that every window builds its controls from: each control that the flow speaks to
// is made exactly once, and each name belongs to one control.
class FormLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void everyControlOnce_data();
    void everyControlOnce();
    void namesAreUnique();
};

void FormLayoutTest::everyControlOnce_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<QString>("name");
    const std::pair<Control, const char *> rows[] = {
        {Control::Label3, "Label3"},     {Control::Label4, "Label4"},
        {Control::Label5, "Label5"},     {Control::Label6, "Label6"},
        {Control::Label11, "Label11"},   {Control::Label12, "Label12"},
        {Control::HScroll1, "HScroll1"}, {Control::Command1, "Command1"},
        {Control::Command2, "Command2"},
    };
    for (const auto &[control, name] : rows) {
        QTest::newRow(name) << control << QString::fromLatin1(name);
    }
}

void FormLayoutTest::everyControlOnce()
{
    QFETCH(Control, control);
    QFETCH(QString, name);
    // Collects every match instead of stopping at the first: a missing control leaves the list
    // empty and a duplicate gives two entries, so both fail the final comparison.
    QStringList found;
    for (const FormLayout::Label &label : FormLayout::Labels()) {
        if (label.Which == control) {
            found << QString::fromUtf8(label.Name.data(),
                                       static_cast<qsizetype>(label.Name.size()));
        }
    }
    const auto add = [&found, control](Control which, std::string_view controlName) {
        if (which == control) {
            found << QString::fromUtf8(controlName.data(),
                                       static_cast<qsizetype>(controlName.size()));
        }
    };
    add(FormLayout::Command1().Which, FormLayout::Command1().Name);
    add(FormLayout::Command2().Which, FormLayout::Command2().Name);
    add(FormLayout::HScroll1().Which, FormLayout::HScroll1().Name);
    QCOMPARE(found, QStringList{name});
}

void FormLayoutTest::namesAreUnique()
{
    std::set<std::string_view> names{FormLayout::Command1().Name, FormLayout::Command2().Name,
                                     FormLayout::HScroll1().Name};
    for (const FormLayout::Label &label : FormLayout::Labels()) {
        QVERIFY2(names.insert(label.Name).second, label.Name.data());
    }
    // The loop can't see a clash among the three starting names, because the set drops duplicates
    // silently. If two were equal, the set would start at 2 and end one short of this sum.
    QCOMPARE(names.size(), FormLayout::Labels().size() + 3);
}

QTEST_APPLESS_MAIN(FormLayoutTest)

#include "formlayouttest.moc"
