#ifndef MURUTEKA_WINDOW_SPEEDBARSTYLE_H
#define MURUTEKA_WINDOW_SPEEDBARSTYLE_H

#include <QProxyStyle>

// The speed slider's large step is wider than its whole range, which a scroll bar would show
// as a thumb covering half the track. This style keeps the thumb a small square instead; the
// slider's stepping is untouched.
class SpeedBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override;
};

#endif
