#include "window/keymap.h"

#include <QKeyEvent>
#include <QTest>

class KeyMapTest : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void autoRepeatKeepsItsCode();
};

void KeyMapTest::codes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<int>("code");

    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    // X11 key codes of the main row's 1, 2, 3 and of the keypad's 1, 2, 3.
    QTest::newRow("main 1") << int(Qt::Key_1) << none << 10U << 49;
    QTest::newRow("main 2") << int(Qt::Key_2) << none << 11U << 50;
    QTest::newRow("main 3") << int(Qt::Key_3) << none << 12U << 51;
    QTest::newRow("shift 1 is !") << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << 10U << 49;
    QTest::newRow("shift 2 is @") << int(Qt::Key_At) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << 11U << 50;
    QTest::newRow("ctrl alt 3") << int(Qt::Key_3)
                                << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                << 12U << 51;
    QTest::newRow("azerty 1 is &") << int(Qt::Key_Ampersand) << none << 10U << 49;
    QTest::newRow("azerty 2 is é") << int(Qt::Key_Eacute) << none << 11U << 50;
    QTest::newRow("azerty 3 is \"") << int(Qt::Key_QuoteDbl) << none << 12U << 51;
    QTest::newRow("no scan code 1") << int(Qt::Key_1) << none << 0U << 49;
    QTest::newRow("no scan code 3") << int(Qt::Key_3) << none << 0U << 51;
    QTest::newRow("no scan code !") << int(Qt::Key_Exclam) << none << 0U << 0;
    QTest::newRow("main 4") << int(Qt::Key_4) << none << 13U << 0;
    QTest::newRow("main 0") << int(Qt::Key_0) << none << 19U << 0;
    QTest::newRow("pad 1") << int(Qt::Key_1) << pad << 87U << 97;
    QTest::newRow("pad 2") << int(Qt::Key_2) << pad << 88U << 98;
    QTest::newRow("pad 3") << int(Qt::Key_3) << pad << 89U << 99;
    QTest::newRow("pad 3 with ctrl")
        << int(Qt::Key_3) << Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::ControlModifier) << 89U
        << 99;
    QTest::newRow("pad 1, no scan code") << int(Qt::Key_1) << pad << 0U << 97;
    QTest::newRow("pad 1, num lock off") << int(Qt::Key_End) << pad << 87U << 0;
    QTest::newRow("pad 2, num lock off") << int(Qt::Key_Down) << pad << 88U << 0;
    QTest::newRow("pad 3, num lock off") << int(Qt::Key_PageDown) << pad << 89U << 0;
    QTest::newRow("pad 4") << int(Qt::Key_4) << pad << 83U << 0;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << 9U << 27;
    QTest::newRow("shift escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << 9U << 27;
    QTest::newRow("enter") << int(Qt::Key_Return) << none << 36U << 0;
    QTest::newRow("space") << int(Qt::Key_Space) << none << 65U << 0;
    QTest::newRow("letter a") << int(Qt::Key_A) << none << 38U << 0;
}

void KeyMapTest::codes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(int, code);

    QCOMPARE(KeyCodeFor(key, modifiers, scanCode), code);
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
    QCOMPARE(KeyCodeFor(event), code);
}

void KeyMapTest::autoRepeatKeepsItsCode()
{
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_2, Qt::KeypadModifier, 88, 0, 0, QString(),
                           true);
    QCOMPARE(KeyCodeFor(repeat), 98);
}

QTEST_MAIN(KeyMapTest)
#include "keymaptest.moc"
