#include "window/speedslider.h"

#include "form/formlayout.h"
#include "window/speedbarstyle.h"

#include <QKeyEvent>
#include <QWheelEvent>

SpeedSlider::SpeedSlider(QWidget *parent) : QScrollBar(Qt::Horizontal, parent)
{
    // A child of the slider, so that it outlives the slider drawn with it.
    auto *style = new SpeedBarStyle;
    style->setParent(this);
    setStyle(style);
    const FormLayout::Slider &layout = FormLayout::HScroll1();
    setRange(layout.Minimum, layout.Maximum);
    setSingleStep(layout.SmallStep);
    setPageStep(layout.LargeStep);
    setValue(0);
    setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys are inverted by default; the right arrow must go towards "遅い".
    setInvertedControls(false);
    // The toolkit's menu (in English) would be the only thing of the window not in Japanese.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

bool SpeedSlider::event(QEvent *event)
{
    // A scroll bar takes the wheel in event() itself, by its delta rather than by notches.
    if (event->type() == QEvent::Wheel) {
        Wheel(*static_cast<QWheelEvent *>(event));
        return true;
    }
    return QScrollBar::event(event);
}

void SpeedSlider::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        event->accept();
        emit Confirmed();
        return;
    }
    QScrollBar::keyPressEvent(event);
}

void SpeedSlider::Wheel(const QWheelEvent &event)
{
    // As on a horizontal scroll bar of the desktop, turning the wheel down (or right) goes
    // towards the end, "遅い"; one notch is one level, whatever the modifiers.
    constexpr int Notch = QWheelEvent::DefaultDeltasPerStep;
    const QPoint delta = event.angleDelta();
    wheelRemainder_ -= delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder_ / Notch;
    wheelRemainder_ %= Notch;
    if (notches != 0) {
        setValue(value() + notches);
    }
}
