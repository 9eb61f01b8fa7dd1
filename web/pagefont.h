#ifndef MURUTEKA_WEB_PAGEFONT_H
#define MURUTEKA_WEB_PAGEFONT_H

#include <string_view>

// The gothic every text of the page is set in: the Windows font the form was made with, then
// the usual Japanese fonts of macOS and of Linux, then whatever monospace the browser has.
inline constexpr std::string_view GameFontFamilies =
    "\"ＭＳ ゴシック\", \"MS Gothic\", \"Hiragino Kaku Gothic ProN\", \"Hiragino Sans\", "
    "Osaka, IPAGothic, \"IPAゴシック\", IPAexGothic, TakaoGothic, \"VL Gothic\", "
    "\"Noto Sans Mono CJK JP\", \"Noto Sans CJK JP\", monospace";

#endif
