#ifndef MURUTEKA_TESTING_DISPLAYWATCH_H
#define MURUTEKA_TESTING_DISPLAYWATCH_H

#include <QRect>
#include <QSize>
#include <QString>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for a Display

// Watches what a program draws into a window through the X Damage extension: each rectangle
// drawn into the window is one report.
class DamageWatch
{
public:
    DamageWatch(const QString &display, unsigned long window);
    ~DamageWatch();
    DamageWatch(const DamageWatch &) = delete;
    DamageWatch &operator=(const DamageWatch &) = delete;
    DamageWatch(DamageWatch &&) = delete;
    DamageWatch &operator=(DamageWatch &&) = delete;

    bool IsWatching() const { return damage_ != 0; }

    // The reports that arrived since the last call, of rectangles that meet `area` (window
    // pixels).
    int Take(const QRect &area);

private:
    _XDisplay *display_;
    int eventBase_ = 0;
    unsigned long damage_ = 0;
};

// Sets the X resource Xft.dpi that programs read their font DPI from, as xrdb would; 0
// removes the resources.
void SetXftDpi(const QString &display, int dpi);

// Gives the window another size, as a tiling window manager does whatever the window asks for.
void ResizeWindow(const QString &display, unsigned long window, QSize size);

#endif
