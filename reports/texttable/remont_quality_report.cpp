/*
 * Builds the repair quality protocol for the preview from two measurements and an optional repair,
 * and shows it in a TDiagQR template. QRValuesTable draws one box table of per-point values and
 * returns the worst state among the points. RemontQualityPreviewLines puts together the body: a
 * table and a state line for each measurement, the defect sections, then the repair lines.
 * QRRemontQualityReport fills the header memos, the scheme memo and the body memo, then hands the
 * form on to be prepared and shown. Any std::exception raised on the way ends in an error dialog.
 */
#include "reports/texttable/remont_quality_report.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "reports/content/report_header.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

// The preview's values table counts a ratio of exactly 1 as acceptable.
constexpr TGradeRule kQualityGradeRule{true, false, ngGood};

// A language text of group g, converted with AnsiToOemStr to the code page that the preview's
// lines use.
std::string Oem(int g, int i) { return AnsiToOemStr(LangText(g, i)); }
std::string Display(const std::string& stored) { return StoredDateToDisplay(stored); }

}  // namespace

std::uint8_t QRValuesTable(int first, int last, const std::vector<Extended>& norms, std::vector<std::string>& out,
                           const TZamer& zamer) {
  // An empty range appends nothing and reports state 0.
  if (first > last) return 0;
  const int n = last - first + 1;
  // The points' side is one leading blank plus a 5-wide cell per point, so 4 points take 21
  // horizontal characters.
  const std::string hn(static_cast<std::size_t>(5 * n + 1), box::H);
  const std::string h5(5, box::H);
  const TZamerValues v = zamer.GetValues();
  // Values are stored flat, three per point: value d of point p sits at (p-1)*3+(d-1), so point 2,
  // value 3 is index 5. The measurement must hold at least last*3 values.
  auto value = [&](int p, int d) { return Real48ToExtended(v[static_cast<std::size_t>((p - 1) * 3 + (d - 1))]); };
  out.push_back(box::TopLeft + h5 + box::TopTee + hn + box::TopRight);
  std::string numbers = box::V + std::string(5, ' ') + box::V + " ";
  for (int p = first; p <= last; ++p) numbers += CenterInWidth(std::to_string(p), 5);
  out.push_back(numbers + box::V);
  out.push_back(box::LeftTee + h5 + box::Cross + hn + box::RightTee);
  // One row for each of the three values, with its label taken from texts 4 to 6 of group 14.
  for (int d = 1; d <= 3; ++d) {
    std::string row = box::V + Oem(14, 3 + d) + box::V + " ";
    for (int p = first; p <= last; ++p) row += CenterInWidth(AnsiToOemStr(RealToStr1(4, value(p, d))), 5);
    out.push_back(row + box::V);
  }
  std::uint8_t worst = 0;
  std::string marks = box::V + Oem(14, 7) + " " + box::V + " ";
  for (int p = first; p <= last; ++p) {
    // The point's largest value divided by its norm. norms is indexed from point 1, so it must
    // hold at least last entries.
    const Extended r = std::max({value(p, 1), value(p, 2), value(p, 3)}) / norms[static_cast<std::size_t>(p - 1)];
    // Under kQualityGradeRule a ratio of exactly 1 grades as state 2.
    const std::uint8_t s = NormGrade(r, kQualityGradeRule);
    // State 3 picks text 8 and state 2 picks text 9. Any other state, 0 and 1 included, picks text
    // 10.
    marks += Oem(14, s == 3 ? 8 : s == 2 ? 9 : 10);
    worst = std::max(worst, s);
  }
  out.push_back(marks + box::V);
  out.push_back(box::BottomLeft + h5 + box::BottomTee + hn + box::BottomRight);
  const std::string comment = zamer.GetComment();
  // The comment line is added only when something is left after trimming.
  if (!TrimToWidth(comment, 0).empty()) out.push_back(Oem(14, 14) + TrimToWidth(comment, 0));
  return worst;
}

std::vector<std::string> RemontQualityPreviewLines(const TZamer& before, const TZamer& after, const TRemont* remont) {
  const TAgregat& machine = ReportMachineOf(before);
  // The point count is clamped to 0..kMaxPoints, so norms and the tables never go past that limit.
  const int n = std::clamp(machine.GetNss()->PointCount(), 0, kMaxPoints);
  std::vector<Extended> norms;
  for (int p = 1; p <= n; ++p) norms.push_back(machine.GetPointNorm(p));
  const TRemontQualityContent c = RemontQualityContent(before, after, remont);
  std::vector<std::string> out;
  // The same block is written for the before measurement and then for the after one: date line,
  // table, blank line, state line, blank line.
  for (const TZamer* z : {&before, &after}) {
    out.push_back(Oem(14, 13) + AnsiToOemStr(Display(z->GetDate())));
    const std::uint8_t s = QRValuesTable(1, n, norms, out, *z);
    out.emplace_back();
    // A state outside 1..3 (0 when there are no points) prints no state line, but both blank lines
    // stay.
    if (s >= 1 && s <= 3) out.push_back(Oem(14, 0) + Oem(14, s));
    out.emplace_back();
  }
  // Each defect section is written only when it has lines, and it ends with a blank line.
  auto section = [&](const std::vector<TRemontQualityContent::TDefectLine>& lines, int heading) {
    if (lines.empty()) return;
    out.push_back(Oem(14, heading));
    for (const auto& d : lines) out.push_back("  " + AnsiToOemStr(RemontDefectText(d)));
    out.emplace_back();
  };
  section(c.Gone, 15);
  section(c.Same, 16);
  section(c.New, 17);
  // In repair mode only the first repair is printed, so Repairs must then hold at least one entry.
  if (c.RepairMode) {
    const auto& r = c.Repairs.front();
    out.push_back(AnsiToOemStr(LangText(14, 22) + r.Date + LangText(14, 19) + r.Service));
    out.push_back(Oem(14, 23));
    for (const std::string& l : r.Lines) out.push_back(AnsiToOemStr("   " + l));
    out.emplace_back();
    // The first character of Quality is the letter state, and an empty Quality tests a blank. The
    // line is printed only when QualityLetterState returns a nonzero state.
    if (const int s = QualityLetterState(r.Quality.empty() ? ' ' : r.Quality[0]))
      out.push_back(Oem(14, 20) + Oem(14, s));
    // Characters 1 to 3 of Quality are the percentage, so "X123" gives "123 %". The min keeps the
    // start inside an empty string.
    out.push_back(Oem(14, 21) + AnsiToOemStr(r.Quality.substr(std::min<std::size_t>(1, r.Quality.size()), 3) + " %"));
  } else if (!c.Repairs.empty()) {
    out.push_back(Oem(14, 18));
    for (const auto& r : c.Repairs) {
      out.push_back(AnsiToOemStr("  - " + r.Date + LangText(14, 19) + r.Service));
      // Four blanks in Quality mean the repair has no rating, so both quality lines are skipped.
      if (r.Quality != "    ") {
        // The state is raised to at least 1, so an unknown letter still prints a state text.
        out.push_back("   " + Oem(14, 20) + Oem(14, std::max(1, QualityLetterState(r.Quality[0]))));
        out.push_back("   " + Oem(14, 21) + AnsiToOemStr(r.Quality.substr(1, 3) + " %"));
      }
    }
    out.emplace_back();
  }
  return out;
}

void QRRemontQualityReport(TZamer* before, TZamer* after, TRemont* remont) {
  // Without both measurements nothing is shown.
  if (!before || !after) return;
  try {
    const std::vector<std::string> body = RemontQualityPreviewLines(*before, *after, remont);
    // The content is computed a second time here for the header memos and the title.
    const TRemontQualityContent c = RemontQualityContent(*before, *after, remont);
    const TNssArray& type = *ReportMachineOf(*before).GetNss();
    std::unique_ptr<TDiagQR> form = CreateReportTemplate<TDiagQR>();
    if (!form) return;
    form->QRMemo1->Lines.clear();
    form->QRMemo2->Lines.clear();
    for (const std::string& s : c.Labels) form->QRMemo1->Lines.push_back(AnsiToOemStr(s));
    for (const std::string& s : c.Values) form->QRMemo2->Lines.push_back(AnsiToOemStr(s));
    form->QRMemo4->Lines = {Oem(15, 7)};
    for (int i = 2; i <= 7; ++i) form->QRMemo4->Lines.push_back(type.GetScheme(i));
    form->QRMemo3->Lines.clear();
    // Restarts the continuation count, so the body spills into new page memos after 45 lines and
    // then after every 55.
    form->BeginReportMemo(form->QRMemo3);
    for (const std::string& line : body) form->AddReportMemoLine(line);
    form->QRLabel1->Caption = AnsiToOemStr(c.Title);
    // The form is moved away here and must not be touched after this call.
    PrepareAndShowReport(std::move(form), c.Title);
  } catch (const std::exception& e) {
    // A failure anywhere in building the report becomes an error dialog instead of leaving this
    // function.
    LangMessageDlg(e.what(), mtError, mbOK, 0);
  }
}

}  // namespace tarnel
