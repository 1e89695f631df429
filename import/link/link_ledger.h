#pragma once
// The replies an instrument still owes on one line, and who sent what comes.
//
// The instrument answers every command it receives once and in order; replies
// carry no request number, and any of them may come late, so when a reply comes
// is never what says whose it is. Every frame written leaves an entry here until
// an arrival accounts for it or for a later entry (an arrival for entry k means
// every entry before k can no longer come). An arrival is taken for the awaited
// request only when no earlier entry can have produced it: an entry whose bytes
// are known (a copy of a read already answered: a resend of a read asks for the
// same bytes) is ruled out when the bytes differ, one whose bytes are unknown
// only by framing (its length, a valid trailing checksum; a command that changes
// the instrument may also be answered by a short reply, its resend finding the
// work done). Otherwise it is dropped as the earliest entry that can have
// produced it. So a reply is taken for a request only when no one else's can be
// it: at worst a reply of the request is dropped for a debt that will never come,
// which costs a resend or a failure with its code, and each arrival pays one debt,
// so the line heals.
// Where bytes cannot tell two requests apart (an announce and its data frame both
// get short replies) the order of the replies decides, as above. Not caught: an
// instrument that sends a reply twice unasked (the copy is owed to no one and is
// read as the next answer) and a finish or a clear done whose reply came too late
// for its call, its resends refused (the call fails with its code, the work done).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel {

class TReplyLedger {
 public:
  // One exchange: a request and its resends.
  struct TExchange {
    std::uint64_t id = 0;
    // Its resends ask for the same bytes (identification, a transfer's header and
    // blocks, the list), unlike a command that changes the instrument.
    bool read = false;
    // The port object that sent it: a link object and its port live through one
    // reading or one export, and between two of them the user may have changed
    // what the instrument holds.
    std::uint64_t session = 0;
  };
  enum class TVerdict {
    Wait,   // what came so far may still become any of several replies
    Take,   // the awaited exchange's reply
    Short,  // the awaited exchange's short reply in place of the longer one asked for
    Drop,   // an earlier entry's reply
    Stray,  // no entry's: trailing bytes, a broken or a cut reply
  };
  struct TJudgement {
    TVerdict verdict = TVerdict::Wait;
    std::size_t length = 0;  // of the reply, from the front of what came
    std::size_t entry = 0;   // the entry it pays
    // The entry is an earlier read's that asked the same question, never answered.
    bool asked_again = false;
  };

  // A frame written that owes a reply of reply_len bytes.
  void Sent(std::size_t reply_len, const TExchange& exchange, const std::vector<std::uint8_t>& frame = {});
  // Who produced the front of what came: ended when nothing more belongs to it
  // (its time passed or the line fell quiet).
  TJudgement Judge(bool ended, std::uint64_t awaited) const;
  // Takes the judged reply (taken, short or dropped) off what came; it pays its
  // entry and every earlier one.
  // A read's reply becomes the known bytes of every other send of its request.
  void Commit(const TJudgement& j);
  // Drops what came and is no reply.
  void DropCame() { came.clear(); }
  std::size_t Owed() const { return owed_.size(); }

  // Bytes that came and are not yet accounted for, and when the last came.
  std::vector<std::uint8_t> came;
  std::uint32_t last_came = 0;
  // What comes right behind a reply, until the line falls quiet, trails it.
  bool trailing = false;

 private:
  struct TOwed {
    std::size_t length;
    TExchange exchange;
    std::vector<std::uint8_t> known;  // empty: unknown
    std::vector<std::uint8_t> request;
    // Commands that change the instrument written before it.
    std::uint64_t epoch;
  };
  // A read that was never answered asked what the awaited read asks, through the
  // same port object, with no command that changes the instrument written between
  // them: whichever of the two an arrival answers, it holds the bytes the awaited
  // read asks for. Without this
  // an instrument that was off during a read (none of its requests reached it) would
  // leave debts that swallow every later read's replies, the line never healing.
  bool SameQuestion(const TOwed& e, std::uint64_t awaited) const;
  std::vector<TOwed> owed_;
  std::uint64_t epoch_ = 0;
};

// The ledger of a line (a serial device at its rate, a TCP address, a parallel
// port, the USB driver), kept for the life of the process: ports, their opening
// and closing and the link objects come and go, the line's debts stay.
TReplyLedger& LedgerOf(const std::string& line);
// A new exchange's identity.
TReplyLedger::TExchange NewExchange(bool read, std::uint64_t session = 0);
// A new port object's session.
std::uint64_t NewLinkSession();
// A new stand-in instrument starts with nothing owed.
void ForgetOwedReplies();

}  // namespace tarnel
