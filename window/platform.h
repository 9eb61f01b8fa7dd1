#ifndef MURUTEKA_WINDOW_PLATFORM_H
#define MURUTEKA_WINDOW_PLATFORM_H

class QWidget;

// What the game does differently on X11 and on Wayland (platform_linux.cpp); the rest of the
// game is the same on both.

// Whether the environment names a display for the toolkit to connect to.
bool DisplayInEnvironment();

// Settles how the game talks to the display; called before the application connects to it.
// `platformNamed`: the player chose the toolkit's platform on the command line.
void PrepareDisplay(bool platformNamed);

// Gives `window` the game's icon; called once the window has shown its first frame.
void ShowIcon(QWidget &window);

// Takes `window` down after a close that the game refused until nothing of it was left
// running; the window's own close then has to accept.
void EndAfterClose(QWidget &window);

#endif
