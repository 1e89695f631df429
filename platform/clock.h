#pragma once
// GetTickCount and Application.ProcessMessages: a millisecond tick count from a
// monotonic clock, and a hook through which a wait lets the user interface's event
// loop run. The user interface installs the hook; without one it does nothing.
#include <cstdint>
#include <functional>

namespace tarnel {

// Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
std::uint32_t GetTickCount();
// Milliseconds elapsed since a tick count taken earlier (wrap-safe).
std::uint32_t TicksSince(std::uint32_t start);

void SetProcessMessagesHook(std::function<void()> hook);
void ProcessMessages();

// Sleeps about the given number of milliseconds (Windows' Sleep).
void SleepMs(std::uint32_t ms);

}  // namespace tarnel
