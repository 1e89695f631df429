/*
 * Turns a defect diagnosis result and its measurement into report material. Element entries are
 * parsed from the machine's counted-string records. DefectCategory sorts the 13 reported defects
 * into coupling, element and point kinds, which the grade and line helpers filter on.
 * DefectDiagPoints gathers each point's peak, norm, element and percent once. The state and
 * percent helpers then read those figures for the whole machine, an element or a point. The
 * parameter helpers read the measurement's extra block and skip zero values.
 */
#include "reports/content/defect_diag.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "diagnosis/defect_diag.h"
#include "diagnosis/diag_display.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/inifile.h"
#include "platform/text/shortstring.h"
#include "reports/content/report_header.h"

namespace tarnel {

namespace {

constexpr int kReportDefects = 13;  // 14 and 15 have no category
bool NonZero(const TReal48& v) { return Real48ToExtended(v) != 0; }

}  // namespace

// --- per-point figures, verdicts, percents ------------------------------------------

TElementEntry ParseElementEntry(std::string_view entry) {
  // A counted string of the type code and the element's own name.
  const std::size_t len = entry.empty() ? 0 : std::min<std::size_t>(static_cast<unsigned char>(entry[0]), 16);
  // The first byte gives the body's length, capped at 16, and the body follows it. For example,
  // bytes 3,'P','a','b' give code 'P' and name "ab". An empty entry gives an empty body, hence
  // code ' '.
  const std::string body(entry.substr(std::min<std::size_t>(1, entry.size()), len));
  TElementEntry r;
  r.Code = body.empty() ? ' ' : body[0];
  r.Name = TrimToWidth(body.size() > 1 ? body.substr(1) : std::string(), 0);
  // The type name comes from the element table by code; it is empty without a GlobalBase or for an
  // unknown code.
  const TNaimRec* naim = GlobalBase ? GlobalBase->FindNaim(r.Code) : nullptr;
  r.TypeName = naim ? naim->Name.Get() : std::string();
  return r;
}

TElementEntry ElementEntryOf(const TAgregat& machine, int e) {
  const std::string all = machine.GetElements();
  // Entries lie kElementEntry bytes apart; an e past the stored entries parses as an empty entry.
  const std::size_t at = static_cast<std::size_t>(e - 1) * kElementEntry;
  return ParseElementEntry(at < all.size() ? std::string_view(all).substr(at, kElementEntry) : std::string_view());
}

int DefectCategory(int d) {
  // Defects 1..3 are coupling, 4, 5, 7 and 8 element, and 6 and 9..13 point defects. Any d outside
  // 1..13 gets category 0.
  static constexpr int kCategory[kReportDefects] = {1, 1, 1, 2, 2, 3, 2, 2, 3, 3, 3, 3, 3};
  return d >= 1 && d <= kReportDefects ? kCategory[d - 1] : 0;
}

bool NumberedGrade(int d, int g) { return (d == 4 && g == 1) || (d == 5 && (g == 1 || g == 3)) || (d == 7 && g == 1); }

// Four grade texts per defect in group 10, so defect 2 at grade 3 is index 4+2 = 6.
int GradeTextIndex(int d, int g) { return 4 * (d - 1) + (g - 1); }

const std::string& GradeText(int d, int g) { return LangText(10, GradeTextIndex(d, g)); }

std::vector<TGrade> PointGrades(const TDiagResult& r, int p) {
  std::vector<TGrade> out;
  for (int d = 1; d <= kReportDefects; ++d) {
    const int g = r.Grade(p, d);
    if (DefectCategory(d) == 3 && g > 0) out.push_back({d, g});
  }
  return out;
}

std::vector<std::string> ElementDefectLines(const TDiagResult& r, const TDefectDiagPoints& pts, int e,
                                            const std::function<std::string(int, int, int)>& line) {
  std::vector<std::string> lines;
  for (int p = 1; p <= pts.Count; ++p) {
    // Only the points whose map digit names element e.
    if (pts.Element[p] != e) continue;
    for (int d = 1; d <= kReportDefects; ++d) {
      const int g = r.Grade(p, d);
      if (DefectCategory(d) != 2 || g <= 0) continue;
      std::string l = line(d, g, p);
      // A line already written, e.g. the same defect and grade at two points when the writer
      // ignores the point, is kept once at its first position.
      if (std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(std::move(l));
    }
  }
  return lines;
}

bool IsLatestZamer(const TZamer& zamer, const TAgregat& machine) {
  // Compares stored date forms, so any measurement dated on the machine's last measurement day
  // counts as latest.
  return zamer.GetDate() == DisplayToStoredDate(machine.LastZamerDateText());
}

bool HasCouplingDefect(const TDiagResult& r, int n) {
  // Scans every point 1..n, wider than the pairs CouplingLines reports, so a grade at point 1 or
  // point n alone still counts.
  for (int p = 1; p <= n; ++p)
    for (int d = 1; d <= kReportDefects; ++d)
      if (DefectCategory(d) == 1 && r.Grade(p, d) > 0) return true;
  return false;
}

std::vector<TCouplingLine> CouplingLines(const TDiagResult& r, int n) {
  std::vector<TCouplingLine> out;
  for (int d = 1; d <= kReportDefects; ++d) {
    if (DefectCategory(d) != 1) continue;
    // The second point of a reported pair does not start another one.
    for (int p = 2; p < n - 1;) {
      const int g = r.Grade(p, d);
      if (g > 0) {
        out.push_back({d, g, p});
        p += 2;
      } else {
        p += 1;
      }
    }
  }
  return out;
}

std::vector<TDefectParamLine> DefectParamLines(const TZamer& zamer, int n) {
  std::vector<TDefectParamLine> out;
  const TZamerParams x = zamer.GetExtra();
  // A zero value gives no line; each other value is followed by its unit text from group 20.
  auto add = [&](const TReal48& value, const std::string& name, int unit, bool cut_name) {
    if (!NonZero(value)) return;
    out.push_back({name, RealToStr1(0, Real48ToExtended(value)) + " " + LangText(20, unit), cut_name});
  };
  const TReal48* process[] = {&x.InletTemp, &x.OutletTemp, &x.OilTemp,      &x.InletPressure, &x.OutletPressure,
                              &x.Flow,      &x.MotorPower, &x.MotorCurrent, &x.Voltage,       &x.RotorSpeed};
  // Order: three temperatures, one bearing temperature per point, two pressures, flow (unit 42
  // plus FlowUnit), four values with units 45..48, then density.
  for (int i = 0; i < 3; ++i) add(*process[i], LangText(20, 29 + i), 40, true);
  for (int p = 1; p <= n; ++p)
    add(x.BearingTemp[static_cast<std::size_t>(p - 1)], LangText(9, 49) + " " + std::to_string(p), 40, true);
  for (int i = 3; i < 5; ++i) add(*process[i], LangText(20, 29 + i), 41, false);
  add(*process[5], LangText(20, 34), 42 + x.FlowUnit, false);
  for (int i = 6; i < 10; ++i) add(*process[i], LangText(20, 29 + i), 39 + i, false);
  add(x.Density, LangText(20, 39), 49, false);
  return out;
}

TDefectDiagPoints DefectDiagPoints(const TZamer& zamer) {
  const TAgregat& machine = ReportMachineOf(zamer);
  const TNssArray& type = *machine.GetNss();
  TDefectDiagPoints pts;
  // Clamped to 0..kMaxPoints so the point arrays, sized kMaxPoints+1 and indexed from 1, stay in
  // bounds.
  pts.Count = std::clamp(type.PointCount(), 0, kMaxPoints);
  const std::string map = type.GetPointMap();
  const TZamerValues values = zamer.GetValues();
  for (int p = 1; p <= pts.Count; ++p) {
    pts.Peak[p] = std::max({MainLevel(values, p, 1), MainLevel(values, p, 2), MainLevel(values, p, 3)});
    pts.Norm[p] = machine.GetPointNorm(p);
    const char m = static_cast<std::size_t>(p) <= map.size() ? map[static_cast<std::size_t>(p - 1)] : ' ';
    // A missing or non-digit map character puts the point in element 0.
    pts.Element[p] = m >= '0' && m <= '9' ? m - '0' : 0;
    const std::string percent = machine.GetPointPercent(p);
    const std::optional<std::int32_t> value = ParseDelphiInt(percent);
    if (!value)
      throw TReportDataError("the percent \"" + percent + "\" of point " + std::to_string(p) + " is no number");
    pts.Percent[p] = *value;
  }
  return pts;
}

int DefectStateIndex(const TDefectDiagPoints& pts, char kind, std::string_view mode, int index) {
  Extended worst = 0;
  for (int p = 1; p <= pts.Count; ++p) {
    const bool counts = kind == 'A' || (kind == 'M' && pts.Element[p] == index) || (kind == 'P' && p == index);
    // Points with a zero norm are left out; when no point counts, the worst ratio stays 0.
    if (counts && pts.Norm[p] != 0) worst = std::max(worst, pts.Peak[p] / pts.Norm[p]);
  }
  // Each grade step moves two texts down from 24, and the short form is the next index: a grade of
  // 1 gives 22 in mode "full" and 23 otherwise.
  const int base = 24 - 2 * NormGrade(worst, kGradeUpFromGood);
  return mode == "full" ? base : base + 1;
}

std::string DefectStateText(const TDefectDiagPoints& pts, char kind, std::string_view mode, int index) {
  return LangText(9, DefectStateIndex(pts, kind, mode, index));
}

std::string DefectPercentText(const TDefectDiagPoints& pts, char kind, int index) {
  // A point's own percent, or 0 for an index outside 1..Count.
  if (kind == 'P') return IntToStrWidth(index >= 1 && index <= pts.Count ? pts.Percent[index] : 0, 3);
  int percent = 100;
  for (int p = 1; p <= pts.Count; ++p)
    if (kind == 'A' || pts.Element[p] == index) percent = std::min(percent, pts.Percent[p]);
  return IntToStrWidth(percent, 3);
}

bool ZamerHasParams(const TZamer& zamer) {
  const TZamerParams x = zamer.GetExtra();
  for (const TReal48* v : {&x.InletTemp, &x.OutletTemp, &x.OilTemp, &x.InletPressure, &x.OutletPressure, &x.Flow,
                           &x.MotorPower, &x.MotorCurrent, &x.Voltage, &x.RotorSpeed})
    if (NonZero(*v)) return true;
  // Bearing temperatures are checked only for the machine's points.
  const int n = std::clamp(ReportMachineOf(zamer).GetNss()->PointCount(), 0, kMaxPoints);
  for (int p = 1; p <= n; ++p)
    if (NonZero(x.BearingTemp[static_cast<std::size_t>(p - 1)])) return true;
  // A non-zero flow unit counts even when every value is zero.
  return NonZero(x.Density) || x.FlowUnit != 0;
}

}  // namespace tarnel
