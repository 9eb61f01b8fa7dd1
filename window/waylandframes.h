#ifndef MURUTEKA_WINDOW_WAYLANDFRAMES_H
#define MURUTEKA_WINDOW_WAYLANDFRAMES_H

// Who frames a window under the Wayland compositor that WAYLAND_DISPLAY names.
enum class WaylandFrames
{
    Unreachable, // no compositor answered
    Compositor,  // it offers to frame windows itself (xdg-decoration)
    Client,      // it leaves the frame to the client: Qt would draw its own, with every button
};

// Asks the compositor once, on a connection of its own that is closed again.
WaylandFrames AskWaylandFrames();

#endif
