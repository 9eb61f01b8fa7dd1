#ifndef MURUTEKA_WINDOW_BARCANVAS_H
#define MURUTEKA_WINDOW_BARCANVAS_H

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;
class QRegion;

// The boxes the game draws (the bar), and what the screen shows of them. The bar is drawn whole
// at every step, yet only the columns the front line crossed change: this keeps the screen's
// copy, so that only the pixels that differ from it are sent.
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

    // Paints `region` of the client area: the canvas where boxes were drawn, the background
    // around it.
    void Paint(QPainter &painter, const QRegion &region) const;

    // The client area as drawn so far over the background.
    QImage Picture() const;

private:
    // Makes the canvas reach over the client rows top to bottom.
    void CoverRows(int top, int bottom);
    // Keeps what the screen shows of `box` before the canvas there is drawn over.
    void KeepShown(const QRect &box);

    QSize client_;
    QColor background_;
    // Only the rows that boxes were drawn on, from canvasTop_ down: the bar's band, not the
    // whole window. Everything else shows the background.
    QImage canvas_;
    int canvasTop_ = 0;
    // What the screen shows of the part of the canvas that FillBox has drawn on (the bar).
    QImage shown_;
    QRect shownArea_;
    QRect drawnSinceShown_;
};

#endif
