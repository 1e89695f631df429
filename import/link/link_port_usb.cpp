#include "import/link/link_ports.h"

#include <algorithm>
#include <cstring>

#include "import/link/link_clock.h"
#include "import/link/link_families.h"
#include "import/link/link_line.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "platform/ports/zqusb.h"

namespace tarnel {

namespace {
constexpr std::uint32_t kUsbTimeOut = 500;
constexpr std::size_t kUsbPacket = 64;
// The most a purge discards, and for how long.
constexpr std::size_t kUsbPurgeBytes = std::size_t{1} << 20;
constexpr std::uint32_t kUsbPurgeMs = 1000;
}  // namespace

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
  UseLine(LinkLines().Usb());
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
    const TReplyLedger::TJudgement j = Loop().JudgeRead(reply, reply_len);
    if (j.verdict == TReplyLedger::TVerdict::Stray) return r == 1 ? leCrc : r;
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
  if (got > 0) Loop().JudgePacket(packet, static_cast<std::size_t>(got));
  return true;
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

}  // namespace tarnel
