#include "gamescreen.h"

namespace Screen {

int SplitOf(const QImage &bar)
{
    const QRgb blue = Blue.rgb();
    const QRgb red = Red.rgb();
    int front = -1;
    while (front + 1 < bar.width() && (bar.pixel(front + 1, 0) | 0xFF000000U) == blue) {
        ++front;
    }
    if (front < 0) {
        return -1;
    }
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x) {
            if ((bar.pixel(x, y) | 0xFF000000U) != (x <= front ? blue : red)) {
                return -1;
            }
        }
    }
    return front;
}

bool HasColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) | 0xFF000000U) == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

bool HasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                return true;
            }
        }
    }
    return false;
}

QPoint Centre(const QRect &area)
{
    return area.center();
}

} // namespace Screen
