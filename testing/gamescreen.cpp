#include "gamescreen.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <cmath>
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

bool IsInk(QRgb pixel)
{
    return qGray(pixel) < InkGray;
}

bool HasInk(const QImage &image)
{
    return !InkBounds(image).isEmpty();
}

QRect InkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (IsInk(image.pixel(x, y))) {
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

double SliderPosition(const QImage &slider)
{
    // Along the slider's middle the track has the shade that most pixels have. The thumb splits
    // the free track into the part before it and the part after it, in the ratio of the levels
    // below the thumb's to those above: that holds wherever the style draws the arrow buttons,
    // and whether or not they cover part of the thumb at an end.
    const int y = slider.height() / 2;
    QMap<int, int> shades;
    for (int x = 0; x < slider.width(); ++x) {
        ++shades[qGray(slider.pixel(x, y))];
    }
    int track = -1;
    for (auto it = shades.cbegin(); it != shades.cend(); ++it) {
        if (track < 0 || it.value() > shades.value(track)) {
            track = it.key();
        }
    }
    // Stretches of the track's shade, leaving out the odd pixel of it in an arrow's edge.
    constexpr int ShadeTolerance = 2;
    constexpr int ShortestStretch = 3;
    struct Stretch
    {
        int start;
        int end; // past the last pixel
    };
    QList<Stretch> stretches;
    for (int x = 0; x < slider.width();) {
        int end = x;
        while (end < slider.width() &&
               std::abs(qGray(slider.pixel(end, y)) - track) <= ShadeTolerance) {
            ++end;
        }
        if (end - x >= ShortestStretch) {
            stretches.append({x, end});
        }
        x = std::max(end, x + 1);
    }
    if (stretches.isEmpty()) {
        return -1;
    }
    // The thumb lies in the widest gap between two stretches; with none, at an end, where it
    // makes the gap to the edge wider than the arrow button's alone at the other end.
    qsizetype before = 0; // the stretches before the thumb
    int widest = 0;
    for (qsizetype i = 1; i < stretches.size(); ++i) {
        const int gap = stretches[i].start - stretches[i - 1].end;
        if (gap > widest) {
            widest = gap;
            before = i;
        }
    }
    if (widest == 0) {
        const int leftGap = stretches.constFirst().start;
        const int rightGap = slider.width() - stretches.constLast().end;
        if (leftGap == rightGap) {
            return -1;
        }
        before = leftGap > rightGap ? 0 : stretches.size();
    }
    int free[2] = {0, 0};
    for (qsizetype i = 0; i < stretches.size(); ++i) {
        free[i < before ? 0 : 1] += stretches[i].end - stretches[i].start;
    }
    return SlowestLevel * static_cast<double>(free[0]) / (free[0] + free[1]);
}

int SliderLevel(const QImage &slider)
{
    const double position = SliderPosition(slider);
    if (position < 0) {
        return -1;
    }
    // A quarter of a level's width from where the level stands is still that level.
    const long level = std::lround(position);
    return std::abs(position - static_cast<double>(level)) <= 0.25 ? static_cast<int>(level) : -1;
}

QRect DeviceBox(const QRect &box, double scale)
{
    const int left = static_cast<int>(std::ceil(box.left() * scale));
    const int top = static_cast<int>(std::ceil(box.top() * scale));
    const int right = static_cast<int>(std::floor((box.right() + 1) * scale)) - 1;
    const int bottom = static_cast<int>(std::floor((box.bottom() + 1) * scale)) - 1;
    return {QPoint(left, top), QPoint(right, bottom)};
}

int DeviceSplitOf(const QImage &client, double scale, QString *fault)
{
    const QRect inner = DeviceBox(Bar, scale);
    const QRgb blue = Blue.rgb();
    const QRgb red = Red.rgb();
    const auto at = [&client](int x, int y) {
        return client.pixel(x, y) | 0xFF000000U;
    };
    int split = 0;
    while (split <= inner.right() && at(split, inner.top()) == blue) {
        ++split;
    }
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = 0; x <= inner.right(); ++x) {
            const QRgb wanted = x < split ? blue : red;
            if (at(x, y) != wanted) {
                *fault = QStringLiteral("row %1 column %2 is %3, not %4")
                             .arg(y)
                             .arg(x)
                             .arg(QColor(at(x, y)).name(), QColor(wanted).name());
                return -1;
            }
        }
    }
    const QRgb background = at(5, 5);
    const int above = static_cast<int>(std::floor(40 * scale)) - 1;
    const int below = static_cast<int>(std::ceil(61 * scale));
    for (const int y : {above, below}) {
        for (int x = 0; x <= inner.right(); ++x) {
            if (at(x, y) != background) {
                *fault = QStringLiteral("row %1 column %2 is %3 beside the bar")
                             .arg(y)
                             .arg(x)
                             .arg(QColor(at(x, y)).name());
                return -1;
            }
        }
    }
    return split;
}

bool SplitShows(int split, int front, double scale)
{
    const double edge = (front + 1) * scale;
    return split >= static_cast<int>(std::floor(edge)) &&
           split <= static_cast<int>(std::ceil(edge));
}

QPoint Centre(const QRect &area)
{
    return area.center();
}

} // namespace Screen
