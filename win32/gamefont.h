#ifndef MURUTEKA_WIN32_GAMEFONT_H
#define MURUTEKA_WIN32_GAMEFONT_H

#include <windows.h>

#include <map>
#include <string>

// The families tried for the window's font, best first: the gothic the layout was drawn with,
// then the Japanese gothics that Windows brings, then those that Wine may find on the system.
// Only Japanese fonts are on the list: each has Latin glyphs as well, where a substitute
// chosen by the system may have none.
const wchar_t *const *GameFontFamilies();

// The first of GameFontFamilies() installed, or the dialogs' font where none is.
std::wstring FirstInstalledFamily();

// The game's font at each pixel size asked for, made once each.
class GameFonts
{
public:
    GameFonts();
    ~GameFonts();
    GameFonts(const GameFonts &) = delete;
    GameFonts &operator=(const GameFonts &) = delete;
    GameFonts(GameFonts &&) = delete;
    GameFonts &operator=(GameFonts &&) = delete;

    HFONT AtPixelSize(int pixels);
    const std::wstring &Family() const { return family_; }

private:
    std::wstring family_;
    std::map<int, HFONT> fonts_;
};

#endif
