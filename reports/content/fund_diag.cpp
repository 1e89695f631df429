/*
 * Reduces a TFundDiagResult to the figures and text indices a report prints. FundReportFigures
 * reads the machine's type for the point count, point codes and point map, and takes the largest
 * main-measurement ratio over all points. It maps each result entry to its point's element and
 * sums each element's shares, tracking the entry with the largest share. From the maxima over the
 * entries it then picks the level, state, defect, conclusion and ratio texts. FundHeaderLines
 * gives the header captions followed by the machine's values and the measurement date.
 */
#include "reports/content/fund_diag.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "diagnosis/fund_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/number_format.h"
#include "reports/content/defect_diag.h"
#include "reports/content/report_header.h"

namespace tarnel {

namespace {

Extended Value(const TZamerValues& v, int p, int d) {
  // Values are stored three per point, so point 2 direction 3 is index (2-1)*3+2 = 5.
  return Real48ToExtended(v[static_cast<std::size_t>((p - 1) * 3 + (d - 1))]);
}

}  // namespace

std::string TFundReportFigures::ElementName(int number) const {
  for (const TElement& e : Elements)
    if (e.Number == number) return e.Name;
  return {};
}

TFundReportFigures FundReportFigures(const TFundDiagResult& r, const TZamer& zamer) {
  const TAgregat& machine = ReportMachineOf(zamer);
  const TNssArray& type = *machine.GetNss();
  TFundReportFigures f;
  f.Points = std::clamp(type.PointCount(), 0, kMaxPoints);
  f.Full = r.Simplified == 0;
  f.FundMask = PadRight(type.GetPointCodes(), kMaxPoints);
  // Entries beyond kMaxPoints are ignored throughout.
  const int count = std::min<int>(r.Count, kMaxPoints);

  const TZamerValues main = zamer.GetValues();
  for (int p = 1; p <= f.Points; ++p)
    for (int d = 1; d <= 3; ++d) f.R1 = std::max(f.R1, Value(main, p, d) / machine.GetPointNorm(p));

  const std::string map = type.GetPointMap();
  for (int i = 0; i < count; ++i) {
    const auto p = static_cast<int>(r.Points[static_cast<std::size_t>(i)].PointNo);
    f.EntryPoint.push_back(p);
    // A point outside the type belongs to no element.
    const bool known = p >= 1 && p <= f.Points && static_cast<std::size_t>(p) <= map.size();
    const char m = known ? map[static_cast<std::size_t>(p - 1)] : '0';
    f.EntryElement.push_back(m >= '0' && m <= '9' ? m - '0' : 0);
  }
  const int elements = std::min(type.ElementCount(), kMaxElements);
  for (int e = 1; e <= elements; ++e) {
    const TElementEntry el = ElementEntryOf(machine, e);
    // Elements coded 'K' are left out, so the numbers in Elements can have gaps.
    if (el.Code != 'K') f.Elements.push_back({e, el.TypeName});
  }

  auto shares = [&](auto member, TFundReportFigures::TShares& s) {
    for (const auto& el : f.Elements) {
      Extended sum = 0;
      for (int i = 0; i < count; ++i) {
        if (f.EntryElement[static_cast<std::size_t>(i)] != el.Number) continue;
        const Extended v = r.Points[static_cast<std::size_t>(i)].*member;
        sum += v;
        // Compared against the current best before it is updated. Ties go to the later entry
        // because of >=, and the best runs across all elements, not per element.
        if (v >= r.Points[static_cast<std::size_t>(s.BestEntry - 1)].*member) {
          s.BestEntry = i + 1;
          s.BestElement = el.Number;
        }
      }
      s.Sum.push_back(sum);
    }
  };
  shares(&TFundPointResult::MainShare, f.Share1);
  shares(&TFundPointResult::FundShare, f.Share2);

  for (int i = 0; i < count; ++i) {
    const TFundPointResult& e = r.Points[static_cast<std::size_t>(i)];
    f.M3 = std::max(f.M3, e.MagnitudeRatio);
    // Strictly greater, so the first entry with the highest code sets F.
    if (e.FundCode > f.M4) {
      f.M4 = e.FundCode;
      f.F = i + 1;
    }
    f.M6 = std::max(f.M6, e.VRatio);
    f.EntryRatioText.push_back(46 + RatioBandGrade(e.VRatio));
  }
  // e.g. an M3 of 2.0 falls in the middle band and gives 23.
  f.LevelText = f.M3 < 1.6L ? 22 : f.M3 < 2.5L ? 23 : 24;
  f.StateHeading = f.M4 == 3 ? 33 : f.M4 == 0 ? 34 : 35;
  // The defect heading and conclusion appear only when the highest code is non-zero and its
  // entry's percent exceeds 20; conclusion codes 1..3 map to texts 42..40.
  if (f.M4 > 0 && r.Points[static_cast<std::size_t>(f.F - 1)].Percent > 20) {
    f.DefectHeading = f.M4 == 3 ? 36 : 37;
    const auto c = static_cast<int>(r.Points[static_cast<std::size_t>(f.F - 1)].ConclusionCode);
    if (c >= 1 && c <= 3) f.ConclusionText = 43 - c;
  }
  f.RatioHeading = 42 + RatioBandGrade(f.M6);
  return f;
}

std::vector<std::string> FundHeaderLines(const TZamer& zamer) {
  std::vector<std::string> lines;
  // Captions 2..6 of group 15 and text 31/7, then the machine's values.
  for (int i = 2; i <= 6; ++i) lines.push_back(LangText(15, i));
  lines.push_back(LangText(31, 7));
  for (std::string& v : MachineHeaderValues(ReportMachineOf(zamer))) lines.push_back(std::move(v));
  // Then the measurement date in display form and an empty last line.
  lines.insert(lines.end(), {StoredDateToDisplay(zamer.GetDate()), std::string()});
  return lines;
}

}  // namespace tarnel
