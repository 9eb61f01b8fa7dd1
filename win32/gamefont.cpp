#include "win32/gamefont.h"

#include <cwchar>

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

bool Installed(HDC dc, const wchar_t *family)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, family, LF_FACESIZE - 1);
    bool found = false;
    // Lists only fonts of that very name, without the substitutes that matching would give.
    EnumFontFamiliesExW(dc, &wanted, Found, reinterpret_cast<LPARAM>(&found), 0);
    return found;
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
