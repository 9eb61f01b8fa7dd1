/*
 * Turns the window's events into play on one shared MatchState. OK or a rematch starts Timer1,
 * whose run, RunMatchLoop, draws the bar, plays a step and waits; the wait pumps events, so OnKey
 * can change the hands in the middle of the loop. Once the front line leaves its range, the loop
 * hands over to Timer2 and RunFinish, which ends by offering the rematch. Both runs pace
 * themselves through WaitUntil and LastTick.
 */
#include "flow/matchflow.h"

namespace {

constexpr int BarTop = 40;
constexpr int BarBottom = 60;
constexpr int BarLeft = 0;
constexpr int BarRight = 640;

constexpr int OuterWidth = 640;
constexpr int OuterHeight = 480;

} // namespace

// Only references are kept, so the window and the state must outlive the flow.
MatchFlow::MatchFlow(GameWindow &window, MatchState &state) : window_(window), state_(state) {}

void MatchFlow::OnLoad()
{
    ResetMatch(state_);
    window_.SetOuterSize(OuterWidth, OuterHeight);
}

void MatchFlow::OnKey(int keyCode)
{
    // A hand stays until another key, OK or a rematch replaces it, so one press goes on playing at
    // every step in between.
    switch (keyCode) {
    case KeyMain1:
        state_.Player1Hand = Hand::Rock;
        break;
    case KeyMain2:
        state_.Player1Hand = Hand::Scissors;
        break;
    case KeyMain3:
        state_.Player1Hand = Hand::Paper;
        break;
    case KeyPad1:
        state_.Player2Hand = Hand::Rock;
        break;
    case KeyPad2:
        state_.Player2Hand = Hand::Scissors;
        break;
    case KeyPad3:
        state_.Player2Hand = Hand::Paper;
        break;
    case KeyEscape:
        state_.Player1Hand = Hand::PauseRequest;
        break;
    default:
        break;
    }
}

void MatchFlow::RunMatchLoop()
{
    for (;;) {
        // Blue is drawn over red, so the column of the front line is always blue.
        window_.FillBox(state_.FrontLine, BarTop, BarRight, BarBottom, Red);
        window_.FillBox(BarLeft, BarTop, state_.FrontLine, BarBottom, Blue);

        if (IsMatchOver(state_.FrontLine)) {
            window_.StopTimer(Timer::Timer1);
            window_.StartTimer(Timer::Timer2);
            return;
        }
        // Tested before the step, because ResolveStep would take PauseRequest for a hand and let
        // it win against None.
        if (state_.Player1Hand == Hand::PauseRequest) {
            window_.StopTimer(Timer::Timer1);
            window_.SetVisible(Control::Label11, true);
            window_.SetVisible(Control::Label12, true);
            window_.SetVisible(Control::HScroll1, true);
            window_.SetVisible(Control::Command1, true);
            return;
        }

        if (const auto name = HandName(state_.Player1Hand)) {
            window_.SetText(Control::Label3, *name);
        }
        if (const auto name = HandName(state_.Player2Hand)) {
            window_.SetText(Control::Label4, *name);
        }

        const StepResult step = ApplyStep(state_);
        window_.SetText(Control::Label5, step.Texts.Player1);
        window_.SetText(Control::Label6, step.Texts.Player2);

        if (!WaitUntil(StepThreshold(state_.Speed))) {
            return;
        }
        state_.LastTick = window_.GetTickCount();
        // WaitUntil pumps nothing when its threshold has already passed, so without this call slow
        // steps could leave key presses and the closing of the window unnoticed.
        if (!window_.PumpEvents()) {
            return;
        }
    }
}

// The comparison includes the threshold: 0 still waits for the count to move on, and 8, the step
// at speed 4, ends at 9 ms.
bool MatchFlow::WaitUntil(std::uint32_t threshold)
{
    // Unsigned arithmetic keeps the difference right when the counter wraps past 2^32.
    while (static_cast<std::uint32_t>(window_.GetTickCount() - state_.LastTick) <= threshold) {
        if (!window_.PumpEvents()) {
            return false;
        }
    }
    return true;
}

void MatchFlow::RunFinish()
{
    window_.SetTextColor(Control::Label5, Blue);
    window_.SetTextColor(Control::Label6, Red);
    // Runs through 42 sizes, 50 down to 9. At speed 0 the threshold is 7, so a size stands for
    // about 8 ms; at speed 4 it is 19, so about 20 ms.
    for (int size = FinishLargest; size >= FinishSmallest; --size) {
        window_.SetFontSize(Control::Label5, size);
        window_.SetFontSize(Control::Label6, size);
        if (!WaitUntil(FinishThreshold(state_.Speed))) {
            return;
        }
        state_.LastTick = window_.GetTickCount();
    }
    window_.SetVisible(Control::Command2, true);
    window_.StopTimer(Timer::Timer2);
    window_.SetTextColor(Control::Label5, Black);
    window_.SetTextColor(Control::Label6, Black);
}

void MatchFlow::OnRematch()
{
    window_.SetVisible(Control::Command2, false);
    ResetMatch(state_);
    window_.SetFontSize(Control::Label5, FinishSmallest);
    window_.SetFontSize(Control::Label6, FinishSmallest);
    window_.StartTimer(Timer::Timer1);
}

void MatchFlow::OnOk()
{
    state_.Speed = static_cast<std::int16_t>(window_.SliderValue());
    // Clears a PauseRequest, which would end the new run at once. The front line is left alone, so
    // a paused match goes on from where it stood.
    state_.Player1Hand = Hand::None;
    state_.Player2Hand = Hand::None;
    window_.StartTimer(Timer::Timer1);
    window_.SetVisible(Control::Label11, false);
    window_.SetVisible(Control::Label12, false);
    window_.SetVisible(Control::HScroll1, false);
    window_.SetVisible(Control::Command1, false);
}
