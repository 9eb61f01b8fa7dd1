/*
 * Turns steady clock time into wrapping milliseconds.
 */
#include "window/tickcount.h"

#include <chrono>

std::uint32_t TickCount()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    // Keeps the value modulo 2^32: 4294967297 becomes 1.
    return static_cast<std::uint32_t>(ms);
}
