/*
 * Supplies the real link clock: one function-local instance, created on first use, whose ticks
 * come from the platform tick count and whose sleep comes from the platform millisecond sleep.
 */
#include "import/link/link_clock.h"

#include "platform/clock.h"

namespace tarnel {

namespace {

class TSteadyLinkClock final : public TLinkClock {
 public:
  std::uint32_t Ticks() override { return GetTickCount(); }
  void Sleep(std::uint32_t ms) override { SleepMs(ms); }
};

}  // namespace

TLinkClock& SteadyLinkClock() {
  static TSteadyLinkClock steady;
  return steady;
}

}  // namespace tarnel
