/*
 * Decides whether a tree click counts, from the time of the last expand or collapse and the
 * closing flag.
 */
#include "workspace/tree_click_guard.h"

#include <chrono>

#include "workspace/program_state.h"

namespace tarnel {

std::int64_t LastToggleTick = 0;

std::int64_t TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool TreeClickAllowed() {
  const std::int64_t now = TickCount();
  // For example, with a toggle at 1000 ms, a click at 1100 is refused, while one at 1151 clears
  // the tick and counts.
  if (LastToggleTick + 150 < now || now < LastToggleTick) LastToggleTick = 0;
  return LastToggleTick == 0 && !Closing;
}

}  // namespace tarnel
