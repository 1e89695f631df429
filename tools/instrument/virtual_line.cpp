#include "tools/instrument/virtual_line.h"

#include <algorithm>
#include <cstring>

#include "import/link/link_ports.h"

namespace tarnel::instrument {

class TVirtualLine::TPort final : public TBytePort {
 public:
  explicit TPort(TVirtualLine& line) : line_(line) {}
  bool Open() override {
    line_.Arrive();
    line_.Take(line_.Queued());
    line_.open_ = true;
    return true;
  }
  void Close() override {
    line_.Arrive();
    line_.Take(line_.Queued());
    line_.open_ = false;
  }
  bool IsOpen() const override { return line_.open_; }
  int Write(const void* data, int count) override {
    if (!line_.open_) return -1;
    line_.FromHost(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count));
    return count;
  }
  int Read(void* buffer, int count, std::uint32_t timeout_ms) override {
    if (!line_.open_) return -1;
    WaitReadable(timeout_ms);
    const std::size_t n = std::min(line_.Queued(), static_cast<std::size_t>(count));
    std::memcpy(buffer, line_.queued_.data() + line_.head_, n);
    line_.Take(n);
    return static_cast<int>(n);
  }
  bool WaitReadable(std::uint32_t timeout_ms) override {
    line_.Arrive();
    if (line_.Queued() > 0) return true;
    const std::uint64_t until = line_.clock_.NowUs() + std::uint64_t{timeout_ms} * 1000;
    const std::uint64_t next = line_.NextUs();
    line_.clock_.AdvanceTo(next != 0 && next < until ? next : until);
    line_.Arrive();
    return line_.Queued() > 0;
  }
  int Queued() override {
    if (!line_.open_) return -1;
    line_.Arrive();
    return static_cast<int>(line_.Queued());
  }
  void PurgeInput() override {
    line_.Arrive();
    line_.Take(line_.Queued());
  }

 private:
  TVirtualLine& line_;
};

TVirtualLine::TVirtualLine(TInstrument& inst, TVirtualClock& clock, std::uint32_t bytes_per_s)
    : inst_(inst), clock_(clock), bytes_per_s_(bytes_per_s) {}

std::unique_ptr<TBytePort> TVirtualLine::MakePort() { return std::make_unique<TPort>(*this); }

void TVirtualLine::Install() {
  SetLinkClock(&clock_);
  SetSerialLineFactory([this](const std::string&, const TSerialSettings&) { return MakePort(); });
}

void TVirtualLine::Uninstall() {
  SetSerialLineFactory({});
  SetLinkClock(nullptr);
}

std::uint64_t TVirtualLine::ByteUs(std::size_t n) const { return n * 1000000 / bytes_per_s_; }

void TVirtualLine::Arrive() {
  const std::uint64_t now = clock_.NowUs();
  while (!on_way_.empty()) {
    TOnWay& w = on_way_.front();
    const std::size_t come =
        now < w.start_us ? 0 : std::min<std::uint64_t>(w.bytes.size(), (now - w.start_us) * bytes_per_s_ / 1000000);
    if (open_ && come > w.sent) queued_.append(w.bytes, w.sent, come - w.sent);
    w.sent = std::max(w.sent, come);
    if (w.sent < w.bytes.size()) break;
    on_way_.pop_front();
  }
}

void TVirtualLine::Take(std::size_t n) {
  head_ += n;
  if (head_ < queued_.size()) return;
  queued_.clear();
  head_ = 0;
}

std::uint64_t TVirtualLine::NextUs() const {
  if (on_way_.empty()) return 0;
  const TOnWay& w = on_way_.front();
  // Rounded up, so that the byte has come by then.
  return w.start_us + ((w.sent + 1) * 1000000 + bytes_per_s_ - 1) / bytes_per_s_;
}

void TVirtualLine::FromHost(const std::uint8_t* bytes, std::size_t count) {
  const std::uint64_t heard = clock_.NowUs() + ByteUs(count);
  for (TTimedReply& r : reader_.ServeTimed(inst_, bytes, count)) {
    const std::uint64_t start = std::max(heard, busy_until_us_) + std::uint64_t(std::max(r.delay_ms, 0)) * 1000;
    busy_until_us_ = start + ByteUs(r.bytes.size());
    on_way_.push_back({start, std::move(r.bytes)});
  }
}

}  // namespace tarnel::instrument
