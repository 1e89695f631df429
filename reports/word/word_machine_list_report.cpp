// The machine list as a Word document, from reports/content/machine_list.h: one table per
// workshop, each under its workshop title in a plant report.
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "reports/content/machine_list.h"
#include "reports/report_lists.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"
#include "reports/word/word_text_width.h"

namespace tarnel {

namespace {
// The starting widths in cm of the nine columns, with the machine name first.
constexpr double kWidths[9] = {4.2, 1.68, 1.68, 1.47, 1.19, 1.25, 1.53, 2.0, 2.0};

// The row's cells after the machine's name and index.
std::vector<std::string> FigureCells(const TMachineListRow& row) {
  return {std::to_string(row.Zamers),
          row.LastDate,
          row.State,
          std::to_string(row.MinPercent),
          std::to_string(row.Points),
          std::to_string(row.Power),
          std::to_string(row.EngineSpeed),
          std::to_string(row.MechSpeed)};
}

// The widths of every workshop's table: the name column grows for a long word, the
// columns of figures give up to their widest word.
std::vector<double> ColumnWidths(const TWordApp& w, const TMachineListReport& r) {
  std::vector<TListColumn> columns;
  for (int c = 1; c <= 9; ++c) {
    // Columns 1 to 5 take headings 2 to 6, and columns 6 to 9 take 8 to 11. Text 7 is the group
    // caption typed over columns 6 to 9 in WorkshopTable.
    const int heading = c <= 5 ? 1 + c : 2 + c;
    columns.push_back({kWidths[c - 1], {LangText(32, heading)}, c == 1 ? TColumnFit::Grows : TColumnFit::Gives});
  }
  for (const TMachineListRow& row : r.Rows) {
    columns[0].Texts.push_back(row.Name + "\r\n" + row.TechIndex);
    const std::vector<std::string> figures = FigureCells(row);
    for (std::size_t c = 0; c < figures.size(); ++c) columns[c + 1].Texts.push_back(figures[c]);
  }
  // FitListColumns works in cm, so the page's text width is converted from points.
  return FitListColumns(columns, kWordColumnSpacingCm, w.Doc.Page.TextWidth() / kPointsPerCm);
}

void WorkshopTable(TWordApp& w, const TMachineListReport& r, const std::vector<double>& widths, const TAgregat& a,
                   bool first) {
  TWordBuilder& s = w.Selection;
  if (!first) {
    s.ExitTable();
    s.TypeParagraph();
  }
  s.SetAlignment(TWordAlign::Center);
  // Only a plant report gets a workshop title, since a workshop report names its workshop in the
  // page header.
  if (!r.IsWorkshop) {
    // The title and the blank line under it go to the page of their table.
    s.SetKeepWithNext(true);
    s.SetFontSize(14);
    WordTypeText(w, MachineListWorkshopTitle(a));
    s.TypeParagraph();
    s.SetFontSize(10);
    s.TypeParagraph();
    // New paragraphs keep the paragraph format, so keep-with-next is turned off again before the
    // table.
    s.SetKeepWithNext(false);
  }
  // There are two heading rows and one first data row. The widths are set on every cell before the
  // merges join any of them.
  TWordTable& t = s.AddTable(3, 9, true);
  for (int row = 1; row <= 3; ++row)
    for (int c = 1; c <= 9; ++c) t.Cell(row, c).Width = Cm(widths[static_cast<std::size_t>(c - 1)]);
  t.SetAlignment(TWordAlign::Center);
  for (int c = 1; c <= 5; ++c) {
    s.SelectCell(1, c);
    WordTypeText(w, LangText(32, 1 + c));
  }
  s.SelectCell(1, 6);
  WordTypeText(w, LangText(32, 7));
  for (int c = 6; c <= 9; ++c) {
    s.SelectCell(2, c);
    WordTypeText(w, LangText(32, 2 + c));
  }
  // Columns 1 to 5 are merged down across both heading rows, and row 1's columns 6 to 9 become one
  // cell under the group caption.
  for (int c = 1; c <= 5; ++c) t.Merge(1, c, 2, c);
  t.Merge(1, 6, 1, 9);
  t.SetHeadingRows(2);
  t.ShadeRow(1);
  t.ShadeRow(2);
  // Row 3 is the pattern for the data rows: MoveRightCell from the last cell adds a row like the
  // last one, and it keeps the cells' widths and alignment and the no-break flag.
  t.SetRowCantSplit(3, true);
  for (int c = 1; c <= 9; ++c) t.Cell(3, c).VAlign = TWordVAlign::Center;
  t.Cell(3, 1).SetAlignment(TWordAlign::Left);
  // The cursor is left in the first data cell, where the caller types the first machine's name.
  s.SelectCell(3, 1);
}

}  // namespace

void BuildWordMachineList(TWordApp& w, const TMachineListReport& r) {
  // Rows.front() needs at least one row. WordMachineListReport returns before building when the
  // list is empty.
  const TAgregat& head = *r.Rows.front().Machine;
  std::vector<std::string> header = {LangText(23, 4)};
  if (r.IsWorkshop) header.push_back(LangText(23, 5));
  header.push_back(PlantNameOf(head));
  if (r.IsWorkshop) header.push_back(WorkshopNameOf(head));
  WriteWordPageHeader(w, LangText(32, 0), header);

  TWordBuilder& s = w.Selection;
  const std::vector<double> widths = ColumnWidths(w, r);
  for (std::size_t i = 0; i < r.Rows.size(); ++i) {
    const TMachineListRow& row = r.Rows[i];
    // A new table starts whenever the workshop differs from the row before. Otherwise the cursor
    // moves right from the last cell, which adds the next row.
    if (i == 0 || row.Machine->GetZeh() != r.Rows[i - 1].Machine->GetZeh())
      WorkshopTable(w, r, widths, *row.Machine, i == 0);
    else
      s.MoveRightCell();
    WordTypeText(w, row.Name + "\r\n" + row.TechIndex);
    for (const std::string& c : FigureCells(row)) {
      s.MoveRightCell();
      WordTypeText(w, c);
    }
  }
  s.ExitTable();
  CloseWordReport(w);
}

bool WordMachineListReport(TAgregatList list, bool is_workshop, TDateValue first_date, TDateValue last_date) {
  const TMachineListReport r = SelectMachineList(std::move(list), is_workshop, first_date, last_date);
  // An empty selection gives false and no document.
  if (r.Rows.empty()) return false;
  RunWordReport([&](TWordApp& w) { BuildWordMachineList(w, r); });
  return true;
}

}  // namespace tarnel
