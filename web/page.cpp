/*
 * Turns the calls of namespace Page into JavaScript run in the Worker. A call that adds or changes
 * something on the page appends a tagged array to murutekaBatch, and page_send posts the batch
 * whole and starts a new one. Events go the other way: Yield or WaitForEvent takes them in, then
 * NextEvent shifts them one at a time off murutekaEvents. Text crosses as pointer and length and
 * is copied into a JavaScript string at once, so a caller's view need only live through the call.
 */
#include "web/page.h"

#include <emscripten.h>

#include <cstddef>

// The functions below run in the Worker's JavaScript, beside worker.js.

// NOLINTBEGIN
// Newer emscripten links the runtime's string helpers only when asked for them.
#ifdef EM_JS_DEPS
EM_JS_DEPS(muruteka_page, "$UTF8ToString,$UTF16ToString");
#endif
// clang-format off
EM_JS(void, page_font, (const char *family, std::size_t length), {
    murutekaBatch.push(['font', UTF8ToString(family, length)]);
});
// The flag crosses as a number, and !! makes it a boolean again for the message.
EM_JS(void, page_label, (const char *name, std::size_t length, int x, int y, int width,
                         int height, int alignment, int shown), {
    murutekaBatch.push(['label', UTF8ToString(name, length), x, y, width, height, alignment,
                        !!shown]);
});
EM_JS(void, page_button, (const char *name, std::size_t nameLength, const char *text,
                          std::size_t textLength, int x, int y, int width, int height, int shown), {
    murutekaBatch.push(['button', UTF8ToString(name, nameLength), UTF8ToString(text, textLength),
                        x, y, width, height, !!shown]);
});
EM_JS(void, page_slider, (const char *name, std::size_t nameLength, const char *label,
                          std::size_t labelLength, int x, int y, int width, int height, int minimum,
                          int maximum, int largeStep), {
    murutekaBatch.push(['slider', UTF8ToString(name, nameLength),
                        UTF8ToString(label, labelLength), x, y, width, height, minimum, maximum,
                        largeStep]);
});
EM_JS(void, page_begin_lines, (const char *name, std::size_t length), {
    murutekaBatch.push(['lines', UTF8ToString(name, length), []]);
});
// Fills the list of the batch's last entry, so it must follow page_begin_lines with no other
// change and no send between them. UTF16ToString counts bytes, hence the doubling: 5 units are 10
// bytes.
EM_JS(void, page_line, (const char16_t *text, std::size_t length), {
    murutekaBatch[murutekaBatch.length - 1][2].push(UTF16ToString(text, length * 2));
});
EM_JS(void, page_shown, (const char *name, std::size_t length, int shown), {
    murutekaBatch.push(['shown', UTF8ToString(name, length), !!shown]);
});
EM_JS(void, page_size, (const char *name, std::size_t length, int pixels), {
    murutekaBatch.push(['size', UTF8ToString(name, length), pixels]);
});
EM_JS(void, page_colour, (const char *name, std::size_t length, int rgb), {
    murutekaBatch.push(['colour', UTF8ToString(name, length), rgb]);
});
EM_JS(void, page_rect, (int x, int y, int width, int height, int rgb), {
    murutekaBatch.push(['rect', x, y, width, height, rgb]);
});
// HEAPF64 is indexed in doubles, so the address is divided by 8: byte 4096 is element 512.
// Array.from copies the values out, so the caller may reuse its buffer before the batch is sent.
EM_JS(void, page_step_intervals, (int speed, const double *intervals, int count), {
    murutekaBatch.push(['steps', speed,
                        Array.from(HEAPF64.subarray(intervals >> 3, (intervals >> 3) + count))]);
});
// An empty batch posts nothing, so the document gets no message for a frame without changes.
EM_JS(void, page_send, (), {
    if (murutekaBatch.length > 0) {
        postMessage(murutekaBatch);
        murutekaBatch = [];
    }
});
EM_JS(int, page_advance, (const char16_t *text, std::size_t length, int pixels), {
    return murutekaAdvance(UTF16ToString(text, length * 2), pixels);
});
// With the queue empty this returns 0, which is EventType::None, and leaves the value unwritten;
// NextEvent therefore sets it to 0 first.
EM_JS(int, page_next_event, (int *value), {
    const event = murutekaEvents.shift();
    if (event === undefined) {
        return 0;
    }
    HEAP32[value >> 2] = event[1];
    return event[0];
});
EM_JS(int, page_take, (int sleepMs), { return murutekaTake(sleepMs) ? 1 : 0; });
// Asyncify suspends the C++ stack here until the promise settles, so the Worker can handle its
// messages in the middle of the call.
EM_ASYNC_JS(void, page_yield, (), { await murutekaYield(); });
EM_ASYNC_JS(void, page_wait, (), { await murutekaWait(); });
// clang-format on
// NOLINTEND

namespace Page {

namespace {

// How long a wait for an event sleeps on the shared ring before it looks again.
constexpr int SleepMs = 100;

} // namespace

void SetFont(std::string_view family)
{
    page_font(family.data(), family.size());
}

void AddLabel(std::string_view name, int x, int y, int width, int height, int alignment, bool shown)
{
    page_label(name.data(), name.size(), x, y, width, height, alignment, shown ? 1 : 0);
}

void AddButton(std::string_view name, std::string_view text, int x, int y, int width, int height,
               bool shown)
{
    page_button(name.data(), name.size(), text.data(), text.size(), x, y, width, height,
                shown ? 1 : 0);
}

void AddSlider(std::string_view name, std::string_view accessibleName, int x, int y, int width,
               int height, int minimum, int maximum, int largeStep)
{
    page_slider(name.data(), name.size(), accessibleName.data(), accessibleName.size(), x, y, width,
                height, minimum, maximum, largeStep);
}

void BeginLines(std::string_view name)
{
    page_begin_lines(name.data(), name.size());
}

void AddLine(std::u16string_view line)
{
    page_line(line.data(), line.size());
}

void SetShown(std::string_view name, bool shown)
{
    page_shown(name.data(), name.size(), shown ? 1 : 0);
}

void SetPixelSize(std::string_view name, int pixels)
{
    page_size(name.data(), name.size(), pixels);
}

void SetColour(std::string_view name, std::uint32_t rgb)
{
    page_colour(name.data(), name.size(), static_cast<int>(rgb));
}

void FillRect(int x, int y, int width, int height, std::uint32_t rgb)
{
    page_rect(x, y, width, height, static_cast<int>(rgb));
}

void AddStepIntervals(int speed, const double *intervalsMs, int count)
{
    page_step_intervals(speed, intervalsMs, count);
}

void Send()
{
    page_send();
}

int Advance(std::u16string_view text, int pixels)
{
    // Answered at once in the Worker, with no batch or Send, so text can be measured while the
    // lines are still being broken.
    return page_advance(text.data(), text.size(), pixels);
}

Event NextEvent()
{
    int value = 0;
    const int type = page_next_event(&value);
    // The cast is unchecked: the numbers the queue carries must keep to the order of EventType,
    // from None as 0 and Frame as 1.
    return {static_cast<EventType>(type), value};
}

void Yield()
{
    // Shared memory brings the page's events with no turn for the browser, nor Asyncify's.
    if (page_take(0) == 0) {
        page_yield();
    }
}

void WaitForEvent()
{
    // A nonzero answer ends the wait without suspending; only 0 falls back to awaiting the
    // promise.
    if (page_take(SleepMs) == 0) {
        page_wait();
    }
}

std::uint32_t Milliseconds()
{
    // Unsigned arithmetic from a whole count keeps the wrap at 2^32 that the flow expects.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

double Now()
{
    return emscripten_get_now();
}

} // namespace Page
