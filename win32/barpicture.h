#ifndef MURUTEKA_WIN32_BARPICTURE_H
#define MURUTEKA_WIN32_BARPICTURE_H

#include <cstdint>
#include <vector>

// The boxes the game draws (the bar), in the form's pixels, as drawn and as the screen shows
// them: the bar is drawn whole at every step, yet only the columns the front line crossed
// change, and only those are sent to the screen.
class BarPicture
{
public:
    struct Area
    {
        int Left = 0;
        int Top = 0;
        int Right = 0; // exclusive
        int Bottom = 0;

        bool Empty() const { return Right <= Left || Bottom <= Top; }
    };

    // Pixels are 0x00RRGGBB, as a 32-bit top-down DIB holds them.
    BarPicture(int width, int height, std::uint32_t background);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // A solid box that includes both corner pixels, in either order, clipped to the picture.
    void FillBox(int x1, int y1, int x2, int y2, std::uint32_t pixel);

    // Where the drawn picture differs from what the screen shows; from then on the screen is
    // taken to show it. Empty when nothing differs.
    Area TakeChanged();

    // What the screen is to show, row after row.
    const std::uint32_t *Shown() const { return shown_.data(); }

private:
    std::size_t At(int x, int y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)) +
               static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    std::vector<std::uint32_t> drawn_;
    std::vector<std::uint32_t> shown_;
    // Everything drawn since the screen last took the picture.
    Area touched_;
};

#endif
