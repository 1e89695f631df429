/*
 * Lays out the machine list for the report preview. MachineListLines fills one machine's two lines
 * from the row template at fixed columns, MachineListPreviewPages groups them into pages under
 * per-workshop titles and column headers, and QRMachineListReport selects the rows, fills the
 * plant and workshop captions and hands the pages to the template.
 */
#include "reports/texttable/machine_list_report.h"

#include <algorithm>
#include <memory>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "reports/report_lists.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

namespace {

void PutCentred(std::string& line, std::size_t first, std::size_t last, const std::string& text) {
  const std::size_t width = last - first + 1;
  const std::string t = text.substr(0, width);
  PutAtColumn(line, first + (width - t.size()) / 2, t);
}

}  // namespace

std::array<std::string, 2> MachineListLines(const TMachineListRow& row) {
  std::string l1 = LangText(32, 20), l2 = LangText(32, 20);
  PutAtColumn(l1, 2, row.Name);
  PutAtColumn(l2, 2, row.TechIndex);
  PutCentred(l2, 22, 26, std::to_string(row.Zamers));
  // With no measurements eight blanks keep the date column empty.
  PutAtColumn(l2, 28, row.Zamers > 0 ? row.LastDate : std::string(8, ' '));
  PutAtColumn(l2, 37, row.State);
  PutCentred(l2, 44, 47, std::to_string(row.MinPercent));
  PutCentred(l2, 49, 52, std::to_string(row.Points));
  PutCentred(l2, 54, 59, std::to_string(row.Power));
  PutCentred(l2, 61, 69, std::to_string(row.EngineSpeed));
  PutCentred(l2, 71, 79, std::to_string(row.MechSpeed));
  return {AnsiToOemStr(l1), AnsiToOemStr(l2)};
}

std::vector<std::vector<std::string>> MachineListPreviewPages(const TMachineListReport& r) {
  const std::string& separator = LangText(32, 19);
  const std::string& bottom = LangText(32, 21);
  // Eight header lines, texts 12 to 19; texts 12, 14 and 19 go in as stored, the others are
  // converted.
  auto header = [](std::vector<std::string>& m) {
    for (int i = 12; i <= 19; ++i) {
      const bool as_stored = i == 12 || i == 14 || i == 19;
      m.push_back(as_stored ? LangText(32, i) : AnsiToOemStr(LangText(32, i)));
    }
  };
  std::vector<std::vector<std::string>> pages(1);
  const std::size_t n = r.Rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::string>* m = &pages.back();
    const TAgregat& a = *r.Rows[i].Machine;
    // Workshops are told apart by comparing neighbouring rows, so rows of one workshop must be
    // adjacent.
    const bool new_workshop = i == 0 || a.GetZeh() != r.Rows[i - 1].Machine->GetZeh();
    if (new_workshop) {
      if (i > 0) {
        // A page holding only the eight header lines was just opened by a break; it is cleared so
        // the new workshop's title and header replace them. Otherwise the bottom rule closes the
        // previous workshop's table on the same page.
        if (m->size() == 8)
          m->clear();
        else
          m->push_back(bottom);
      }
      if (!r.IsWorkshop) {
        const std::string title = MachineListWorkshopTitle(a);
        // The title is centred on the width of text 12, a negative lead becoming zero: 80 against
        // 30 characters gives 25 blanks after the leading one.
        const int lead = (static_cast<int>(LangText(32, 12).size()) - static_cast<int>(title.size())) / 2;
        m->push_back(AnsiToOemStr(" " + std::string(static_cast<std::size_t>(std::max(0, lead)), ' ') + title));
      }
      header(*m);
    } else if (m->empty() || m->back() != separator) {
      m->push_back(separator);
    }
    const auto lines = MachineListLines(r.Rows[i]);
    m->push_back(lines[0]);
    m->push_back(lines[1]);
    const bool last = i + 1 == n;
    const bool next_other = !last && r.Rows[i + 1].Machine->GetZeh() != a.GetZeh();
    // The check runs only after both of a machine's lines are in, which is what keeps them
    // together; a page closed before the last row gets its header at once.
    if (m->size() > 50 || last || (next_other && m->size() >= 40)) {
      m->push_back(bottom);
      if (!last) {
        pages.emplace_back();
        header(pages.back());
      }
    }
  }
  return pages;
}

bool QRMachineListReport(TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date) {
  const TMachineListReport r = SelectMachineList(std::move(list), is_workshop, first_date, last_date);
  // false when no row is selected; true once rows exist, even when the template is not created.
  if (r.Rows.empty()) return false;
  std::unique_ptr<TQRLForm> form = CreateReportTemplate<TQRLForm>();
  if (!form) return true;
  const TAgregat& first = *r.Rows.front().Machine;
  form->QRLabel4->Caption = AnsiToOemStr(LangText(32, 0));
  form->QRMemo2->Lines = {AnsiToOemStr(LangText(23, 4))};
  form->QRMemo3->Lines = {AnsiToOemStr(PlantNameOf(first))};
  if (is_workshop) {
    form->QRMemo2->Lines.push_back(AnsiToOemStr(LangText(23, 5)));
    form->QRMemo3->Lines.push_back(AnsiToOemStr(WorkshopNameOf(first)));
  }
  form->FillReportMemoPages(form->QRMemo1, MachineListPreviewPages(r));
  PrepareAndShowReport(std::move(form), LangText(32, 0));
  return true;
}

}  // namespace tarnel
