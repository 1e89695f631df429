/*
 * Builds the passport for the report preview from PassportContent: captions and values go into two
 * memos, repairs are numbered in two more, PassportPointLines draws the point table line by line
 * with box characters, and the conclusion shows the overall state and the lowest percent.
 */
#include "reports/texttable/passport_report.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "reports/report_lists.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

// Inner width of the element cell; for a text centred in 20 columns, a bar and a blank on each
// side give 24, the width of the empty cell's bar, 22 blanks and bar.
constexpr int kCellWidth = 20;
// More repairs than this push the following band onto a new page.
constexpr std::size_t kRepairsOnFirstPage = 26;

}  // namespace

std::vector<std::string> PassportPointLines(const TPassportReport& r) {
  const std::string V(1, box::V);
  // Texts 20, 22 and 24 go in as stored, the others converted.
  std::vector<std::string> out{AnsiToOemStr(LangText(5, 19) + r.LastZamerDate),
                               LangText(5, 20),
                               AnsiToOemStr(LangText(5, 21)),
                               LangText(5, 22),
                               AnsiToOemStr(LangText(5, 23)),
                               LangText(5, 24)};
  // Points of no kind get blanks as wide as text 28, keeping the columns aligned.
  const std::size_t kind_width = LangText(5, 28).size();
  for (const TPassportPoint& p : r.Points) {
    std::string cell;
    // Only an element's first point names the element.
    if (!p.FirstOfElement) {
      cell = V + std::string(22, ' ') + V;
    } else if (p.ElementText.empty()) {
      cell = V + " " + CenterInWidth(p.ElementName, kCellWidth) + " " + V;
    } else if (p.ElementName.size() + 2 + p.ElementText.size() + 1 <= kCellWidth) {
      cell = V + " " + CenterInWidth(p.ElementName + " (" + p.ElementText + ")", kCellWidth) + " " + V;
    } else {
      out.push_back(V + " " + CenterInWidth(p.ElementName, kCellWidth) + LangText(5, 26));
      cell = V + " " + CenterInWidth("(" + p.ElementText + ")", kCellWidth) + " " + V;
    }
    const std::string kind = p.Kind == 'S'   ? AnsiToOemStr(LangText(5, 28))
                             : p.Kind == 'K' ? AnsiToOemStr(LangText(5, 29))
                                             : std::string(kind_width, ' ');
    const std::string state = AnsiToOemStr(LangText(5, PassportStateText(p.State, true)));
    // The norm is cut to four characters; the percent goes in as stored.
    out.push_back(cell + "   " + IntToStrWidth(p.Point, 2) + "  " + V + kind + " " + V + "  " +
                  RealToStr1(4, p.Norm).substr(0, 4) + " " + V + " " + state + " " + V + std::string(7, ' ') +
                  AnsiToOemStr(p.Percent) + "%" + std::string(8, ' ') + V);
  }
  out.push_back(LangText(5, 25));
  return out;
}

void QRPassportReport(TAgregat* agregat) {
  // A null machine shows nothing.
  if (!agregat) return;
  const TPassportReport r = PassportContent(*agregat);
  std::unique_ptr<TReportForm> form = CreateReportTemplate<TReportForm>();
  if (!form) return;
  form->QRMemo1->Lines.clear();
  form->QRMemo2->Lines.clear();
  for (const std::string& s : r.Captions) form->QRMemo1->Lines.push_back(AnsiToOemStr(s));
  for (const std::string& s : r.Values) form->QRMemo2->Lines.push_back(AnsiToOemStr(s));
  // The repairs caption prints only when there are repairs.
  form->QRLabel3->Caption = r.Repairs.empty() ? std::string() : AnsiToOemStr(LangText(5, 27));
  form->QRMemo6->Lines.clear();
  form->QRMemo7->Lines.clear();
  for (std::size_t i = 0; i < r.Repairs.size(); ++i) {
    form->QRMemo6->Lines.push_back(AnsiToOemStr(LangText(5, 18) + std::to_string(i + 1)));
    form->QRMemo7->Lines.push_back(AnsiToOemStr(r.Repairs[i].Date + " (" + r.Repairs[i].Service + ")"));
  }
  form->ChildBand2->ForceNewPage = r.Repairs.size() > kRepairsOnFirstPage;
  form->QRMemo4->Lines = PassportPointLines(r);
  form->QRLabel1->Caption = AnsiToOemStr(LangText(5, 33));
  form->QRMemo3->Lines = {AnsiToOemStr(LangText(5, 37) + r.ConclusionDate), AnsiToOemStr(LangText(5, 38))};
  form->QRMemo5->Lines = {AnsiToOemStr(LangText(5, PassportStateText(r.OverallState))),
                          std::to_string(r.LowestPercent) + "%"};
  PrepareAndShowReport(std::move(form), LangText(5, 39));
}

}  // namespace tarnel
