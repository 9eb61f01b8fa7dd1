/*
 * Keeps two pixel buffers and one box around everything filled since the last take. FillBox writes
 * to drawn_ and widens touched_; TakeChanged compares the buffers inside touched_ alone, copies
 * what differs to shown_ and returns the box around it.
 */
#include "win32/barpicture.h"

#include <algorithm>

BarPicture::BarPicture(int width, int height, std::uint32_t background)
    : width_(width), height_(height),
      drawn_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background),
      shown_(drawn_)
{}

void BarPicture::FillBox(int x1, int y1, int x2, int y2, std::uint32_t pixel)
{
    const int left = std::max(std::min(x1, x2), 0);
    // One past the far corner, as the edge is exclusive: x from 3 to 5 fills three columns.
    const int right = std::min(std::max(x1, x2) + 1, width_);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2) + 1, height_);
    if (right <= left || bottom <= top) {
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::fill(drawn_.begin() + static_cast<std::ptrdiff_t>(At(left, y)),
                  drawn_.begin() + static_cast<std::ptrdiff_t>(At(right, y)), pixel);
    }
    if (touched_.Empty()) {
        touched_ = {left, top, right, bottom};
    } else {
        touched_ = {std::min(touched_.Left, left), std::min(touched_.Top, top),
                    std::max(touched_.Right, right), std::max(touched_.Bottom, bottom)};
    }
}

BarPicture::Area BarPicture::TakeChanged()
{
    // Starts inside out, so the first differing pixel sets all four edges.
    Area changed{width_, height_, 0, 0};
    for (int y = touched_.Top; y < touched_.Bottom; ++y) {
        for (int x = touched_.Left; x < touched_.Right; ++x) {
            const std::size_t at = At(x, y);
            if (drawn_[at] != shown_[at]) {
                shown_[at] = drawn_[at];
                changed = {std::min(changed.Left, x), std::min(changed.Top, y),
                           std::max(changed.Right, x + 1), std::max(changed.Bottom, y + 1)};
            }
        }
    }
    touched_ = {};
    return changed.Empty() ? Area{} : changed;
}
