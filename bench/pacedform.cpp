#include "pacedform.h"

#include "rules/matchstate.h"
#include "window/formbutton.h"
#include "window/speedslider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <array>

namespace {

constexpr int WarmUpSteps = 20;
constexpr int StepsPerHand = 8;
// The main row's 1 on X11, so that the key map reads it as the first player's.
constexpr quint32 MainRowScanCode1 = 10;

// Each pair is held for a few steps; over the whole cycle the line comes back where it was.
struct Hands
{
    int Player1; // 0 rock, 1 scissors, 2 paper
    int Player2;
};
constexpr std::array<Hands, 6> HandCycle{{{0, 1}, {1, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 1}}};

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

PacedForm::PacedForm(int stepsPerLevel) : stepsPerLevel_(stepsPerLevel)
{
    levels_.push_back({});
}

void PacedForm::FillBox(int x1, int y1, int x2, int y2, Colour colour)
{
    // Each step draws the red part of the bar first.
    if (colour == Red) {
        OnStepStart(Clock::now());
    }
    Form1::FillBox(x1, y1, x2, y2, colour);
}

void PacedForm::OnStepStart(Clock::time_point now)
{
    Level &level = levels_.back();
    if (phase_ == Phase::Measuring) {
        level.IntervalsMs.push_back(Milliseconds(now - lastStepStart_));
        costPending_ = true;
    }
    lastStepStart_ = now;
    stepStart_ = now;
    ++stepsInPhase_;

    switch (phase_) {
    case Phase::WarmingUp:
        if (stepsInPhase_ >= WarmUpSteps) {
            phase_ = Phase::Measuring;
            stepsInPhase_ = 0;
        }
        PostHands(stepsInPhase_);
        break;
    case Phase::Measuring:
        if (static_cast<int>(level.IntervalsMs.size()) >= stepsPerLevel_) {
            // The first player's rock against scissors until the line runs out.
            phase_ = Phase::Winning;
            PostKey(Qt::Key_1, false);
            PostKey(Qt::Key_2, true);
        } else {
            PostHands(stepsInPhase_);
        }
        break;
    case Phase::Winning:
        if (IsMatchOver(State().FrontLine)) {
            finishStart_ = now;
        }
        break;
    case Phase::Resting:
        break;
    }
}

void PacedForm::PostHands(int step)
{
    if (step % StepsPerHand != 0) {
        return;
    }
    const Hands &hands =
        HandCycle.at(static_cast<std::size_t>(step / StepsPerHand) % HandCycle.size());
    PostKey(Qt::Key_1 + hands.Player1, false);
    PostKey(Qt::Key_1 + hands.Player2, true);
}

void PacedForm::PostKey(int qtKey, bool keypad)
{
    const QString text(QChar(u'1' + (qtKey - Qt::Key_1)));
    const quint32 scanCode =
        keypad ? 0 : MainRowScanCode1 + static_cast<quint32>(qtKey - Qt::Key_1);
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, qtKey,
                                                    keypad ? Qt::KeypadModifier : Qt::NoModifier,
                                                    scanCode, 0, 0, text));
}

bool PacedForm::PumpEvents()
{
    const bool open = Form1::PumpEvents();
    if (costPending_) {
        costPending_ = false;
        levels_.back().StepCostsUs.push_back(Milliseconds(Clock::now() - stepStart_) * 1000.0);
    }
    return open;
}

void PacedForm::SetVisible(Control control, bool shown)
{
    Form1::SetVisible(control, shown);
    if (!shown) {
        return;
    }
    if (control == Control::Command2 && phase_ == Phase::Winning) {
        levels_.back().FinishMs = Milliseconds(Clock::now() - finishStart_);
        phase_ = Phase::Resting;
        // Once the animation has returned: a rematch, paused at once to set the next level.
        QTimer::singleShot(0, this, [this] {
            // The slider's last level is the last one measured.
            if (levels_.back().Speed >= HScroll1().maximum()) {
                finished_ = true;
                QCoreApplication::quit();
                return;
            }
            Command2().click();
            QCoreApplication::postEvent(
                this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
    } else if (control == Control::Command1 && phase_ == Phase::Resting) {
        QTimer::singleShot(0, this, [this] { NextLevel(); });
    }
}

void PacedForm::NextLevel()
{
    const int speed = levels_.back().Speed + 1;
    levels_.push_back({});
    levels_.back().Speed = speed;
    phase_ = Phase::WarmingUp;
    stepsInPhase_ = 0;
    HScroll1().setValue(speed);
    Command1().click();
}

void PacedForm::paintEvent(QPaintEvent *event)
{
    if (phase_ == Phase::Measuring) {
        ++levels_.back().Frames;
    }
    Form1::paintEvent(event);
}
