/*
 * Breaks a text into lines greedily, measuring with the caller's function. The lines are views
 * into the text, which must outlive them.
 */
#include "form/textwrap.h"

namespace {

constexpr char16_t Space = u' ';

std::size_t WordEnd(std::u16string_view text, std::size_t from)
{
    const std::size_t end = text.find(Space, from);
    return end == std::u16string_view::npos ? text.size() : end;
}

std::size_t SkipSpaces(std::u16string_view text, std::size_t from)
{
    const std::size_t next = text.find_first_not_of(Space, from);
    return next == std::u16string_view::npos ? text.size() : next;
}

} // namespace

std::vector<std::u16string_view>
WrapAtSpaces(std::u16string_view text, const std::function<int(std::u16string_view)> &advance,
             int width)
{
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Extend the line word by word while it still fits.
        std::size_t end = WordEnd(text, start);
        // The whole candidate line is measured, inner spaces included. With one unit per character
        // and width 5, "aa bb cc" takes "aa bb" (5), refuses "aa bb cc" (8) and leaves "cc" for
        // the next line.
        for (;;) {
            const std::size_t next = SkipSpaces(text, end);
            if (next >= text.size()) {
                break;
            }
            const std::size_t nextEnd = WordEnd(text, next);
            if (advance(text.substr(start, nextEnd - start)) > width) {
                break;
            }
            end = nextEnd;
        }
        lines.push_back(text.substr(start, end - start));
        // Skipping the spaces at the break also ends the outer loop when only spaces remain.
        start = SkipSpaces(text, end);
    }
    return lines;
}
