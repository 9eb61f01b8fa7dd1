/*
 * Talks to an X server directly, beside the program under test. DamageWatch keeps one connection
 * open for its lifetime and counts the drawing reports queued on it, while SetXftDpi and
 * ResizeWindow each open a connection for a single request. A display that cannot be opened is
 * passed over quietly; for the watch, IsWatching tells.
 */
#include "displaywatch.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

DamageWatch::DamageWatch(const QString &display, unsigned long window)
    : display_(XOpenDisplay(display.toLatin1().constData()))
{
    int error = 0;
    if (display_ != nullptr && XDamageQueryExtension(display_, &eventBase_, &error) != 0) {
        damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
        // Makes the server handle the request now, so that drawing after the constructor is
        // reported.
        XSync(display_, False);
    }
}

DamageWatch::~DamageWatch()
{
    // A damage object exists only on an open display, so display_ needs no test here; it must go
    // before the connection closes.
    if (damage_ != 0) {
        XDamageDestroy(display_, damage_);
    }
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

int DamageWatch::Take(const QRect &area)
{
    if (display_ == nullptr) {
        return 0;
    }
    // A round trip first: everything drawn before this call has been reported.
    XSync(display_, False);
    int count = 0;
    while (XPending(display_) > 0) {
        XEvent event;
        // Every queued event is consumed, so a report outside this area is gone for a later call
        // with another area.
        XNextEvent(display_, &event);
        if (event.type == eventBase_ + XDamageNotify) {
            const auto &report = reinterpret_cast<const XDamageNotifyEvent &>(event);
            const QRect drawn(report.area.x, report.area.y, report.area.width, report.area.height);
            count += drawn.intersects(area) ? 1 : 0;
        }
    }
    return count;
}

void SetXftDpi(const QString &display, int dpi)
{
    Display *x = XOpenDisplay(display.toLatin1().constData());
    if (x == nullptr) {
        return;
    }
    const Window root = DefaultRootWindow(x);
    if (dpi > 0) {
        const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
        // Replaces the whole property, so other resources stored there are lost. For 144 it holds
        // the one line "Xft.dpi:", a tab and 144.
        XChangeProperty(x, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(resources.constData()),
                        static_cast<int>(resources.size()));
    } else {
        XDeleteProperty(x, root, XA_RESOURCE_MANAGER);
    }
    // Closing also sends the request still waiting in Xlib's buffer.
    XCloseDisplay(x);
}

void ResizeWindow(const QString &display, unsigned long window, QSize size)
{
    Display *x = XOpenDisplay(display.toLatin1().constData());
    if (x == nullptr) {
        return;
    }
    XResizeWindow(x, window, static_cast<unsigned int>(size.width()),
                  static_cast<unsigned int>(size.height()));
    XCloseDisplay(x);
}
