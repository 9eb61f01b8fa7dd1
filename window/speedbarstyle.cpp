/*
 * Keeps the scroll bar's thumb as long as the bar is high: the geometry is worked out with a page
 * step of zero, so the base style falls back on its minimum thumb length, which the metric
 * override supplies.
 */
#include "window/speedbarstyle.h"

#include <QStyleOptionSlider>

QRect SpeedBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                    SubControl subControl, const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // With no page step the thumb takes the style's smallest length.
            QStyleOptionSlider square = *slider;
            square.pageStep = 0;
            return QProxyStyle::subControlRect(control, &square, subControl, widget);
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

int SpeedBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                               const QWidget *widget) const
{
    if (metric == PM_ScrollBarSliderMin && option != nullptr) {
        // A bar 16 pixels high gives a minimum of 16.
        return option->rect.height();
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}
