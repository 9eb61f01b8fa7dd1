/*
 * Sends made-up wheel, key and context menu events to a SpeedSlider, then checks the level it ends
 * on and how often it emitted Confirmed. The wheel and key tests take their cases from data
 * tables, and each row builds its own slider, so no level or partial wheel turn carries over from
 * one row to the next. No test sets a range: the expected levels, 0 at the fast end to 4 at the
 * slow end, rest on the slider's own setup.
 */
#include "window/speedslider.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

class SpeedSliderTest : public QObject
{
    Q_OBJECT

private slots:
    void wheel_data();
    void wheel();
    void keys_data();
    void keys();
    void noContextMenu();
};

namespace {

using Deltas = QList<QPoint>;

// Delivery is synchronous, so the caller can read the new level at once. The pixel delta is left
// empty: the slider has only the angle delta to go by.
void Turn(SpeedSlider &slider, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(slider.width() / 2.0, slider.height() / 2.0);
    QWheelEvent event(at, slider.mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &event);
}

} // namespace

void SpeedSliderTest::wheel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Deltas>("turns");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("level");

    // Typed as the column is, since a row's values must match their column's type exactly; single
    // modifiers below are wrapped for the same reason.
    const Qt::KeyboardModifiers none;
    // A notch of the wheel turned down is -120.
    QTest::newRow("one notch down") << 0 << Deltas{{0, -120}} << none << 1;
    QTest::newRow("one notch up") << 2 << Deltas{{0, 120}} << none << 1;
    QTest::newRow("two notches at once") << 0 << Deltas{{0, -240}} << none << 2;
    QTest::newRow("sideways") << 2 << Deltas{{-120, 0}} << none << 3;
    QTest::newRow("half notches add up") << 0 << Deltas{{0, -60}, {0, -60}} << none << 1;
    QTest::newRow("half a notch does nothing") << 1 << Deltas{{0, -60}} << none << 1;
    // The turns sum to -60, short of a notch, so the level stays at 1.
    QTest::newRow("half a notch each way") << 1 << Deltas{{0, -60}, {0, 60}, {0, -60}} << none << 1;
    // Three notches from 3 would give 6; the level stops at 4.
    QTest::newRow("past the slow end") << 3 << Deltas{{0, -360}} << none << 4;
    QTest::newRow("past the fast end") << 1 << Deltas{{0, 120}, {0, 120}} << none << 0;
    // A scroll bar would go a page at a time with these.
    QTest::newRow("with ctrl") << 0 << Deltas{{0, -120}}
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
    QTest::newRow("with shift") << 0 << Deltas{{0, -120}}
                                << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1;
}

void SpeedSliderTest::wheel()
{
    QFETCH(int, start);
    QFETCH(Deltas, turns);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, level);

    SpeedSlider slider;
    slider.resize(409, 17);
    slider.setValue(start);
    // Attached after setValue, so it counts only what the turns cause.
    const QSignalSpy confirmed(&slider, &SpeedSlider::Confirmed);
    for (const QPoint turn : turns) {
        Turn(slider, turn, modifiers);
    }
    QCOMPARE(slider.value(), level);
    QCOMPARE(confirmed.count(), 0);
}

void SpeedSliderTest::keys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("level"); // from 2
    QTest::addColumn<bool>("confirms");

    const Qt::KeyboardModifiers none;
    QTest::newRow("enter") << Qt::Key_Return << none << 2 << true;
    QTest::newRow("keypad enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << 2
                                  << true;
    QTest::newRow("space") << Qt::Key_Space << none << 2 << true;
    QTest::newRow("right is slower") << Qt::Key_Right << none << 3 << false;
    QTest::newRow("left is faster") << Qt::Key_Left << none << 1 << false;
    QTest::newRow("home") << Qt::Key_Home << none << 0 << false;
    QTest::newRow("end") << Qt::Key_End << none << 4 << false;
    // Page Up adds to the value, so it goes towards the slow end; from 2, one page either way
    // reaches an end.
    QTest::newRow("page up") << Qt::Key_PageUp << none << 4 << false;
    QTest::newRow("page down") << Qt::Key_PageDown << none << 0 << false;
    QTest::newRow("escape") << Qt::Key_Escape << none << 2 << false;
    QTest::newRow("a digit") << Qt::Key_1 << none << 2 << false;
}

void SpeedSliderTest::keys()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, level);
    QFETCH(bool, confirms);

    SpeedSlider slider;
    slider.setValue(2);
    const QSignalSpy confirmed(&slider, &SpeedSlider::Confirmed);
    // Sends a press and a release, so a count of 1 also shows that the pair confirms just once.
    QTest::keyClick(&slider, key, modifiers);
    QCOMPARE(slider.value(), level);
    QCOMPARE(confirmed.count(), confirms ? 1 : 0);
}

void SpeedSliderTest::noContextMenu()
{
    SpeedSlider slider;
    slider.resize(409, 17);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // A menu would run a loop of its own until closed: look for it from inside that loop.
    bool menuShown = false;
    QTimer::singleShot(0, &slider, [&menuShown] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    const QPoint at(100, 8);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, slider.mapToGlobal(at));
    QApplication::sendEvent(&slider, &event);
    // Without a menu loop the timer is still pending here; this runs it while menuShown is in
    // scope.
    QCoreApplication::processEvents();
    QVERIFY(!menuShown);
}

QTEST_MAIN(SpeedSliderTest)
#include "speedslidertest.moc"
