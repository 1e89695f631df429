#include "import/link/link_ports.h"

#include <algorithm>

#include "import/link/link_clock.h"
#include "import/link/link_line.h"
#include "import/link/link_port_waits.h"
#include "import/link/link_util.h"

namespace tarnel {

namespace {
// The serial line's pause after a reply.
constexpr std::uint32_t kReplyPauseMs = 60;
// The time a serial reply of count bytes may take to come whole.
std::uint32_t SerialReplyMs(std::size_t count) { return static_cast<std::uint32_t>(3 * count + 300); }
}  // namespace

TComLinkPort::TComLinkPort() = default;
TComLinkPort::~TComLinkPort() { Close(); }

int TComLinkPort::Open(TLinkParams& p) {
  Close();
  error_.clear();
  loss_ = TPortLoss::None;
  // Every port number the settings accept opens its own device.
  if (p.ComPort < 1 || p.ComPort > p.ComDevices.size()) {
    error_ = "no serial port COM" + std::to_string(p.ComPort);
    return leInitPort;
  }
  const std::string device = p.ComDevices[p.ComPort - 1];
  TSerialSettings s;
  s.baud = BaudRateOfCode(p.BaudCode);
  if (p.DataBits == 0 || p.DataBits > 4) {
    error_ = "unsupported data bits";
    return leInitPort;
  }
  s.data_bits = p.DataBits + 4;
  s.stop_bits = p.StopBits == 0 ? 1 : 2;
  s.parity = p.Parity <= 4 ? static_cast<TSerialParity>(p.Parity) : TSerialParity::None;
  s.flow = p.FlowControl == 1   ? TSerialFlow::RtsCts
           : p.FlowControl == 2 ? TSerialFlow::DtrDsr
           : p.FlowControl == 3 ? TSerialFlow::XonXoff
                                : TSerialFlow::None;
  first_byte_ms_ = p.FirstByteTimeOut;
  TLinkLine& line = LinkLines().Serial(device, s);
  port_ = line.OpenPort();
  if (s.baud == 0 || !port_->Open()) {
    error_ = "COM" + std::to_string(p.ComPort) + " (" + device + "): " + port_->LastError();
    if (s.baud != 0) loss_ = TPortLoss::Gone;
    port_.reset();
    return leInitPort;
  }
  // Another rate is another line: what was owed at the old one never comes at it.
  UseLine(line);
  open_ = true;
  return 1;
}

// What the instrument still owes stays owed: a reply may come after the reopening.
void TComLinkPort::Close() {
  if (port_) {
    LeaveLine(kQuietMs);
    port_->Purge();
    port_->Close();
    port_.reset();
  }
  open_ = false;
}

// What came pays the debts it can; the rest of a reply still coming stays.
void TComLinkPort::Purge() {
  if (!port_) return;
  port_->PurgeOutput();
  Absorb(0, kQuietMs);
}

int TComLinkPort::Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) {
  if (!port_) return -1;
  int queued = port_->Queued();
  if (queued == 0 && wait_ms > 0) {
    port_->WaitReadable(wait_ms);
    queued = port_->Queued();
  }
  if (queued <= 0) return queued;
  return port_->Read(to, std::min<int>(queued, static_cast<int>(max)), 0);
}

int TComLinkPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag || !port_) return TLinkPort::Write(bytes, count);
  // A write the port refuses, or one that does not drain in time, is a failure.
  std::size_t done = 0;
  const std::uint32_t start = LinkTicks();
  loss_ = TPortLoss::None;
  while (done < count) {
    const int n = port_->Write(bytes + done, static_cast<int>(count - done));
    if (n < 0) {
      error_ = "serial write failed: " + port_->LastError();
      loss_ = TPortLoss::Io;
      return 0;
    }
    done += static_cast<std::size_t>(n);
    if (done < count) {
      if (LinkStopFlag) return leStop;
      if (LinkTicksSince(start) > count + 300) {
        error_ = "serial write timed out";
        return 0;
      }
      PollPause();
    }
  }
  WaitOutputEmpty(count);
  return LinkStopFlag ? leStop : 1;
}

void TComLinkPort::PauseAfterWrite() { LinkDelay(1); }

std::uint32_t TComLinkPort::ReplyWaitMs(std::size_t reply_len) const {
  return first_byte_ms_ + 10 + SerialReplyMs(reply_len);
}

int TComLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !port_) return TLinkPort::Read(buffer, count);
  loss_ = TPortLoss::None;
  TReplyWaits w;
  w.first_ms = first_byte_ms_;
  w.lead_ms = 10;
  w.window_ms = SerialReplyMs(count);
  w.gap_ms = kQuietMs;
  w.pause_ms = kReplyPauseMs;
  w.pause_after_failure = pause_after_failed_read_;
  const int r = AwaitReply(buffer, count, w);
  // Nothing at all came: a port that fails now has lost its device (a hung-up
  // line reads as empty), else the instrument is silent.
  if (broken_)
    loss_ = TPortLoss::Io;
  else if (r != 1 && !heard_)
    loss_ = port_ && port_->Queued() < 0 ? TPortLoss::Io : TPortLoss::Silent;
  return r;
}

bool TComLinkPort::WaitOutputEmpty(std::size_t count) {
  if (LinkStopFlag) return true;
  if (!port_) return false;
  const std::uint32_t start = LinkTicks();
  LinkDelay(10);
  for (;;) {
    const int queued = port_->OutputQueued();
    if (queued == 0) return true;
    if (LinkStopFlag || queued < 0) return false;
    if (LinkTicksSince(start) > count + 300) return false;
    PollPause();
  }
}

}  // namespace tarnel
