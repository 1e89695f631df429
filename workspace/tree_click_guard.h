#pragma once
// The click guard of every tree of the program: no click counts within 150 ms of an
// expand or collapse (its queued clicks are taken without effect), nor once the
// program closes.
#include <cstdint>

namespace tarnel {

// When the last expand or collapse ran, in TickCount's milliseconds; 0 for long ago.
extern std::int64_t LastToggleTick;
// Milliseconds of a monotonic clock.
std::int64_t TickCount();
// Whether a click counts now; clears LastToggleTick once the guard has passed (or
// the clock went back).
bool TreeClickAllowed();

}  // namespace tarnel
