#include "import/link/link_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "import/link/link_clock.h"
#include "import/link/link_families.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "platform/files/file_io.h"
#include "platform/ports/byte_port.h"
#include "platform/ports/lpt_port.h"
#include "platform/ports/zqusb.h"

namespace tarnel {

namespace {

// One poll of a wait: let the event loop run, sleep about 1 ms.
void PollPause() {
  LinkProcessMessages();
  LinkSleep(1);
}

// The longest a wait for input blocks before the event loop runs again; input
// ends it at once.
constexpr std::uint32_t kReadableSliceMs = 5;

std::uint32_t Slice(std::uint32_t limit, std::uint32_t spent) {
  return spent >= limit ? 0 : std::min(limit - spent, kReadableSliceMs);
}

// The serial line's pause after a reply.
constexpr std::uint32_t kReplyPauseMs = 60;
// A quiet this long ends what came: a reply and the bytes right behind it.
constexpr std::uint32_t kQuietMs = 20;
// No line's lateness bound is shorter.
constexpr std::uint32_t kLateBoundFloorMs = 20000;
// The time a serial reply of count bytes may take to come whole.
std::uint32_t SerialReplyMs(std::size_t count) { return static_cast<std::uint32_t>(3 * count + 300); }

constexpr std::uint32_t kUsbTimeOut = 500;
constexpr std::size_t kUsbPacket = 64;
// The most a purge discards, and for how long.
constexpr std::size_t kUsbPurgeBytes = std::size_t{1} << 20;
constexpr std::uint32_t kUsbPurgeMs = 1000;

}  // namespace

// ---- base -------------------------------------------------------------------

int TLinkPort::Open(TLinkParams&) { return 1; }

int TLinkPort::Transact(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply, std::size_t reply_len) {
  if (exchange_.id == 0) exchange_ = NewExchange(false);
  const bool identify = frame_len == kLinkCommandSize && frame[3] == lcIdentify;
  const int c = ClearLine(reply_len, identify);
  return c != 1 ? c : Exchange(frame, frame_len, reply, reply_len);
}

int TLinkPort::Exchange(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply, std::size_t reply_len) {
  const int w = WriteRequest(frame, frame_len, reply_len);
  return w != 1 ? w : Read(reply, reply_len);
}

bool TLinkPort::Listen(std::uint32_t ms) { return Absorb(ms, kQuietMs); }

std::uint32_t TLinkPort::LateBoundMs(std::size_t reply_len) const {
  return std::max<std::uint32_t>(kLateBoundFloorMs, 5 * ReplyWaitMs(reply_len));
}

int TLinkPort::ClearLine(std::size_t reply_len, bool identify) {
  if (!ledger_) return 1;
  TReplyLedger& l = *ledger_;
  // A send of an answered exchange: what comes until its bound pays it.
  // A port that failed brings nothing more: the request then fails as a write.
  for (l.Expire(LinkTicks()); l.Orphaned(); l.Expire(LinkTicks())) {
    if (LinkStopFlag) return leStop;
    if (!Listen(kReadableSliceMs)) return 1;
  }
  // Only before an identification is the instrument known to await a command: inside
  // an upload it may take any request for the data frame it awaits.
  if (!identify || !l.Clouded(reply_len, exchange_.id)) return 1;
  // Where identifications are owed, a list header settles the line; else an
  // identification. Both read and change nothing, and every instrument answers them.
  struct TSettler {
    std::size_t length;
    TLinkCommand command;
  };
  const TSettler shortest{kLinkReplySize, BuildCommand(lcReadList, 0, 0, 0, 0)};
  const TSettler identity{kLinkDeviceInfoSize, BuildCommand(lcIdentify, 0, 0, 0, 0)};
  const bool identifications = reply_len == kLinkDeviceInfoSize || l.Clouded(kLinkDeviceInfoSize, 0);
  const TSettler order[] = {identifications ? shortest : identity, identifications ? identity : shortest};
  for (;;) {
    if (LinkStopFlag) return leStop;
    if (!l.Clouded(reply_len, exchange_.id)) return 1;
    for (const TSettler& s : order) {
      const TReplyLedger::TExchange x = l.Resync(s.length);
      if (l.Clouded(s.length, x.id)) continue;
      const TReplyLedger::TExchange awaited = exchange_;
      exchange_ = x;
      std::vector<std::uint8_t> scratch(s.length);
      const int r = Exchange(s.command.b.data(), s.command.b.size(), scratch.data(), scratch.size());
      exchange_ = awaited;
      return r;
    }
    // Both lengths owed (a call broken off, then one that never reached the
    // instrument): the older debts can come only until their bound.
    const std::uint32_t now = LinkTicks();
    if (!Listen(std::min(l.CloudedFor(order[0].length, 0, now), l.CloudedFor(order[1].length, 0, now)) + 1))
      return LinkStopFlag ? leStop : 1;
    l.Expire(LinkTicks());
  }
}

int TLinkPort::SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) {
  return Transact(command.b.data(), command.b.size(), reply, reply_len);
}

int TLinkPort::Write(const std::uint8_t*, std::size_t) { return LinkStopFlag ? leStop : 0; }
int TLinkPort::Read(std::uint8_t*, std::size_t) { return LinkStopFlag ? leStop : 0; }
bool TLinkPort::WaitOutputEmpty(std::size_t) { return LinkStopFlag; }

int TLinkPort::CheckedReply(const std::uint8_t* reply, std::size_t count) {
  return CheckReply(reply, count) ? 1 : leCrc;
}

int TLinkPort::Pull(std::uint8_t*, std::size_t, std::uint32_t) { return -1; }

void TLinkPort::UseLedger(const std::string& line) {
  ledger_ = &LedgerOf(line);
  ledger_->came.clear();
  ledger_->trailing = false;
}

void TLinkPort::LeaveLine(std::uint32_t gap_ms) {
  if (!ledger_) return;
  Absorb(0, gap_ms);
  ledger_->came.clear();
  ledger_->trailing = false;
}

int TLinkPort::WriteRequest(const std::uint8_t* frame, std::size_t frame_len, std::size_t reply_len) {
  if (exchange_.id == 0) exchange_ = NewExchange(false);
  Purge();
  const int w = Write(frame, frame_len);
  // A stop may come after the frame went.
  if (ledger_ && (w == 1 || w == leStop))
    ledger_->Sent(reply_len, exchange_, std::vector<std::uint8_t>(frame, frame + frame_len), LinkTicks(),
                  LateBoundMs(reply_len));
  if (w == 1) PauseAfterWrite();
  return w;
}

namespace {

// Brings what came into the ledger: the count, -1 on an error.
int Bring(TReplyLedger& l, const std::function<int(std::uint8_t*, std::size_t, std::uint32_t)>& pull,
          std::uint32_t wait_ms) {
  std::uint8_t scratch[1024];
  const int n = pull(scratch, sizeof scratch, wait_ms);
  if (n > 0) {
    l.came.insert(l.came.end(), scratch, scratch + n);
    l.Heard(LinkTicks());
  }
  return n;
}

// Accounts for what came as far as it can while the exchange `awaited` waits for
// a reply of count bytes: drops the replies owed to others and what trails a
// reply, and stops at the awaited reply (Take), at bytes that are no one's
// (Stray) or where more must come (Wait). `dropped` tells that a debt was paid.
TReplyLedger::TJudgement Account(TReplyLedger& l, std::uint64_t awaited, std::size_t count, bool time_up,
                                 std::uint32_t gap_ms, bool& dropped) {
  for (;;) {
    const bool quiet = LinkTicksSince(l.last_came) >= gap_ms;
    if (l.came.empty()) {
      if (l.trailing && quiet) l.trailing = false;
      return {};
    }
    // Right behind a reply the bytes end with the quiet; else a reply of the
    // awaited length may still be another's longer one until the quiet or the time.
    const bool ended = l.trailing ? quiet || time_up : time_up || (quiet && l.came.size() >= count);
    const TReplyLedger::TJudgement j = l.Judge(ended, awaited);
    switch (j.verdict) {
      case TReplyLedger::TVerdict::Drop:
        l.Commit(j);
        l.trailing = true;
        dropped = true;
        continue;
      case TReplyLedger::TVerdict::Stray:
        if (!l.trailing) return j;
        l.DropCame();
        continue;
      default:
        return j;
    }
  }
}

}  // namespace

bool TLinkPort::Absorb(std::uint32_t for_ms, std::uint32_t gap_ms) {
  if (!ledger_) return false;
  TReplyLedger& l = *ledger_;
  const auto pull = [this](std::uint8_t* to, std::size_t max, std::uint32_t wait) { return Pull(to, max, wait); };
  const std::uint32_t start = LinkTicks();
  for (;;) {
    if (LinkStopFlag || Bring(l, pull, 0) < 0) return false;
    bool dropped = false;
    // The reply of an exchange still waiting stays for its next read; one that came
    // in part waits for the rest, however long the pause in it.
    const TReplyLedger::TVerdict v = Account(l, exchange_.id, SIZE_MAX, false, gap_ms, dropped).verdict;
    if (v == TReplyLedger::TVerdict::Take || v == TReplyLedger::TVerdict::Short) return true;
    if (v == TReplyLedger::TVerdict::Stray) {
      l.DropCame();
      l.trailing = true;
    }
    const std::uint32_t spent = LinkTicksSince(start);
    if (spent >= for_ms) return true;
    if (Bring(l, pull, Slice(for_ms, spent)) < 0) return false;
    LinkProcessMessages();
  }
}

int TLinkPort::AwaitReply(std::uint8_t* reply, std::size_t count, const TReplyWaits& w) {
  heard_ = broken_ = false;
  TReplyLedger& l = *ledger_;
  const std::uint64_t awaited = exchange_.id;
  const auto pull = [this](std::uint8_t* to, std::size_t max, std::uint32_t wait) { return Pull(to, max, wait); };
  const auto failed = [&](int r) {
    if (w.pause_after_failure) Absorb(w.pause_ms, w.gap_ms);
    return LinkStopFlag ? leStop : r;
  };
  // The first byte's own wait, once per read.
  if (w.first_ms > 0 && l.came.empty()) {
    const std::uint32_t start = LinkTicks();
    while (l.came.empty()) {
      if (LinkStopFlag) return leStop;
      const std::uint32_t spent = LinkTicksSince(start);
      if (spent >= w.first_ms) return failed(0);
      if (Bring(l, pull, Slice(w.first_ms, spent)) < 0) {
        broken_ = true;
        return failed(0);
      }
      LinkProcessMessages();
    }
  }
  if (w.lead_ms > 0) LinkDelay(w.lead_ms);
  std::uint32_t start = LinkTicks();
  for (;;) {
    if (LinkStopFlag) return leStop;
    if (Bring(l, pull, 0) < 0) {
      broken_ = true;
      return failed(0);
    }
    heard_ = heard_ || !l.came.empty();
    const std::uint32_t spent = LinkTicksSince(start);
    bool dropped = false;
    const TReplyLedger::TJudgement j = Account(l, awaited, count, spent >= w.window_ms, w.gap_ms, dropped);
    heard_ = heard_ || dropped;
    if (j.verdict == TReplyLedger::TVerdict::Take) {
      std::copy(l.came.begin(), l.came.begin() + static_cast<std::ptrdiff_t>(count), reply);
      l.Commit(j);
      l.trailing = true;
      exchange_ = {};
      Absorb(w.pause_ms, w.gap_ms);
      return LinkStopFlag ? leStop : 1;
    }
    if (j.verdict == TReplyLedger::TVerdict::Short) {
      // Answered, but not with what was asked for.
      l.Commit(j);
      l.trailing = true;
      return failed(0);
    }
    if (j.verdict == TReplyLedger::TVerdict::Stray) {
      // A reply of its length whose checksum fails, or one cut short.
      const int r = l.came.size() >= count ? leCrc : 0;
      l.DropSpoiled(awaited);
      l.trailing = true;
      return failed(r);
    }
    // A debt paid: the awaited reply has its own time from here.
    if (dropped) {
      start = LinkTicks();
      continue;
    }
    if (spent >= w.window_ms) return failed(0);
    if (Bring(l, pull, std::max<std::uint32_t>(Slice(w.window_ms, spent), 1)) < 0) {
      broken_ = true;
      return failed(0);
    }
    LinkProcessMessages();
  }
}

// ---- serial -----------------------------------------------------------------

namespace {
TSerialLineFactory& SerialLines() {
  static TSerialLineFactory f;
  return f;
}
}  // namespace

// Another line in place of the device: nothing is owed on it yet.
void SetSerialLineFactory(TSerialLineFactory factory) {
  SerialLines() = std::move(factory);
  ForgetOwedReplies();
}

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
  port_ = SerialLines() ? SerialLines()(device, s) : std::make_unique<TSerialBytePort>(device, s);
  if (s.baud == 0 || !port_->Open()) {
    error_ = "COM" + std::to_string(p.ComPort) + " (" + device + "): " + port_->LastError();
    if (s.baud != 0) loss_ = TPortLoss::Gone;
    port_.reset();
    return leInitPort;
  }
  // Another rate is another line: what was owed at the old one never comes at it.
  UseLedger("com:" + device + "@" + std::to_string(s.baud));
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

// ---- parallel ---------------------------------------------------------------

TLptLinkPort::TLptLinkPort() = default;
TLptLinkPort::~TLptLinkPort() { Close(); }

int TLptLinkPort::Open(TLinkParams& p) {
  Close();
  error_.clear();
  unit_ = p.LptTimeOut;
  if (p.LptDosDriver) {
    error_ =
        "the resident DOS port service (software interrupt 0x0F) does not exist on Linux; "
        "switch the DOS driver off to use the parallel port through ppdev";
    return leInitDriverLpt;
  }
  std::string why;
  regs_ = OpenLptRegisters(p.LptPort, &why);
  std::uint32_t base = regs_ ? regs_->BaseAddress() : 0;
  if (base == 0) base = p.LptPort == 1 ? 0x378 : p.LptPort == 2 ? 0x278 : 0;
  p.LptBaseAddress = base;
  if (!regs_) {
    error_ = "LPT" + std::to_string(p.LptPort) + ": " + why;
    return leInitDriverLpt;
  }
  // Bidirectional (PS/2) mode in the extended control register.
  regs_->Write(kLptEcr, static_cast<std::uint8_t>((regs_->Read(kLptEcr) & 0x0F) | 0x30));
  open_ = true;
  UseLedger("lpt:" + std::to_string(p.LptPort));
  return 1;
}

void TLptLinkPort::Close() {
  if (regs_ && open_) LeaveLine(unit_);
  regs_.reset();
  open_ = false;
}

void TLptLinkPort::Purge() {
  if (regs_ && open_) Absorb(0, unit_);
}

int TLptLinkPort::Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) {
  if (!regs_ || !open_) return -1;
  // A byte begun is taken whole, however short the wait for one.
  return max > 0 && ReceiveByte(to[0], wait_ms, unit_) ? 1 : 0;
}

std::uint8_t TLptLinkPort::Reg(std::uint16_t offset) {
  if (!regs_ || !open_ || LinkStopFlag) return 0;
  return regs_->Read(offset);
}

void TLptLinkPort::SetReg(std::uint16_t offset, std::uint8_t value) {
  if (!regs_ || !open_ || LinkStopFlag) return;
  regs_->Write(offset, value);
}

bool TLptLinkPort::SendByte(std::uint8_t b, std::uint32_t t) {
  const std::uint32_t start = LinkTicks();
  while ((Reg(kLptStatus) & 0x80) != 0 && !LinkStopFlag) {
    if (LinkTicksSince(start) >= t) return false;
    PollPause();
  }
  SetReg(kLptData, b);
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) | 0x01));
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x01));
  return true;
}

bool TLptLinkPort::ReceiveByte(std::uint8_t& b, std::uint32_t t, std::uint32_t ack) {
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) | 0x02));
  std::uint32_t start = LinkTicks();
  while ((Reg(kLptStatus) & 0x40) != 0) {
    if (LinkTicksSince(start) >= t || LinkStopFlag) {
      SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x02));
      return false;
    }
    PollPause();
  }
  bool ok = true;
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) | 0x20));
  b = Reg(kLptData);
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x02));
  start = LinkTicks();
  while ((Reg(kLptStatus) & 0x40) == 0 && !LinkStopFlag) {
    if (LinkTicksSince(start) >= ack) {
      ok = false;
      break;
    }
    PollPause();
  }
  SetReg(kLptControl, static_cast<std::uint8_t>(Reg(kLptControl) & ~0x20));
  return ok;
}

int TLptLinkPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag || !regs_ || !open_) return TLinkPort::Write(bytes, count);
  for (std::size_t i = 0; i < count; ++i)
    if (!SendByte(bytes[i], i == 0 ? 10 * unit_ : unit_) || LinkStopFlag) return TLinkPort::Write(bytes, count);
  return 1;
}

// The first byte within 20 units, each further one within a unit of the one before.
int TLptLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !regs_ || !open_) return TLinkPort::Read(buffer, count);
  TReplyWaits w;
  w.first_ms = 20 * unit_;
  w.window_ms = static_cast<std::uint32_t>(count) * unit_;
  w.gap_ms = unit_;
  return AwaitReply(buffer, count, w);
}

void TLptLinkPort::PauseAfterWrite() { LinkDelay(1); }

std::uint32_t TLptLinkPort::ReplyWaitMs(std::size_t reply_len) const {
  return static_cast<std::uint32_t>((20 + reply_len) * unit_);
}

// ---- USB --------------------------------------------------------------------

TUsbLinkPort::TUsbLinkPort() { BindZQUSBDll(); }
TUsbLinkPort::~TUsbLinkPort() {
  Close();
  UnbindZQUSBDll();
}

int TUsbLinkPort::Open(TLinkParams&) {
  error_.clear();
  if (!usb_.Open()) {
    error_ = usb_.LastError();
    return leInitDriverUsb;
  }
  open_ = true;
  UseLedger("usb");
  return 1;
}

void TUsbLinkPort::Close() {
  if (open_) {
    LeaveLine(0);
    usb_.Close();
    LinkDelay(1);
  }
  open_ = false;
}

int TUsbLinkPort::SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) {
  const int r = TLinkPort::SendCommand(command, reply, reply_len);
  if (r == 1 && command.Code() == lcIdentify && reply_len >= kLinkDeviceInfoSize) {
    TLinkDeviceInfo info;
    std::memcpy(info.b.data(), reply, kLinkDeviceInfoSize);
    SetDeviceInfo(info);
  }
  return r;
}

// The driver frames a reply by its packets: each complete read is one arrival, a
// reply still owed to another request is dropped and the awaited one read on.
int TUsbLinkPort::Exchange(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply,
                           std::size_t reply_len) {
  if (!ledger_) return TLinkPort::Exchange(frame, frame_len, reply, reply_len);
  const int w = WriteRequest(frame, frame_len, reply_len);
  if (w != 1) return w;
  for (;;) {
    const int r = Read(reply, reply_len);
    if (r != 1 && r != leCrc) return r;
    ledger_->came.assign(reply, reply + reply_len);
    ledger_->Heard(LinkTicks());
    const TReplyLedger::TJudgement j = ledger_->Judge(true, exchange_.id);
    if (j.verdict == TReplyLedger::TVerdict::Stray) {
      ledger_->DropSpoiled(exchange_.id);
      return r == 1 ? leCrc : r;
    }
    ledger_->Commit(j);
    if (j.verdict == TReplyLedger::TVerdict::Short) return 0;
    if (j.verdict == TReplyLedger::TVerdict::Take) {
      exchange_ = {};
      return 1;
    }
  }
}

void TUsbLinkPort::SetDeviceInfo(const TLinkDeviceInfo& info) { version_ = info.LinkVersion(); }

// The driver frames what comes by packets: each is judged as it comes, a reply
// owed dropped, the padding behind it with it.
bool TUsbLinkPort::Listen(std::uint32_t ms) {
  if (LinkStopFlag || !open_) return false;
  std::uint8_t packet[kUsbPacket];
  const int got = usb_.Read(packet, static_cast<int>(kUsbPacket), std::max<std::uint32_t>(ms, 1));
  if (got <= 0) return true;
  TReplyLedger& l = *ledger_;
  l.came.insert(l.came.end(), packet, packet + got);
  l.Heard(LinkTicks());
  for (;;) {
    const TReplyLedger::TJudgement j = l.Judge(true, exchange_.id);
    if (j.verdict == TReplyLedger::TVerdict::Wait) return true;
    if (j.verdict == TReplyLedger::TVerdict::Stray) {
      l.DropCame();
      return true;
    }
    l.Commit(j);
    if (l.came.empty()) return true;
  }
}

// A driver call per whole packet and one for the last.
std::uint32_t TUsbLinkPort::ReplyWaitMs(std::size_t reply_len) const {
  return static_cast<std::uint32_t>(kUsbTimeOut * (reply_len / kUsbPacket + 2));
}

bool TUsbLinkPort::Unpadded() const {
  const TLinkProtocol* p = FindLinkProtocol(version_);
  return p && p->unpadded_usb;
}

void TUsbLinkPort::Purge() {
  if (ZQUSBDriverVersion() <= 545) return;
  // No instrument has this much pending: a driver that never runs dry is left after it.
  const std::uint32_t start = LinkTicks();
  std::size_t purged = 0;
  const auto more = [&](std::size_t n) {
    std::uint8_t scratch[kUsbPacket];
    if (LinkStopFlag || purged >= kUsbPurgeBytes || LinkTicksSince(start) >= kUsbPurgeMs) return false;
    if (usb_.Read(scratch, static_cast<int>(n), 1) != static_cast<int>(n)) return false;
    purged += n;
    LinkProcessMessages();
    return true;
  };
  while (more(kUsbPacket)) {
  }
  while (more(1)) {
  }
}

int TUsbLinkPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag) return TLinkPort::Write(bytes, count);
  if (Unpadded()) return usb_.Write(bytes, static_cast<int>(count)) >= 0 ? 1 : 0;
  const std::size_t whole = count / kUsbPacket * kUsbPacket;
  if (whole > 0) {
    if (usb_.Write(bytes, static_cast<int>(whole)) < 0) return 0;
    if (LinkStopFlag) return leStop;
  }
  std::uint8_t packet[kUsbPacket] = {};
  std::memcpy(packet, bytes + whole, count - whole);
  return usb_.Write(packet, kUsbPacket) >= 0 ? 1 : 0;
}

int TUsbLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag) return TLinkPort::Read(buffer, count);
  // A read is complete only with all the bytes asked for.
  const auto read_all = [this](std::uint8_t* to, std::size_t n) {
    return usb_.Read(to, static_cast<int>(n), kUsbTimeOut) == static_cast<int>(n);
  };
  bool complete = false;
  if (Unpadded()) {
    complete = read_all(buffer, count);
  } else {
    const std::size_t whole = count / kUsbPacket * kUsbPacket;
    bool ok = whole == 0 || read_all(buffer, whole);
    if (LinkStopFlag) ok = false;
    if (ok) {
      std::uint8_t packet[kUsbPacket] = {};
      const int got = usb_.Read(packet, static_cast<int>(kUsbPacket), kUsbTimeOut);
      // A known protocol takes a last packet short of its padding; bytes that never
      // came are no reply, or those of the reply before would stand in for them.
      const std::size_t rest = count - whole;
      if (got == static_cast<int>(kUsbPacket) || (version_ != 0 && (rest == 0 || got >= static_cast<int>(rest)))) {
        std::memcpy(buffer + whole, packet, rest);
        complete = true;
      } else if (version_ == 0) {
        // Before the first identification: the instrument may speak unpadded.
        complete = read_all(buffer, count);
      }
    }
  }
  if (complete) return CheckedReply(buffer, count);
  return LinkStopFlag ? leStop : leNotResponding;
}

// ---- TCP --------------------------------------------------------------------

namespace {
TTcpLineFactory& TcpLines() {
  static TTcpLineFactory f;
  return f;
}
}  // namespace

void SetTcpLineFactory(TTcpLineFactory factory) {
  TcpLines() = std::move(factory);
  ForgetOwedReplies();
}

TEthernetLinkPort::TEthernetLinkPort() = default;
TEthernetLinkPort::~TEthernetLinkPort() { Close(); }

int TEthernetLinkPort::Open(TLinkParams& p) {
  Close();
  error_.clear();
  timeout_ = p.EthernetTimeOut;
  ip_ = p.IP;
  port_ = p.EthernetPort;
  return Connect();
}

int TEthernetLinkPort::Connect() {
  socket_ =
      TcpLines() ? TcpLines()(ip_, port_, timeout_) : std::make_unique<TTcpBytePort>(ip_, port_, timeout_, timeout_);
  if (!socket_->Open()) {
    error_ = ip_ + ":" + std::to_string(port_) + ": " + socket_->LastError();
    socket_.reset();
    return leInitPort;
  }
  LinkDelay(1);
  open_ = true;
  UseLedger("tcp:" + ip_ + ":" + std::to_string(port_));
  return 1;
}

void TEthernetLinkPort::DrainLateReplies() {
  if (LinkStopFlag || !socket_) return;
  Close();
  // A failed reconnect leaves no socket: the retry then fails as a write.
  Connect();
}

void TEthernetLinkPort::Close() {
  if (socket_) {
    LeaveLine(kQuietMs);
    socket_->Close();
    LinkDelay(1);
    socket_.reset();
  }
  open_ = false;
}

void TEthernetLinkPort::Purge() {
  if (LinkStopFlag || !socket_) return;
  LinkProcessMessages();
  Absorb(0, kQuietMs);
}

int TEthernetLinkPort::Pull(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms) {
  if (!socket_) return -1;
  return socket_->Read(to, static_cast<int>(max), wait_ms);
}

int TEthernetLinkPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (LinkStopFlag || !socket_) return TLinkPort::Write(bytes, count);
  if (socket_->Write(bytes, static_cast<int>(count)) < 0) {
    error_ = "TCP write failed: " + socket_->LastError();
    return 0;
  }
  return 1;
}

int TEthernetLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !socket_) return TLinkPort::Read(buffer, count);
  LinkProcessMessages();
  // The reply is taken as it comes; the event loop runs between slices.
  TReplyWaits w;
  w.window_ms = timeout_;
  w.gap_ms = kQuietMs;
  return AwaitReply(buffer, count, w);
}

// ---- replay folder ----------------------------------------------------------

TFileLinkPort::~TFileLinkPort() { CloseFile(); }

int TFileLinkPort::Open(TLinkParams& p) {
  if (open_) Close();
  folder_ = p.FlashDir;
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  position_ = 0;
  index_ = 0;
  kind_ = 0;
  CloseFile();
  open_ = true;
  return 1;
}

void TFileLinkPort::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TFileLinkPort::Close() {
  CloseFile();
  open_ = false;
}

int TFileLinkPort::SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) {
  if (command.Code() == lcReadObject)
    SelectSource(lcReadObject, LinkNumberOf(command.NumberHigh(), command.NumberLow()));
  else
    SelectSource(command.Code(), 0);
  return TLinkPort::SendCommand(command, reply, reply_len);
}

void TFileLinkPort::SelectSource(int kind, std::int32_t index) {
  if (kind != kind_ || index != index_) {
    CloseFile();
    kind_ = kind;
    index_ = index;
  }
  if (kind_ == lcIdentify) index_ = -1;
}

std::string TFileLinkPort::GetFileName() const {
  return folder_ + (index_ == -1 ? std::string("info.bin") : std::to_string(index_) + ".bin");
}

int TFileLinkPort::Write(const std::uint8_t*, std::size_t) { return 1; }

int TFileLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag) return TLinkPort::Read(buffer, count);
  if (fd_ < 0) {
    // Only a regular file: a FIFO or a device in the folder must not hold the reading.
    fd_ = OpenRegularFile(GetFileName(), O_RDONLY);
    position_ = 0;
    if (fd_ < 0) return 0;
  }
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, buffer + got, count - got, static_cast<off_t>(position_ + got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < count) return LinkStopFlag ? leStop : 0;
  position_ += static_cast<std::int64_t>(count);
  return CheckedReply(buffer, count);
}

std::unique_ptr<TLinkPort> MakeLinkPort(std::uint8_t status) {
  switch (status) {
    case lsCom:
      return std::make_unique<TComLinkPort>();
    case lsLpt:
      return std::make_unique<TLptLinkPort>();
    case lsUsb:
      return std::make_unique<TUsbLinkPort>();
    case lsEthernet:
      return std::make_unique<TEthernetLinkPort>();
    case lsFolder:
      return std::make_unique<TFileLinkPort>();
    default:
      return nullptr;
  }
}

}  // namespace tarnel
