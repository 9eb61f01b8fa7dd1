#ifndef MURUTEKA_WEB_UTF16_H
#define MURUTEKA_WEB_UTF16_H

#include <string>
#include <string_view>

// UTF-8 as UTF-16, as the page's text and the labels' breaking take it; a malformed byte
// becomes U+FFFD.
std::u16string Utf16(std::string_view utf8);

#endif
