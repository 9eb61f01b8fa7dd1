#ifndef MURUTEKA_WINDOW_SPEEDSLIDER_H
#define MURUTEKA_WINDOW_SPEEDSLIDER_H

#include <QScrollBar>

// The pause's speed slider, from 最速 (level 0) to 遅い (level 4). The arrow keys and the wheel
// move it one level at a time towards where they point; Enter and Space confirm the level.
class SpeedSlider : public QScrollBar
{
    Q_OBJECT

public:
    explicit SpeedSlider(QWidget *parent = nullptr);

signals:
    // Enter or Space, as a click on OK.
    void Confirmed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Moves the slider one level per notch of the wheel.
    void Wheel(const QWheelEvent &event);

    // The part of a wheel notch that high-resolution wheels have turned but not yet completed.
    int wheelRemainder_ = 0;
};

#endif
