#pragma once
// The waits the ports share (link_ports.h): their polls, slices and quiets.
#include <algorithm>
#include <cstdint>

#include "import/link/link_clock.h"
#include "import/link/link_ui.h"

namespace tarnel {

// One poll of a wait: let the event loop run, sleep about 1 ms.
inline void PollPause() {
  LinkProcessMessages();
  LinkSleep(1);
}

// The longest a wait for input blocks before the event loop runs again; input
// ends it at once.
constexpr std::uint32_t kReadableSliceMs = 5;

inline std::uint32_t Slice(std::uint32_t limit, std::uint32_t spent) {
  return spent >= limit ? 0 : std::min(limit - spent, kReadableSliceMs);
}

// A quiet this long ends what came: a reply and the bytes right behind it.
constexpr std::uint32_t kQuietMs = 20;

}  // namespace tarnel
