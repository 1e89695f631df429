// The machine states report as a Word table, from machine_states_report.h.
#include <algorithm>
#include <string>
#include <vector>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "reports/content/machine_states.h"
#include "reports/report_lists.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"
#include "reports/word/word_text_width.h"

namespace tarnel {

namespace {

// The defects column gives up room down to this width.
constexpr double kDefectsLeastCm = 4.0;
// Room past the sum of the advance widths, for the word processor's rounding.
constexpr double kWordSlackCm = 0.05;

// A column whose widest word would not fit between its cell margins is widened to
// take it whole, from the defects column (the last), as far as that one can give.
void WidenForWholeWords(std::vector<TWordColumn>& columns, std::size_t column, std::vector<std::string> texts) {
  TWordColumn& donor = columns.back();
  texts.push_back(columns[column].Heading);
  const double need = WidestWord(texts, 10) / kPointsPerCm + kNarrowColumnSpacingCm + kWordSlackCm;
  const double more = std::min(need - columns[column].WidthCm, donor.WidthCm - kDefectsLeastCm);
  if (more <= 0) return;
  columns[column].WidthCm += more;
  donor.WidthCm -= more;
}

}  // namespace

void BuildWordMachineStates(TWordApp& w, const TMachineStatesReport& r) {
  const TStatesRow& head = r.Rows.front();
  std::vector<std::string> header = {LangText(23, 4)};
  if (r.IsWorkshop) header.push_back(LangText(23, 5));
  header.push_back(PlantNameOf(*head.Machine));
  if (r.IsWorkshop) header.push_back(head.Workshop);
  WriteWordPageHeader(w, MachineStatesTitle(r), header);

  TWordBuilder& s = w.Selection;
  const int cols = r.IsWorkshop ? 5 : 6;
  std::vector<TWordColumn> columns;
  if (!r.IsWorkshop) columns.push_back({2.69, LangText(28, 5)});
  columns.insert(columns.end(), {{3.80, LangText(28, 6)},
                                 {1.70, LangText(28, 7)},
                                 {1.00, LangText(28, 8)},
                                 {1.50, LangText(28, 9)},
                                 {6.35, r.Mode == 0 ? LangText(32, 30) : LangText(28, 10)}});
  std::vector<std::string> workshops, machines;
  for (const TStatesRow& row : r.Rows) {
    workshops.push_back(row.Workshop);
    machines.insert(machines.end(), {row.Name, row.TechIndex});
  }
  if (!r.IsWorkshop) WidenForWholeWords(columns, 0, workshops);
  WidenForWholeWords(columns, r.IsWorkshop ? 0 : 1, machines);
  TWordTable& t = WordHeadingTable(w, columns, false);
  bool first = true;
  for (const TStatesRow& row : r.Rows) {
    s.MoveRightCell();
    if (first) {
      WordRepeatHeadRow(t);
      first = false;
    }
    std::vector<std::string> points, percents, defects;
    for (const TStatesRow::TPoint& p : row.Points) {
      points.push_back(std::to_string(p.Point));
      percents.push_back(std::to_string(p.Percent));
    }
    for (const TStatesRow::TDefect& d : row.Defects)
      defects.push_back(TrimToWidth(StatesGradeText(d.Defect, d.Grade), 0) + " (" + std::to_string(d.Point) + ")");
    std::vector<std::string> cells;
    if (!r.IsWorkshop) cells.push_back(row.Workshop);
    cells.push_back(row.Name + "\r\n" + row.TechIndex);
    cells.push_back(row.Zamer ? LongDateText(row.Zamer->GetDateValue()) : std::string());
    cells.push_back(WordCellLines(points));
    cells.push_back(WordCellLines(percents));
    cells.push_back(WordCellLines(defects));
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) s.MoveRightCell();
      WordTypeText(w, cells[c]);
    }
  }
  // Narrow cell margins: the longest month name of a long date and a long workshop
  // name fit their columns whole, with no break inside a word.
  t.ColumnSpacing = Cm(kNarrowColumnSpacingCm);
  t.SetAlignment(1, 1, 1, cols, TWordAlign::Center);
  const int date_col = r.IsWorkshop ? 2 : 3;
  t.SetAlignment(2, date_col, t.RowCount(), date_col + 2, TWordAlign::Center);
  s.ExitTable();
  CloseWordReport(w);
}

bool WordMachineStatesReport(int mode, TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date,
                             TDateValue date) {
  const TMachineStatesReport r = SelectMachineStates(mode, std::move(list), is_workshop, first_date, last_date, date);
  if (r.Rows.empty()) return false;
  RunWordReport([&](TWordApp& w) { BuildWordMachineStates(w, r); });
  return true;
}

}  // namespace tarnel
