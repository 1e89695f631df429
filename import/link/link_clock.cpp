#include "import/link/link_clock.h"

#include "platform/clock.h"

namespace tarnel {

namespace {

class TSteadyLinkClock final : public TLinkClock {
 public:
  std::uint32_t Ticks() override { return GetTickCount(); }
  void Sleep(std::uint32_t ms) override { SleepMs(ms); }
};

TSteadyLinkClock g_steady;
TLinkClock* g_clock = &g_steady;

}  // namespace

TLinkClock& LinkClock() { return *g_clock; }
void SetLinkClock(TLinkClock* clock) { g_clock = clock ? clock : &g_steady; }

}  // namespace tarnel
