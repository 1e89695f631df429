/*
 * Turns diagnosis results and measured values into what the defect and foundation windows show.
 * MainLevel indexes the flat measurement array point by point, and the lamp, no-diagnosis and
 * magnitude helpers all read through it. ListedDefects and DefectCells supply the rows and cell
 * texts of the defect table. FundDisplay converts a foundation result into lamp states, conclusion
 * codes, percents and two bar series, and FundDefectStr builds one lamp's conclusion line from
 * that display.
 */
#include "diagnosis/diag_display.h"

#include <algorithm>
#include <cmath>

#include "diagnosis/defect_diag.h"
#include "diagnosis/fund_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "platform/number_format.h"

namespace tarnel {

// --- the defect diagnosis window ---------------------------------------------------------

Extended MainLevel(const TZamerValues& values, int p, int e) {
  // The values are point-major with kDirections per point; with three directions, point 2
  // direction 3 is index 5.
  return Real48ToExtended(values[static_cast<std::size_t>((p - 1) * kDirections + (e - 1))]);
}

void FillNoDiagnosis(TDiagResult& r, const TZamerValues& values, int points) {
  // The count is clamped, so a negative count fills nothing and a large one fills at most all
  // points.
  points = std::clamp(points, 0, kMaxPoints);
  for (int p = 1; p <= points; ++p) {
    for (int d = 1; d <= kDefects; ++d) {
      r.Grade(p, d) = 0;
      for (int e = 1; e <= kDirections; ++e) r.Value(p, d, e) = 0;
    }
    // Defect 14 gets grade 1 and takes the whole measured level in each direction.
    r.Grade(p, kNoDiagnosisDefect) = 1;
    for (int e = 1; e <= kDirections; ++e) r.Value(p, kNoDiagnosisDefect, e) = MainLevel(values, p, e);
  }
}

std::array<TPointState, 3> PointLampStates(const TZamerValues& values, int p, Extended norm) {
  return {LevelState(MainLevel(values, p, 1), norm), LevelState(MainLevel(values, p, 2), norm),
          LevelState(MainLevel(values, p, 3), norm)};
}

std::vector<int> ListedDefects(const TDiagResult& r) {
  std::vector<int> out;
  const int points = std::min<int>(r.PointCount, kMaxPoints);
  // Defects are scanned in ascending order, and the scan stops at kShownDefects; a defect is
  // listed once however many points have a grade for it.
  for (int d = 1; d <= kDefects && static_cast<int>(out.size()) < kShownDefects; ++d)
    for (int p = 1; p <= points; ++p)
      if (r.Grade(p, d) != 0) {
        out.push_back(d);
        break;
      }
  return out;
}

std::string DefectLevelText(Extended v) {
  // Both sides are rounded to 48-bit reals, so a level that rounds below 0.1 shows an empty cell.
  if (RoundToReal48(v) < RoundToReal48(0.1L)) return {};
  return RealToStrFmt(v, 4, 1);
}

std::string MeasuredLevelText(Extended v) { return RealToStrFmt(v, 4, 1); }

std::string DefectName(int d) { return LangText(11, d - 1); }

std::array<std::string, 4> DefectCells(const TDiagResult& r, int d, int p) {
  // Group 12 holds a block of five grade texts per defect, indexed by the grade.
  return {LangText(12, 5 * (d - 1) + r.Grade(p, d)), DefectLevelText(r.Value(p, d, 1)),
          DefectLevelText(r.Value(p, d, 2)), DefectLevelText(r.Value(p, d, 3))};
}

TDefectWindowHeights DefectWindowHeights(int rows, int table_top, int foot_height, int button_height) {
  TDefectWindowHeights h;
  // Each row takes its height plus one grid line; a fixed 14 is added under the foot and the
  // buttons.
  h.TableHeight = (kDefectRowHeight + kGridLineWidth) * rows;
  h.FootTop = table_top + h.TableHeight;
  h.ClientHeight = h.FootTop + foot_height + button_height + 14;
  return h;
}

// --- the foundation diagnosis window -----------------------------------------------------

TPointState FundPointState(Extended v) {
  return GradeState(RatioBandGrade(RoundToReal48(v), RoundToReal48(kRatioBandTop)));
}

Extended FundSeriesCoefficient(const std::string& sf) {
  // 'U' is checked first, so a text containing both letters gets 0.8.
  if (sf.find('U') != std::string::npos) return 0.8L;
  if (sf.find('O') != std::string::npos) return 1.3L;
  return 1;
}

TFundDisplay FundDisplay(const TFundDiagResult& r, const TAgregat& machine, const TNssArray& type,
                         const TZamerValues& main, const TZamerValues& second) {
  std::vector<Extended> norms;
  const int points = std::clamp(type.PointCount(), 0, kMaxPoints);
  for (int i = 1; i <= points; ++i) norms.push_back(machine.GetPointNorm(i));
  return FundDisplay(r, machine.GetShaftFund(), type.GetPointCodes(), norms, main, second);
}

TFundDisplay FundDisplay(const TFundDiagResult& r, const std::string& shaft_fund, const std::string& codes,
                         const std::vector<Extended>& norms, const TZamerValues& main, const TZamerValues& second) {
  TFundDisplay out;
  const bool simplified = r.Simplified != 0;
  const int count = std::min<int>(r.Count, kMaxPoints);
  out.States.resize(static_cast<std::size_t>(count));
  out.Conclusions.resize(static_cast<std::size_t>(count));
  out.Percents.resize(static_cast<std::size_t>(count));
  out.Coefficient = FundSeriesCoefficient(shaft_fund);
  for (int n = count - 1; n >= 0; --n) {
    const TFundPointResult& e = r.Points[static_cast<std::size_t>(n)];
    const TPointState point = FundPointState(e.VRatio);
    TPointState fund = psNull;
    std::uint8_t conclusion = 0, percent = 0;
    // In simplified mode the foundation lamp stays null and the conclusion and percent stay 0.
    if (!simplified) {
      fund = e.FundCode == 0 ? psGud : (e.FundCode == 3 ? psBad : psNorm);
      // The conclusion is truncated and clamped to 0..5; the percent is rounded with DelphiRound
      // and clamped to 0..100.
      conclusion = static_cast<std::uint8_t>(std::clamp<Extended>(std::trunc(e.ConclusionCode), 0, 5));
      percent = static_cast<std::uint8_t>(std::clamp<std::int64_t>(DelphiRound(e.Percent), 0, 100));
      // A zero conclusion falls back to the point lamp: 5 when bad, 4 when norm, otherwise it
      // stays 0.
      if (conclusion == 0) {
        if (point == psBad) conclusion = 5;
        if (point == psNorm) conclusion = 4;
      }
    }
    const auto i = static_cast<std::size_t>(n);
    out.States[i] = {fund, point};
    out.Conclusions[i] = conclusion;
    out.Percents[i] = percent;
  }
  out.CaptionText = simplified ? 12 : 13;

  auto magnitude = [](const TZamerValues& v, int p) {
    const Extended a = MainLevel(v, p, 1), b = MainLevel(v, p, 2), c = MainLevel(v, p, 3);
    return std::sqrt(a * a + b * b + c * c);
  };
  // The series follow the type's norms rather than the result count. Full mode divides the vector
  // magnitude by 1.732, about √3, so levels 3, 3, 3 against norm 3 give 1.
  for (std::size_t k = 0; k < norms.size(); ++k) {
    const int p = static_cast<int>(k) + 1;
    const Extended norm = norms[k];
    const Extended s1 = simplified ? MainLevel(main, p, 1) / norm : magnitude(main, p) / norm / 1.732L;
    Extended s2 = 0;
    // Only points coded '1' get a second series value: the ratio divided by the coefficient, times
    // 1.6.
    if (k < codes.size() && codes[k] == '1') {
      const Extended b = simplified ? MainLevel(second, p, 1) / norm : magnitude(second, p) / norm / 1.732L;
      s2 = b / out.Coefficient * 1.6L;
    }
    out.Series1.push_back(RoundToReal48(s1));
    out.Series2.push_back(RoundToReal48(s2));
  }
  out.Razv = codes;
  return out;
}

std::optional<std::string> FundDefectStr(const TFundDisplay& d, int k) {
  if (k <= 0 || k > static_cast<int>(d.Percents.size())) return std::nullopt;
  const auto i = static_cast<std::size_t>(k - 1);
  if (d.Percents[i] == 0) return std::string();
  // Lamp k maps to the k-th '1' in the code string, and p is that character's 1-based position.
  int seen = 0, p = 0;
  for (std::size_t j = 0; j < d.Razv.size(); ++j)
    if (d.Razv[j] == '1' && ++seen == k) {
      p = static_cast<int>(j) + 1;
      break;
    }
  if (p == 0) return std::nullopt;
  std::string s = LangText(15, 9) + std::to_string(p) + LangText(15, 10) + LangText(15, 50 + d.Conclusions[i]) +
                  LangText(15, 11) + std::to_string(d.Percents[i]) + "%.";
  // The finished line is cut to 255 characters.
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace tarnel
