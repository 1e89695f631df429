#include "import/link/link_ports.h"

#include <algorithm>
#include <vector>

#include "import/link/link_clock.h"
#include "import/link/link_line.h"
#include "import/link/link_port_waits.h"
#include "import/link/link_util.h"

namespace tarnel {

namespace {
// No line's lateness bound is shorter.
constexpr std::uint32_t kLateBoundFloorMs = 20000;
}  // namespace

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
      if (l.Clouded(s.length, x.id, true)) continue;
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
    if (!Listen(std::min(l.CloudedFor(order[0].length, 0, now, true), l.CloudedFor(order[1].length, 0, now, true)) + 1))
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

void TLinkPort::UseLine(TLinkLine& line) {
  ledger_ = &line.Ledger();
  Loop().Reset();
}

void TLinkPort::LeaveLine(std::uint32_t gap_ms) {
  if (!ledger_) return;
  Absorb(0, gap_ms);
  Loop().Reset();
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

TReplyLoop TLinkPort::Loop() {
  return TReplyLoop(*ledger_, exchange_, heard_, broken_,
                    [this](std::uint8_t* to, std::size_t max, std::uint32_t wait) { return Pull(to, max, wait); });
}

bool TLinkPort::Absorb(std::uint32_t for_ms, std::uint32_t gap_ms) {
  if (!ledger_) return false;
  return Loop().Absorb(for_ms, gap_ms);
}

int TLinkPort::AwaitReply(std::uint8_t* reply, std::size_t count, const TReplyWaits& waits) {
  return Loop().AwaitReply(reply, count, waits);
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
