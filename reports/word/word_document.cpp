/*
 * Keeps an in-memory model of a word-processing document and a cursor that writes into it. Stories
 * hold paragraphs and tables, tables hold rows of cells, and paragraphs hold runs that each carry
 * one font. TWordBuilder tracks the current story, table, row and column, and the font the next
 * text gets; each move takes that font from the run or paragraph mark found at the new position.
 * Text comes in as Windows-1251 and is stored as UTF-8, with line breaks becoming paragraphs.
 * Table positions are 1-based, and bad ones throw std::out_of_range through Fail.
 */
#include "reports/word/word_document.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text/codepage.h"

namespace tarnel {

namespace {

// Every table range check ends here, so callers see one exception type with the failing index in
// its message.
[[noreturn]] void Fail(const std::string& what) { throw std::out_of_range("word table: " + what); }

}  // namespace

std::string TWordParagraph::Text() const {
  std::string s;
  for (const TWordRun& r : Runs) s += r.Text;
  return s;
}

std::string TWordCell::Text() const {
  std::string s;
  for (std::size_t i = 0; i < Paragraphs.size(); ++i) {
    // Paragraphs are joined by a single newline; a one-paragraph cell gives its text alone.
    if (i) s += '\n';
    s += Paragraphs[i].Text();
  }
  return s;
}

void TWordCell::SetAlignment(TWordAlign a) {
  for (TWordParagraph& p : Paragraphs) p.Align = a;
}

// A story always starts with one empty paragraph, so CurrentParagraph always has a last block to
// look at.
TWordStory::TWordStory() { Blocks.emplace_back(TWordParagraph{}); }

// --- tables ---------------------------------------------------------------------------

TWordCell& TWordTable::Cell(int row, int col) {
  // The non-const overload reuses the checked const lookup.
  return const_cast<TWordCell&>(static_cast<const TWordTable*>(this)->Cell(row, col));
}

const TWordCell& TWordTable::Cell(int row, int col) const {
  if (row < 1 || row > RowCount()) Fail("no row " + std::to_string(row));
  const auto& cells = Rows[static_cast<std::size_t>(row - 1)].Cells;
  if (col < 1 || col > static_cast<int>(cells.size()))
    Fail("no cell " + std::to_string(col) + " in row " + std::to_string(row));
  return cells[static_cast<std::size_t>(col - 1)];
}

int TWordTable::CellCount(int row) const {
  if (row < 1 || row > RowCount()) Fail("no row " + std::to_string(row));
  return static_cast<int>(Rows[static_cast<std::size_t>(row - 1)].Cells.size());
}

namespace {
// The paragraphs of `from` go to the end of `to`; empty cells add nothing.
void MoveContent(TWordCell& from, TWordCell& to) {
  // A cell counts as empty when it holds one paragraph with no runs, which is the state a fresh
  // cell starts in.
  const bool from_empty = from.Paragraphs.size() == 1 && from.Paragraphs[0].Runs.empty();
  if (from_empty) return;
  const bool to_empty = to.Paragraphs.size() == 1 && to.Paragraphs[0].Runs.empty();
  // An empty target drops its blank paragraph, so merged text does not start with an empty line.
  if (to_empty) to.Paragraphs.clear();
  for (TWordParagraph& p : from.Paragraphs) to.Paragraphs.push_back(std::move(p));
  // The source is reset to one empty paragraph, because other code reads Paragraphs.back() and
  // needs at least one.
  from.Paragraphs.assign(1, TWordParagraph{});
}
}  // namespace

// Copies layout only: per cell the width, span, vertical alignment and the last paragraph's mark
// font and alignment. Text, shading, merge state and the heading flag are not copied.
TWordRow EmptyRowLike(const TWordRow& row) {
  TWordRow fresh;
  for (const TWordCell& c : row.Cells) {
    TWordCell n;
    n.Width = c.Width;
    n.GridSpan = c.GridSpan;
    n.VAlign = c.VAlign;
    n.Paragraphs[0].MarkFont = c.Paragraphs.back().MarkFont;
    n.Paragraphs[0].Align = c.Paragraphs.back().Align;
    fresh.Cells.push_back(std::move(n));
  }
  // A new row takes the row's format: a row that may not break stays whole.
  fresh.CantSplit = row.CantSplit;
  return fresh;
}

void TWordTable::Merge(int row1, int col1, int row2, int col2) {
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  // Both corners are checked first, so a bad range throws with the table untouched.
  Cell(row1, col1);
  Cell(row2, col2);
  // In a horizontal merge the first cell takes the text, widths and spans of the others, then
  // those are erased. Merging cells 5 to 7 of a seven-cell row leaves five cells, the fifth with
  // GridSpan 3.
  if (row1 == row2) {
    auto& cells = Rows[static_cast<std::size_t>(row1 - 1)].Cells;
    TWordCell& first = cells[static_cast<std::size_t>(col1 - 1)];
    for (int c = col1 + 1; c <= col2; ++c) {
      TWordCell& other = cells[static_cast<std::size_t>(c - 1)];
      MoveContent(other, first);
      first.Width += other.Width;
      first.GridSpan += other.GridSpan;
    }
    cells.erase(cells.begin() + col1, cells.begin() + col2);
    return;
  }
  // A vertical merge keeps every cell and only marks them Restart or Continue, so each row keeps
  // its cell count.
  if (col1 != col2) Fail("only a row or a column of cells can be merged");
  TWordCell& first = Cell(row1, col1);
  first.VMerge = TWordVMerge::Restart;
  for (int r = row1 + 1; r <= row2; ++r) {
    TWordCell& other = Cell(r, col1);
    MoveContent(other, first);
    other.VMerge = TWordVMerge::Continue;
  }
}

int TWordTable::InsertRowBefore(int row) {
  if (row < 1 || row > RowCount()) Fail("no row " + std::to_string(row));
  TWordRow fresh = EmptyRowLike(Rows[static_cast<std::size_t>(row - 1)]);
  Rows.insert(Rows.begin() + (row - 1), std::move(fresh));
  // The new row takes the given index and the old row moves to row + 1.
  return row;
}

void TWordTable::DeleteRow(int row) {
  if (row < 1 || row > RowCount()) Fail("no row " + std::to_string(row));
  Rows.erase(Rows.begin() + (row - 1));
}

void TWordTable::ShadeRow(int row) {
  for (int c = 1; c <= CellCount(row); ++c) Cell(row, c).Shaded = true;
}

void TWordTable::SetHeadingRows(int count) {
  // Rows up to count are marked as heading rows and all later rows are cleared; a count of 0
  // clears every row.
  for (int r = 1; r <= RowCount(); ++r) Rows[static_cast<std::size_t>(r - 1)].HeadingRow = r <= count;
}

void TWordTable::SetRowCantSplit(int row, bool on) {
  // Checks the row through Cell, which also throws on a row without cells.
  Cell(row, 1);
  Rows[static_cast<std::size_t>(row - 1)].CantSplit = on;
}

void TWordTable::SetAlignment(int row1, int col1, int row2, int col2, TWordAlign a) {
  for (int r = row1; r <= row2; ++r)
    for (int c = col1; c <= std::min(col2, CellCount(r)); ++c) Cell(r, c).SetAlignment(a);
}

void TWordTable::SetAlignment(TWordAlign a) {
  for (TWordRow& r : Rows)
    for (TWordCell& c : r.Cells) c.SetAlignment(a);
}

std::vector<double> TWordTable::GridWidths() const {
  // A row without spans gives the grid directly; spanned rows split their widths evenly.
  std::size_t columns = 0;
  // The grid has as many columns as the widest row counts in spans.
  for (const TWordRow& r : Rows) {
    std::size_t n = 0;
    for (const TWordCell& c : r.Cells) n += static_cast<std::size_t>(c.GridSpan);
    columns = std::max(columns, n);
  }
  std::vector<double> grid(columns, 0);
  std::vector<bool> known(columns, false);
  for (const TWordRow& r : Rows) {
    std::size_t at = 0;
    for (const TWordCell& c : r.Cells) {
      // First pass: the first unspanned cell found in each grid column fixes that column's width.
      if (c.GridSpan == 1 && at < columns && !known[at]) {
        grid[at] = c.Width;
        known[at] = true;
      }
      at += static_cast<std::size_t>(c.GridSpan);
    }
  }
  for (const TWordRow& r : Rows) {
    std::size_t at = 0;
    for (const TWordCell& c : r.Cells) {
      const auto span = static_cast<std::size_t>(c.GridSpan);
      // Second pass: each still-unknown column takes an even share of a spanning cell, so a
      // 300-wide cell with GridSpan 3 gives 100 to each. The last row covering the column sets it.
      for (std::size_t k = at; k < at + span && k < columns; ++k)
        if (!known[k]) grid[k] = c.Width / static_cast<double>(span);
      at += span;
    }
  }
  return grid;
}

// --- the cursor -------------------------------------------------------------------------

TWordStory& TWordBuilder::CurrentStory() {
  switch (FStory) {
    case TWordStoryKind::Header:
      return FDoc.Header;
    case TWordStoryKind::Footer:
      return FDoc.Footer;
    default:
      return FDoc.Body;
  }
}

TWordParagraph& TWordBuilder::CurrentParagraph() {
  // Inside a table, text goes to the last paragraph of the current cell.
  if (FTable) return FTable->Cell(FRow, FCol).Paragraphs.back();
  TWordStory& s = CurrentStory();
  // When the story ends in a table, a new paragraph is appended to take the text.
  if (!std::holds_alternative<TWordParagraph>(s.Blocks.back())) s.Blocks.emplace_back(TWordParagraph{});
  return std::get<TWordParagraph>(s.Blocks.back());
}

void TWordBuilder::TakeFontAtCursor() {
  const TWordParagraph& p = CurrentParagraph();
  // An empty paragraph gives its mark font; otherwise the last run's font continues.
  FFont = p.Runs.empty() ? p.MarkFont : p.Runs.back().Font;
}

void TWordBuilder::SetAlignment(TWordAlign a) { CurrentParagraph().Align = a; }

void TWordBuilder::SetSpacing(double before, double after) {
  TWordParagraph& p = CurrentParagraph();
  p.SpaceBefore = before;
  p.SpaceAfter = after;
}

void TWordBuilder::SetSingleLineSpacing() { CurrentParagraph().SingleLine = true; }

void TWordBuilder::SetKeepWithNext(bool on) { CurrentParagraph().KeepWithNext = on; }

void TWordBuilder::Append(std::string utf8) {
  if (utf8.empty()) return;
  TWordParagraph& p = CurrentParagraph();
  // Text joins the last run when the font matches, so there is one run per change of formatting. A
  // page-number run always stays separate.
  if (!p.Runs.empty() && p.Runs.back().Font == FFont && !p.Runs.back().PageNumber)
    p.Runs.back().Text += utf8;
  else
    p.Runs.push_back({std::move(utf8), FFont, false});
  // The paragraph mark follows the latest font, so the next paragraph split from this one inherits
  // it.
  p.MarkFont = FFont;
}

void TWordBuilder::NewParagraph() {
  TWordParagraph& cur = CurrentParagraph();
  TWordParagraph next;
  next.MarkFont = FFont;
  // The new paragraph copies alignment, spacing and keep-with-next from the current one, and takes
  // the cursor font as its mark.
  next.Align = cur.Align;
  next.SpaceBefore = cur.SpaceBefore;
  next.SpaceAfter = cur.SpaceAfter;
  next.SingleLine = cur.SingleLine;
  next.KeepWithNext = cur.KeepWithNext;
  cur.MarkFont = FFont;
  if (FTable)
    FTable->Cell(FRow, FCol).Paragraphs.push_back(std::move(next));
  else
    CurrentStory().Blocks.emplace_back(std::move(next));
}

void TWordBuilder::TypeText(std::string_view cp1251) {
  std::string run;
  for (std::size_t i = 0; i < cp1251.size(); ++i) {
    const char c = cp1251[i];
    // CR, LF and CRLF each end a paragraph, with the pair counted once. So "a\r\nb" gives two
    // paragraphs and "a\n\rb" gives three.
    if (c == '\r' || c == '\n') {
      Append(std::move(run));
      run.clear();
      NewParagraph();
      if (c == '\r' && i + 1 < cp1251.size() && cp1251[i + 1] == '\n') ++i;
      continue;
    }
    // Each byte is mapped through code page 1251 and appended as UTF-8.
    AppendUtf8(run, Cp1251ToUnicode(static_cast<std::uint8_t>(c)));
  }
  Append(std::move(run));
}

void TWordBuilder::TypeParagraph() { NewParagraph(); }

void TWordBuilder::InsertSymbol(char32_t code_point) {
  std::string s;
  AppendUtf8(s, code_point);
  Append(std::move(s));
}

void TWordBuilder::InsertPageNumber() {
  TWordParagraph& p = CurrentParagraph();
  // Always a new run with the page-number flag, never merged into text.
  p.Runs.push_back({"1", FFont, true});
}

void TWordBuilder::SeekStory(TWordStoryKind story) {
  if (story == FStory) return;
  // Leaving the body saves its table, cell and font, so returning resumes where the body stopped.
  // Header and footer are entered at their end, outside any table.
  if (FStory == TWordStoryKind::Body) {
    FBodyTable = FTable;
    FBodyRow = FRow;
    FBodyCol = FCol;
    FBodyFont = FFont;
  }
  FStory = story;
  if (story == TWordStoryKind::Body) {
    FTable = FBodyTable;
    FRow = FBodyRow;
    FCol = FBodyCol;
    FFont = FBodyFont;
  } else {
    FTable = nullptr;
    EndOfStory();
  }
}

void TWordBuilder::EndOfStory() {
  FTable = nullptr;
  TakeFontAtCursor();
}

TWordTable& TWordBuilder::AddTable(int rows, int cols, bool borders) {
  if (rows < 1 || cols < 1) throw std::invalid_argument("a table needs a row and a column");
  // Tables cannot nest: adding one while the cursor is in a table throws.
  if (FTable) throw std::logic_error("tables are not nested");
  TWordStory& s = CurrentStory();
  TWordParagraph& at = CurrentParagraph();
  auto table = std::make_unique<TWordTable>();
  table->Borders = borders;
  // Each column starts with an equal share of the text width, so 480 over 4 columns gives 120
  // each.
  const double width = FDoc.Page.TextWidth() / cols;
  for (int r = 0; r < rows; ++r) {
    TWordRow row;
    for (int c = 0; c < cols; ++c) {
      TWordCell cell;
      cell.Width = width;
      cell.Paragraphs[0].MarkFont = FFont;
      cell.Paragraphs[0].Align = at.Align;
      row.Cells.push_back(std::move(cell));
    }
    table->Rows.push_back(std::move(row));
  }
  TWordTable* t = table.get();
  // An empty paragraph gives way to the table; after text the table follows it.
  // Either way a paragraph stays after the table.
  TWordParagraph after;
  after.MarkFont = FFont;
  after.Align = at.Align;
  if (at.Runs.empty()) {
    // The paragraph is moved out before its block is overwritten by the table, since at refers
    // into that block.
    after = std::move(at);
    s.Blocks.back() = std::move(table);
  } else {
    s.Blocks.emplace_back(std::move(table));
  }
  s.Blocks.emplace_back(std::move(after));
  FTable = t;
  FRow = FCol = 1;
  // The cursor lands in cell (1,1) and takes that cell's mark font.
  TakeFontAtCursor();
  return *t;
}

TWordTable& TWordBuilder::Table() {
  if (!FTable) throw std::logic_error("the cursor is not in a table");
  return *FTable;
}

void TWordBuilder::SetCellWidth(double points) {
  TWordTable& t = Table();
  // The whole column, so that the rows stay in line; rows of another layout keep theirs.
  const int cells = t.CellCount(FRow);
  for (int r = 1; r <= t.RowCount(); ++r)
    if (t.CellCount(r) == cells) t.Cell(r, FCol).Width = points;
}

void TWordBuilder::SetCellVerticalAlignment(TWordVAlign a) { Table().Cell(FRow, FCol).VAlign = a; }

void TWordBuilder::MoveRightCell() {
  TWordTable& t = Table();
  // Past the last cell of a row the cursor wraps to the next row. Past the last cell of the table,
  // a row shaped like the last one is appended.
  if (FCol < t.CellCount(FRow)) {
    ++FCol;
  } else if (FRow < t.RowCount()) {
    ++FRow;
    FCol = 1;
  } else {
    TWordRow fresh = EmptyRowLike(t.Rows.back());
    t.Rows.push_back(std::move(fresh));
    ++FRow;
    FCol = 1;
  }
  TakeFontAtCursor();
}

void TWordBuilder::MoveDown() {
  TWordTable& t = Table();
  if (FRow < t.RowCount()) {
    ++FRow;
    // The column is clamped to the next row's cell count, which a horizontal merge may have
    // shrunk. On the last row the cursor leaves the table instead.
    FCol = std::min(FCol, t.CellCount(FRow));
    TakeFontAtCursor();
  } else {
    ExitTable();
  }
}

void TWordBuilder::SelectCell(int row, int col) {
  // The target cell is checked before the cursor moves, so a bad position leaves the cursor where
  // it was.
  Table().Cell(row, col);
  FRow = row;
  FCol = col;
  TakeFontAtCursor();
}

void TWordBuilder::ExitTable() {
  // Throws outside a table. Afterwards text goes to the story's last paragraph, which AddTable
  // placed after the table.
  Table();
  FTable = nullptr;
  TakeFontAtCursor();
}

}  // namespace tarnel
