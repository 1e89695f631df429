// The measurement and repair deadline reports as Word documents, from
// reports/content/deadlines.h.
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "reports/content/deadlines.h"
#include "reports/report_lists.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"
#include "reports/word/word_text_width.h"

namespace tarnel {

namespace {

// A zero date value means the date is unset, and it prints as an empty cell instead of a formatted
// date.
std::string DateOrNothing(TDateValue d) { return d == 0 ? std::string() : ShortDateText(d); }

// Selects the machines due for measurement or repair up to limit, counted from today's stored
// date. Returns false without starting a Word report when none is selected.
bool WordDeadlinesReport(TAgregatList list, bool repairs, bool is_workshop, TDateValue limit) {
  const TDeadlinesReport r = SelectDeadlines(std::move(list), repairs, is_workshop, limit, ParseDateKey(TodayStored()));
  if (r.Machines.empty()) return false;
  RunWordReport([&](TWordApp& w) { BuildWordDeadlines(w, r); });
  return true;
}

}  // namespace

void BuildWordDeadlines(TWordApp& w, const TDeadlinesReport& r) {
  std::vector<std::string> header = DeadlinesCaptions(r, false);
  for (const std::string& v : DeadlinesValues(r)) header.push_back(v);
  WriteWordPageHeader(w, DeadlinesTitle(r), header);

  TWordBuilder& s = w.Selection;
  // In a workshop report the two text columns hold machine name and tech index; otherwise the
  // first column is the workshop and the second holds name and index on two lines.
  const std::string h1 = r.IsWorkshop ? LangText(32, 38) : LangText(28, 5);
  const std::string h2 = r.IsWorkshop ? LangText(32, 39) : LangText(28, 6);
  const TColumnFit grows = TColumnFit::Grows, gives = TColumnFit::Gives;
  // Widths are in centimetres. The repair form has five columns summing to 16.88 and the
  // measurement form four summing to 16.9.
  const std::vector<TListColumn> columns = r.Repairs ? std::vector<TListColumn>{{4.59, {h1}, grows},
                                                                                {4.59, {h2}, grows},
                                                                                {2.75, {LangText(28, 14)}, gives},
                                                                                {2.75, {LangText(28, 15)}, gives},
                                                                                {2.2, {LangText(28, 4)}, gives}}
                                                     : std::vector<TListColumn>{{5.3, {h1}, grows},
                                                                                {5.3, {h2}, grows},
                                                                                {3.15, {LangText(28, 7)}, gives},
                                                                                {3.15, {LangText(28, 13)}, gives}};
  std::vector<std::vector<std::string>> rows;
  for (const TAgregat* a : r.Machines) {
    std::vector<std::string> cells;
    if (r.IsWorkshop) {
      cells = {a->GetAgrName(), a->GetTechIndex()};
    } else {
      // The CRLF inside the text becomes a paragraph break in the cell when it is typed.
      cells = {WorkshopNameOf(*a), a->GetAgrName() + "\r\n" + a->GetTechIndex()};
    }
    if (r.Repairs) {
      cells.push_back(DateOrNothing(a->GetRepairEndDate()));
      cells.push_back(DateOrNothing(a->GetForecastDate()));
      cells.push_back(RealToStr1(0, a->GetReal391()));
    } else {
      cells.push_back(DateOrNothing(a->GetLastZamerDate()));
      // Unlike the other dates, the due date is always printed; it is computed from the limit and
      // today.
      cells.push_back(ShortDateText(ShownZamerDue(*a, r.Limit, r.Today)));
    }
    rows.push_back(std::move(cells));
  }
  TWordTable& t = WordListTable(w, columns, rows, kWordColumnSpacingCm, true);

  bool first = true;
  for (const std::vector<std::string>& cells : rows) {
    // Each row begins with MoveRightCell. From the last cell of the row before, it wraps to the
    // next row, appending a row shaped like the last one when the table runs out.
    s.MoveRightCell();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) s.MoveRightCell();
      // Only the first data row is formatted by hand. Rows appended after it copy each cell's
      // alignment and vertical alignment from the row before through EmptyRowLike.
      if (first && c < 2) s.SetAlignment(TWordAlign::Left);
      if (first && c >= 2) s.SetCellVerticalAlignment(TWordVAlign::Center);
      WordTypeText(w, cells[c]);
    }
    if (first) {
      WordRepeatHeadRow(t);
      first = false;
    }
  }
  s.ExitTable();
  CloseWordReport(w);
}

// Both entry points only choose the form: repairs=false for measurement deadlines, true for repair
// deadlines.
bool WordZamerDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date) {
  return WordDeadlinesReport(std::move(list), false, is_workshop, limit_date);
}
bool WordRemontDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date) {
  return WordDeadlinesReport(std::move(list), true, is_workshop, limit_date);
}

}  // namespace tarnel
