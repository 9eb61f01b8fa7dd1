#ifndef MURUTEKA_WINDOW_FORM1_H
#define MURUTEKA_WINDOW_FORM1_H

#include "flow/gamewindow.h"
#include "flow/matchflow.h"
#include "rules/matchstate.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class FormLabel;
class QPushButton;
class QScrollBar;
class QStyle;
class QWheelEvent;

// The game's only window: it owns the match state and every control, draws the bar, and hands
// keys, clicks and timer runs to the match flow.
class Form1 : public QWidget, public GameWindow
{
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;
    Q_DISABLE_COPY_MOVE(Form1)

    const MatchState &State() const { return state_; }
    // The bar as drawn so far over the window's background, in client pixels.
    QImage Canvas() const;

    void SetOuterSize(int width, int height) override;
    void SetText(Control label, std::string_view utf8) override;
    void SetVisible(Control control, bool shown) override;
    void SetFontSize(Control label, int points) override;
    void SetTextColor(Control label, Colour colour) override;
    void FillBox(int x1, int y1, int x2, int y2, Colour colour) override;
    int SliderValue() const override;
    void StartTimer(Timer timer) override;
    void StopTimer(Timer timer) override;
    bool PumpEvents() override;
    std::uint32_t GetTickCount() const override;

protected:
    // The control that holds the focus keeps it: Tab and the arrow keys do not move it on.
    bool focusNextPrevChild(bool next) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A timer that behaves like the form's: while enabled it fires its routine, but never
    // again while that routine still runs, however many events the routine pumps.
    struct RoutineTimer
    {
        QTimer timer;
        bool enabled = false;
        bool running = false;
    };

    void CreateControls();
    // Makes the canvas reach over the client rows top to bottom.
    void CoverRows(int top, int bottom);
    // Keeps what the screen shows of `box` before the canvas there is drawn over.
    void KeepShown(const QRect &box);
    // Sends the screen the pixels of the canvas that differ from what it shows; called before
    // events are dispatched, so that a step's boxes reach the screen as one picture.
    void PresentCanvas();
    void Fire(Timer timer);
    // Takes the window down after a close, once no routine of the game is left on the stack.
    void EndWhenIdle();
    RoutineTimer &TimerFor(Timer timer) { return timers_.at(static_cast<std::size_t>(timer)); }
    QWidget *WidgetFor(Control control) const;
    FormLabel *LabelFor(Control label) const;
    // Puts the window, frame included as far as it is known, in the middle of its screen.
    void CentreOnScreen();
    // Moves the slider one level per notch of the wheel.
    void WheelSlider(const QWheelEvent &event);

    MatchState state_;
    MatchFlow flow_;
    // Only the rows that boxes were drawn on, from canvasTop_ down: the bar's band, not the
    // whole window. Everything else shows the window's background.
    QImage canvas_;
    int canvasTop_ = 0;
    // What the screen shows of the part of the canvas that FillBox has drawn on (the bar).
    QImage shown_;
    QRect shownArea_;
    QRect drawnSinceShown_;
    std::array<RoutineTimer, 2> timers_;
    bool closed_ = false;
    bool ending_ = false;

    // Label3 to Label12, in the order of Control.
    std::array<FormLabel *, static_cast<std::size_t>(Control::Label12) + 1> labels_{};
    std::unique_ptr<QStyle> speedBarStyle_;
    QScrollBar *hScroll1_ = nullptr;
    QPushButton *command1_ = nullptr;
    QPushButton *command2_ = nullptr;
    // Whether the window has been centred with its frame, once the window manager gave it one.
    bool centredWithFrame_ = false;
    // The part of a wheel notch that high-resolution wheels have turned but not yet completed.
    int wheelRemainder_ = 0;
};

#endif
