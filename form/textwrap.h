#ifndef MURUTEKA_FORM_TEXTWRAP_H
#define MURUTEKA_FORM_TEXTWRAP_H

#include <functional>
#include <string_view>
#include <vector>

// How the form's labels break their text: greedily at spaces, never inside a run of Japanese.
// A line takes as many words as fit in `width` by `advance`; the spaces at a break are
// dropped, those inside a line kept. A word wider than the line stands alone.
std::vector<std::u16string_view>
WrapAtSpaces(std::u16string_view text, const std::function<int(std::u16string_view)> &advance,
             int width);

#endif
