#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace tarnel {

namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

std::uint32_t GetTickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t TicksSince(std::uint32_t start) { return GetTickCount() - start; }

void SetProcessMessagesHook(std::function<void()> hook) { Hook() = std::move(hook); }

void ProcessMessages() {
  // A copy, so that a hook may replace itself while it runs.
  if (auto hook = Hook()) hook();
}

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tarnel
