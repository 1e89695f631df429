// The measurement and repair deadline reports as Word documents, from
// deadlines_report.h.
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "reports/content/deadlines.h"
#include "reports/report_lists.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

namespace {

std::string DateOrNothing(TDateValue d) { return d == 0 ? std::string() : ShortDateText(d); }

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
  const int cols = r.Repairs ? 5 : 4;
  const std::string h1 = r.IsWorkshop ? LangText(32, 38) : LangText(28, 5);
  const std::string h2 = r.IsWorkshop ? LangText(32, 39) : LangText(28, 6);
  TWordTable& t = WordHeadingTable(
      w,
      r.Repairs ? std::vector<TWordColumn>{{4.59, h1},
                                           {4.59, h2},
                                           {2.75, LangText(28, 14)},
                                           {2.75, LangText(28, 15)},
                                           {2.2, LangText(28, 4)}}
                : std::vector<TWordColumn>{{5.3, h1}, {5.3, h2}, {3.15, LangText(28, 7)}, {3.15, LangText(28, 13)}},
      true);

  bool first = true;
  for (const TAgregat* a : r.Machines) {
    s.MoveRightCell();
    std::vector<std::string> cells;
    if (r.IsWorkshop) {
      cells = {a->GetAgrName(), a->GetTechIndex()};
    } else {
      cells = {WorkshopNameOf(*a), a->GetAgrName() + "\r\n" + a->GetTechIndex()};
    }
    if (r.Repairs) {
      cells.push_back(DateOrNothing(a->GetRepairEndDate()));
      cells.push_back(DateOrNothing(a->GetForecastDate()));
      cells.push_back(RealToStr1(0, a->GetReal391()));
    } else {
      cells.push_back(DateOrNothing(a->GetLastZamerDate()));
      cells.push_back(ShortDateText(ShownZamerDue(*a, r.Limit, r.Today)));
    }
    for (int c = 0; c < cols; ++c) {
      if (c > 0) s.MoveRightCell();
      if (first && c < 2) s.SetAlignment(TWordAlign::Left);
      if (first && c >= 2) s.SetCellVerticalAlignment(TWordVAlign::Center);
      WordTypeText(w, cells[static_cast<std::size_t>(c)]);
    }
    if (first) {
      WordRepeatHeadRow(t);
      first = false;
    }
  }
  s.ExitTable();
  CloseWordReport(w);
}

bool WordZamerDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date) {
  return WordDeadlinesReport(std::move(list), false, is_workshop, limit_date);
}
bool WordRemontDeadlinesReport(TAgregatList list, bool is_workshop, TDateValue limit_date) {
  return WordDeadlinesReport(std::move(list), true, is_workshop, limit_date);
}

}  // namespace tarnel
