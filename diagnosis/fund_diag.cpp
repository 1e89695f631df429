/*
 * Compares, at each foundation point of a machine type, the main value block of a measurement with
 * its second block and fills a TFundDiagResult. CheckFundData decides from the second block
 * whether the full comparison (code 1), only the V ratio (code 2) or nothing can run. DiagnoseFund
 * then runs FundDiagFull or FundDiagSimple over the point list from FoundationPoints. FundDiagFull
 * builds 1-based series per direction, classes each entry with FundProfileCode and turns the
 * profile differences into a percent through FundPercentOfRaw. CheckAndDiagnoseFund wraps both
 * steps with the user messages.
 */
#include "diagnosis/fund_diag.h"

#include <cmath>
#include <string>
#include <vector>

#include "diagnosis/diag_scheme.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"

namespace tarnel {
namespace {

// Direction indices into the value blocks and into the working series, whose index 0 stays unused.
constexpr int V = 1, P = 2, O = 3;

// The foundation points: point numbers whose code character is "1".
std::vector<int> FoundationPoints(const TNssArray& type) {
  const int points = SchemePointCount(type);
  const std::string codes = SchemeSection(type.GetScheme(0), 'f', static_cast<std::size_t>(points));
  std::vector<int> out;
  // Character i (0-based) of the code string describes point i + 1, so codes "0110" give points 2
  // and 3.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == '1') out.push_back(static_cast<int>(i) + 1);
  return out;
}

bool Contains(const std::string& s, char c) { return s.find(c) != std::string::npos; }

struct TCoefficients {
  Extended K, K2;
};
TCoefficients FoundationCoefficients(const std::string& shaft_fund) {
  if (Contains(shaft_fund, 'N')) return {0.55L, 1.0L};
  if (Contains(shaft_fund, 'O')) return {0.7L, 1.3L};
  return {0.4L, 0.8L};
}

Extended R48(Extended x) { return RoundToReal48(x); }
Extended Val(const TZamerRec& r, int point, int dir) { return Real48ToExtended(r.Value(point, dir)); }

void FundDiagSimple(const TAgregat& machine, const std::vector<int>& pts, const TZamerRec& a, const TZamerRec& b,
                    TFundDiagResult& r) {
  const Extended k = FoundationCoefficients(machine.GetShaftFund()).K;
  for (std::size_t n = 0; n < pts.size(); ++n) {
    const Extended av = Val(a, pts[n], V), bv = Val(b, pts[n], V);
    TFundPointResult& e = r.Points[n];
    // A zero main V gives 0.1 when the second V is also zero and 10 otherwise, so nothing is
    // divided by zero. Example: main 2, second 1.2 and K 0.4 give 1.2 / 2 / 0.4 = 1.5.
    e.VRatio = av != 0 ? R48(bv / av / k) : bv == 0 ? R48(0.1L) : 10;
    e.PointNo = pts[n];
  }
  r.Count = static_cast<std::uint8_t>(pts.size());
  r.Simplified = 1;
}

void FundDiagFull(const TAgregat& machine, const std::vector<int>& pts, const TZamerRec& za, const TZamerRec& zb,
                  TFundDiagResult& r) {
  const auto [k, k2] = FoundationCoefficients(machine.GetShaftFund());
  const int count = static_cast<int>(pts.size());
  // Working series, 1-based: [direction][n] for the main and the second block.
  std::array<std::array<Extended, kMaxPoints + 2>, 4> a{}, b{};
  std::array<Extended, kMaxPoints + 2> norm{}, mag_a{}, mag_b{};
  for (int n = 1; n <= count; ++n) {
    const int i = pts[static_cast<std::size_t>(n - 1)];
    for (int d = V; d <= O; ++d) {
      a[d][n] = Val(za, i, d);
      b[d][n] = Val(zb, i, d);
    }
    norm[n] = machine.GetPointNorm(i);
    // The magnitude is the root of the sum of squares of V, P and O; for example 3, 4 and 0 give
    // 5.
    mag_a[n] = R48(std::sqrt(a[V][n] * a[V][n] + a[P][n] * a[P][n] + a[O][n] * a[O][n]));
    mag_b[n] = R48(std::sqrt(b[V][n] * b[V][n] + b[P][n] * b[P][n] + b[O][n] * b[O][n]));
  }

  // Profile codes, sums and differences.
  std::array<std::array<int, kMaxPoints + 2>, 4> prof_a{}, prof_b{};
  std::array<int, kMaxPoints + 2> sum_a{}, sum_b{}, diff{};
  for (int d = V; d <= O; ++d)
    for (int n = 1; n <= count; ++n) {
      // Passing the address of entry 1 lets FundProfileCode read series entry i as x[i - 1].
      prof_a[d][n] = FundProfileCode(&a[d][1], count, n);
      prof_b[d][n] = FundProfileCode(&b[d][1], count, n);
    }
  // The profile codes of a point are summed over the three directions (3..12), and their absolute
  // main-to-second differences are summed too (0..9).
  for (int n = 1; n <= count; ++n)
    for (int d = V; d <= O; ++d) {
      sum_a[n] += prof_a[d][n];
      sum_b[n] += prof_b[d][n];
      diff[n] += std::abs(prof_a[d][n] - prof_b[d][n]);
    }

  Extended total_a = 0, total_b = 0;
  for (int n = 1; n <= count; ++n) {
    total_a += mag_a[n];
    total_b += mag_b[n];
  }
  for (int n = 1; n <= count; ++n) {
    TFundPointResult& e = r.Points[static_cast<std::size_t>(n - 1)];
    // A zero second magnitude gives 1 when the main one is zero too, else 10.
    e.MagnitudeRatio = mag_b[n] != 0 ? R48(mag_a[n] / mag_b[n] / k2) : mag_a[n] == 0 ? 1 : 10;
    e.VRatio = a[V][n] != 0 ? R48(b[V][n] / a[V][n] / k) : b[V][n] == 0 ? R48(0.1L) : 10;
    e.PointNo = pts[static_cast<std::size_t>(n - 1)];
    e.FundCode = 0;
    e.ConclusionCode = 0;
    e.MainShare = total_a > 0 ? R48(mag_a[n] / total_a * 100) : 0;
    e.FundShare = total_b > 0 ? R48(mag_b[n] / total_b * 100) : 0;
  }

  // Foundation state: the first point of the greatest second-block profile sum.
  if (count > 0) {
    // The strict comparison keeps the earliest point on a tie. FundCode becomes 1 only there, and
    // only when its main sum is below its second sum. Each point then gains 2 where its second
    // magnitude exceeds the main one, so FundCode ranges over 0..3.
    int m = 1;
    for (int n = 2; n <= count; ++n)
      if (sum_b[n] > sum_b[m]) m = n;
    if (sum_a[m] < sum_b[m]) r.Points[static_cast<std::size_t>(m - 1)].FundCode = 1;
  }
  for (int n = 1; n <= count; ++n)
    if (mag_b[n] > mag_a[n]) r.Points[static_cast<std::size_t>(n - 1)].FundCode += 2;

  // Conclusions: the tests run P, O, V, a later one overwriting an earlier.
  struct TTest {
    int Dir;
    Extended F, G;
    int Code;
  };
  const TTest tests[] = {{P, 2.0L, 1.6L, 3}, {O, 2.2L, 2.0L, 2}, {V, 1.8L, 1.5L, 1}};
  for (int n = 1; n <= count; ++n)
    for (const TTest& t : tests) {
      const auto& s = b[t.Dir];
      const auto& y = a[t.Dir];
      // At the first and the last point the neighbour test holds outright through n == 1 or n ==
      // count; inside the series, one neighbour satisfying it is enough.
      const bool peak_second = n == 1 || s[n] > t.F * s[n - 1] || n == count || s[n] > t.F * s[n + 1];
      const bool main_level = n == 1 || y[n] < t.G * y[n - 1] || n == count || y[n] > t.G * y[n + 1];
      // A conclusion needs a peak (4) in the second block's profile, no peak in the main block's
      // profile, and a second-block value above the point's norm. The V test runs last, so it wins
      // when several tests match.
      if (peak_second && prof_b[t.Dir][n] == 4 && prof_a[t.Dir][n] < 4 && main_level && s[n] > norm[n])
        r.Points[static_cast<std::size_t>(n - 1)].ConclusionCode = t.Code;
    }

  // Percent.
  for (int n = 1; n <= count; ++n) {
    Extended mean;
    // The neighbours' differences are weighted by 0.2, and at either end the single neighbour
    // counts twice. Example with diffs 2, 4, 0: point 1 gives 2 + 0.2 * 2 * 4 = 3.6, and point 2
    // gives 4 + 0.2 * (2 + 0) = 4.4.
    if (count == 1)
      mean = diff[n];
    else if (n == 1)
      mean = diff[1] + 0.2L * 2 * diff[2];
    else if (n == count)
      mean = diff[n] + 0.2L * 2 * diff[n - 1];
    else
      mean = diff[n] + 0.2L * (diff[n - 1] + diff[n + 1]);
    const Extended base = mag_b[n] / (k * norm[n] * 1.58L);
    Extended ratio;
    // A zero main V with a nonzero second V forces the ratio to 100, so raw becomes 1500 times
    // mean. Since mean is either 0 or at least 0.2, the percent is then either 0 or 100.
    if (a[V][n] != 0)
      ratio = base * (b[V][n] / a[V][n]) / (k + 0.3L);
    else
      ratio = b[V][n] != 0 ? 100 : base / (k + 0.3L);
    r.Points[static_cast<std::size_t>(n - 1)].Percent = R48(FundPercentOfRaw(ratio * mean * 15));
  }
  r.Count = static_cast<std::uint8_t>(count);
  r.Simplified = 0;
}

}  // namespace

// Example: raw 60 gives (60 - 20) * 100 / 80 = 50. Raw 30 gives 12.5, which is below 20 and so
// becomes 0. Raw 36 gives exactly 20, which stays.
Extended FundPercentOfRaw(Extended raw) {
  if (raw > 100) return 100;
  const Extended p = (raw - 20) * 100 / 80;
  return p < 20 ? 0 : p;
}

int FundProfileCode(const Extended* x, int count, int n) {
  auto at = [&](int i) { return x[i - 1]; };
  // A missing neighbour at an end counts as lower, so a one-entry series is a peak (4). Example
  // for 1, 3, 2: entry 1 rises (3), entry 2 peaks (4) and entry 3 falls (2).
  const bool left = n == 1 || at(n) > at(n - 1);
  const bool right = n == count || at(n) > at(n + 1);
  if (left && right) return 4;
  if (left && (n == count || at(n) <= at(n + 1))) return 3;
  if ((n == 1 || at(n) <= at(n - 1)) && right) return 2;
  return 1;
}

std::uint8_t CheckFundData(const TAgregat& machine, const TNssArray* type, const TZamerRec& main,
                           const TZamerRec& second) {
  (void)main;
  // A missing type reports 1, and DiagnoseFund then produces no result for it.
  if (!type) return 1;
  std::uint8_t code = 1;
  // The first foundation point with a zero second-block V returns 3 at once. A zero P or O only
  // lowers the code to 2, and the vertical-shaft check (4) applies only while the code is still 1.
  for (int i : FoundationPoints(*type)) {
    if (Val(second, i, V) == 0) return 3;
    if (Val(second, i, P) == 0 || Val(second, i, O) == 0) code = 2;
  }
  if (code == 1 && type->HasShaftDir() && Contains(machine.GetShaftFund(), 'Y')) return 4;
  return code;
}

std::uint8_t CheckFundData(const TZamer& zamer) {
  const auto* machine = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  // A measurement whose machine is not a TAgregat also reports 1, and DiagnoseFund gives no result
  // for it.
  if (!machine) return 1;
  return CheckFundData(*machine, machine->GetNss(), zamer.Section1(), zamer.Section2());
}

void DiagnoseFund(const TAgregat& machine, const TNssArray* type, const TZamerRec& main, const TZamerRec& second,
                  std::unique_ptr<TFundDiagResult>& result) {
  // Clearing the result first means every early return leaves the caller with none.
  result.reset();
  if (!type || SchemePointCount(*type) == 0) return;
  const std::uint8_t code = CheckFundData(machine, type, main, second);
  // Codes 3 and 4 end here. Code 1 never reaches FundDiagFull with a vertical shaft, because
  // CheckFundData reports 4 in that case.
  if (code != 1 && code != 2) return;
  // The simplified evaluation computes nothing for a vertical shaft.
  if (code == 2 && type->HasShaftDir() && Contains(machine.GetShaftFund(), 'Y')) return;
  const std::vector<int> pts = FoundationPoints(*type);
  auto r = std::make_unique<TFundDiagResult>();
  if (code == 1)
    FundDiagFull(machine, pts, main, second, *r);
  else
    FundDiagSimple(machine, pts, main, second, *r);
  result = std::move(r);
}

void DiagnoseFund(const TZamer& zamer, std::unique_ptr<TFundDiagResult>& result) {
  result.reset();
  const auto* machine = dynamic_cast<const TAgregat*>(zamer.GetMachine());
  if (!machine) return;
  DiagnoseFund(*machine, machine->GetNss(), zamer.Section1(), zamer.Section2(), result);
}

std::unique_ptr<TFundDiagResult> CheckAndDiagnoseFund(const TZamer& zamer) {
  switch (CheckFundData(zamer)) {
    case 3:
      LangMessageDlg(LangText(1, 44), mtError, mbOK | mbHelp, 48);
      return nullptr;
    case 4:
      LangMessageDlg(LangText(1, 43), mtError, mbOK | mbHelp, 47);
      return nullptr;
    case 2:
      // Code 2 asks the user first and returns none on cancel; code 1 and any other code go
      // straight on.
      if (LangMessageDlg(LangText(1, 45), mtInformation, mbOK | mbCancel | mbHelp, 49) == mrCancel) return nullptr;
      break;
    default:
      break;
  }
  std::unique_ptr<TFundDiagResult> result;
  DiagnoseFund(zamer, result);
  // This message also follows the missing-type case and the simplified vertical-shaft case, where
  // the check passed but DiagnoseFund returned none.
  if (!result) LangMessageDlg(LangText(1, 12), mtError, mbOK | mbHelp, 46);
  return result;
}

}  // namespace tarnel
