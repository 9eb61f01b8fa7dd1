#ifndef MURUTEKA_WINDOW_BARCANVAS_H
#define MURUTEKA_WINDOW_BARCANVAS_H

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <vector>

class QPainter;

// The boxes the game draws (the bar), and what the screen shows of them. The bar is drawn whole
// at every step, yet only the columns the front line crossed change: this keeps what the screen
// shows, so that only the pixels that differ from it are sent. Boxes are solid, so both are kept
// as the area each colour covers rather than as pixels.
class BarCanvas
{
public:
    BarCanvas(QSize client, QColor background);

    // A solid box that includes both corner pixels, clipped to the client area.
    void FillBox(int x1, int y1, int x2, int y2, QRgb pixel);

    // The client area that differs from what the screen shows, in client pixels at
    // `devicePixelRatio`; from then on the screen is taken to show it. Empty when nothing
    // differs.
    QRect TakeChanged(qreal devicePixelRatio);

    // Paints `region` of the client area: the boxes where they were drawn, the background
    // around them.
    void Paint(QPainter &painter, const QRegion &region) const;

    // The client area as drawn so far over the background.
    QImage Picture() const;

private:
    // Where one colour shows; the areas of a picture never overlap, and the background is
    // wherever none of them reaches.
    struct Area
    {
        QRgb Pixel;
        QRegion Covered;

        bool operator==(const Area &other) const = default;
    };
    using Areas = std::vector<Area>;

    // Everything the areas cover.
    static QRegion CoveredBy(const Areas &areas);
    // Where `drawn` shows other pixels than `shown`.
    static QRegion Differing(const Areas &drawn, const Areas &shown);

    QSize client_;
    QColor background_;
    // The picture as drawn, and as the screen shows it.
    Areas drawn_;
    Areas shown_;
    bool drawnSinceShown_ = false;
};

#endif
