/*
 * Lays out the repair services report as pages of memo lines in a TZQRForm. Each repair row
 * becomes two lines, built by placing its fields at fixed columns of a template text. A page is
 * closed once it passes kPageLines lines and the next page starts with the heading lines again.
 * When any row is linked, the average lines are appended at the end.
 */
#include "reports/texttable/repair_services_report.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zavod.h"
#include "platform/text/compare.h"
#include "reports/report_lists.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

// Checked after each row's lines are added, so a page can run a row plus its closing line past
// this count.
constexpr std::size_t kPageLines = 51;

}  // namespace

std::vector<std::string> RepairServiceLines(const TRepairServiceRow& row) {
  const std::string templ = AnsiToOemStr(LangText(8, 44));
  std::string l1 = templ, l2 = templ;
  const std::string ws = AnsiToOemStr(row.Workshop);
  PutAtColumn(l1, 3, ws.substr(0, 20));
  PutAtColumn(l1, 26, AnsiToOemStr(row.Name));
  if (ws.size() > 20) PutAtColumn(l2, 3, ws.substr(20));
  PutAtColumn(l2, 26, AnsiToOemStr(row.TechIndex));
  PutAtColumn(l2, 48, AnsiToOemStr(row.Date));
  // Quality and after values are placed only for linked rows; otherwise the template's blanks
  // stay.
  if (row.Linked) {
    PutAtColumn(l2, 64, IntToStrWidth(row.Quality, 3));
    PutAtColumn(l2, 78, IntToStrWidth(row.After, 3));
  }
  return {l1, l2};
}

std::vector<std::vector<std::string>> RepairServicesPreviewPages(const TRepairServicesReport& r) {
  auto head = [](std::vector<std::string>& m) {
    m.push_back(LangText(8, 39));
    for (int i : {40, 41, 42, 46}) m.push_back(AnsiToOemStr(LangText(8, i)));
    m.push_back(LangText(8, 43));
  };
  std::vector<std::vector<std::string>> pages(1);
  head(pages.back());
  for (std::size_t i = 0; i < r.Rows.size(); ++i) {
    for (std::string& l : RepairServiceLines(r.Rows[i])) pages.back().push_back(std::move(l));
    const bool last = i + 1 == r.Rows.size();
    // An overfull page gets the closing line and, if rows remain, a new page with the heading. A
    // page that still has room gets text 43 between rows or text 45 after the last row.
    if (pages.back().size() > kPageLines) {
      pages.back().push_back(LangText(8, 45));
      if (!last) {
        pages.emplace_back();
        head(pages.back());
      }
    } else {
      pages.back().push_back(LangText(8, last ? 45 : 43));
    }
  }
  if (r.Linked > 0) {
    pages.back().emplace_back();
    // If the last page is already full, the averages go on a fresh page, which has no heading.
    if (pages.back().size() > kPageLines) pages.emplace_back();
    pages.back().push_back(AnsiToOemStr(LangText(8, 38) + r.AverageQuality()));
    pages.back().push_back(AnsiToOemStr(LangText(8, 47) + r.AverageAfter()));
  }
  return pages;
}

void QRRepairServicesReport(const std::string& service_name, TZavod* zavod) {
  if (!zavod) return;
  const TRepairServicesReport r = SelectRepairServices(service_name, *zavod);
  std::unique_ptr<TZQRForm> form = CreateReportTemplate<TZQRForm>();
  if (!form) return;
  form->QRLabel4->Caption = AnsiToOemStr(LangText(8, 36) + service_name);
  form->QRMemo1->Lines.clear();
  form->QRMemo2->Lines.clear();
  // Each page after the first goes into a new child band memo that starts a new page.
  form->FillReportMemoPages(form->QRMemo3, RepairServicesPreviewPages(r));
  PrepareAndShowReport(std::move(form), LangText(8, 37));
}

}  // namespace tarnel
