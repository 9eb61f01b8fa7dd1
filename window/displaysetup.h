#ifndef MURUTEKA_WINDOW_DISPLAYSETUP_H
#define MURUTEKA_WINDOW_DISPLAYSETUP_H

// Settles how the game talks to the display; called before the application connects to it.
void PrepareDisplay();

#endif
