#pragma once
// The clock of the link's waits: a millisecond tick count that wraps at 2^32 and a
// sleep. The real one is the steady clock (platform/clock); a test puts a virtual
// one in its place (TLinkLines::SetClock, link_line.h), so that a transfer over a
// stand-in line takes no real time.
#include <cstdint>

namespace tarnel {

class TLinkClock {
 public:
  virtual ~TLinkClock() = default;
  virtual std::uint32_t Ticks() = 0;
  virtual void Sleep(std::uint32_t ms) = 0;
};

TLinkClock& SteadyLinkClock();
// The clock in use: the lines'.
TLinkClock& LinkClock();

inline std::uint32_t LinkTicks() { return LinkClock().Ticks(); }
// Milliseconds since a tick count taken earlier (wrap-safe).
inline std::uint32_t LinkTicksSince(std::uint32_t start) { return LinkTicks() - start; }
inline void LinkSleep(std::uint32_t ms) { LinkClock().Sleep(ms); }

}  // namespace tarnel
