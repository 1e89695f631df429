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
  Purge();
  const int w = Write(frame, frame_len);
  if (w != 1) return w;
  PauseAfterWrite();
  return Read(reply, reply_len);
}

int TLinkPort::SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) {
  return Transact(command.b.data(), command.b.size(), reply, reply_len);
}

int TLinkPort::Write(const std::uint8_t*, std::size_t) { return LinkStopFlag ? leStop : 0; }
int TLinkPort::Read(std::uint8_t*, std::size_t) { return LinkStopFlag ? leStop : 0; }
bool TLinkPort::WaitForInput(std::size_t) { return LinkStopFlag; }
bool TLinkPort::WaitOutputEmpty(std::size_t) { return LinkStopFlag; }

int TLinkPort::CheckedReply(const std::uint8_t* reply, std::size_t count) {
  return CheckReply(reply, count) ? 1 : leCrc;
}

// ---- serial -----------------------------------------------------------------

namespace {
TSerialLineFactory& SerialLines() {
  static TSerialLineFactory f;
  return f;
}
}  // namespace

void SetSerialLineFactory(TSerialLineFactory factory) { SerialLines() = std::move(factory); }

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
  open_ = true;
  return 1;
}

// What the instrument still owes stays owed: a reply may come after the reopening.
void TComLinkPort::Close() {
  if (port_) {
    port_->Purge();
    port_->Close();
    port_.reset();
  }
  open_ = false;
}

int TComLinkPort::Transact(const std::uint8_t* frame, std::size_t frame_len, std::uint8_t* reply,
                           std::size_t reply_len) {
  const bool again =
      owed_len_ == reply_len && request_.size() == frame_len && std::equal(request_.begin(), request_.end(), frame);
  // Before a resend the late answer is let come, so that as few as can be are owed
  // when another request follows; if it does not, it answers the resend as well
  // as the resend's own would, and stays owed.
  Settle(!again);
  Purge();
  const int w = Write(frame, frame_len);
  if (w != 1) return w;
  if (!again) {
    request_.assign(frame, frame + frame_len);
    owed_ = 0;
    owed_got_ = 0;
    short_read_ = false;
    owed_len_ = reply_len;
  }
  ++owed_;
  PauseAfterWrite();
  return Read(reply, reply_len);
}

void TComLinkPort::Purge() {
  if (!port_) return;
  port_->PurgeOutput();
  DropQueued();
}

// Bytes that trail a reply are taken for the next reply owed: a settling line then
// ends a little early, and its quiet at the end takes the rest.
void TComLinkPort::Came(std::size_t count) {
  if (owed_ == 0) return;
  owed_got_ += count;
  while (owed_ > 0 && owed_got_ >= owed_len_) {
    --owed_;
    owed_got_ -= owed_len_;
    short_read_ = false;
  }
  if (owed_ == 0) owed_got_ = 0;
}

bool TComLinkPort::DropQueued() {
  if (owed_ == 0) {
    port_->PurgeInput();
    return true;
  }
  for (;;) {
    const int queued = port_->Queued();
    if (queued <= 0) return queued == 0;
    std::uint8_t scratch[1024];
    const int n = port_->Read(scratch, std::min<int>(queued, static_cast<int>(sizeof scratch)), 0);
    if (n <= 0) return n == 0;
    Came(static_cast<std::size_t>(n));
  }
}

std::uint32_t TComLinkPort::ReplyWaitMs(std::size_t count) const { return first_byte_ms_ + SerialReplyMs(count); }

void TComLinkPort::Settle(bool forget) {
  if (!port_ || owed_ == 0) return;
  const std::uint32_t wait = ReplyWaitMs(owed_len_);
  const std::uint32_t start = LinkTicks();
  // A line that never falls quiet is left once every reply owed had its time.
  const std::uint32_t most = static_cast<std::uint32_t>(owed_ + 1) * wait;
  std::uint32_t last = start;
  while (LinkTicksSince(start) < most) {
    if (LinkStopFlag) return;
    const int queued = port_->Queued();
    if (queued < 0) break;
    if (queued > 0) {
      if (!DropQueued()) break;
      last = LinkTicks();
      continue;
    }
    // Each reply owed may take a read's wait, the rest of one begun the wait after
    // its first byte; once none is owed, a short quiet shows that what trails the
    // last one came too.
    const std::uint32_t quiet = owed_ == 0 ? kReplyPauseMs : short_read_ ? SerialReplyMs(owed_len_) : wait;
    const std::uint32_t spent = LinkTicksSince(last);
    if (spent >= quiet) {
      // A reply that stopped short and was followed by a reply's wait of quiet came
      // as it is.
      if (owed_got_ == 0) break;
      --owed_;
      owed_got_ = 0;
      short_read_ = false;
      last = LinkTicks();
      continue;
    }
    port_->WaitReadable(Slice(quiet, spent));
    LinkProcessMessages();
  }
  // Before another request, what has not come by now is later than every wait.
  if (!forget) return;
  owed_ = 0;
  owed_got_ = 0;
  short_read_ = false;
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

int TComLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !port_) return TLinkPort::Read(buffer, count);
  loss_ = TPortLoss::None;
  // Nothing at all came: a port that fails now has lost its device (a hung-up
  // line reads as empty), else the instrument is silent.
  const auto lost = [this] { return port_->Queued() < 0 ? TPortLoss::Io : TPortLoss::Silent; };
  if (first_byte_ms_ > 0 && !WaitFirstByte()) {
    if (LinkStopFlag) return leStop;
    loss_ = lost();
    return 0;
  }
  WaitForInput(count);
  if (LinkStopFlag) return leStop;
  std::size_t got = 0;
  while (got < count) {
    const int n = port_->Read(buffer + got, static_cast<int>(count - got), 0);
    if (n < 0) loss_ = TPortLoss::Io;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == 0 && loss_ == TPortLoss::None) loss_ = lost();
  // A read that began a reply and stopped short: the rest comes after it as a read
  // awaits it, or never.
  short_read_ = owed_got_ == 0 && got > 0 && got < count;
  Came(got);
  const int r = got == count ? CheckedReply(buffer, count) : 0;
  // What follows the reply is not part of it.
  DropQueued();
  if (r == 1 || pause_after_failed_read_) LinkDelay(kReplyPauseMs);
  return r;
}

bool TComLinkPort::WaitFirstByte() {
  const std::uint32_t start = LinkTicks();
  for (;;) {
    const int queued = port_->Queued();
    if (queued > 0) return true;
    if (LinkStopFlag || queued < 0) return false;
    const std::uint32_t spent = LinkTicksSince(start);
    if (spent >= first_byte_ms_) return false;
    port_->WaitReadable(Slice(first_byte_ms_, spent));
    LinkProcessMessages();
  }
}

bool TComLinkPort::WaitForInput(std::size_t count) {
  if (LinkStopFlag) return true;
  if (!port_) return false;
  const std::uint32_t start = LinkTicks();
  const std::uint32_t limit = SerialReplyMs(count);
  LinkDelay(10);
  for (;;) {
    const int queued = port_->Queued();
    if (queued >= 0 && static_cast<std::size_t>(queued) >= count) return true;
    if (LinkStopFlag || queued < 0) return false;
    const std::uint32_t spent = LinkTicksSince(start);
    if (spent > limit) return false;
    // Nothing queued: wake with the first byte; part of the reply queued: the rest
    // comes at the line's pace.
    if (queued == 0) {
      port_->WaitReadable(std::max<std::uint32_t>(Slice(limit, spent), 1));
      LinkProcessMessages();
    } else {
      PollPause();
    }
  }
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
  return 1;
}

void TLptLinkPort::Close() {
  regs_.reset();
  open_ = false;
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

bool TLptLinkPort::ReceiveByte(std::uint8_t& b, std::uint32_t t) {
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
    if (LinkTicksSince(start) >= t) {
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

int TLptLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag || !regs_ || !open_) return TLinkPort::Read(buffer, count);
  for (std::size_t i = 0; i < count; ++i)
    if (!ReceiveByte(buffer[i], i == 0 ? 20 * unit_ : unit_) || LinkStopFlag) return TLinkPort::Read(buffer, count);
  return CheckedReply(buffer, count);
}

void TLptLinkPort::PauseAfterWrite() { LinkDelay(1); }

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
  return 1;
}

void TUsbLinkPort::Close() {
  if (open_) {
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

void TUsbLinkPort::SetDeviceInfo(const TLinkDeviceInfo& info) { version_ = info.LinkVersion(); }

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
      if (read_all(packet, kUsbPacket)) {
        std::memcpy(buffer + whole, packet, count - whole);
        complete = true;
      } else if (version_ != 0) {
        complete = true;
      } else {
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

void SetTcpLineFactory(TTcpLineFactory factory) { TcpLines() = std::move(factory); }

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
    socket_->Close();
    LinkDelay(1);
    socket_.reset();
  }
  open_ = false;
}

void TEthernetLinkPort::Purge() {
  if (LinkStopFlag || !socket_) return;
  LinkProcessMessages();
  std::uint8_t scratch[1024];
  while (!LinkStopFlag && socket_->Queued() > 0) {
    if (socket_->Read(scratch, sizeof scratch, 0) <= 0) break;
    LinkProcessMessages();
  }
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
  // The reply is taken as it comes: each receive waits for it a slice at most, and
  // the event loop runs between slices.
  const std::uint32_t start = LinkTicks();
  std::size_t got = 0;
  while (got < count) {
    if (LinkStopFlag) return leStop;
    const std::uint32_t spent = LinkTicksSince(start);
    if (spent >= timeout_) break;
    const int n = socket_->Read(buffer + got, static_cast<int>(count - got), Slice(timeout_, spent));
    if (n < 0) break;
    if (n == 0) LinkProcessMessages();
    got += static_cast<std::size_t>(n);
  }
  if (LinkStopFlag) return leStop;
  return got == count ? CheckedReply(buffer, count) : 0;
}

bool TEthernetLinkPort::WaitForInput(std::size_t count) {
  if (!socket_) return false;
  LinkProcessMessages();
  const std::uint32_t start = LinkTicks();
  bool readable = false;
  for (;;) {
    const int queued = socket_->Queued();
    if (queued >= 0 && static_cast<std::size_t>(queued) >= count) return true;
    // Readable with nothing queued: the peer closed or the connection failed.
    if (queued < 0 || (readable && queued == 0)) return false;
    const std::uint32_t spent = LinkTicksSince(start);
    if (spent >= timeout_) return false;
    if (LinkStopFlag) return false;
    if (queued == 0) {
      readable = socket_->WaitReadable(Slice(timeout_, spent));
      LinkProcessMessages();
    } else {
      readable = false;
      PollPause();
    }
  }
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
