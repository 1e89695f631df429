// The machine states report as a Word table, from reports/content/machine_states.h.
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

namespace tarnel {

namespace {

// The defects column gives up room to longer words down to this width.
constexpr double kDefectsLeastCm = 4.0;

}  // namespace

// Rows.front() needs a non-empty report, which WordMachineStatesReport checks before building.
void BuildWordMachineStates(TWordApp& w, const TMachineStatesReport& r) {
  const TStatesRow& head = r.Rows.front();
  std::vector<std::string> header = {LangText(23, 4)};
  if (r.IsWorkshop) header.push_back(LangText(23, 5));
  header.push_back(PlantNameOf(*head.Machine));
  if (r.IsWorkshop) header.push_back(head.Workshop);
  WriteWordPageHeader(w, MachineStatesTitle(r), header);

  TWordBuilder& s = w.Selection;
  // Only the plant report has the workshop column, so a workshop report has 5 columns and a plant
  // report 6.
  const int cols = r.IsWorkshop ? 5 : 6;
  std::vector<TListColumn> columns;
  if (!r.IsWorkshop) columns.push_back({2.69, {LangText(28, 5)}, TColumnFit::Grows});
  columns.insert(columns.end(),
                 {{3.80, {LangText(28, 6)}, TColumnFit::Grows},
                  {1.70, {LangText(28, 7)}},
                  {1.00, {LangText(28, 8)}},
                  {1.50, {LangText(28, 9)}},
                  {6.35, {r.Mode == 0 ? LangText(32, 30) : LangText(28, 10)}, TColumnFit::Gives, kDefectsLeastCm}});
  // All cell texts are built before the table, so WordListTable can size the columns from the same
  // strings that are typed below.
  std::vector<std::vector<std::string>> rows;
  for (const TStatesRow& row : r.Rows) {
    std::vector<std::string> points, percents, defects;
    // Each point adds one line to both the points cell and the percents cell, so line k of each
    // belongs to the same point.
    for (const TStatesRow::TPoint& p : row.Points) {
      points.push_back(std::to_string(p.Point));
      percents.push_back(std::to_string(p.Percent));
    }
    for (const TStatesRow::TDefect& d : row.Defects)
      defects.push_back(TrimToWidth(StatesGradeText(d.Defect, d.Grade), 0) + " (" + std::to_string(d.Point) + ")");
    std::vector<std::string> cells;
    if (!r.IsWorkshop) cells.push_back(row.Workshop);
    cells.push_back(row.Name + "\r\n" + row.TechIndex);
    // A row without a measurement gets an empty date cell.
    cells.push_back(row.Zamer ? LongDateText(row.Zamer->GetDateValue()) : std::string());
    cells.push_back(WordCellLines(points));
    cells.push_back(WordCellLines(percents));
    cells.push_back(WordCellLines(defects));
    rows.push_back(std::move(cells));
  }
  // Narrow cell margins: the longest month name of a long date and a long workshop
  // name fit their columns whole, with no break inside a word.
  TWordTable& t = WordListTable(w, columns, rows, kNarrowColumnSpacingCm, false);
  bool first = true;
  for (const std::vector<std::string>& cells : rows) {
    // Each data row starts with a MoveRightCell, which from the last cell adds a row.
    // WordRepeatHeadRow is called once, after the first of these.
    s.MoveRightCell();
    if (first) {
      WordRepeatHeadRow(t);
      first = false;
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) s.MoveRightCell();
      WordTypeText(w, cells[c]);
    }
  }
  t.SetAlignment(1, 1, 1, cols, TWordAlign::Center);
  const int date_col = r.IsWorkshop ? 2 : 3;
  // Centres the date, points and percents columns from row 2 down. In a plant report date_col is
  // 3, so columns 3 to 5 are centred.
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
