/*
 * Wraps one stored repair record in the plant tree. It reads and writes the record's service,
 * quality and text fields with blank trimming and OEM/ANSI conversion, and rates the repair from
 * the measurements taken before and after it. SetZamers stores both links, sums the per-point
 * ratios with RepairSums and writes a four-character quality text, a letter followed by a percent.
 * GetQualityState and GetQualityPercent read that text back, and the built tree node's image
 * follows it.
 */
#include "plantdb/remont.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "plantdb/agregat.h"
#include "plantdb/norm_grade.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "platform/number_format.h"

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

std::unique_ptr<TRemont> TRemont::Create(TTreeView* view, const TRemontRec& rec, TAgregat* machine, TDateValue date) {
  return std::unique_ptr<TRemont>(new TRemont(view, rec, machine, date));
}

std::string TRemont::GetService() const { return OemToAnsiStr(TrimBlanks(FRec.Service.Get(), 3)); }

void TRemont::SetService(const std::string& service) { FRec.Service.SetPadded(TrimBlanks(AnsiToOemStr(service), 3)); }

int TRemont::GetQualityState() const {
  const std::string q = GetQuality();
  return q.empty() ? 0 : StateMarkOf(static_cast<std::uint8_t>(q[0]));
}

int TRemont::GetQualityPercent() const {
  const std::string q = GetQuality();
  // The percent sits in characters 2 to 4, after the state letter. Blanks around it are dropped,
  // and anything left that is not all digits reads as 0, so a quality of four blanks gives 0.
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
  // Splitting an empty text would yield one empty line, so an empty text has no lines instead. A
  // text that ends in a newline keeps a final empty line.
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

TRepairSums RepairSums(const TReal48* after, const TReal48* before, const Extended* norms, int points) {
  TRepairSums s;
  for (int p = 0; p < points; ++p) {
    const Extended n = norms[p];
    for (int d = 0; d < kDirections; ++d) {
      // Values are laid out point by point, with kDirections values for each point, so point p in
      // direction d sits at index p*kDirections+d.
      const auto i = static_cast<std::size_t>(p * kDirections + d);
      const Extended a = Real48ToExtended(after[i]) / n;
      const Extended b = Real48ToExtended(before[i]) / n;
      // Highest looks only at the after values and starts from 0. Each sum is rounded to a 6-byte
      // real after every addition.
      s.Highest = std::max(s.Highest, a);
      s.After = RoundToReal48(s.After + a);
      s.Before = RoundToReal48(s.Before + b);
    }
  }
  return s;
}

void TRemont::SetZamers(TZamer* before, TZamer* after) {
  FZamerBefore = before;
  FZamerAfter = after;
  // With either measurement missing, the repair is unrated and its quality becomes four blanks.
  if (!before || !after) {
    ClearQuality();
    return;
  }
  const auto* machine = static_cast<const TAgregat*>(FMachine);
  const int points = machine ? machine->PointCount() : 0;
  Extended norms[kMaxPoints];
  for (int p = 1; p <= points; ++p) norms[p - 1] = machine->GetPointNorm(p);
  const TRepairSums sums = RepairSums(after->Section1().Values.data(), before->Section1().Values.data(), norms, points);
  const Extended rmax = sums.Highest, sum_after = sums.After;
  Extended sum_before = sums.Before;
  // A before-sum of 0 is replaced by 0.001 so the ratio stays finite. Any positive after-sum then
  // gives a very large ratio that is stored as 999.
  if (sum_before == 0) sum_before = RoundToReal48(0.001L);
  const Extended q = sum_after / sum_before;
  // A ratio whose percent needs four digits (exactly 10) is stored as the largest
  // three-digit value, never cut to a smaller one.
  const std::int32_t whole = q > 10 ? 999 : std::min(DelphiRound32(q * 100), 999);
  // The letter grades only the highest single after-ratio, while the percent compares the two
  // sums.
  const std::uint8_t letter = StateLetterOf(NormGrade(rmax, kGradeUpFromGood));
  // The letter, then the percent right-aligned in three places (IntToStrWidth), cut to
  // the field's four: spelled in place, as the load rates every repair.
  char digits[16];
  const std::size_t len = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
  char text[4] = {static_cast<char>(letter), ' ', ' ', ' '};
  // For example, 87 has two digits and gets one blank of padding, giving letter, blank, 8, 7. A
  // value of 999 needs no padding.
  const std::size_t pad = len < 3 ? 3 - len : 0;
  std::memcpy(text + 1 + pad, digits, std::min<std::size_t>(len, 3 - pad));
  FRec.Quality.Set(std::string_view(text, 4));
  // The image offset follows the new state. Without a built node, only the record changes.
  if (FNodeBuilt && FNode) SetNodeImage(FNode, kRemontImage + GetQualityState());
}

int TRemont::GetAfterPercent() const {
  if (!FZamerBefore || !FZamerAfter) return 0;
  const Extended m = FZamerAfter->MaxRelativeLevel();
  // Levels above 10 times the norm read as 999.
  return m > 10 ? 999 : DelphiRound32(m * 100);
}

}  // namespace tarnel
