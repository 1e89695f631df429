#pragma once
// The replies an instrument still owes on one line, and who sent what comes.
//
// The instrument answers every command it receives once and in order; replies
// carry no request number, and any of them may come late, so when a reply comes
// is never what says whose it is. Every frame written leaves an entry here until
// an arrival accounts for it or for a later entry. An arrival is taken for the
// awaited request only when no earlier entry can have produced it: an entry whose
// bytes are known (a copy of a read already answered: a resend of a read asks for
// the same bytes) is ruled out when the bytes differ, one whose bytes are unknown
// only by framing (its length, a valid trailing checksum, the "ZQ#" in front of an
// identification; a command that changes the instrument may also be answered by a
// short reply, its resend finding the work done). Otherwise it is dropped as the
// earliest entry that can have produced it.
//
// When a debt can no longer come is known from two things only:
// - Order. An arrival for entry k was produced after every entry before k, so the
//   unknown entries before k can no longer come: they are settled. Copies (known
//   bytes) stay until their bytes come, as an instrument that answers a resend
//   before its late original is out of order, but a copy is still told by its bytes.
//   Bytes that were no reply (cut short, spoiled) while a send was the oldest owed
//   were its reply, or part of it, so a whole reply of its exchange that comes next
//   is that of the exchange's last send: the first leaves no copy behind.
// - The line's lateness bound (LateBoundMs): an instrument answers a request within
//   that long of its sending, or of the last bytes that came before its reply when
//   that is later, or never. (Any bytes, not only a reply the ledger could frame: a
//   reply whose head was lost or cut is still an answer, and the instrument's later
//   replies may be late behind it.) Past it an entry can no longer come and is
//   dropped, so that the ledger holds at most a bound's worth of sends however long
//   an instrument stays off.
// The ports build on both. Before an identification whose reply an unknown entry of
// another exchange could be (by its length), they send a request that reads and
// changes nothing and whose reply no entry owed, a copy included, can be (a list
// header, 12 bytes, where identifications are owed; an identification, 50 bytes,
// where short replies are): once it is answered, order settles everything before
// it, and the request goes on a clean line. Its resends over failed calls are one
// exchange while they are the last things owed, so a reply to any of them comes
// after every other debt; what else of theirs comes is dropped by its bytes, and in
// order comes before the reply to any later request, which settles them. Once
// anything else was sent after them, the next settling request is a new one.
// Unanswered, it is the attempt that failed, as the request's own would have: a
// silent instrument costs what it did. And where an exchange was answered by one of
// its sends while another of its sends of unknown bytes is still owed (the first
// lost, or late), the line is let fall quiet before the next request until that
// send is paid or past the bound.
//
// So, with an instrument that answers in order and within the bound, a reply is
// taken only for its own request, and after any run of failures the first request
// the instrument answers again settles the line: the next call is right at the cost
// of at most one exchange more. What lies outside: a reply later than the bound may
// be taken for a later request of the same length whose own reply it then stands
// in for (a short reply for a short one, an identification for an identification);
// an instrument that sends a reply twice unasked (the copy is owed to no one and is
// read as the next answer); a finish or a clear done whose reply came too late for
// its call, its resends refused (the call fails with its code, the work done); and
// bytes in front of a reply whose first bytes carry no known prefix (a short reply,
// a block), which are framed by length and checksum alone; and bytes on the line
// that no reply sent (noise, not a reply's tail or trailing bytes) while a send is
// the oldest owed, which would pay its debt.
#include <cstddef>
#include <cstdint>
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
    // Sent only to settle the line: its reply is never used.
    bool settler = false;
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
  };

  // A frame written at now_ms that owes a reply of reply_len bytes within life_ms.
  void Sent(std::size_t reply_len, const TExchange& exchange, const std::vector<std::uint8_t>& frame = {},
            std::uint32_t now_ms = 0, std::uint32_t life_ms = UINT32_MAX);
  // Who produced the front of what came: ended when nothing more belongs to it
  // (its time passed or the line fell quiet).
  TJudgement Judge(bool ended, std::uint64_t awaited) const;
  // Takes the judged reply (taken, short or dropped) off what came; it pays its
  // entry and settles every unknown one before it.
  // A read's reply becomes the known bytes of every other send of its request.
  void Commit(const TJudgement& j);
  // Bytes came, not yet accounted for.
  void Arrived(const std::uint8_t* bytes, std::size_t count) { came.insert(came.end(), bytes, bytes + count); }
  // Drops what came and is no reply.
  void DropCame() { came.clear(); }
  // Drops what came while the exchange awaited a reply and was none (cut short or
  // spoiled). Where its send was the oldest owed, those bytes were that send's
  // reply or part of it: if a whole reply of the exchange comes next, in order it is
  // its last send's, and no copy is left to take the same bytes later.
  void DropSpoiled(std::uint64_t awaited);
  // Bytes came at now_ms. They are the instrument's answer to some send, whole,
  // spoiled or cut (the head of a reply may go with a TCP connection and its rest
  // come on the next): it turns to the requests behind only after it, so their
  // bound runs from here.
  void Heard(std::uint32_t now_ms);
  // Drops the entries past the bound at now_ms.
  void Expire(std::uint32_t now_ms);
  std::size_t Owed() const { return owed_.size(); }

  // An unknown entry of another exchange than `own` may be answered by a reply of
  // this length, which could then not be told from it. A copy is told by its bytes,
  // but with `copies` it clouds too: a reply whose bytes are not known beforehand
  // (a settling request's) may be the same as a copy's, and be dropped as it.
  bool Clouded(std::size_t reply_len, std::uint64_t own, bool copies = false) const;
  // How long from now_ms the last of those entries lives on.
  std::uint32_t CloudedFor(std::size_t reply_len, std::uint64_t own, std::uint32_t now_ms, bool copies = false) const;
  // A send of an exchange already answered, of unknown bytes, is still owed.
  bool Orphaned() const;
  // The exchange of the requests that settle the line with replies of this length:
  // one while its sends stay unanswered (a read: any of them brings the same bytes).
  TExchange Resync(std::size_t reply_len);

 private:
  // The reply loop (link_reply_loop.h) reads what came as it accounts for it.
  friend class TReplyLoop;
  // Bytes that came and are not yet accounted for, and when the last came.
  std::vector<std::uint8_t> came;
  std::uint32_t last_came = 0;
  // What comes right behind a reply, until the line falls quiet, trails it.
  bool trailing = false;
  struct TOwed {
    std::size_t length;
    TExchange exchange;
    std::vector<std::uint8_t> known;  // empty: unknown
    // Its life runs from its send, or from the last bytes that came after it.
    std::uint32_t life_from_ms;
    std::uint32_t life_ms;
    // The reply begins with "ZQ#" (an identification's).
    bool prefixed;
    // Its exchange was answered by another send.
    bool orphan = false;
    // Bytes that were no reply came while it was the oldest owed and awaited.
    bool spoiled = false;
  };
  bool Fits(const TOwed& e, std::size_t length) const;
  static bool Clouds(const TOwed& e, std::size_t reply_len, std::uint64_t own, bool copies);
  std::vector<TOwed> owed_;
  TExchange resync_short_, resync_identify_;
};

// A new exchange's identity.
TReplyLedger::TExchange NewExchange(bool read);

}  // namespace tarnel
