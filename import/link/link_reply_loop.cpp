/*
 * Reads replies on a line where earlier requests may still owe theirs, settling every byte through
 * the shared ledger. Bring appends pulled bytes to the ledger's came buffer, and Account has the
 * ledger judge them against the awaited exchange, committing paid debts. Absorb, AwaitReply,
 * JudgeRead and JudgePacket drive this for a timed wait, a blocking read, a whole driver read and
 * a received packet. The loop holds references to the port's ledger, exchange and heard/broken
 * flags, so its changes stay with the port.
 */
#include "import/link/link_reply_loop.h"

#include <algorithm>
#include <utility>

#include "import/link/link_clock.h"
#include "import/link/link_port_waits.h"
#include "import/link/link_protocol.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"

namespace tarnel {

TReplyLoop::TReplyLoop(TReplyLedger& ledger, TReplyLedger::TExchange& exchange, bool& heard, bool& broken, TPull pull)
    : ledger_(ledger), exchange_(exchange), heard_(heard), broken_(broken), pull_(std::move(pull)) {}

void TReplyLoop::Reset() {
  // Forgets held bytes and the trailing state, so nothing from before counts against the next
  // exchange.
  ledger_.came.clear();
  ledger_.trailing = false;
}

int TReplyLoop::Bring(TReplyLedger& l, const TPull& pull, std::uint32_t wait_ms) {
  std::uint8_t scratch[1024];
  // At most 1024 bytes per call; negative means a port error, zero that nothing came within
  // wait_ms.
  const int n = pull(scratch, sizeof scratch, wait_ms);
  if (n > 0) {
    l.came.insert(l.came.end(), scratch, scratch + n);
    l.Heard(LinkTicks());
  }
  return n;
}

TReplyLedger::TJudgement TReplyLoop::Account(TReplyLedger& l, std::uint64_t awaited, std::size_t count, bool time_up,
                                             std::uint32_t gap_ms, bool& dropped, TFraming framing) {
  const bool framed = framing != TFraming::Stream;
  for (;;) {
    const bool quiet = LinkTicksSince(l.last_came) >= gap_ms;
    if (l.came.empty()) {
      // Once a quiet follows trailing bytes, the next bytes are judged afresh.
      if (l.trailing && quiet) l.trailing = false;
      return {};
    }
    // Right behind a reply the bytes end with the quiet; else a reply of the
    // awaited length may still be another's longer one until the quiet or the time.
    // What the driver frames has ended as it comes.
    const bool ended = framed || (l.trailing ? quiet || time_up : time_up || (quiet && l.came.size() >= count));
    const TReplyLedger::TJudgement j = l.Judge(ended, awaited);
    switch (j.verdict) {
      case TReplyLedger::TVerdict::Drop:
        l.Commit(j);
        dropped = true;
        // A driver read is a single reply, so the drop returns and JudgeRead commits nothing more.
        if (framing == TFraming::Read) return j;
        if (!framed) l.trailing = true;
        continue;
      case TReplyLedger::TVerdict::Stray:
        // On a stream, a stray behind a reply is trailing bytes, discarded while judging goes on.
        if (!l.trailing || framed) return j;
        l.DropCame();
        continue;
      default:
        return j;
    }
  }
}

bool TReplyLoop::Absorb(std::uint32_t for_ms, std::uint32_t gap_ms) {
  TReplyLedger& l = ledger_;
  const TPull& pull = pull_;
  const std::uint32_t start = LinkTicks();
  for (;;) {
    // The first pull waits zero time, taking only what has already come.
    if (LinkStopFlag || Bring(l, pull, 0) < 0) return false;
    bool dropped = false;
    // The reply of an exchange still waiting stays for its next read; one that came
    // in part waits for the rest, however long the pause in it.
    const TReplyLedger::TVerdict v = Account(l, exchange_.id, SIZE_MAX, false, gap_ms, dropped).verdict;
    // The awaited reply is held whole in came; stopping here leaves it for the read.
    if (v == TReplyLedger::TVerdict::Take || v == TReplyLedger::TVerdict::Short) return true;
    if (v == TReplyLedger::TVerdict::Stray) {
      l.DropCame();
      // What follows discarded stray bytes is treated as trailing too.
      l.trailing = true;
    }
    const std::uint32_t spent = LinkTicksSince(start);
    if (spent >= for_ms) return true;
    // Waits at most 5 ms per slice so the event loop runs between them.
    if (Bring(l, pull, Slice(for_ms, spent)) < 0) return false;
    LinkProcessMessages();
  }
}

int TReplyLoop::AwaitReply(std::uint8_t* reply, std::size_t count, const TWaits& w) {
  // These are the port's flags, reset for each read.
  heard_ = broken_ = false;
  TReplyLedger& l = ledger_;
  const std::uint64_t awaited = exchange_.id;
  const TPull& pull = pull_;
  const auto failed = [&](int r) {
    // The optional pause accounts for bytes still coming before the next request; a stop outranks
    // the code.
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
  // The window is timed from after this lead delay.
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
      // The reply is copied out before Commit; clearing the exchange (id 0) makes the next
      // Transact start a new one.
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
      // Paying a debt restarts the window for the awaited reply.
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

TReplyLedger::TJudgement TReplyLoop::JudgeRead(const std::uint8_t* bytes, std::size_t count) {
  TReplyLedger& l = ledger_;
  // A driver read replaces came, and judging it with time up and no gap counts it as ended.
  l.came.assign(bytes, bytes + count);
  l.Heard(LinkTicks());
  bool dropped = false;
  const TReplyLedger::TJudgement j = Account(l, exchange_.id, count, true, 0, dropped, TFraming::Read);
  // Account has already committed a dropped reply.
  if (j.verdict == TReplyLedger::TVerdict::Stray)
    l.DropSpoiled(exchange_.id);
  else if (j.verdict != TReplyLedger::TVerdict::Drop)
    l.Commit(j);
  return j;
}

void TReplyLoop::JudgePacket(const std::uint8_t* bytes, std::size_t count) {
  TReplyLedger& l = ledger_;
  // A reply may span packets; Wait keeps its part for the next packet, and each complete reply is
  // committed until none is held.
  l.came.insert(l.came.end(), bytes, bytes + count);
  l.Heard(LinkTicks());
  for (;;) {
    bool dropped = false;
    const TReplyLedger::TJudgement j = Account(l, exchange_.id, SIZE_MAX, true, 0, dropped, TFraming::Packets);
    if (j.verdict == TReplyLedger::TVerdict::Wait) return;
    if (j.verdict == TReplyLedger::TVerdict::Stray) {
      l.DropCame();
      return;
    }
    l.Commit(j);
    if (l.came.empty()) return;
  }
}

}  // namespace tarnel
