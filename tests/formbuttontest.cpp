/*
 * Puts a FormButton and a QPushButton through the same input and requires the same results from
 * both. One test compares pixels read off the screen, one plays input steps and compares clicks,
 * keys passed on, focus and a rendered picture, and one compares what QAccessible reports. Host is
 * the window both kinds sit in; LookOf and Played build a new one for each run, so no count, focus
 * or pressed state carries over between the two buttons. The data-driven tests run the push button
 * first and take it as the reference.
 */
#include "window/formbutton.h"
#include "window/gamefont.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

#include <functional>
#include <memory>

// The form's button is held to the toolkit's push button: the same pixels in every look, the
// same answer to every key and click, the same reading for a screen reader.
class FormButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void looksAsAPushButton_data();
    void looksAsAPushButton();
    void answersAsAPushButton_data();
    void answersAsAPushButton();
    void readsAsAPushButton();
};

namespace {

// What is done to the button before its picture is taken. LookOf turns each value into input and
// looksAsAPushButton_data gives each one a row, so a new value needs both.
enum class Look
{
    Unfocused,
    Focused,
    FocusedByTab,
    // The button has a focus proxy and the proxy holds the focus. In Qt, hasFocus() on a widget
    // with a proxy answers for the proxy, so the push button may be drawn as focused without
    // getting keys itself.
    FocusThroughProxy,
    PressedByMouse,
    PressedBySpace,
    PointerOver,
};

// The toolkit's own style, which shows no pointer over a push button; this one marks it, so
// that the pointer's look can be compared too.
class PointerStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the style it is given, so the Fusion style is deleted
    // together with this one.
    PointerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The base style paints first; in the other order it would cover the mark.
        QProxyStyle::drawControl(element, option, painter, widget);
        // The mark is a 6 by 6 square, 4 pixels in from the button's top left corner. It appears
        // only when the button is drawn as CE_PushButton through this style with the pointer state
        // set, so a button that misses either differs in pixels.
        if (element == CE_PushButton && option->state.testFlag(State_MouseOver)) {
            painter->fillRect(QRect(option->rect.topLeft() + QPoint(4, 4), QSize(6, 6)),
                              Qt::magenta);
        }
    }
};

// One input each, played by Play. A step carries no position or modifiers of its own; Play
// supplies them.
enum class Step
{
    Click,
    RightClick,
    PressInside,
    MoveOutside,
    MoveInside,
    Release,
    Space,
    SpaceDown,
    SpaceRepeat,
    SpaceUp,
    Return,
    KeypadEnter,
    Escape,
    Digit,
    Left,
    Right,
    Tab,
};
using Steps = QList<Step>;

// A window of the game's kind around one button: it keeps the focus where it is, and counts
// the keys that reach it and the button's activations.
class Host : public QWidget
{
public:
    // Both kinds get the same text, font and geometry, since any difference there would show up as
    // a difference in pixels. The children belong to the window and are deleted with it.
    explicit Host(bool ours)
    {
        setFont(GameFont());
        setFixedSize(300, 80);
        const QString text = QStringLiteral("もういっちょ！(Press Enter or Space)");
        const auto count = [this] {
            ++clicks;
        };
        if (ours) {
            auto *button = new FormButton(text, this);
            connect(button, &FormButton::clicked, this, count);
            button_ = button;
        } else {
            auto *button = new QPushButton(text, this);
            // Outside a dialog a push button is not auto-default by itself, and without this it
            // would ignore Return and Enter; the rows for those two keys expect one click.
            button->setAutoDefault(true);
            connect(button, &QPushButton::clicked, this, count);
            button_ = button;
        }
        // A button of 241 by 33 has its centre at (120, 16), the point the mouse steps press.
        button_->setGeometry(20, 20, 241, 33);
        // Where OK hands its focus.
        proxy_ = new QWidget(this);
        proxy_->setGeometry(280, 0, 10, 10);
        proxy_->setFocusPolicy(Qt::StrongFocus);
    }

    QWidget &Button() const { return *button_; }
    QWidget &Proxy() const { return *proxy_; }

    // Counts the clicked signals of whichever button was built; it starts at zero with each Host.
    int clicks = 0;
    // Qt key codes of the presses the button did not accept, in order of arrival. Releases are not
    // recorded.
    QList<int> keys;

protected:
    // A child asks its parent window to move the focus, so answering true here makes Tab count as
    // handled while the focus stays put.
    bool focusNextPrevChild(bool /*next*/) override { return true; }
    // Qt hands a key event the focused child ignores to its parent. Play sends its keys straight
    // to the button, so a key listed here is one the button let through.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }

private:
    QWidget *button_ = nullptr;
    QWidget *proxy_ = nullptr;
};

// A host for each kind, shown and active in turn: one window has the keyboard at a time.
void Shown(Host &host)
{
    host.show();
    host.activateWindow();
    // A failed QVERIFY returns from this helper only: the failure is recorded, but the caller
    // carries on.
    QVERIFY(QTest::qWaitForWindowActive(&host));
}

// The button as the screen shows it, after what the look asks.
QImage LookOf(bool ours, Look look)
{
    // The window lives for this one call, so it is gone before the other kind's window is shown.
    Host host(ours);
    QWidget &button = host.Button();
    const QPoint centre = button.rect().center();
    if (look == Look::FocusThroughProxy) {
        button.setFocusProxy(&host.Proxy());
    }
    Shown(host);
    // Parks the focus away from the button, so that the unfocused look does not depend on where
    // the window puts it when it becomes active.
    host.Proxy().setFocus(Qt::OtherFocusReason);
    // The pointer starts off the button, wherever the look before left it.
    const QPoint away(host.width() - 1, host.height() - 1);
    QTest::mouseMove(&host, away);
    switch (look) {
    case Look::Unfocused:
        break;
    case Look::Focused:
        // With OtherFocusReason the window is not marked as navigated by keyboard; TabFocusReason
        // below does mark it, and a style may draw the two differently.
        button.setFocus(Qt::OtherFocusReason);
        break;
    case Look::FocusedByTab:
    case Look::FocusThroughProxy:
        button.setFocus(Qt::TabFocusReason);
        break;
    case Look::PressedByMouse:
        // Pressed and not released, so the picture shows the button down.
        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        break;
    case Look::PressedBySpace:
        button.setFocus(Qt::OtherFocusReason);
        QTest::keyPress(&button, Qt::Key_Space);
        break;
    case Look::PointerOver:
        // Drawn first without it, so that the pointer's arrival has to draw it again.
        QApplication::processEvents();
        QTest::mouseMove(&button, centre);
        const auto underMouse = [&button] {
            return button.underMouse();
        };
        // Waits until Qt itself reports the pointer over the button. On a timeout it only warns,
        // and the picture is still taken and compared.
        if (!QTest::qWaitFor(underMouse)) {
            qWarning("the pointer never came over the button");
        }
        break;
    }
    QApplication::processEvents();
    // Reads the window's pixels from the screen instead of asking the button to paint. A button
    // that changed state without asking for a repaint would therefore show its old look here.
    return host.screen()
        ->grabWindow(host.winId(), button.x(), button.y(), button.width(), button.height())
        .toImage();
}

// Sends the steps to the button in order. State such as a held Space or mouse button stays from
// one step to the next.
void Play(Host &host, const Steps &steps)
{
    QWidget &button = host.Button();
    const QPoint inside = button.rect().center();
    // Five past the width at the same height: (246, 16) for a button 241 wide.
    const QPoint outside(button.width() + 5, inside.y());
    for (const Step step : steps) {
        switch (step) {
        case Step::Click:
            QTest::mouseClick(&button, Qt::LeftButton, {}, inside);
            break;
        case Step::RightClick:
            QTest::mouseClick(&button, Qt::RightButton, {}, inside);
            break;
        case Step::PressInside:
            QTest::mousePress(&button, Qt::LeftButton, {}, inside);
            break;
        case Step::MoveOutside:
        case Step::MoveInside: {
            const QPoint to = step == Step::MoveInside ? inside : outside;
            // Built by hand so that the move carries the left button as held; a button follows a
            // drag in and out only while it is.
            QMouseEvent move(QEvent::MouseMove, to, button.mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&button, &move);
            break;
        }
        case Step::Release:
            // Let go at the centre even after MoveOutside, so "press, leave, let go" gives no
            // click only if the button remembers from the move that the pointer left.
            QTest::mouseRelease(&button, Qt::LeftButton, {}, inside);
            break;
        case Step::Space:
            QTest::keyClick(&button, Qt::Key_Space);
            break;
        case Step::SpaceDown:
            QTest::keyPress(&button, Qt::Key_Space);
            break;
        case Step::SpaceRepeat: {
            // The last argument marks the press as an auto-repeat, which a plain keyPress does
            // not.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                             true);
            QApplication::sendEvent(&button, &repeat);
            break;
        }
        case Step::SpaceUp:
            QTest::keyRelease(&button, Qt::Key_Space);
            break;
        case Step::Return:
            QTest::keyClick(&button, Qt::Key_Return);
            break;
        case Step::KeypadEnter:
            QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case Step::Escape:
            QTest::keyClick(&button, Qt::Key_Escape);
            break;
        case Step::Digit:
            QTest::keyClick(&button, Qt::Key_1);
            break;
        case Step::Left:
            QTest::keyClick(&button, Qt::Key_Left);
            break;
        case Step::Right:
            QTest::keyClick(&button, Qt::Key_Right);
            break;
        case Step::Tab:
            QTest::keyClick(&button, Qt::Key_Tab);
            break;
        }
    }
}

// What one run leaves behind. Played fills it by position, so the order of the fields matters.
struct Outcome
{
    int clicks = 0;
    QList<int> keys;
    bool focused = false;
    QImage look;
};

// Runs the steps on a new window with the focus on the button, as it would be for a user at the
// keyboard.
Outcome Played(bool ours, const Steps &steps)
{
    Host host(ours);
    Shown(host);
    host.Button().setFocus(Qt::OtherFocusReason);
    Play(host, steps);
    QApplication::processEvents();
    // Here grab() has the button paint itself anew, so the picture shows its state, not whether it
    // asked for a repaint; LookOf covers that.
    return {host.clicks, host.keys, host.Button().hasFocus(), host.Button().grab().toImage()};
}

// Words an outcome for the failure message. Keys are in hexadecimal as in Qt's key table: one
// digit 1 passed on with the focus kept reads "0 clicks, keys to the window [31], focused".
QString Describe(const Outcome &outcome)
{
    QStringList keys;
    for (const int key : outcome.keys) {
        keys << QString::number(key, 16);
    }
    return QStringLiteral("%1 clicks, keys to the window [%2], %3")
        .arg(outcome.clicks)
        .arg(keys.join(QLatin1Char(' ')),
             outcome.focused ? QStringLiteral("focused") : QStringLiteral("not focused"));
}

} // namespace

void FormButtonTest::looksAsAPushButton_data()
{
    QTest::addColumn<Look>("look");

    QTest::newRow("without the focus") << Look::Unfocused;
    QTest::newRow("with the focus") << Look::Focused;
    QTest::newRow("with the focus by Tab") << Look::FocusedByTab;
    QTest::newRow("its focus held by another") << Look::FocusThroughProxy;
    QTest::newRow("pressed by the mouse") << Look::PressedByMouse;
    QTest::newRow("pressed by Space") << Look::PressedBySpace;
    QTest::newRow("under the pointer") << Look::PointerOver;
}

void FormButtonTest::looksAsAPushButton()
{
    QFETCH(Look, look);

    // The application takes ownership of the style and deletes the one set before, so each row can
    // set a new one.
    QApplication::setStyle(new PointerStyle);
    const QImage theirs = LookOf(false, look);
    const QImage ours = LookOf(true, look);
    QVERIFY(!theirs.isNull());
    if (ours != theirs) {
        // Both pictures are saved to the working directory only when they differ; a later failing
        // row overwrites them.
        theirs.save(QStringLiteral("formbutton-expected.png"));
        ours.save(QStringLiteral("formbutton-drawn.png"));
        QFAIL("the button is drawn unlike a push button; see formbutton-expected.png and "
              "formbutton-drawn.png");
    }
}

void FormButtonTest::answersAsAPushButton_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("clicks");

    QTest::newRow("click") << Steps{Step::Click} << 1;
    QTest::newRow("right click") << Steps{Step::RightClick} << 0;
    QTest::newRow("press, leave, let go")
        << Steps{Step::PressInside, Step::MoveOutside, Step::Release} << 0;
    // Coming back inside while still held arms the button again, so the release counts once.
    QTest::newRow("press, leave, come back, let go")
        << Steps{Step::PressInside, Step::MoveOutside, Step::MoveInside, Step::Release} << 1;
    QTest::newRow("held down") << Steps{Step::PressInside} << 0;
    QTest::newRow("space") << Steps{Step::Space} << 1;
    // Holding Space clicks nothing, however often it repeats; the click comes with the release, as
    // the next row shows.
    QTest::newRow("space held, repeating")
        << Steps{Step::SpaceDown, Step::SpaceRepeat, Step::SpaceRepeat} << 0;
    QTest::newRow("space held, then let go")
        << Steps{Step::SpaceDown, Step::SpaceRepeat, Step::SpaceUp} << 1;
    // Escape cancels the press, so the release that follows finds nothing to click.
    QTest::newRow("space held, escape, let go")
        << Steps{Step::SpaceDown, Step::Escape, Step::SpaceUp} << 0;
    QTest::newRow("return") << Steps{Step::Return} << 1;
    QTest::newRow("keypad enter") << Steps{Step::KeypadEnter} << 1;
    QTest::newRow("escape") << Steps{Step::Escape} << 0;
    QTest::newRow("a player's digit") << Steps{Step::Digit} << 0;
    QTest::newRow("arrows and tab") << Steps{Step::Left, Step::Right, Step::Tab} << 0;
}

void FormButtonTest::answersAsAPushButton()
{
    QFETCH(Steps, steps);
    QFETCH(int, clicks);

    const Outcome theirs = Played(false, steps);
    const Outcome ours = Played(true, steps);
    // The table's count is checked against the real push button first, which keeps a wrong
    // expectation from being blamed on the form's button.
    QCOMPARE(theirs.clicks, clicks);
    QVERIFY2(
        ours.clicks == theirs.clicks && ours.keys == theirs.keys && ours.focused == theirs.focused,
        qPrintable(
            QStringLiteral("push button: %1; ours: %2").arg(Describe(theirs), Describe(ours))));
    // Pressed or not, it shows what the push button shows.
    QVERIFY(ours.look == theirs.look);
}

void FormButtonTest::readsAsAPushButton()
{
    Host theirsHost(false);
    Host oursHost(true);
    // QAccessible owns the interfaces it returns and drops them with their widgets, so they are
    // not deleted here.
    QAccessibleInterface *theirs = QAccessible::queryAccessibleInterface(&theirsHost.Button());
    QAccessibleInterface *ours = QAccessible::queryAccessibleInterface(&oursHost.Button());
    QVERIFY(theirs != nullptr && ours != nullptr);
    QCOMPARE(ours->role(), theirs->role());
    QCOMPARE(ours->text(QAccessible::Name), theirs->text(QAccessible::Name));
    QCOMPARE(ours->actionInterface()->actionNames(), theirs->actionInterface()->actionNames());

    // Hidden, shown and focused, pressed: the same states at each.
    const auto readings = [](Host &host, QAccessibleInterface *button) {
        QStringList states;
        // Each reading becomes one labelled line, such as "hidden: invisible 1 ...", so a failed
        // comparison names the stage.
        const auto read = [&states, button](const char *when) {
            const QAccessible::State state = button->state();
            states << QStringLiteral(
                          "%1: invisible %2 focusable %3 focused %4 pressed %5 default %6")
                          .arg(QLatin1String(when))
                          .arg(state.invisible)
                          .arg(state.focusable)
                          .arg(state.focused)
                          .arg(state.pressed)
                          .arg(state.defaultButton);
        };
        read("hidden");
        Shown(host);
        host.Button().setFocus(Qt::OtherFocusReason);
        read("shown and focused");
        QTest::keyPress(&host.Button(), Qt::Key_Space);
        read("pressed by Space");
        QTest::keyRelease(&host.Button(), Qt::Key_Space);
        read("let go");
        return states;
    };
    // The push button's whole sequence runs before the other window is shown, because reading the
    // focused state needs an active window.
    const QStringList expected = readings(theirsHost, theirs);
    QCOMPARE(readings(oursHost, ours), expected);

    // A screen reader presses it: it shows down for a moment, then acts as a click.
    ours->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    theirs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Must be compared at once, while the animated press still lasts.
    QCOMPARE(ours->state().pressed, theirs->state().pressed);
    // One click from the Space released in the readings and one from the press action. The second
    // arrives on a timer, hence the retrying compare.
    QTRY_COMPARE(oursHost.clicks, 2);
    QTRY_COMPARE(theirsHost.clicks, 2);
}

QTEST_MAIN(FormButtonTest)
#include "formbuttontest.moc"
