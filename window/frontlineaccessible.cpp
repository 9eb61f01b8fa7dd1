/*
 * Answers a screen reader's questions about the bar from the live FrontLineView. Nothing is cached
 * here, so each question reads the match as it stands. The toolkit gets the object from Create,
 * then reaches the numbers through interface_cast.
 */
#include "window/frontlineaccessible.h"

#include "window/frontlineview.h"

#include <algorithm>

FrontLineAccessible::FrontLineAccessible(FrontLineView *view)
    : QAccessibleWidget(view, QAccessible::ProgressBar)
{}

const FrontLineView *FrontLineAccessible::View() const
{
    // The cast holds because the constructor takes nothing but a FrontLineView.
    return static_cast<const FrontLineView *>(widget());
}

QString FrontLineAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return QStringLiteral("前線");
    case QAccessible::Description:
        return View()->Standing();
    default:
        return QAccessibleWidget::text(type);
    }
}

void *FrontLineAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface) {
        // The cast must come before the pointer turns into void: the value interface is a second
        // base, at its own address within the object.
        return static_cast<QAccessibleValueInterface *>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QVariant FrontLineAccessible::currentValue() const
{
    // Past an end the match is over; the bar shows that end.
    return std::clamp(View()->FrontLine(), 0, static_cast<int>(FrontLimit));
}

void FrontLineAccessible::setCurrentValue(const QVariant & /*value*/) {}

QVariant FrontLineAccessible::maximumValue() const
{
    return static_cast<int>(FrontLimit);
}

QVariant FrontLineAccessible::minimumValue() const
{
    return 0;
}

QVariant FrontLineAccessible::minimumStepSize() const
{
    return static_cast<int>(FrontStep);
}

QAccessibleInterface *FrontLineAccessible::Create(const QString & /*key*/, QObject *object)
{
    // Asked once for each class in the object's line of descent; the bar answers the first.
    auto *view = dynamic_cast<FrontLineView *>(object);
    // Null leaves the object to the toolkit's other factories.
    return view != nullptr ? new FrontLineAccessible(view) : nullptr;
}
