#include "win32/gamefont.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr const wchar_t *Families[] = {
    L"ＭＳ ゴシック", L"MS Gothic",  L"MS UI Gothic", L"Meiryo",      L"メイリオ",
    L"Yu Gothic",     L"游ゴシック", L"IPAGothic",    L"IPAゴシック", nullptr,
};

int CALLBACK Found(const LOGFONTW * /*font*/, const TEXTMETRICW * /*metrics*/, DWORD /*type*/,
                   LPARAM found)
{
    *reinterpret_cast<bool *>(found) = true; // NOLINT(performance-no-int-to-ptr): Win32's way
    return 0;
}

// Whether the font draws every character of `text` with a glyph of its own.
bool HasGlyphs(HDC dc, HFONT font, const wchar_t *text)
{
    const int length = static_cast<int>(wcslen(text));
    std::vector<WORD> glyphs(static_cast<std::size_t>(length));
    HGDIOBJ previous = SelectObject(dc, font);
    const DWORD mapped =
        GetGlyphIndicesW(dc, text, length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    return mapped == static_cast<DWORD>(length) &&
           std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
}

bool Installed(HDC dc, const wchar_t *family)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, family, LF_FACESIZE - 1);
    bool found = false;
    // Lists only fonts of that very name, without the substitutes that matching would give.
    EnumFontFamiliesExW(dc, &wanted, Found, reinterpret_cast<LPARAM>(&found), 0);
    if (!found) {
        return false;
    }
    // A name may still stand for another font (Wine's replacements do): it must draw the
    // form's Latin letters as well as its kana.
    HFONT font = CreateFontIndirectW(&wanted);
    const bool drawsAll =
        HasGlyphs(dc, font, L"1Player ESC:") && HasGlyphs(dc, font, L"グーチョキパー速度");
    DeleteObject(font);
    return drawsAll;
}

} // namespace

const wchar_t *const *GameFontFamilies()
{
    return Families;
}

std::wstring FirstInstalledFamily()
{
    HDC dc = GetDC(nullptr);
    std::wstring chosen = L"MS Shell Dlg 2";
    for (const wchar_t *const *family = Families; *family != nullptr; ++family) {
        if (Installed(dc, *family)) {
            chosen = *family;
            break;
        }
    }
    ReleaseDC(nullptr, dc);
    return chosen;
}

GameFonts::GameFonts() : family_(FirstInstalledFamily()) {}

GameFonts::~GameFonts()
{
    for (const auto &[pixels, font] : fonts_) {
        DeleteObject(font);
    }
}

HFONT GameFonts::AtPixelSize(int pixels)
{
    if (const auto kept = fonts_.find(pixels); kept != fonts_.end()) {
        return kept->second;
    }
    LOGFONTW wanted{};
    // A negative height asks for the em size, as a pixel size does elsewhere.
    wanted.lfHeight = -pixels;
    wanted.lfWeight = FW_NORMAL;
    wanted.lfCharSet = DEFAULT_CHARSET;
    wanted.lfQuality = DEFAULT_QUALITY;
    wcsncpy(wanted.lfFaceName, family_.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&wanted);
    fonts_.emplace(pixels, font);
    return font;
}
