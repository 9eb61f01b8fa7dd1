#include "window/barcanvas.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

BarCanvas::BarCanvas(QSize client, QColor background) : client_(client), background_(background) {}

QImage BarCanvas::Picture() const
{
    QImage picture(client_, QImage::Format_RGB32);
    picture.fill(background_);
    QPainter(&picture).drawImage(0, canvasTop_, canvas_);
    return picture;
}

void BarCanvas::CoverRows(int top, int bottom)
{
    const bool empty = canvas_.isNull();
    if (!empty && top >= canvasTop_ && bottom < canvasTop_ + canvas_.height()) {
        return;
    }
    if (!empty) {
        top = std::min(top, canvasTop_);
        bottom = std::max(bottom, canvasTop_ + canvas_.height() - 1);
    }
    QImage rows(client_.width(), bottom - top + 1, QImage::Format_RGB32);
    rows.fill(background_);
    if (!empty) {
        QPainter(&rows).drawImage(0, canvasTop_ - top, canvas_);
    }
    canvas_ = std::move(rows);
    canvasTop_ = top;
}

void BarCanvas::FillBox(int x1, int y1, int x2, int y2, QRgb pixel)
{
    const QRect box = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                            QPoint(std::max(x1, x2), std::max(y1, y2)))
                          .intersected(QRect(QPoint(0, 0), client_));
    if (box.isEmpty()) {
        return;
    }
    CoverRows(box.top(), box.bottom());
    // Each step draws the whole bar, but only the few columns the front line crossed change:
    // fill just those, and leave it to TakeChanged to tell the screen.
    KeepShown(box);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto *drawn = reinterpret_cast<const QRgb *>(canvas_.constScanLine(y - canvasTop_));
        int left = box.left();
        int right = box.right();
        while (left <= right && drawn[left] == pixel) {
            ++left;
        }
        while (right >= left && drawn[right] == pixel) {
            --right;
        }
        if (left <= right) {
            auto *line = reinterpret_cast<QRgb *>(canvas_.scanLine(y - canvasTop_));
            std::fill(line + left, line + right + 1, pixel);
            drawnSinceShown_ |= QRect(left, y, right - left + 1, 1);
        }
    }
}

void BarCanvas::KeepShown(const QRect &box)
{
    if (box.isEmpty() || shownArea_.contains(box)) {
        return;
    }
    // Outside the area kept so far nothing has been drawn yet: the canvas there is the screen.
    const QRect grown = shownArea_ | box;
    QImage shown = canvas_.copy(grown.translated(0, -canvasTop_));
    if (!shown_.isNull()) {
        QPainter(&shown).drawImage(shownArea_.topLeft() - grown.topLeft(), shown_);
    }
    shown_ = shown;
    shownArea_ = grown;
}

QRect BarCanvas::TakeChanged(qreal devicePixelRatio)
{
    if (drawnSinceShown_.isEmpty()) {
        return {};
    }
    // The red box turns the front line's column red and the blue box turns it back: a bar that
    // holds still sends nothing, a moving one the columns it gained.
    QRect differs;
    for (int y = drawnSinceShown_.top(); y <= drawnSinceShown_.bottom(); ++y) {
        const auto *drawn = reinterpret_cast<const QRgb *>(canvas_.constScanLine(y - canvasTop_));
        auto *shown = reinterpret_cast<QRgb *>(shown_.scanLine(y - shownArea_.top()));
        const int from = shownArea_.left();
        int left = drawnSinceShown_.left();
        int right = drawnSinceShown_.right();
        while (left <= right && drawn[left] == shown[left - from]) {
            ++left;
        }
        while (right >= left && drawn[right] == shown[right - from]) {
            --right;
        }
        if (left <= right) {
            std::copy(drawn + left, drawn + right + 1, shown + left - from);
            differs |= QRect(left, y, right - left + 1, 1);
        }
    }
    drawnSinceShown_ = QRect();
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
    // The canvas holds the rows of the bar. Around them, and wherever a window manager gives the
    // window more room than the form's, the background.
    const QRect band(0, canvasTop_, canvas_.width(), canvas_.height());
    for (const QRect &rect : region &band) {
        painter.drawImage(rect, canvas_, rect.translated(0, -canvasTop_));
    }
    for (const QRect &rect : region - band) {
        painter.fillRect(rect, background_);
    }
}
