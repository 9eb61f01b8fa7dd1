#include "window/barcanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

BarCanvas::BarCanvas(QSize client, QColor background) : client_(client), background_(background) {}

QImage BarCanvas::Picture() const
{
    QImage picture(client_, QImage::Format_RGB32);
    QPainter painter(&picture);
    Paint(painter, QRegion(picture.rect()));
    return picture;
}

void BarCanvas::FillBox(int x1, int y1, int x2, int y2, QRgb pixel)
{
    const QRect box = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                            QPoint(std::max(x1, x2), std::max(y1, y2)))
                          .intersected(QRect(QPoint(0, 0), client_));
    if (box.isEmpty()) {
        return;
    }
    // The screen shows whole pixels: any alpha is dropped, as an RGB32 picture would.
    pixel |= 0xff000000U;
    // The box takes its rectangle from every other colour; a box in the background's colour
    // leaves only the background there.
    bool found = pixel == background_.rgb();
    for (Area &area : drawn_) {
        if (area.Pixel == pixel) {
            area.Covered |= box;
            found = true;
        } else {
            area.Covered -= box;
        }
    }
    if (!found) {
        drawn_.push_back({pixel, QRegion(box)});
    }
    const auto gone = [](const Area &area) {
        return area.Covered.isEmpty();
    };
    std::erase_if(drawn_, gone);
    drawnSinceShown_ = true;
}

QRegion BarCanvas::CoveredBy(const Areas &areas)
{
    QRegion covered;
    for (const Area &area : areas) {
        covered |= area.Covered;
    }
    return covered;
}

QRegion BarCanvas::Differing(const Areas &drawn, const Areas &shown)
{
    // Wherever a colour is drawn that the screen does not show there, and wherever the screen
    // shows a colour on what is background again.
    QRegion differs = CoveredBy(shown) - CoveredBy(drawn);
    for (const Area &area : drawn) {
        const auto sameColour = [&area](const Area &other) {
            return other.Pixel == area.Pixel;
        };
        const auto same = std::find_if(shown.begin(), shown.end(), sameColour);
        differs |= same != shown.end() ? area.Covered - same->Covered : area.Covered;
    }
    return differs;
}

QRect BarCanvas::TakeChanged(qreal devicePixelRatio)
{
    if (!drawnSinceShown_) {
        return {};
    }
    drawnSinceShown_ = false;
    // The red box turns the front line's column red and the blue box turns it back: a bar that
    // holds still sends nothing, a moving one the columns it gained.
    if (drawn_ == shown_) {
        return {};
    }
    QRect differs = Differing(drawn_, shown_).boundingRect();
    shown_ = drawn_;
    if (differs.isEmpty()) {
        return {};
    }
    // At a fractional scale a device pixel may straddle a changed column and an unchanged one
    // and show either. Qt rounds the rectangle to whole device pixels and can leave such a pixel
    // out, to keep its old colour for good; a form pixel more all round takes in every one.
    if (devicePixelRatio != std::floor(devicePixelRatio)) {
        differs.adjust(-1, -1, 1, 1);
    }
    return differs;
}

void BarCanvas::Paint(QPainter &painter, const QRegion &region) const
{
    // The boxes where they were drawn. Around them, and wherever a window manager gives the
    // window more room than the form's, the background.
    for (const Area &area : drawn_) {
        for (const QRect &rect : region &area.Covered) {
            painter.fillRect(rect, QColor::fromRgb(area.Pixel));
        }
    }
    for (const QRect &rect : region - CoveredBy(drawn_)) {
        painter.fillRect(rect, background_);
    }
}
