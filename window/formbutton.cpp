#include "window/formbutton.h"

#include "window/formbuttonaccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimerEvent>

#include <utility>

namespace {

// How long a press from a screen reader shows the button down.
constexpr int AnimatedClickMs = 100;

} // namespace

FormButton::FormButton(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text))
{
    setFocusPolicy(Qt::StrongFocus);
    // Drawn again as the pointer comes and goes, for the styles that show it over a button.
    setAttribute(Qt::WA_Hover);
    // A screen reader reads a button through an interface of its own, made when it first asks.
    QAccessible::installFactory(&FormButtonAccessible::Create);
}

void FormButton::InitStyleOption(QStyleOptionButton &option) const
{
    option.initFrom(this);
    option.features = QStyleOptionButton::AutoDefaultButton;
    if (default_) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    option.state |= down_ ? QStyle::State_Sunken : QStyle::State_Raised;
    option.text = text_;
    const int iconSide = style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, this);
    option.iconSize = QSize(iconSide, iconSide);
}

void FormButton::paintEvent(QPaintEvent * /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    InitStyleOption(option);
    painter.drawControl(QStyle::CE_PushButton, option);
}

void FormButton::click()
{
    animation_.stop();
    SetDown(false);
    emit clicked();
}

void FormButton::AnimateClick()
{
    SetDown(true);
    animation_.start(AnimatedClickMs, this);
}

void FormButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != animation_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    animation_.stop();
    click();
}

void FormButton::SetDown(bool down)
{
    if (down_ != down) {
        down_ = down;
        update();
    }
}

void FormButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    mousePressed_ = true;
    SetDown(true);
}

void FormButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!mousePressed_ || !event->buttons().testFlag(Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // Down while the pointer is over it, up again off it.
    SetDown(rect().contains(event->position().toPoint()));
}

void FormButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mousePressed_ = false;
    if (down_ && rect().contains(event->position().toPoint())) {
        click();
    } else {
        SetDown(false);
        event->ignore();
    }
}

void FormButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        click();
        return;
    case Qt::Key_Select:
    case Qt::Key_Space:
        // Activated when Space is let go; a held key's repeats go on to the window.
        if (event->isAutoRepeat()) {
            event->ignore();
        } else {
            SetDown(true);
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The arrows would move the focus on; where it goes is the window's to say.
        focusNextPrevChild(event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
        return;
    default:
        if (down_ && event->matches(QKeySequence::Cancel)) {
            SetDown(false);
            return;
        }
        event->ignore();
    }
}

void FormButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Select && event->key() != Qt::Key_Space) {
        event->ignore();
        return;
    }
    if (!event->isAutoRepeat() && down_) {
        click();
    }
}

void FormButton::focusInEvent(QFocusEvent *event)
{
    // Enter goes to the button that holds the focus, and the style marks it so.
    if (event->reason() != Qt::PopupFocusReason) {
        default_ = true;
    }
    QWidget::focusInEvent(event);
}

void FormButton::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason) {
        default_ = false;
        mousePressed_ = false;
        down_ = false;
    }
    QWidget::focusOutEvent(event);
}
