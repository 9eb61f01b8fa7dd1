/*
 * Decodes UTF-8 one sequence at a time: Continuations reads the length from the lead byte, and
 * Utf16 gathers the bits and writes one or two units, or U+FFFD.
 */
#include "web/utf16.h"

#include <algorithm>

namespace {

constexpr char16_t Replacement = 0xFFFD;
constexpr char32_t FirstSupplementary = 0x10000;

// How many bytes follow a lead byte, and the bits it carries; none for a stray byte.
int Continuations(unsigned char lead, char32_t &bits)
{
    if (lead < 0x80U) {
        bits = lead;
        return 0;
    }
    if ((lead & 0xE0U) == 0xC0U) {
        bits = lead & 0x1FU;
        return 1;
    }
    if ((lead & 0xF0U) == 0xE0U) {
        bits = lead & 0x0FU;
        return 2;
    }
    if ((lead & 0xF8U) == 0xF0U) {
        bits = lead & 0x07U;
        return 3;
    }
    return -1;
}

} // namespace

std::u16string Utf16(std::string_view utf8)
{
    std::u16string text;
    // Enough for any input, since no sequence gives more units than it has bytes.
    text.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t code = 0;
        const int more = Continuations(static_cast<unsigned char>(utf8[i]), code);
        ++i;
        bool valid = more >= 0 && i + static_cast<std::size_t>(std::max(more, 0)) <= utf8.size();
        for (int k = 0; valid && k < more; ++k, ++i) {
            const auto next = static_cast<unsigned char>(utf8[i]);
            valid = (next & 0xC0U) == 0x80U;
            // Each following byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
            code = (code << 6U) | (next & 0x3FU);
        }
        if (!valid || code > 0x10FFFFU) {
            text.push_back(Replacement);
        } else if (code >= FirstSupplementary) {
            // A surrogate pair splits the offset into ten bits each: U+1F600 leaves 0xF600, giving
            // 0xD83D and 0xDE00.
            const char32_t offset = code - FirstSupplementary;
            text.push_back(static_cast<char16_t>(0xD800U + (offset >> 10U)));
            text.push_back(static_cast<char16_t>(0xDC00U + (offset & 0x3FFU)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
    }
    return text;
}
