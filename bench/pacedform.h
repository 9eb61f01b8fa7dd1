#ifndef MURUTEKA_BENCH_PACEDFORM_H
#define MURUTEKA_BENCH_PACEDFORM_H

#include "window/form1.h"

#include <chrono>
#include <vector>

// The game's real window with a stopwatch on the flow's calls. It plays itself: at each speed
// level the hands change every few steps while the line stays near the middle, then the first
// player wins, the finish animation plays, and a rematch and a pause lead to the next level.
class PacedForm : public Form1
{
public:
    struct Level
    {
        int Speed = 0;
        // From the start of one step (its first box of the bar) to the start of the next.
        std::vector<double> IntervalsMs;
        // From the start of a step until the first event pump after it has returned: the bar,
        // the labels and the dispatch of the repaints they asked for.
        std::vector<double> StepCostsUs;
        // From the start of the match's last step until the rematch button is shown.
        double FinishMs = 0;
        // Paints of the window while the intervals were taken.
        int Frames = 0;
    };

    explicit PacedForm(int stepsPerLevel);

    const std::vector<Level> &Levels() const { return levels_; }
    bool Finished() const { return finished_; }

    void FillBox(int x1, int y1, int x2, int y2, Colour colour) override;
    void SetVisible(Control control, bool shown) override;
    bool PumpEvents() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    using Clock = std::chrono::steady_clock;

    enum class Phase
    {
        WarmingUp,
        Measuring,
        Winning,
        Resting,
    };

    void OnStepStart(Clock::time_point now);
    void PostHands(int step);
    void PostKey(int qtKey, bool keypad);
    void NextLevel();

    int stepsPerLevel_;
    std::vector<Level> levels_;
    Phase phase_ = Phase::WarmingUp;
    int stepsInPhase_ = 0;
    bool costPending_ = false;
    Clock::time_point stepStart_;
    Clock::time_point lastStepStart_;
    Clock::time_point finishStart_;
    bool finished_ = false;
};

#endif
