#ifndef MURUTEKA_WEB_PAGE_H
#define MURUTEKA_WEB_PAGE_H

#include <cstdint>
#include <string_view>

// The game's side of the page, in the Worker that runs the match: what it sends the page's
// document, and the events the page sends back. Changes gather in a batch that Send posts as
// one message, so that the document takes them all in one frame.
namespace Page {

enum class EventType : std::uint8_t
{
    None,
    // The page has drawn a frame and takes the next batch.
    Frame,
    // A key of the game, by the game's key code.
    Key,
    // A click on the button named by its index: 0 for OK, 1 for the rematch.
    Click,
    // The slider's new level.
    Slider,
    // The page has been shown (1) or hidden (0).
    Shown,
    // How many step intervals to record for the benchmark, when the page asks for a record.
    RecordSteps,
};

struct Event
{
    EventType Type = EventType::None;
    int Value = 0;
};

// The family list every text of the page is set in, as CSS names it.
void SetFont(std::string_view family);
void AddLabel(std::string_view name, int x, int y, int width, int height, int alignment,
              bool shown);
void AddButton(std::string_view name, std::string_view text, int x, int y, int width, int height,
               bool shown);
void AddSlider(std::string_view name, std::string_view accessibleName, int x, int y, int width,
               int height, int minimum, int maximum, int largeStep);

// The lines a label shows, each as UTF-16.
void BeginLines(std::string_view name);
void AddLine(std::u16string_view line);

void SetShown(std::string_view name, bool shown);
void SetPixelSize(std::string_view name, int pixels);
void SetColour(std::string_view name, std::uint32_t rgb);
void FillRect(int x, int y, int width, int height, std::uint32_t rgb);

// Intervals between steps at a speed level, in ms, for the benchmark's record.
void AddStepIntervals(int speed, const double *intervalsMs, int count);

// Posts the batch to the document.
void Send();

// The width of `text` in the given font, in whole CSS pixels, as the page's text would take.
int Advance(std::u16string_view text, int pixels);

// The next event that has come, or None.
Event NextEvent();
// Takes in what the page has sent: at once from the memory it shares with us, where it is
// isolated from other origins; otherwise by giving the browser a turn, after which every
// message that had come meanwhile is queued.
void Yield();
// Waits until an event comes; with shared memory, at most a short while, so that the caller
// looks again.
void WaitForEvent();

// A millisecond count from the page's clock.
std::uint32_t Milliseconds();
// The same clock to the fraction of a ms that the browser gives.
double Now();

} // namespace Page

#endif
