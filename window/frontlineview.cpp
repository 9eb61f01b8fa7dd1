#include "window/frontlineview.h"

#include "window/frontlineaccessible.h"

#include <QAccessible>

FrontLineView::FrontLineView(const MatchState &state, QWidget *parent)
    : QWidget(parent), state_(state)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A screen reader reads the bar through an interface of its own, made when it first asks.
    QAccessible::installFactory(&FrontLineAccessible::Create);
}

QString FrontLineView::Standing() const
{
    if (state_.FrontLine > FrontStart) {
        return QStringLiteral("1Player が優勢");
    }
    if (state_.FrontLine < FrontStart) {
        return QStringLiteral("2Player が優勢");
    }
    return QStringLiteral("互角");
}
