#include "import/link/link_ledger.h"

#include <algorithm>
#include <cstring>

#include "import/link/link_protocol.h"

namespace tarnel {

namespace {
constexpr char kPrefix[] = "ZQ#";
constexpr std::size_t kPrefixSize = 3;

// The bytes there so far agree with the prefix.
bool PrefixAgrees(const std::vector<std::uint8_t>& came) {
  const std::size_t n = std::min(came.size(), kPrefixSize);
  return std::memcmp(came.data(), kPrefix, n) == 0;
}
}  // namespace

void TReplyLedger::Sent(std::size_t reply_len, const TExchange& exchange, const std::vector<std::uint8_t>& frame,
                        std::uint32_t now_ms, std::uint32_t life_ms) {
  Expire(now_ms);
  const bool identify = frame.size() == kLinkCommandSize && frame[3] == lcIdentify &&
                        std::memcmp(frame.data(), kPrefix, kPrefixSize) == 0 && reply_len == kLinkDeviceInfoSize;
  owed_.push_back({reply_len, exchange, {}, now_ms, life_ms, identify});
}

void TReplyLedger::Expire(std::uint32_t now_ms) {
  std::erase_if(owed_, [now_ms](const TOwed& e) { return now_ms - e.life_from_ms >= e.life_ms; });
}

bool TReplyLedger::Fits(const TOwed& e, std::size_t length) const {
  if (e.prefixed && length == e.length && !PrefixAgrees(came)) return false;
  return CheckReply(came.data(), length);
}

TReplyLedger::TJudgement TReplyLedger::Judge(bool ended, std::uint64_t awaited) const {
  const std::size_t n = came.size();
  for (std::size_t i = 0; i < owed_.size(); ++i) {
    const TOwed& e = owed_[i];
    const bool own = e.exchange.id == awaited;
    if (n < e.length) {
      // Still coming unless the bytes already differ or nothing more comes.
      const bool differs =
          e.known.empty() ? e.prefixed && !PrefixAgrees(came) : !std::equal(came.begin(), came.end(), e.known.begin());
      if (!differs && !ended) return {TVerdict::Wait, 0, i};
    } else {
      const bool fits = e.known.empty() ? Fits(e, e.length) : std::equal(e.known.begin(), e.known.end(), came.begin());
      if (fits) return {own ? TVerdict::Take : TVerdict::Drop, e.length, i};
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
  // A whole reply after a send's spoiled one: the spoiled bytes were that send's, so
  // this is the reply of the exchange's last send.
  if (paid.spoiled && j.verdict == TVerdict::Take) {
    for (std::size_t k = owed_.size(); k-- > j.entry + 1;)
      if (owed_[k].exchange.id == paid.exchange.id && owed_[k].known.empty()) {
        owed_.erase(owed_.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      }
  }
  // The unknown entries before it can no longer come; copies stay until their bytes
  // do, but for a settling request's: its sends were the last owed when they went,
  // so in order their replies come before any later request's.
  std::size_t i = 0;
  std::erase_if(owed_, [&i, &j](const TOwed& e) {
    const std::size_t at = i++;
    return at == j.entry || (at < j.entry && (e.known.empty() || e.exchange.settler));
  });
  const bool answered = j.verdict != TVerdict::Drop;
  Heard(last_came);
  for (TOwed& e : owed_) {
    if (e.exchange.id != paid.exchange.id || !e.known.empty()) continue;
    // The other sends of a read answered: their copies hold these bytes. Those of a
    // command are owed still, their bytes unknown.
    if (paid.exchange.read && j.verdict != TVerdict::Short)
      e.known = reply;
    else if (answered)
      e.orphan = true;
  }
}

void TReplyLedger::DropSpoiled(std::uint64_t awaited) {
  came.clear();
  // Only the oldest debt can have sent them.
  if (!owed_.empty() && owed_.front().exchange.id == awaited && owed_.front().known.empty())
    owed_.front().spoiled = true;
}

void TReplyLedger::Heard(std::uint32_t now_ms) {
  last_came = now_ms;
  for (TOwed& e : owed_)
    if (static_cast<std::int32_t>(now_ms - e.life_from_ms) > 0) e.life_from_ms = now_ms;
}

bool TReplyLedger::Clouds(const TOwed& e, std::size_t reply_len, std::uint64_t own, bool copies) {
  if (e.exchange.id == own || (!copies && !e.known.empty())) return false;
  return e.length == reply_len || (!e.exchange.read && e.length > kLinkReplySize && reply_len == kLinkReplySize);
}

bool TReplyLedger::Clouded(std::size_t reply_len, std::uint64_t own, bool copies) const {
  return std::any_of(owed_.begin(), owed_.end(), [&](const TOwed& e) { return Clouds(e, reply_len, own, copies); });
}

std::uint32_t TReplyLedger::CloudedFor(std::size_t reply_len, std::uint64_t own, std::uint32_t now_ms,
                                       bool copies) const {
  std::uint32_t most = 0;
  for (const TOwed& e : owed_)
    if (Clouds(e, reply_len, own, copies))
      most = std::max(most, e.life_ms - std::min(e.life_ms, now_ms - e.life_from_ms));
  return most;
}

bool TReplyLedger::Orphaned() const {
  return std::any_of(owed_.begin(), owed_.end(), [](const TOwed& e) { return e.orphan; });
}

TReplyLedger::TExchange TReplyLedger::Resync(std::size_t reply_len) {
  TExchange& x = reply_len == kLinkDeviceInfoSize ? resync_identify_ : resync_short_;
  // Its sends settle the line only while they are the last things owed: a reply to
  // any of them then comes after every other debt.
  const auto first =
      std::find_if(owed_.begin(), owed_.end(), [&x](const TOwed& e) { return x.id != 0 && e.exchange.id == x.id; });
  const bool last =
      first != owed_.end() && std::all_of(first, owed_.end(), [&x](const TOwed& e) { return e.exchange.id == x.id; });
  if (!last) {
    x = NewExchange(true);
    x.settler = true;
  }
  return x;
}

TReplyLedger::TExchange NewExchange(bool read) {
  static std::uint64_t last = 0;
  return {++last, read};
}

}  // namespace tarnel
