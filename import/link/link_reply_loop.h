#pragma once
// The reply loop of a port with a ledger: what comes on the line is brought into
// the line's ledger and accounted for while an exchange awaits its reply. Replies
// owed to earlier requests are dropped as they come, what trails a reply goes
// with it, and the awaited reply is taken only when the ledger says it is its own.
// The one code beside the ledger that reads what came.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "import/link/link_ledger.h"

namespace tarnel {

class TReplyLoop {
 public:
  // What came on the port, at most max bytes, waiting at most wait_ms for the
  // first: the count, -1 on an error.
  using TPull = std::function<int(std::uint8_t* to, std::size_t max, std::uint32_t wait_ms)>;
  // How a port awaits a reply: the first byte (0: no wait of its own), a pause,
  // then the reply's time; a quiet of gap_ms ends what came; the pause after a
  // reply (and after a failed one, if so) drops what trails it.
  struct TWaits {
    std::uint32_t first_ms = 0;
    std::uint32_t lead_ms = 0;
    std::uint32_t window_ms = 0;
    std::uint32_t gap_ms = 0;
    std::uint32_t pause_ms = 0;
    bool pause_after_failure = false;
  };

  // The port's side: the exchange awaiting its reply (ended once it is taken), and
  // whether the last AwaitReply heard a byte / met a port error.
  TReplyLoop(TReplyLedger& ledger, TReplyLedger::TExchange& exchange, bool& heard, bool& broken, TPull pull);

  // A port opens on the line or leaves it: nothing that came is pending any more.
  void Reset();
  // Accounts for what comes for for_ms (0: what has come); a reply of the exchange
  // still waiting is kept for its read. False when the port failed or a stop came.
  bool Absorb(std::uint32_t for_ms, std::uint32_t gap_ms);
  // The exchange's own reply by the ledger: 1, -64, 0 or -69. What comes meanwhile
  // pays the debts it can.
  int AwaitReply(std::uint8_t* reply, std::size_t count, const TWaits& w);

  // Where the driver frames what comes (USB), so that nothing waits for more:
  // A read of the awaited reply's length is what came, whole, and holds one reply:
  // judged and taken off (an earlier entry's reply paid, or bytes that are no one's
  // dropped).
  TReplyLedger::TJudgement JudgeRead(const std::uint8_t* bytes, std::size_t count);
  // A packet that came: every reply in it pays its entry, up to bytes that are no
  // one's, which are dropped.
  void JudgePacket(const std::uint8_t* bytes, std::size_t count);

 private:
  // How the end of what came is told.
  enum class TFraming {
    Stream,   // by a quiet or the time (serial, parallel, TCP)
    Packets,  // by the driver: each arrival is whole and nothing trails it
    Read,     // as Packets, and an arrival holds one reply
  };
  // Brings what came into the ledger: the count, -1 on an error.
  static int Bring(TReplyLedger& l, const TPull& pull, std::uint32_t wait_ms);
  // Accounts for what came as far as it can while the exchange `awaited` waits for
  // a reply of count bytes: drops the replies owed to others and what trails a
  // reply, and stops at the awaited reply (Take), at bytes that are no one's
  // (Stray) or where more must come (Wait). `dropped` tells that a debt was paid.
  static TReplyLedger::TJudgement Account(TReplyLedger& l, std::uint64_t awaited, std::size_t count, bool time_up,
                                          std::uint32_t gap_ms, bool& dropped, TFraming framing = TFraming::Stream);
  TReplyLedger& ledger_;
  TReplyLedger::TExchange& exchange_;
  bool& heard_;
  bool& broken_;
  TPull pull_;
};

}  // namespace tarnel
