#include "import/link/link_ledger.h"

#include <algorithm>
#include <map>

#include "import/link/link_protocol.h"

namespace tarnel {

void TReplyLedger::Sent(std::size_t reply_len, const TExchange& exchange, const std::vector<std::uint8_t>& frame) {
  if (!exchange.read) ++epoch_;
  owed_.push_back({reply_len, exchange, {}, frame, epoch_});
}

bool TReplyLedger::SameQuestion(const TOwed& e, std::uint64_t awaited) const {
  if (!e.exchange.read || !e.known.empty() || e.request.empty()) return false;
  for (const TOwed& a : owed_)
    if (a.exchange.id == awaited)
      return a.exchange.read && a.exchange.session == e.exchange.session && a.length == e.length &&
             a.epoch == e.epoch && a.request == e.request;
  return false;
}

TReplyLedger::TJudgement TReplyLedger::Judge(bool ended, std::uint64_t awaited) const {
  const std::size_t n = came.size();
  for (std::size_t i = 0; i < owed_.size(); ++i) {
    const TOwed& e = owed_[i];
    const bool asked_again = e.exchange.id != awaited && SameQuestion(e, awaited);
    const bool own = e.exchange.id == awaited || asked_again;
    if (n < e.length) {
      // Still coming unless the bytes already differ or nothing more comes.
      const bool differs = !e.known.empty() && !std::equal(came.begin(), came.end(), e.known.begin());
      if (!differs && !ended) return {TVerdict::Wait, 0, i};
    } else {
      const bool fits = e.known.empty() ? CheckReply(came.data(), e.length)
                                        : std::equal(e.known.begin(), e.known.end(), came.begin());
      if (fits) return {own ? TVerdict::Take : TVerdict::Drop, e.length, i, asked_again};
    }
    // A command that changes the instrument, answered short.
    if (!e.exchange.read && e.length > kLinkReplySize && n >= kLinkReplySize && CheckReply(came.data(), kLinkReplySize))
      return {own ? TVerdict::Short : TVerdict::Drop, kLinkReplySize, i};
  }
  return {TVerdict::Stray, n, 0};
}

void TReplyLedger::Commit(const TJudgement& j) {
  if (j.verdict == TVerdict::Wait || j.verdict == TVerdict::Stray) return;
  const std::vector<std::uint8_t> reply(came.begin(), came.begin() + static_cast<std::ptrdiff_t>(j.length));
  came.erase(came.begin(), came.begin() + static_cast<std::ptrdiff_t>(j.length));
  const TOwed paid = owed_[j.entry];
  owed_.erase(owed_.begin(), owed_.begin() + static_cast<std::ptrdiff_t>(j.entry) + 1);
  // The other sends of a read answered: their copies hold these bytes. Not where
  // the reply may be the earlier read's: the awaited read's own sends then stay as
  // unanswered as that one was, so that a later read of the same question takes
  // what they bring in its turn.
  if (!paid.exchange.read || j.verdict == TVerdict::Short || j.asked_again) return;
  for (TOwed& e : owed_)
    if (e.known.empty() &&
        (e.exchange.id == paid.exchange.id ||
         (e.exchange.read && e.exchange.session == paid.exchange.session && e.length == paid.length &&
          e.epoch == paid.epoch && !e.request.empty() && e.request == paid.request)))
      e.known = reply;
}

namespace {
std::map<std::string, TReplyLedger>& Ledgers() {
  static std::map<std::string, TReplyLedger> ledgers;
  return ledgers;
}
}  // namespace

TReplyLedger& LedgerOf(const std::string& line) { return Ledgers()[line]; }

TReplyLedger::TExchange NewExchange(bool read, std::uint64_t session) {
  static std::uint64_t last = 0;
  return {++last, read, session};
}

std::uint64_t NewLinkSession() {
  static std::uint64_t last = 0;
  return ++last;
}

void ForgetOwedReplies() { Ledgers().clear(); }

}  // namespace tarnel
