/*
 * Builds the foundation diagnosis summary for the report preview and shows it. FundPreviewLines
 * takes its figures from FundReportFigures and emits numbered sections, drawing both values tables
 * with FundValuesTableLines. QRFundDiagReport fills the header memos and the type's scheme, then
 * passes the summary lines one by one into the template's report memo. Any std::exception raised
 * on the way becomes an error message.
 */
#include "reports/texttable/fund_diag_report.h"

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
#include "reports/content/report_header.h"
#include "reports/texttable/defect_diag_report.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

// Values are stored three per point, one per direction: point p (1-based) and direction d (1..3)
// sit at (p - 1) * 3 + (d - 1), so point 2, direction 3 is element 5.
Extended Value(const TZamerValues& v, int p, int d) {
  return Real48ToExtended(v[static_cast<std::size_t>((p - 1) * 3 + (d - 1))]);
}

std::string Oem(int g, int i) { return AnsiToOemStr(LangText(g, i)); }
std::string Whole(Extended x) { return std::to_string(DelphiRound(x)); }
std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

}  // namespace

// Layout: top rule, point numbers, rule, one row per direction, bottom rule. The label column and
// every point column are 5 wide, so the rules hold 5 and 5 * n box characters.
std::vector<std::string> FundValuesTableLines(const TZamerValues& values, const std::string& mask, int n) {
  const std::string h5(5, box::H);
  const std::string hn(static_cast<std::size_t>(5 * n), box::H);
  std::vector<std::string> out;
  out.push_back(box::TopLeft + h5 + box::TopTee + hn + box::TopRight);
  std::string numbers = box::V + std::string(5, ' ') + box::V;
  for (int p = 1; p <= n; ++p) numbers += CenterInWidth(std::to_string(p), 5);
  out.push_back(numbers + box::V);
  out.push_back(box::LeftTee + h5 + box::Cross + hn + box::RightTee);
  for (int d = 1; d <= 3; ++d) {
    std::string row = box::V + Oem(15, 13 + d) + box::V;
    // A value shows, one decimal in a width of 4, only where the mask has '1' at index p - 1; past
    // the mask's end the cell stays blank.
    for (int p = 1; p <= n; ++p)
      row += static_cast<std::size_t>(p) <= mask.size() && mask[static_cast<std::size_t>(p - 1)] == '1'
                 ? CenterInWidth(AnsiToOemStr(RealToStrFmt(Value(values, p, d), 4, 1)), 5)
                 : std::string(5, ' ');
    out.push_back(row + box::V);
  }
  out.push_back(box::BottomLeft + h5 + box::BottomTee + hn + box::BottomRight);
  return out;
}

// Section numbers come from the heading lambda's counter, so they count only headings actually
// written: without Full the ratio section is number 3.
std::vector<std::string> FundPreviewLines(const TFundDiagResult& r, const TZamer& zamer) {
  const TFundReportFigures f = FundReportFigures(r, zamer);
  std::vector<std::string> out;
  int section = 0;
  auto heading = [&](int text) { out.push_back(AnsiToOemStr(std::to_string(++section)) + Oem(15, text)); };
  auto table = [&](const TZamerValues& v, const std::string& mask) {
    out.emplace_back();
    for (std::string& l : FundValuesTableLines(v, mask, f.Points)) out.push_back(std::move(l));
    out.emplace_back();
  };

  heading(17);
  table(zamer.GetValues(), std::string(kMaxPoints, '1'));
  out.push_back(Oem(15, f.VibrationText(kGradeAtMost)));
  out.emplace_back();
  heading(21);
  table(zamer.GetValues2(), f.FundMask);
  if (f.Full) {
    out.push_back(Oem(15, f.LevelText));

    auto share_lines = [&](const TFundReportFigures::TShares& s) {
      for (std::size_t i = 0; i < f.Elements.size(); ++i) {
        // The name is cut so that the opening quote and the name take at most 21 characters before
        // the closing quote and dash; a 25-character name keeps 20 characters.
        const std::string head = Cut(Cut("\"" + f.Elements[i].Name, 21) + "\"    - ", 28);
        out.push_back(head + AnsiToOemStr(Whole(s.Sum[i]) + " %"));
      }
    };
    // Without entries only the share lists print; BestEntry is a 1-based index into EntryPoint.
    const bool entries = r.Count > 0;
    heading(25);
    share_lines(f.Share1);
    if (entries) {
      out.push_back(Oem(15, 26) + AnsiToOemStr(std::to_string(f.EntryPoint[f.Share1.BestEntry - 1]) + ",") +
                    Oem(15, 27));
      out.push_back(Oem(15, 28) + TrimToWidth(f.ElementName(f.Share1.BestElement), 0) + "\".");
    }
    heading(29);
    if (!LangText(15, 30).empty()) out.push_back(Oem(15, 30));
    share_lines(f.Share2);
    if (entries) {
      out.push_back(Oem(15, 31) + AnsiToOemStr(std::to_string(f.EntryPoint[f.Share2.BestEntry - 1]) + ","));
      out.push_back(Oem(15, 32) + f.ElementName(f.Share2.BestElement) + "\".");
    }
    heading(f.StateHeading);
    // A zero DefectHeading skips the defect section; F is a 1-based index into both EntryPoint and
    // r.Points.
    if (f.DefectHeading) {
      heading(f.DefectHeading);
      out.push_back(
          Oem(15, 38) + AnsiToOemStr(std::to_string(f.EntryPoint[f.F - 1])) + Oem(15, 39) +
          AnsiToOemStr(IntToStrWidth(DelphiRound32(r.Points[static_cast<std::size_t>(f.F - 1)].Percent), 3) + " %."));
      if (f.ConclusionText) out.push_back(Oem(15, f.ConclusionText));
    }
  }
  heading(f.RatioHeading);
  // Each element's name line is followed by its entries, matched by element number in entry order,
  // each with its point number in width 2 and its ratio text.
  for (const auto& el : f.Elements) {
    out.push_back(Cut("- " + el.Name, 22));
    for (std::size_t i = 0; i < f.EntryElement.size(); ++i) {
      if (f.EntryElement[i] != el.Number) continue;
      out.push_back(Oem(15, 46) + AnsiToOemStr(IntToStrWidth(f.EntryPoint[i], 2)) + Oem(15, f.EntryRatioText[i]));
    }
  }
  return out;
}

void QRFundDiagReport(const TFundDiagResult* result, TZamer* zamer) {
  if (!result || !zamer) return;
  try {
    const std::vector<std::string> header = FundHeaderLines(*zamer);
    const std::vector<std::string> body = FundPreviewLines(*result, *zamer);
    const TNssArray& type = *ReportMachineOf(*zamer).GetNss();
    std::unique_ptr<TDiagQR> form = CreateReportTemplate<TDiagQR>();
    if (!form) return;
    form->QRLabel1->Caption = Oem(15, 1);
    form->QRMemo1->Lines.clear();
    form->QRMemo2->Lines.clear();
    // The header must hold twelve lines: the first six go into QRMemo1, the next six into QRMemo2.
    for (std::size_t i = 0; i < 6; ++i) {
      form->QRMemo1->Lines.push_back(AnsiToOemStr(header[i]));
      form->QRMemo2->Lines.push_back(AnsiToOemStr(header[6 + i]));
    }
    form->QRMemo4->Lines = {Oem(15, 7)};
    for (int i = 2; i <= 7; ++i) form->QRMemo4->Lines.push_back(type.GetScheme(i));
    form->QRMemo3->Lines.clear();
    form->BeginReportMemo(form->QRMemo3);
    for (const std::string& line : body) form->AddReportMemoLine(line);
    PrepareAndShowReport(std::move(form), LangText(15, 8));
  } catch (const std::exception& e) {
    // Nothing may escape into the window's event.
    LangMessageDlg(e.what(), mtError, mbOK, 0);
  }
}

}  // namespace tarnel
