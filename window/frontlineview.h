#ifndef MURUTEKA_WINDOW_FRONTLINEVIEW_H
#define MURUTEKA_WINDOW_FRONTLINEVIEW_H

#include "rules/matchstate.h"

#include <QWidget>

// The bar as a screen reader finds it: an object over the bar that draws nothing and takes no
// clicks, whose value is the front line and whose description says who is ahead. It is read
// when asked (flat review, "where am I"), never announced at each step.
class FrontLineView : public QWidget
{
public:
    FrontLineView(const MatchState &state, QWidget *parent);

    int FrontLine() const { return state_.FrontLine; }
    // Who is ahead, in the form's words.
    QString Standing() const;

private:
    const MatchState &state_;
};

#endif
