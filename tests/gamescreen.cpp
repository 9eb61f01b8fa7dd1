/*
 * Reads the game's state from pictures of its window: where the bar is split, whether a colour or
 * dark ink is present, and how many pixels are tinted. Each function looks at the image alone and
 * keeps no state.
 */
#include "gamescreen.h"

#include <functional>

namespace Screen {

namespace {

// How far the main channel must stand above the others to count as tinted.
constexpr int TintMargin = 100;

int CountPixels(const QImage &image, const std::function<bool(QRgb)> &matches)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (matches(image.pixel(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

// Returns the last blue column, so a row of three blue and two red pixels gives 2. A bar that does
// not start blue, or has a pixel out of place in any row, gives -1. Alpha is forced to opaque so
// that only the colour counts.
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
    const QRgb wanted = colour.rgb();
    return CountPixels(image, [wanted](QRgb pixel) { return (pixel | 0xFF000000U) == wanted; }) > 0;
}

bool HasInk(const QImage &image)
{
    return !InkBounds(image).isEmpty();
}

// Ink is any pixel with a grey value below 100. Without any, the rectangle stays null, which
// HasInk takes as none.
QRect InkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

int ReddishPixels(const QImage &image)
{
    return CountPixels(image, [](QRgb pixel) {
        return qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) > TintMargin;
    });
}

int BluishPixels(const QImage &image)
{
    return CountPixels(image, [](QRgb pixel) {
        return qBlue(pixel) - std::max(qRed(pixel), qGreen(pixel)) > TintMargin;
    });
}

QPoint Centre(const QRect &area)
{
    return area.center();
}

} // namespace Screen
