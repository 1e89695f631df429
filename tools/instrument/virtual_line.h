#pragma once
// The instrument behind a serial line on a virtual clock: time passes only while
// the link waits, so that a transfer of minutes takes no real time. What the host
// writes reaches the instrument as the line carries it; the instrument answers
// each request in order, once its time has passed and it finished the reply
// before, and the reply comes at the line's pace. Bytes that come while the host
// has the port closed are lost, as on a real line.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "import/link/link_clock.h"
#include "platform/ports/byte_port.h"
#include "tools/instrument/instrument.h"

namespace tarnel::instrument {

class TVirtualClock final : public TLinkClock {
 public:
  std::uint32_t Ticks() override { return static_cast<std::uint32_t>(now_us_ / 1000); }
  void Sleep(std::uint32_t ms) override { now_us_ += std::uint64_t{ms} * 1000; }
  std::uint64_t NowUs() const { return now_us_; }
  void AdvanceTo(std::uint64_t us) {
    if (us > now_us_) now_us_ = us;
  }

 private:
  std::uint64_t now_us_ = 0;
};

class TVirtualLine {
 public:
  // bytes_per_s: the line's pace both ways.
  TVirtualLine(TInstrument& inst, TVirtualClock& clock, std::uint32_t bytes_per_s = 960);
  // A port on the line for the host; one at a time.
  std::unique_ptr<TBytePort> MakePort();
  // While set, the link's clock and its serial ports are the line's.
  void Install();
  void Uninstall();

 private:
  class TPort;
  std::uint64_t ByteUs(std::size_t n) const;
  // Moves what has come by now to the host, or drops it while the port is closed.
  void Arrive();
  void FromHost(const std::uint8_t* bytes, std::size_t count);
  std::size_t Queued() const { return queued_.size() - head_; }
  void Take(std::size_t n);
  // When the next byte comes, or 0 when none is on its way.
  std::uint64_t NextUs() const;
  // A reply on its way: its byte i comes at start_us + ByteUs(i + 1).
  struct TOnWay {
    std::uint64_t start_us;
    std::string bytes;
    std::size_t sent = 0;
  };

  TInstrument& inst_;
  TVirtualClock& clock_;
  std::uint32_t bytes_per_s_;
  TCommandReader reader_;
  std::uint64_t busy_until_us_ = 0;
  std::deque<TOnWay> on_way_;
  // What has come and the host has not read, from head_ on.
  std::string queued_;
  std::size_t head_ = 0;
  bool open_ = false;
};

}  // namespace tarnel::instrument
