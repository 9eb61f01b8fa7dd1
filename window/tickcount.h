#ifndef MURUTEKA_WINDOW_TICKCOUNT_H
#define MURUTEKA_WINDOW_TICKCOUNT_H

#include <cstdint>

// Milliseconds of a monotonic clock, cut to 32 bits: it wraps after about 49.7 days, so only
// differences taken in unsigned 32-bit arithmetic mean anything.
std::uint32_t TickCount();

#endif
