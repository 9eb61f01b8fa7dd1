#ifndef MURUTEKA_TESTING_GAMEDISPLAY_H
#define MURUTEKA_TESTING_GAMEDISPLAY_H

#include "gameundertest.h"

#include <QString>

#include <memory>

// A display of a test program's own (an X server, a compositor) on which games are started one
// after another.
class GameDisplay
{
public:
    GameDisplay() = default;
    virtual ~GameDisplay() = default;
    GameDisplay(const GameDisplay &) = delete;
    GameDisplay &operator=(const GameDisplay &) = delete;
    GameDisplay(GameDisplay &&) = delete;
    GameDisplay &operator=(GameDisplay &&) = delete;

    // The backend's name, as MakeDisplay takes it.
    virtual QString Name() const = 0;
    virtual bool IsRunning() const = 0;
    // Why the display did not start, with what it said.
    virtual QString Failure() const = 0;
    // Whether the display's keyboard has a compose key (Multi_key) for GameKey::Compose to
    // press; without one the key reaches the game as some other key, or as none.
    virtual bool HasComposeKey() const { return false; }
    // A game of `binary` on this display, not yet started.
    virtual std::unique_ptr<GameUnderTest> NewGame(const QString &binary) = 0;
};

// The display of a backend by name: "x11" (Xvfb driven with XTEST), "wayland" (a headless sway
// with a virtual keyboard), "mutter" (a headless GNOME mutter, keys through its remote desktop,
// the game on XWayland), "mutter-wayland" (the same, the game on Qt's Wayland plugin, the screen
// through mutter's screen cast), "kwin" or "kwin-xwayland" (a virtual KWin, the game natively or
// through XWayland), "wine" (the Windows program under Wine on Xvfb with openbox), "chromium" or
// "firefox" (the web page in a headless Chromium or Firefox ESR), "chromium-isolated" or
// "firefox-isolated" (the same page served isolated from other origins, so that it shares
// memory with the game's Worker); null for a name it does not know.
std::unique_ptr<GameDisplay> MakeDisplay(const QString &backend);
// The backends that MakeDisplay knows.
QStringList DisplayBackends();

#endif
