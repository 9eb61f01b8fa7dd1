#include "window/form1.h"

#include "form/formlayout.h"
#include "window/formbutton.h"
#include "window/formlabel.h"
#include "window/frontlineview.h"
#include "window/gamefont.h"
#include "window/keymap.h"
#include "window/platform.h"
#include "window/speedslider.h"
#include "window/tickcount.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <optional>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessible>
#include <QAccessibleAnnouncementEvent>
#endif

namespace {

using FormLayout::ClientHeight;
using FormLayout::ClientWidth;
using FormLayout::FrameHeight;
using FormLayout::FrameWidth;

QColor ToQColor(Colour colour)
{
    return {colour.Red, colour.Green, colour.Blue};
}

QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QRect ToQRect(FormLayout::Box box)
{
    return {box.X, box.Y, box.Width, box.Height};
}

Qt::Alignment ToQtAlignment(FormLayout::Alignment alignment)
{
    switch (alignment) {
    case FormLayout::Alignment::Left:
        return Qt::AlignLeft;
    case FormLayout::Alignment::Centre:
        return Qt::AlignHCenter;
    case FormLayout::Alignment::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      flow_(*this, state_),
      bar_(QSize(ClientWidth, ClientHeight), palette().color(QPalette::Window)), routines_(*this)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(FromUtf8(FormLayout::Caption));
    setFont(GameFont());
    // Neither a click on the background nor Tab gives the window the focus, so a control keeps
    // it; the window takes it back only when the control that held it is hidden.
    setFocusPolicy(Qt::NoFocus);
    // Every repaint covers its whole region, with the canvas or the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateControls();

    flow_.OnLoad();
    // Timer1 is enabled from the start, so the match begins as soon as the event loop runs.
    Form1::StartTimer(Timer::Timer1);

    // The frame is not known before the window manager adds it; moveEvent centres again then.
    CentreOnScreen();
}

void Form1::CreateControls()
{
    for (const FormLayout::Label &layout : FormLayout::Labels()) {
        auto *label = new FormLabel(FromUtf8(layout.Text), ToQtAlignment(layout.Align), this);
        label->setObjectName(FromUtf8(layout.Name));
        label->setGeometry(ToQRect(layout.Geometry));
        label->setVisible(layout.Shown);
        if (layout.TextColour) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ToQColor(*layout.TextColour));
            label->setPalette(palette);
        }
        if (layout.Which) {
            controls_.at(Index(*layout.Which)) = label;
        }
    }

    // Over the bar, beneath every control: the front line for a screen reader.
    auto *bar = new FrontLineView(state_, this);
    bar->setObjectName(QStringLiteral("Bar"));
    bar->setGeometry(0, 40, ClientWidth, 21);
    bar->lower();

    const FormLayout::Button &command2Layout = FormLayout::Command2();
    auto *command2 = new FormButton(FromUtf8(command2Layout.Text), this);
    command2->setObjectName(FromUtf8(command2Layout.Name));
    command2->setGeometry(ToQRect(command2Layout.Geometry));
    command2->hide();
    connect(command2, &FormButton::clicked, this, [this] { flow_.OnRematch(); });
    controls_.at(Index(command2Layout.Which)) = command2;

    const FormLayout::Slider &hScroll1Layout = FormLayout::HScroll1();
    auto *hScroll1 = new SpeedSlider(this);
    hScroll1->setObjectName(FromUtf8(hScroll1Layout.Name));
    hScroll1->setAccessibleName(FromUtf8(hScroll1Layout.AccessibleName));
    hScroll1->setAccessibleDescription(FromUtf8(hScroll1Layout.AccessibleDescription));
    hScroll1->setGeometry(ToQRect(hScroll1Layout.Geometry));
    hScroll1->hide();
    controls_.at(Index(hScroll1Layout.Which)) = hScroll1;

    const FormLayout::Button &command1Layout = FormLayout::Command1();
    auto *command1 = new FormButton(FromUtf8(command1Layout.Text), this);
    command1->setObjectName(FromUtf8(command1Layout.Name));
    command1->setGeometry(ToQRect(command1Layout.Geometry));
    // While paused the slider keeps the focus, even when OK is pressed and let go elsewhere,
    // so that the arrow keys always move it.
    command1->setFocusProxy(hScroll1);
    command1->hide();
    connect(command1, &FormButton::clicked, this, [this] { flow_.OnOk(); });
    // With the slider in focus, Enter or Space confirms the speed as OK would.
    connect(hScroll1, &SpeedSlider::Confirmed, command1, &FormButton::click);
    controls_.at(Index(command1Layout.Which)) = command1;
}

FormLabel *Form1::LabelFor(Control control) const
{
    // The labels come first among the controls.
    return control <= Control::Label12 ? static_cast<FormLabel *>(WidgetFor(control)) : nullptr;
}

SpeedSlider &Form1::HScroll1() const
{
    return *static_cast<SpeedSlider *>(WidgetFor(Control::HScroll1));
}

FormButton &Form1::Command1() const
{
    return *static_cast<FormButton *>(WidgetFor(Control::Command1));
}

FormButton &Form1::Command2() const
{
    return *static_cast<FormButton *>(WidgetFor(Control::Command2));
}

void Form1::SetOuterSize(int width, int height)
{
    setFixedSize(width - FrameWidth, height - FrameHeight);
}

void Form1::SetText(Control label, std::string_view utf8)
{
    FormLabel *target = LabelFor(label);
    if (target == nullptr) {
        return;
    }
    const QString text = FromUtf8(utf8);
    if (target->text() != text) {
        target->ShowText(text);
    }
}

void Form1::SetVisible(Control control, bool shown)
{
    QWidget *widget = WidgetFor(control);
    const bool hadFocus = widget->hasFocus();
    const bool rematch = shown && control == Control::Command2;
    if (rematch) {
        TellWhoWon();
    }
    widget->setVisible(shown);
    if (shown && (control == Control::Command2 || control == Control::HScroll1)) {
        // The rematch button takes Enter and Space; the slider takes the arrow keys.
        widget->setFocus(Qt::OtherFocusReason);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Where the toolkit can, the result is also announced, after the button that took the
        // focus has been spoken.
        if (rematch) {
            QAccessibleAnnouncementEvent announcement(widget, widget->accessibleDescription());
            QAccessible::updateAccessibility(&announcement);
        }
#endif
    } else if (!shown && hadFocus) {
        // Back to the players' keys: the window takes the focus itself, so that a screen reader
        // follows it there from the hidden control, and hears the control's next show as news.
        setFocus(Qt::OtherFocusReason);
    }
}

void Form1::TellWhoWon() const
{
    // The bar and the shouts show the result to the eye alone; a screen reader speaks the
    // rematch button's description as the button takes the focus.
    Command2().setAccessibleDescription(state_.FrontLine > FrontLimit
                                            ? QStringLiteral("1Player の勝ち")
                                            : QStringLiteral("2Player の勝ち"));
}

void Form1::SetFontSize(Control label, int points)
{
    FormLabel *target = LabelFor(label);
    const int pixels = FormPixelSize(points);
    if (target == nullptr || target->font().pixelSize() == pixels) {
        return;
    }
    QFont font = target->font();
    font.setPixelSize(pixels);
    target->setFont(font);
}

void Form1::SetTextColor(Control label, Colour colour)
{
    FormLabel *target = LabelFor(label);
    if (target == nullptr || target->palette().color(QPalette::WindowText) == ToQColor(colour)) {
        return;
    }
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    target->setPalette(palette);
}

void Form1::FillBox(int x1, int y1, int x2, int y2, Colour colour)
{
    bar_.FillBox(x1, y1, x2, y2, ToQColor(colour).rgb());
}

void Form1::RunRoutine(Timer timer)
{
    if (timer == Timer::Timer1) {
        flow_.RunMatchLoop();
    } else {
        flow_.RunFinish();
    }
}

void Form1::Present()
{
    if (const QRect changed = bar_.TakeChanged(devicePixelRatio()); !changed.isEmpty()) {
        update(changed);
    }
}

int Form1::SliderValue() const
{
    return HScroll1().value();
}

void Form1::StartTimer(Timer timer)
{
    routines_.Start(timer);
}

void Form1::StopTimer(Timer timer)
{
    routines_.Stop(timer);
}

bool Form1::PumpEvents()
{
    return routines_.Pump();
}

std::uint32_t Form1::GetTickCount() const
{
    return TickCount();
}

void Form1::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    bar_.Paint(painter, event->region());
}

void Form1::TakeDown()
{
    EndAfterClose(*this);
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    flow_.OnKey(KeyCodeFor(*event));
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (routines_.Ending()) {
        event->accept();
        return;
    }
    // The close can arrive in the middle of a paint of this window: on Wayland, the paint reads
    // the compositor's events while it waits for a free buffer, and a close among them is
    // handled on the spot. Taking the window down now would pull it from under that paint, so
    // the close is refused here, the game stops drawing, and the window goes once back in the
    // main event loop.
    event->ignore();
    routines_.Close();
}

bool Form1::event(QEvent *event)
{
    // Once closed the window shows no more frames, not even of what was drawn before.
    if (routines_.Closed() && event->type() == QEvent::UpdateRequest) {
        return true;
    }
    return QWidget::event(event);
}

bool Form1::focusNextPrevChild(bool /*next*/)
{
    // Each phase shows at most one control that takes keys (OK hands its focus to the slider),
    // so there is nowhere else for the focus to go.
    return true;
}

void Form1::CentreOnScreen()
{
    const QScreen *screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void Form1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A window manager's frame arrives after the window is first shown: centre the window
    // as the player sees it, once, as soon as its frame is known.
    if (!centredWithFrame_ && isVisible() && frameGeometry().size() != size()) {
        centredWithFrame_ = true;
        CentreOnScreen();
    }
}
