#ifndef MURUTEKA_WINDOW_FORM1_H
#define MURUTEKA_WINDOW_FORM1_H

#include "flow/gamewindow.h"
#include "flow/matchflow.h"
#include "rules/matchstate.h"
#include "window/barcanvas.h"
#include "window/routines.h"

#include <QImage>
#include <QWidget>

#include <array>

class FormButton;
class FormLabel;
class SpeedSlider;

// The game's only window: it owns the match state and every control, shows the bar, and hands
// keys, clicks and timer runs to the match flow.
class Form1 : public QWidget, public GameWindow, private Routines::Host
{
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override = default;
    Q_DISABLE_COPY_MOVE(Form1)

    const MatchState &State() const { return state_; }
    // The bar as drawn so far over the window's background, in client pixels.
    QImage Canvas() const { return bar_.Picture(); }

    // The controls that take clicks and keys.
    SpeedSlider &HScroll1() const;
    FormButton &Command1() const;
    FormButton &Command2() const;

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

private:
    static constexpr std::size_t ControlCount = static_cast<std::size_t>(Control::Command2) + 1;

    void CreateControls();
    // Gives the rematch button the match's result, for those who hear the window.
    void TellWhoWon() const;
    // Timer1 runs the match loop, Timer2 the finish.
    void RunRoutine(Timer timer) override;
    // Sends the screen the pixels of the bar that differ from what it shows; called before
    // events are dispatched, so that a step's boxes reach the screen as one picture.
    void Present() override;
    void TakeDown() override;
    QWidget *WidgetFor(Control control) const { return controls_.at(Index(control)); }
    // The label, or null for a control that is none.
    FormLabel *LabelFor(Control control) const;
    // Puts the window, frame included as far as it is known, in the middle of its screen.
    void CentreOnScreen();
    static std::size_t Index(Control control) { return static_cast<std::size_t>(control); }

    MatchState state_;
    MatchFlow flow_;
    BarCanvas bar_;
    Routines routines_;
    // Every control the flow speaks to, in the order of Control.
    std::array<QWidget *, ControlCount> controls_{};
    // Whether the window has been centred with its frame, once the window manager gave it one.
    bool centredWithFrame_ = false;
};

#endif
