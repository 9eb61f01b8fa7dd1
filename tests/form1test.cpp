#include "window/form1.h"
#include "window/formbutton.h"
#include "window/formlabel.h"
#include "window/gamefont.h"

#include "gamescreen.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <memory>

namespace {

// Sends a key to whatever holds the focus, as the keyboard would.
void Press(Form1 &form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &form, key, modifiers);
}

template <typename T> T *Child(const Form1 &form, const char *name)
{
    // The labels are plain widgets to the meta-object system: the cast is the language's.
    T *child = dynamic_cast<T *>(form.findChild<QWidget *>(QLatin1String(name)));
    if (child == nullptr) {
        qFatal("no control %s", name);
    }
    return child;
}

// The window with a count of what it sends the screen: each update request that paints the
// window ends in one flush of its backing store. The labels are not opaque, so a label's new
// text paints the window beneath it too.
class CountingForm : public Form1
{
public:
    int presents = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest) {
            return Form1::event(event);
        }
        painted_ = false;
        const bool handled = Form1::event(event);
        presents += painted_ ? 1 : 0;
        return handled;
    }

    void paintEvent(QPaintEvent *event) override
    {
        painted_ = true;
        Form1::paintEvent(event);
    }

private:
    bool painted_ = false;
};

// The bar as the screen shows it: blue up to the returned column, red after it; -1 when the
// rows differ or another colour shows.
int PresentedSplit(Form1 &form)
{
    return Screen::SplitOf(form.screen()->grabWindow(form.winId(), 0, 40, 638, 21).toImage());
}

// The window as the screen shows it, in device pixels. The offscreen platform hands back no
// more device pixels than the window has form pixels, from its top left corner.
QImage Shown(Form1 &form)
{
    return form.screen()->grabWindow(form.winId(), 0, 0, form.width(), form.height()).toImage();
}

// What `shown` holds of the bar, and of the rows either side of it, that the canvas does not:
// at a fractional scale a device pixel may cover two form pixels and show either, but never a
// colour that neither of them has. Empty when all is well.
QString StaleBarPixel(const QImage &shown, const QImage &canvas, double scale)
{
    const auto first = [scale](int device) {
        return static_cast<int>(std::floor(device / scale));
    };
    const auto last = [scale](int device) {
        return static_cast<int>(std::ceil((device + 1) / scale)) - 1;
    };
    const int top = static_cast<int>(std::floor(39 * scale));
    const int bottom = static_cast<int>(std::ceil(62 * scale)) - 1;
    const int right =
        std::min(static_cast<int>(std::floor(canvas.width() * scale)), shown.width()) - 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            const QRgb pixel = shown.pixel(x, y) | 0xFF000000U;
            const QRect covered = QRect(QPoint(first(x), first(y)), QPoint(last(x), last(y)))
                                      .intersected(canvas.rect());
            bool held = false;
            for (int v = covered.top(); v <= covered.bottom() && !held; ++v) {
                for (int u = covered.left(); u <= covered.right() && !held; ++u) {
                    held = canvas.pixel(u, v) == pixel;
                }
            }
            if (!held) {
                return QStringLiteral("device pixel %1,%2 is %3, while form pixels %4,%5 to "
                                      "%6,%7 are %8 and %9")
                    .arg(x)
                    .arg(y)
                    .arg(QColor(pixel).name())
                    .arg(covered.left())
                    .arg(covered.top())
                    .arg(covered.right())
                    .arg(covered.bottom())
                    .arg(QColor(canvas.pixel(covered.topLeft())).name(),
                         QColor(canvas.pixel(covered.bottomRight())).name());
            }
        }
    }
    return {};
}

// Schedules `action` to run from inside the match loop's waits, `ms` from now.
void Later(int ms, const std::function<void()> &action)
{
    QTimer::singleShot(ms, action);
}

// Runs `action` once, from inside the match loop's waits, as soon as `ready` holds. The loop
// pumps events at every step, so this comes within a step or two of the condition.
void Once(Form1 &form, const std::function<bool()> &ready, const std::function<void()> &action)
{
    auto *poll = new QTimer(&form);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, action] {
        if (ready()) {
            poll->stop();
            action();
        }
    });
    poll->start();
}

enum class Alignment
{
    Left,
    Centre,
    Right,
    None, // a button or the slider: no text to align
};

enum class RematchKey
{
    Enter,
    Space,
    Click,
    KeypadEnter,
};

// The smallest rectangle of the image's dark pixels inside `area`, in the image's coordinates.
QRect InkIn(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    const QRect ink = Screen::InkBounds(image.copy(inside));
    return ink.isEmpty() ? QRect() : ink.translated(inside.topLeft());
}

// The smallest rectangle holding every pixel in which the two images differ.
QRect Difference(const QImage &a, const QImage &b)
{
    QRect changed;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    return changed;
}

// Where the match stands.
enum class Phase
{
    Playing,
    Paused,    // the speed slider shown
    Finishing, // the last shouts shrinking
    AwaitingRematch,
};

// What of the form would take text from an input method (a Japanese one composes the digits
// into a preedit of its own): the focus object if it accepts such text, the form asked when no
// control holds the focus, and every control that has input methods enabled. Empty when none.
QString InputMethodTakers(Form1 &form)
{
    QObject *focus = QGuiApplication::focusObject();
    QObject *asked = focus != nullptr ? focus : &form;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(asked, &query);
    QStringList takers;
    if (query.value(Qt::ImEnabled).toBool()) {
        takers << QStringLiteral("the focus object %1 (%2) accepts input-method text")
                      .arg(asked->objectName(), QLatin1String(asked->metaObject()->className()));
    }
    QList<QWidget *> widgets = form.findChildren<QWidget *>();
    widgets.prepend(&form);
    for (const QWidget *widget : widgets) {
        if (widget->testAttribute(Qt::WA_InputMethodEnabled)) {
            takers << QStringLiteral("%1 (%2) has input methods enabled")
                          .arg(widget->objectName(),
                               QLatin1String(widget->metaObject()->className()));
        }
    }
    return takers.join(QStringLiteral("; "));
}

} // namespace

Q_DECLARE_METATYPE(Alignment)
Q_DECLARE_METATYPE(RematchKey)
Q_DECLARE_METATYPE(Phase)

class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowFrame();
    void layout_data();
    void layout();
    void shoutLabelsOverlapWithoutHiding();
    void fillBoxIncludesBothCorners_data();
    void fillBoxIncludesBothCorners();
    void firstStepSplitsBar();
    void presentsOnlyWhatChanged_data();
    void presentsOnlyWhatChanged();
    void barShowsWhatTheCanvasHolds_data();
    void barShowsWhatTheCanvasHolds();
    void pausedStepIsPresented();
    void backgroundBeyondTheCanvas();
    void escapeReachesTheMatch();
    void closingDuringWaitEndsTheLoop();
    void closeWaitsForTheLoopToUnwind();
    void rematchBy_data();
    void rematchBy();
    void controlsSpeakToScreenReaders();
    void barTellsWhoIsAhead();
    void rematchButtonSaysWhoWon_data();
    void rematchButtonSaysWhoWon();
    void hiddenControlHandsTheFocusToTheWindow_data();
    void hiddenControlHandsTheFocusToTheWindow();
    void sliderRangeAndSteps();
    void sliderTrackClickGoesToTheEnd();
    void keyboardAloneSetsTheSpeed();
    void noInputMethodInAnyPhase_data();
    void noInputMethodInAnyPhase();
};

void Form1Test::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void Form1Test::windowFrame()
{
    Form1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("ムルテカ"));
    QVERIFY(form.isWindow());
    QCOMPARE(form.size(), QSize(638, 444));
    QCOMPARE(form.minimumSize(), QSize(638, 444));
    QCOMPARE(form.maximumSize(), QSize(638, 444));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(std::abs(form.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(std::abs(form.geometry().center().y() - screen.center().y()) <= 1);
}

void Form1Test::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Alignment>("alignment");
    QTest::addColumn<bool>("shown");

    const Alignment left = Alignment::Left;
    const Alignment centre = Alignment::Centre;
    const Alignment right = Alignment::Right;
    const Alignment none = Alignment::None;
    QTest::newRow("Label7") << "Label7" << QRect(16, 16, 57, 17) << "1Player" << left << true;
    QTest::newRow("Label3") << "Label3" << QRect(88, 16, 57, 17) << "" << centre << true;
    QTest::newRow("Label4") << "Label4" << QRect(488, 16, 73, 17) << "" << centre << true;
    QTest::newRow("Label8") << "Label8" << QRect(576, 16, 49, 17) << "2Player" << right << true;
    QTest::newRow("Label5") << "Label5" << QRect(-24, 72, 361, 73) << "" << centre << true;
    QTest::newRow("Label6") << "Label6" << QRect(280, 72, 377, 73) << "" << centre << true;
    QTest::newRow("Command2") << "Command2" << QRect(200, 176, 241, 33)
                              << "もういっちょ！(Press Enter or Space)" << none << false;
    QTest::newRow("Label1") << "Label1" << QRect(152, 296, 49, 57)
                            << "1Player 1:グー  2:チョキ 3:パー" << left << true;
    QTest::newRow("Label2") << "Label2" << QRect(440, 296, 81, 57)
                            << "2Player(ﾃﾝｷｰ) 1:グー        2:チョキ  3:パー" << left << true;
    QTest::newRow("Label10") << "Label10" << QRect(280, 320, 81, 17) << "ESC:速度調整" << left
                             << true;
    // The slider lies over the right end of Label11's box.
    QTest::newRow("Label11") << "Label11" << QRect(72, 376, 33, 17) << "最速" << left << false;
    QTest::newRow("HScroll1") << "HScroll1" << QRect(96, 376, 409, 17) << "" << none << false;
    QTest::newRow("Label12") << "Label12" << QRect(512, 376, 33, 17) << "遅い" << left << false;
    QTest::newRow("Command1") << "Command1" << QRect(272, 400, 65, 25) << "OK" << none << false;
}

// Each control draws in its own box, and a label's text sits where its alignment puts it:
// with every control shown and the hands and shouts written, hiding one control changes the
// picture only inside its box.
void Form1Test::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(QString, text);
    QFETCH(Alignment, alignment);
    QFETCH(bool, shown);

    Form1 form;
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->isVisibleTo(&form), shown);
    QCOMPARE(widget->font().pixelSize(), FormPixelSize(9));
    if (auto *label = dynamic_cast<FormLabel *>(widget)) {
        QCOMPARE(label->text(), text);
        QVERIFY(!label->autoFillBackground());
    } else if (auto *button = qobject_cast<FormButton *>(widget)) {
        QCOMPARE(button->text(), text);
    }
    if (name == QLatin1String("Label6")) {
        QCOMPARE(widget->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    // The only controls that take the keyboard: the two buttons and the slider.
    const bool focusable =
        name.startsWith(QLatin1String("Command")) || name == QLatin1String("HScroll1");
    QCOMPARE(widget->focusPolicy() != Qt::NoFocus, focusable);

    for (const Control control : {Control::Command1, Control::Command2, Control::HScroll1,
                                  Control::Label11, Control::Label12}) {
        form.SetVisible(control, true);
    }
    form.SetText(Control::Label3, "チョキ");
    form.SetText(Control::Label4, "パー");
    form.SetText(Control::Label5, "むむっ");
    form.SetText(Control::Label6, "むむっ");
    const QImage all = form.grab().toImage();
    widget->hide();
    const QImage without = form.grab().toImage();
    const QRect changed = Difference(all, without);
    const QRect inWindow = box.intersected(all.rect());
    QVERIFY2(!changed.isEmpty(), "hiding it changes nothing");
    QVERIFY2(inWindow.contains(changed), qPrintable(QStringLiteral("changes %1,%2 %3x%4")
                                                        .arg(changed.x())
                                                        .arg(changed.y())
                                                        .arg(changed.width())
                                                        .arg(changed.height())));
    if (alignment == Alignment::None) {
        return;
    }
    const QRect ink = InkIn(all, changed);
    QVERIFY(!ink.isEmpty());
    const QString where = QStringLiteral("ink from x = %1 to %2").arg(ink.left()).arg(ink.right());
    switch (alignment) {
    case Alignment::Left:
        QVERIFY2(ink.left() - box.left() <= 2, qPrintable(where));
        break;
    case Alignment::Right:
        QVERIFY2(box.right() - ink.right() <= 2, qPrintable(where));
        break;
    default:
        QVERIFY2(qAbs(ink.center().x() - box.center().x()) <= 2, qPrintable(where));
        break;
    }
    // Text sits at the top of its box.
    QVERIFY2(ink.top() - box.top() <= 4, qPrintable(QString::number(ink.top())));
}

void Form1Test::shoutLabelsOverlapWithoutHiding()
{
    Form1 form;
    form.SetText(Control::Label5, "うりゃあ！");
    form.SetText(Control::Label6, "あう～");
    form.SetTextColor(Control::Label5, Colour{0, 0, 255});
    form.SetTextColor(Control::Label6, Colour{255, 0, 0});
    form.SetFontSize(Control::Label5, 50);
    form.SetFontSize(Control::Label6, 50);
    const QImage image = form.grab().toImage();
    // Label6 lies on top from x = 280 on; the first player's large shout must still show there.
    int blueInOverlap = 0;
    int red = 0;
    for (int y = 72; y < 145; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80 && x >= 280 && x <= 336) {
                ++blueInOverlap;
            }
            if (c.red() > 200 && c.blue() < 80 && c.green() < 80) {
                ++red;
            }
        }
    }
    QVERIFY(blueInOverlap > 50);
    QVERIFY(red > 50);
}

void Form1Test::fillBoxIncludesBothCorners_data()
{
    QTest::addColumn<QRect>("corners"); // x1, y1, x2, y2 as left, top, right, bottom
    QTest::addColumn<QRect>("filled");

    QTest::newRow("in order") << QRect(QPoint(10, 40), QPoint(20, 60)) << QRect(10, 40, 11, 21);
    QTest::newRow("reversed") << QRect(QPoint(20, 60), QPoint(10, 40)) << QRect(10, 40, 11, 21);
    QTest::newRow("one column") << QRect(QPoint(0, 40), QPoint(0, 60)) << QRect(0, 40, 1, 21);
    QTest::newRow("left of the window")
        << QRect(QPoint(0, 40), QPoint(-1, 60)) << QRect(0, 40, 1, 21);
    QTest::newRow("past the right edge")
        << QRect(QPoint(630, 40), QPoint(640, 60)) << QRect(630, 40, 8, 21);
}

void Form1Test::fillBoxIncludesBothCorners()
{
    QFETCH(QRect, corners);
    QFETCH(QRect, filled);

    Form1 form;
    form.FillBox(corners.left(), corners.top(), corners.right(), corners.bottom(),
                 Colour{0, 0, 255});
    // Drawn into the backing image, so it survives any repaint of the window.
    const QImage shown = form.grab().toImage();
    for (const QImage &image : {form.Canvas(), shown}) {
        for (int y = 30; y < 70; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = filled.contains(x, y);
                QCOMPARE(image.pixelColor(x, y) == QColor(0, 0, 255), inside);
            }
        }
    }
}

void Form1Test::firstStepSplitsBar()
{
    Form1 form;
    form.show();
    // Closed as soon as the first step has written its shouts.
    Once(
        form, [&form] { return !Child<FormLabel>(form, "Label6")->text().isEmpty(); },
        [&form] { form.close(); });
    QTRY_VERIFY(!form.isVisible());
    const QImage bar = form.grab().toImage();
    QCOMPARE(bar.pixelColor(0, 50), QColor(Qt::blue));
    QCOMPARE(bar.pixelColor(320, 40), QColor(Qt::blue));
    QCOMPARE(bar.pixelColor(321, 60), QColor(Qt::red));
    QCOMPARE(bar.pixelColor(637, 50), QColor(Qt::red));
    QCOMPARE(Child<FormLabel>(form, "Label5")->text(), QStringLiteral("むむっ"));
    QCOMPARE(Child<FormLabel>(form, "Label6")->text(), QStringLiteral("むむっ"));
    QCOMPARE(Child<FormLabel>(form, "Label3")->text(), QString());
}

void Form1Test::presentsOnlyWhatChanged_data()
{
    QTest::addColumn<int>("move");      // pixels the front line moves each step
    QTest::addColumn<bool>("newShout"); // whether each step writes another shout
    QTest::addColumn<int>("presents");  // expected per step after the first

    QTest::newRow("bar still") << 0 << false << 0;
    QTest::newRow("bar still, shouts change") << 0 << true << 1;
    QTest::newRow("towards red") << 3 << false << 1;
    QTest::newRow("towards blue") << -3 << false << 1;
    QTest::newRow("moving, shouts change") << 3 << true << 1;
}

void Form1Test::presentsOnlyWhatChanged()
{
    QFETCH(int, move);
    QFETCH(bool, newShout);
    QFETCH(int, presents);

    // The steps are played here as the match loop plays them, boxes and labels in its order,
    // and the events pumped as its wait pumps them.
    CountingForm form;
    form.StopTimer(Timer::Timer1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::array<const char *, 2> shouts{"むむっ", "先手必勝！"};
    int front = FrontStart;
    for (int step = 0; step < 20; ++step) {
        const int before = form.presents;
        form.FillBox(front, 40, 640, 60, Colour{255, 0, 0});
        form.FillBox(0, 40, front, 60, Colour{0, 0, 255});
        form.SetText(Control::Label3, "グー");
        form.SetTextColor(Control::Label6, Colour{0, 0, 0});
        form.SetFontSize(Control::Label5, 9);
        const char *shout = shouts.at(newShout ? step % 2 : 0);
        form.SetText(Control::Label5, shout);
        form.SetText(Control::Label6, shout);
        for (int pump = 0; pump < 10; ++pump) {
            QVERIFY(form.PumpEvents());
        }
        QCOMPARE(PresentedSplit(form), front);
        if (step > 0) {
            QCOMPARE(form.presents - before, presents);
        }
        front += move;
    }
    form.close();
}

void Form1Test::barShowsWhatTheCanvasHolds_data()
{
    QTest::addColumn<int>("move");  // pixels the front line moves each step
    QTest::addColumn<int>("steps"); // as far as the offscreen screen shows at 1.75

    QTest::newRow("towards red") << 3 << 13;
    QTest::newRow("towards blue") << -3 << 100;
}

void Form1Test::barShowsWhatTheCanvasHolds()
{
    QFETCH(int, move);
    QFETCH(int, steps);

    // Each step sends only the columns the line crossed; at any scale, every device pixel they
    // touch has to be drawn again, or the line leaves a trail. The suite runs this at 1.25,
    // 1.5 and 1.75 too.
    Form1 form;
    form.StopTimer(Timer::Timer1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const double scale = form.devicePixelRatio();
    const int farthest = std::max<int>(FrontStart, FrontStart + steps * move) + 1;
    const int reach = Shown(form).width();
    QVERIFY2(reach > std::ceil(farthest * scale),
             qPrintable(QStringLiteral("the screen shows %1 device columns").arg(reach)));
    int front = FrontStart;
    for (int step = 0; step < steps; ++step) {
        form.FillBox(front, 40, 640, 60, Colour{255, 0, 0});
        form.FillBox(0, 40, front, 60, Colour{0, 0, 255});
        QVERIFY(form.PumpEvents());
        QString fault;
        const bool shown = QTest::qWaitFor([&form, &fault, scale] {
            fault = StaleBarPixel(Shown(form), form.Canvas(), scale);
            return fault.isEmpty();
        });
        QVERIFY2(
            shown,
            qPrintable(
                QStringLiteral("front line at %1, scale %2: %3").arg(front).arg(scale).arg(fault)));
        front += move;
    }
    form.close();
}

void Form1Test::pausedStepIsPresented()
{
    // The step that finds the pause returns without pumping events; its bar must still show,
    // even where losing the focus to the slider does not repaint the whole window.
    class StillOnFocusOut : public Form1
    {
    protected:
        void focusOutEvent(QFocusEvent * /*event*/) override {}
    };
    StillOnFocusOut form;
    form.show();
    Later(1, [&form] { Press(form, Qt::Key_3); });
    Once(
        form, [&form] { return form.State().FrontLine > FrontStart; },
        [&form] { Press(form, Qt::Key_Escape); });
    QTRY_VERIFY(Child<QScrollBar>(form, "HScroll1")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(PresentedSplit(form), int(form.State().FrontLine), 1000);
    QVERIFY(form.State().FrontLine > FrontStart);
    form.close();
}

void Form1Test::backgroundBeyondTheCanvas()
{
    // A tiling window manager may force the window larger than the form.
    Form1 form;
    form.StopTimer(Timer::Timer1);
    form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form.resize(800, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.size(), QSize(800, 600));
    const QColor background = form.palette().color(QPalette::Window);
    const QImage shown = form.screen()->grabWindow(form.winId()).toImage();
    QCOMPARE(shown.size(), QSize(800, 600));
    for (const QPoint at : {QPoint(700, 100), QPoint(100, 500), QPoint(799, 599), QPoint(638, 0),
                            QPoint(0, 444), QPoint(5, 5)}) {
        QCOMPARE(shown.pixelColor(at), background);
    }
    form.close();
}

void Form1Test::escapeReachesTheMatch()
{
    Form1 form;
    form.show();
    Later(1, [&form] { Press(form, Qt::Key_2); });
    Once(
        form, [&form] { return form.State().FrontLine > FrontStart; },
        [&form] { Press(form, Qt::Key_Escape); });
    QTRY_VERIFY2(Child<QScrollBar>(form, "HScroll1")->isVisible(),
                 qPrintable(QStringLiteral("front line %1").arg(form.State().FrontLine)));
    const MatchState paused = form.State();
    QVERIFY(paused.FrontLine > FrontStart);
    QCOMPARE(paused.Player1Hand, Hand::PauseRequest);
    QCOMPARE(Child<FormLabel>(form, "Label3")->text(), QStringLiteral("チョキ"));
    QVERIFY(Child<QWidget>(form, "Label11")->isVisible());
    QVERIFY(Child<QWidget>(form, "Label12")->isVisible());
    QVERIFY(Child<QWidget>(form, "Command1")->isVisible());
    // Paused: nothing moves.
    QTest::qWait(30);
    QCOMPARE(form.State().FrontLine, paused.FrontLine);
}

void Form1Test::closingDuringWaitEndsTheLoop()
{
    Form1 form;
    form.show();
    Later(1, [&form] { Press(form, Qt::Key_1); });
    const auto moved = [&form] {
        return form.State().FrontLine > FrontStart;
    };
    Once(form, moved, [&form] { form.close(); });
    QTRY_VERIFY2(!form.isVisible(),
                 qPrintable(QStringLiteral("front line %1").arg(form.State().FrontLine)));
    const std::int16_t line = form.State().FrontLine;
    const QImage canvas = form.Canvas();
    QVERIFY(line > FrontStart);
    QTest::qWait(50);
    QCOMPARE(form.State().FrontLine, line);
    QCOMPARE(form.Canvas(), canvas);
}

void Form1Test::closeWaitsForTheLoopToUnwind()
{
    // A close that comes inside the match loop's wait (on Wayland it can come in the middle of a
    // paint) must not take the window down there: only once back in the main event loop.
    Form1 form;
    form.show();
    bool shownRightAfterClose = false;
    Later(20, [&form, &shownRightAfterClose] {
        form.close();
        shownRightAfterClose = form.isVisible();
    });
    QTRY_VERIFY(!form.isVisible());
    QVERIFY(shownRightAfterClose);
    const MatchState closed = form.State();
    QTest::qWait(30);
    QCOMPARE(form.State().FrontLine, closed.FrontLine);
    // Closing again changes nothing.
    form.close();
    QVERIFY(!form.isVisible());
}

void Form1Test::rematchBy_data()
{
    QTest::addColumn<RematchKey>("how");
    QTest::newRow("enter") << RematchKey::Enter;
    QTest::newRow("space") << RematchKey::Space;
    QTest::newRow("click") << RematchKey::Click;
    QTest::newRow("keypad enter") << RematchKey::KeypadEnter;
}

void Form1Test::rematchBy()
{
    QFETCH(RematchKey, how);

    Form1 form;
    form.show();
    auto *rematch = Child<FormButton>(form, "Command2");
    Later(5, [&form] { Press(form, Qt::Key_1, Qt::KeypadModifier); });
    QTRY_VERIFY_WITH_TIMEOUT(rematch->isVisible(), 10000);
    QCOMPARE(form.State().FrontLine, -1);
    QVERIFY(rematch->hasFocus());
    auto *shout5 = Child<FormLabel>(form, "Label5");
    QCOMPARE(shout5->font().pixelSize(), FormPixelSize(9));
    QCOMPARE(shout5->palette().color(QPalette::WindowText), QColor(Qt::black));

    switch (how) {
    case RematchKey::Enter:
        Press(form, Qt::Key_Return);
        break;
    case RematchKey::Space:
        Press(form, Qt::Key_Space);
        break;
    case RematchKey::Click:
        QTest::mouseClick(rematch, Qt::LeftButton);
        break;
    case RematchKey::KeypadEnter:
        Press(form, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    }
    QVERIFY(!rematch->isVisible());
    QCOMPARE(form.State().FrontLine, FrontStart);
    Later(1, [&form] { form.close(); });
    QTRY_VERIFY(!form.isVisible());
    // The new match's first step: both hands cleared, a draw in the middle.
    QCOMPARE(shout5->text(), QStringLiteral("むむっ"));
    QCOMPARE(form.State().FrontLine, FrontStart);
}

void Form1Test::controlsSpeakToScreenReaders()
{
    Form1 form;
    form.show();
    form.SetText(Control::Label5, "うりゃあ！");
    QAccessibleInterface *shout =
        QAccessible::queryAccessibleInterface(Child<FormLabel>(form, "Label5"));
    QVERIFY(shout != nullptr);
    QCOMPARE(shout->text(QAccessible::Name), QStringLiteral("うりゃあ！"));
    QVERIFY(!shout->state().invisible);

    QAccessibleInterface *rematch =
        QAccessible::queryAccessibleInterface(Child<FormButton>(form, "Command2"));
    QCOMPARE(rematch->role(), QAccessible::Button);
    QCOMPARE(rematch->text(QAccessible::Name),
             QStringLiteral("もういっちょ！(Press Enter or Space)"));
    QVERIFY(rematch->state().invisible);
    form.SetVisible(Control::Command2, true);
    QVERIFY(!rematch->state().invisible);

    QAccessibleInterface *legend =
        QAccessible::queryAccessibleInterface(Child<FormLabel>(form, "Label1"));
    QCOMPARE(legend->text(QAccessible::Name), QStringLiteral("1Player 1:グー  2:チョキ 3:パー"));
    QAccessibleInterface *slider =
        QAccessible::queryAccessibleInterface(Child<QScrollBar>(form, "HScroll1"));
    QCOMPARE(slider->role(), QAccessible::ScrollBar);
    QVERIFY(slider->valueInterface() != nullptr);
    QCOMPARE(slider->valueInterface()->maximumValue().toInt(), 4);
    // What the ends mean and how to confirm, which the eye reads from the labels and OK.
    QCOMPARE(slider->text(QAccessible::Description),
             QStringLiteral("0 最速 ～ 4 遅い、Enter で決定"));
    form.close();
}

void Form1Test::barTellsWhoIsAhead()
{
    // The bar as a screen reader reads it when asked: the front line, and who is ahead.
    Form1 form;
    form.show();
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(Child<QWidget>(form, "Bar"));
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("前線"));
    QAccessibleValueInterface *value = bar->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 640);
    QCOMPARE(value->currentValue().toInt(), 320);
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("互角"));
    // The second player's win: the line past the left end, the bar at that end.
    Later(5, [&form] { Press(form, Qt::Key_1, Qt::KeypadModifier); });
    QTRY_VERIFY_WITH_TIMEOUT(Child<FormButton>(form, "Command2")->isVisible(), 10000);
    QCOMPARE(value->currentValue().toInt(), 0);
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("2Player が優勢"));
    // The bar takes no click and no focus from the controls.
    QVERIFY(Child<QWidget>(form, "Bar")->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(Child<QWidget>(form, "Bar")->focusPolicy(), Qt::NoFocus);
    form.close();
}

void Form1Test::rematchButtonSaysWhoWon_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keypad");
    QTest::addColumn<QString>("result");
    const Qt::KeyboardModifiers mainRow;
    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    QTest::newRow("first player") << mainRow << QStringLiteral("1Player の勝ち");
    QTest::newRow("second player") << keypad << QStringLiteral("2Player の勝ち");
}

void Form1Test::rematchButtonSaysWhoWon()
{
    QFETCH(Qt::KeyboardModifiers, keypad);
    QFETCH(QString, result);

    // The result as a screen reader reads it with the button, at every match's end.
    Form1 form;
    form.show();
    auto *rematch = Child<FormButton>(form, "Command2");
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(rematch);
    for (int round = 1; round <= 2; ++round) {
        Later(5, [&form, keypad] { Press(form, Qt::Key_1, keypad); });
        QTRY_VERIFY_WITH_TIMEOUT(rematch->isVisible(), 10000);
        QCOMPARE(button->text(QAccessible::Description), result);
        Press(form, Qt::Key_Return);
        // The other player wins the next match, and the button says so.
        keypad ^= Qt::KeypadModifier;
        result = result.startsWith(QLatin1Char('1')) ? QStringLiteral("2Player の勝ち")
                                                     : QStringLiteral("1Player の勝ち");
    }
    Later(1, [&form] { form.close(); });
    QTRY_VERIFY(!form.isVisible());
}

void Form1Test::hiddenControlHandsTheFocusToTheWindow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::Key>("show");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const Qt::KeyboardModifiers noModifier;
    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    QTest::newRow("rematch button") << QStringLiteral("Command2") << Qt::Key_1 << keypad;
    QTest::newRow("speed slider") << QStringLiteral("HScroll1") << Qt::Key_Escape << noModifier;
}

void Form1Test::hiddenControlHandsTheFocusToTheWindow()
{
    QFETCH(QString, control);
    QFETCH(Qt::Key, show);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    // A screen reader speaks a control when the focus comes to it from elsewhere: once hidden,
    // the control must no longer hold the focus, nor be reported as holding it, or its next
    // show goes unheard.
    Form1 form;
    form.show();
    auto *widget = Child<QWidget>(form, qPrintable(control));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(widget);
    for (int round = 1; round <= 2; ++round) {
        Later(5, [&form, show, modifiers] { Press(form, show, modifiers); });
        QTRY_VERIFY_WITH_TIMEOUT(widget->isVisible(), 10000);
        QVERIFY2(widget->hasFocus(), qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY(shown->state().focused);
        QVERIFY(!window->state().focused);
        Press(form, Qt::Key_Return);
        QVERIFY(!widget->isVisible());
        QCOMPARE(QApplication::focusWidget(), &form);
        QVERIFY(shown->state().invisible);
        QVERIFY(!shown->state().focused);
        QVERIFY(window->state().focused);
    }
    // The players' keys reach the game with the window in focus.
    Press(form, Qt::Key_3);
    QTRY_COMPARE(form.State().Player1Hand, Hand::Paper);
    Later(1, [&form] { form.close(); });
    QTRY_VERIFY(!form.isVisible());
}

void Form1Test::sliderRangeAndSteps()
{
    Form1 form;
    auto *slider = Child<QScrollBar>(form, "HScroll1");
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 4);
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(slider->pageStep(), 5);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(form.SliderValue(), 0);
    // The large step is wider than the range; the thumb stays a small square all the same.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 4;
    option.pageStep = 5;
    option.singleStep = 1;
    const QRect thumb = slider->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                        QStyle::SC_ScrollBarSlider, slider);
    QVERIFY2(thumb.width() <= slider->height() + 1, qPrintable(QString::number(thumb.width())));
}

void Form1Test::sliderTrackClickGoesToTheEnd()
{
    Form1 form;
    form.show();
    Later(5, [&form] { Press(form, Qt::Key_Escape); });
    auto *slider = Child<QScrollBar>(form, "HScroll1");
    QTRY_VERIFY(slider->isVisible());
    // Near the right end of the track, past the handle: one large step, clamped at 4.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 25, 8));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 25, 8));
    QCOMPARE(slider->value(), 4);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(25, 8));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(25, 8));
    QCOMPARE(slider->value(), 0);
    QCOMPARE(int(form.State().Speed), 0);
}

void Form1Test::keyboardAloneSetsTheSpeed()
{
    Form1 form;
    form.show();
    Later(5, [&form] { Press(form, Qt::Key_Escape); });
    auto *slider = Child<QScrollBar>(form, "HScroll1");
    QTRY_VERIFY(slider->isVisible());
    QVERIFY(slider->hasFocus());
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Left);
    QCOMPARE(slider->value(), 2);
    QCOMPARE(int(form.State().Speed), 0);
    Press(form, Qt::Key_Return);
    QCOMPARE(int(form.State().Speed), 2);
    QVERIFY(!slider->isVisible());
    QVERIFY(!Child<QWidget>(form, "Command1")->isVisible());

    // Back in the match the players' keys reach the game again; Space confirms as Enter does.
    Later(5, [&form] { Press(form, Qt::Key_Escape); });
    QTRY_VERIFY(slider->isVisible());
    QCOMPARE(slider->value(), 2);
    Press(form, Qt::Key_End);
    Press(form, Qt::Key_Space);
    QCOMPARE(int(form.State().Speed), 4);
    Later(5, [&form] { form.close(); });
    QTRY_VERIFY(!form.isVisible());
}

void Form1Test::noInputMethodInAnyPhase_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::newRow("playing") << Phase::Playing;
    QTest::newRow("paused") << Phase::Paused;
    QTest::newRow("finishing") << Phase::Finishing;
    QTest::newRow("awaiting the rematch") << Phase::AwaitingRematch;
}

void Form1Test::noInputMethodInAnyPhase()
{
    QFETCH(Phase, phase);

    Form1 form;
    form.show();
    auto *slider = Child<QScrollBar>(form, "HScroll1");
    auto *shout5 = Child<FormLabel>(form, "Label5");
    auto *rematch = Child<FormButton>(form, "Command2");
    std::function<bool()> reached;
    switch (phase) {
    case Phase::Playing:
        Later(1, [&form] { Press(form, Qt::Key_1); });
        reached = [&form] {
            return form.State().FrontLine > FrontStart;
        };
        break;
    case Phase::Paused:
        Later(5, [&form] { Press(form, Qt::Key_Escape); });
        reached = [slider] {
            return slider->isVisible();
        };
        break;
    case Phase::Finishing:
        Later(5, [&form] { Press(form, Qt::Key_1, Qt::KeypadModifier); });
        reached = [shout5, rematch] {
            return shout5->font().pixelSize() > FormPixelSize(9) && !rematch->isVisible();
        };
        break;
    case Phase::AwaitingRematch:
        Later(5, [&form] { Press(form, Qt::Key_1, Qt::KeypadModifier); });
        reached = [rematch] {
            return rematch->isVisible();
        };
        break;
    }
    // Seen from inside the match loop's waits where the phase has one; closing ends the loop.
    bool looked = false;
    QString takers;
    const auto look = [&form, &looked, &takers] {
        looked = true;
        takers = InputMethodTakers(form);
        form.close();
    };
    Once(form, reached, look);
    // A phase that never comes must not keep the match loop, and with it the test, running.
    const auto giveUp = [&form] {
        form.close();
    };
    QTimer::singleShot(10000, &form, giveUp);
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 15000);
    QVERIFY2(looked,
             qPrintable(QStringLiteral("the phase never came; front line %1, shout size %2 px")
                            .arg(form.State().FrontLine)
                            .arg(shout5->font().pixelSize())));
    QVERIFY2(takers.isEmpty(), qPrintable(takers));
}

QTEST_MAIN(Form1Test)
#include "form1test.moc"
