#include "plantdb/remont.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "plantdb/agregat.h"
#include "platform/number_format.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/norm_grade.h"

namespace tarnel {

TRemont::TRemont(TTreeView* view, const TRemontRec& rec, TAgregat* machine)
    : TRemont(view, rec, machine, ParseDateKey(rec.Date.Get())) {}

TRemont::TRemont(TTreeView* view, const TRemontRec& rec, TAgregat* machine, TDateValue date)
    : TRepair(view, machine), FRec(rec) {
  FDateValue = date;
}

std::unique_ptr<TRemont> TRemont::CreateNew(TTreeView* view, const TRemontRec& rec, TTreeNode* parent,
                                            TAgregat* machine) {
  std::unique_ptr<TRemont> r(new TRemont(view, rec, machine));
  r->BuildInitialNode(parent);
  return r;
}

std::unique_ptr<TRemont> TRemont::Create(TTreeView* view, const TRemontRec& rec, TAgregat* machine) {
  return std::unique_ptr<TRemont>(new TRemont(view, rec, machine));
}

std::unique_ptr<TRemont> TRemont::Create(TTreeView* view, const TRemontRec& rec, TAgregat* machine,
                                         TDateValue date) {
  return std::unique_ptr<TRemont>(new TRemont(view, rec, machine, date));
}

std::string TRemont::GetService() const { return OemToAnsiStr(TrimBlanks(FRec.Service.Get(), 3)); }

void TRemont::SetService(const std::string& service) { FRec.Service.SetPadded(TrimBlanks(AnsiToOemStr(service), 3)); }

int TRemont::GetQualityState() const {
  const std::string q = GetQuality();
  if (q.empty()) return 0;
  switch (static_cast<std::uint8_t>(q[0])) {
    case kStateBad:
      return 3;
    case kStateAcceptable:
      return 2;
    case kStateGood:
      return 1;
    default:
      return 0;
  }
}

int TRemont::GetQualityPercent() const {
  const std::string q = GetQuality();
  if (q.size() < 2) return 0;
  const std::string digits = TrimBlanks(q.substr(1, 3), 3);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

std::vector<std::string> TRemont::GetLines() const {
  std::vector<std::string> lines;
  const std::string text = FRec.Text.Get();
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find('\n', from);
    lines.push_back(
        OemToAnsiStr(TrimBlanks(text.substr(from, at == std::string::npos ? std::string::npos : at - from), 3)));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (text.empty()) lines.clear();
  return lines;
}

void TRemont::SetLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += AnsiToOemStr(TrimBlanks(lines[i], 3));
  }
  SetRemontText(FRec, joined);
  if (TZavod* z = GetZavod()) z->SetModified();
}

void TRemont::ClearQuality() {
  FRec.Quality.Set("    ");
  if (FNodeBuilt && FNode) SetNodeImage(FNode, kRemontImage);
}

namespace {

// Every partial sum through RoundToReal48, its range checks and all.
TRepairSums RepairSumsChecked(const TReal48* after, const TReal48* before, const Extended* norms, int points) {
  TRepairSums s;
  for (int p = 0; p < points; ++p) {
    const Extended n = norms[p];
    for (int d = 0; d < kDirections; ++d) {
      const auto i = static_cast<std::size_t>(p * kDirections + d);
      const Extended a = Real48ToExtended(after[i]) / n;
      const Extended b = Real48ToExtended(before[i]) / n;
      s.Highest = std::max(s.Highest, a);
      s.After = RoundToReal48(s.After + a);
      s.Before = RoundToReal48(s.Before + b);
    }
  }
  return s;
}

// The scale of a 6-byte real's integer significand by its exponent byte, and 0 for the
// byte 0: the value of a nonnegative one is the product, zero included, without a test.
constexpr auto kScaleOrZero = [] {
  auto scale = kReal48Scale;
  scale[0] = 0;
  return scale;
}();

// The load rates every repair, and RoundToReal48's range checks are most of the work.
// Most ratings need none of them: with no value negative, a sum never falls, so it
// stays below 2^126 when it ends there; and it stays 0 or at least 2^-127 when every
// nonzero value over its norm is that large, which its exponent byte tells (the value
// is at least 2^(e - 129), the norm below 2^(k + 1) for its binary exponent k). Those
// sums are the same operations on the same values as with the checks; any other
// rating is made again with them. N ratings over the same points and norms (repairs of
// one machine) are made side by side: each is a long chain of dependent sums, and the
// processor works on the chains together.
template <int N>
void RepairSumsOf(const TReal48* const* after, const TReal48* const* before, const Extended* norms, int points,
                  TRepairSums* out) {
  const auto checked = [&] {
    for (int j = 0; j < N; ++j) out[j] = RepairSumsChecked(after[j], before[j], norms, points);
  };
  Extended highest_norm = 0;
  for (int p = 0; p < points; ++p) {
    if (!(norms[p] > 0 && norms[p] < 0x1p100L)) return checked();
    highest_norm = std::max(highest_norm, norms[p]);
  }
  const int k = static_cast<int>(BitsOf(highest_norm).SignExp & 0x7FFF) - 16383;
  Extended sum_after[N], sum_before[N];
  // The lowest nonzero exponent byte less one (255 while there is none), and the sign
  // bits, of zeros too: a negative zero only sends the rating the checked road.
  unsigned lowest[N], signs[N];
  for (int j = 0; j < N; ++j) sum_after[j] = sum_before[j] = 0, lowest[j] = 255, signs[j] = 0;
  const auto look = [](const TReal48& v, unsigned& low, unsigned& sign) {
    low = std::min(low, static_cast<unsigned>(static_cast<std::uint8_t>(v.b[0] - 1)));
    sign |= v.b[5];
  };
  const auto value = [](const TReal48& v) {
    return static_cast<Extended>(Real48Significand(v)) * kScaleOrZero[v.b[0]];
  };
  for (int p = 0; p < points; ++p) {
    const Extended n = norms[p];
    for (int d = 0; d < kDirections; ++d) {
      const auto i = static_cast<std::size_t>(p * kDirections + d);
#pragma GCC unroll 2
      for (int j = 0; j < N; ++j) {
        look(after[j][i], lowest[j], signs[j]);
        look(before[j][i], lowest[j], signs[j]);
        sum_after[j] = RoundToReal48InRange(sum_after[j] + value(after[j][i]) / n);
        sum_before[j] = RoundToReal48InRange(sum_before[j] + value(before[j][i]) / n);
      }
    }
  }
  for (int j = 0; j < N; ++j) {
    if ((signs[j] & 0x80) || static_cast<int>(lowest[j]) + 1 < k + 3 || !(sum_after[j] < 0x1p126L) ||
        !(sum_before[j] < 0x1p126L)) {
      out[j] = RepairSumsChecked(after[j], before[j], norms, points);
      continue;
    }
    // The highest value over its norm, apart, which leaves the x87 registers to the
    // sums: no value is negative, so a point's highest quotient is that of its highest
    // value (a rounded division keeps the order), and the highest value is the one of
    // the highest exponent byte and significand.
    Extended highest = 0;
    for (int p = 0; p < points; ++p) {
      const TReal48* top = &after[j][static_cast<std::size_t>(p * kDirections)];
      std::uint64_t top_key = 0;
      for (int d = 0; d < kDirections; ++d) {
        const TReal48& v = after[j][static_cast<std::size_t>(p * kDirections + d)];
        const std::uint64_t key = (std::uint64_t{v.b[0]} << 40) | static_cast<std::uint64_t>(Real48Significand(v));
        if (key > top_key) top_key = key, top = &v;
      }
      highest = std::max(highest, value(*top) / norms[p]);
    }
    out[j] = {highest, sum_after[j], sum_before[j]};
  }
}

}  // namespace

TRepairSums RepairSums(const TReal48* after, const TReal48* before, const Extended* norms, int points) {
  TRepairSums s;
  RepairSumsOf<1>(&after, &before, norms, points, &s);
  return s;
}

void RepairSumsOfTwo(const TReal48* const* after, const TReal48* const* before, const Extended* norms, int points,
                     TRepairSums* out) {
  RepairSumsOf<2>(after, before, norms, points, out);
}

void TRemont::SetZamers(TZamer* before, TZamer* after) {
  FZamerBefore = before;
  FZamerAfter = after;
  if (!before || !after) {
    ClearQuality();
    return;
  }
  Extended norms[kMaxPoints];
  const int points = PointNorms(norms);
  TakeRating(RepairSums(after->Section1().Values.data(), before->Section1().Values.data(), norms, points));
}

void TRemont::SetZamersOfTwo(TRemont& first, TZamer* before1, TZamer* after1, TRemont& second, TZamer* before2,
                             TZamer* after2) {
  if (!before1 || !after1 || !before2 || !after2 || first.FMachine != second.FMachine) {
    first.SetZamers(before1, after1);
    second.SetZamers(before2, after2);
    return;
  }
  first.FZamerBefore = before1;
  first.FZamerAfter = after1;
  second.FZamerBefore = before2;
  second.FZamerAfter = after2;
  Extended norms[kMaxPoints];
  const int points = first.PointNorms(norms);
  const TReal48* after[2] = {after1->Section1().Values.data(), after2->Section1().Values.data()};
  const TReal48* before[2] = {before1->Section1().Values.data(), before2->Section1().Values.data()};
  TRepairSums sums[2];
  RepairSumsOfTwo(after, before, norms, points, sums);
  first.TakeRating(sums[0]);
  second.TakeRating(sums[1]);
}

int TRemont::PointNorms(Extended* norms) const {
  const auto* machine = static_cast<const TAgregat*>(FMachine);
  const int points = machine ? machine->PointCount() : 0;
  for (int p = 1; p <= points; ++p) norms[p - 1] = machine->GetPointNorm(p);
  return points;
}

void TRemont::TakeRating(const TRepairSums& sums) {
  const Extended rmax = sums.Highest, sum_after = sums.After;
  Extended sum_before = sums.Before;
  if (sum_before == 0) sum_before = RoundToReal48(0.001L);
  const Extended q = sum_after / sum_before;
  // A ratio whose percent needs four digits (exactly 10) is stored as the largest
  // three-digit value, never cut to a smaller one.
  const std::int32_t whole = q > 10 ? 999 : std::min(DelphiRound32(q * 100), 999);
  const TNormGrade grade = NormGrade(rmax, kGradeUpFromGood);
  const std::uint8_t letter = grade == ngBad ? kStateBad : grade == ngAcceptable ? kStateAcceptable : kStateGood;
  // The letter, then the percent right-aligned in three places (IntToStrWidth), cut to
  // the field's four: spelled in place, as the load rates every repair.
  char digits[16];
  const std::size_t len = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
  char text[4] = {static_cast<char>(letter), ' ', ' ', ' '};
  const std::size_t pad = len < 3 ? 3 - len : 0;
  std::memcpy(text + 1 + pad, digits, std::min<std::size_t>(len, 3 - pad));
  FRec.Quality.Set(std::string_view(text, 4));
  if (FNodeBuilt && FNode) SetNodeImage(FNode, kRemontImage + GetQualityState());
}

int TRemont::GetAfterPercent() const {
  if (!FZamerBefore || !FZamerAfter) return 0;
  const Extended m = FZamerAfter->MaxRelativeLevel();
  return m > 10 ? 999 : DelphiRound32(m * 100);
}

}  // namespace tarnel
