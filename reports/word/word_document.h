#pragma once
// A word-processor document of our own, built through a cursor like the one the
// Word writers drove by automation: typed text takes the sticky font (name, size,
// bold, underline); CR LF starts a new paragraph, which keeps the paragraph's
// format; tables are added at the cursor and filled cell by cell, and moving right
// from the last cell adds a row. Moving the cursor takes the font of the text
// before it, as Word does, so a writer sets the font again after moving.
//
// Lengths are points (1/72 inch); cm * kPointsPerCm is how the writers pass them.
// Texts are typed in the Windows code page 1251 and kept as UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnel {

constexpr double kPointsPerCm = 28.35;
inline double Cm(double cm) { return cm * kPointsPerCm; }

enum class TWordAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class TWordVAlign : std::uint8_t { Top = 0, Center = 1, Bottom = 3 };

struct TWordFont {
  std::string Name = "Times New Roman";
  double Size = 10;
  bool Bold = false;
  bool Underline = false;
  bool operator==(const TWordFont&) const = default;
};

struct TWordRun {
  std::string Text;  // UTF-8
  TWordFont Font;
  bool PageNumber = false;  // a PAGE field in place of the text
};

struct TWordParagraph {
  std::vector<TWordRun> Runs;
  TWordFont MarkFont;  // the paragraph mark's font: what the cursor takes in an empty paragraph
  TWordAlign Align = TWordAlign::Left;
  double SpaceBefore = -1;  // -1: the style's spacing
  double SpaceAfter = -1;
  bool SingleLine = false;    // exact single line spacing
  bool KeepWithNext = false;  // on the same page as the paragraph or table row after it
  std::string Text() const;   // all runs, UTF-8
};

enum class TWordVMerge : std::uint8_t { None, Restart, Continue };

struct TWordCell {
  std::vector<TWordParagraph> Paragraphs{1};
  double Width = 0;
  int GridSpan = 1;  // grid columns covered after a horizontal merge
  TWordVMerge VMerge = TWordVMerge::None;
  TWordVAlign VAlign = TWordVAlign::Top;
  bool Shaded = false;       // 12.5 % texture
  std::string Text() const;  // paragraphs joined by '\n'
  void SetAlignment(TWordAlign a);
};

struct TWordRow {
  std::vector<TWordCell> Cells;
  bool HeadingRow = false;  // repeated at the top of every page
  bool CantSplit = false;
};

// A row of the same cells (widths, spans, alignment, font) and the same no-break
// flag, without text or shading.
TWordRow EmptyRowLike(const TWordRow& row);

class TWordTable {
 public:
  std::vector<TWordRow> Rows;
  bool Borders = true;
  double LeftIndent = 0;      // of the rows
  double ColumnSpacing = -1;  // space between columns; -1: the default cell margins

  int RowCount() const { return static_cast<int>(Rows.size()); }
  // 1-based, as Word counts; the cells of a row after its horizontal merges.
  TWordCell& Cell(int row, int col);
  const TWordCell& Cell(int row, int col) const;
  int CellCount(int row) const;

  // Merges the rectangle of cells; the text of the others is appended to the first.
  // A rectangle within one row gives one wider cell, one column of rows a vertical merge.
  void Merge(int row1, int col1, int row2, int col2);
  // A row like row `row`, empty, inserted before it; 1-based index of the new row.
  int InsertRowBefore(int row);
  void DeleteRow(int row);
  void ShadeRow(int row);
  void SetHeadingRows(int count);
  void SetRowCantSplit(int row, bool on);
  // Every paragraph of the rectangle of cells.
  void SetAlignment(int row1, int col1, int row2, int col2, TWordAlign a);
  void SetAlignment(TWordAlign a);  // the whole table
  // The widths of the grid columns, from the row with the most cells.
  std::vector<double> GridWidths() const;
};

using TWordBlock = std::variant<TWordParagraph, std::unique_ptr<TWordTable>>;

struct TWordStory {
  std::vector<TWordBlock> Blocks;
  TWordStory();  // one empty paragraph, as a new document has
};

struct TWordPageSetup {
  bool Portrait = true;
  double Width = Cm(21.0), Height = Cm(29.7);
  double Top = Cm(1.5), Bottom = Cm(1.5), Left = Cm(3.0), Right = Cm(1.5);
  double Gutter = 0;
  double HeaderDistance = Cm(1.25), FooterDistance = Cm(1.25);
  double TextWidth() const { return Width - Left - Right - Gutter; }
};

struct TWordDocument {
  TWordStory Body;
  TWordStory Header;
  TWordStory Footer;
  TWordPageSetup Page;
  bool ProofingOff = false;  // no spelling and grammar marks as one types
  std::string Title;         // document property, UTF-8
};

enum class TWordStoryKind : std::uint8_t { Body, Header, Footer };

// The cursor over one document. The writers always type at the end of a story or in
// a table that a story ends with; that is all it offers.
class TWordBuilder {
 public:
  explicit TWordBuilder(TWordDocument& doc) : FDoc(doc) {}

  // The sticky font of the text typed next.
  TWordFont& Font() { return FFont; }
  void SetFontName(std::string name) { FFont.Name = std::move(name); }
  void SetFontSize(double size) { FFont.Size = size; }
  void SetBold(bool on) { FFont.Bold = on; }
  void SetUnderline(bool on) { FFont.Underline = on; }

  // Paragraph format of the cursor's paragraph; new paragraphs keep it.
  void SetAlignment(TWordAlign a);
  void SetSpacing(double before, double after);
  void SetSingleLineSpacing();
  void SetKeepWithNext(bool on);

  // Windows-1251 text; CR LF (or a lone CR or LF) ends the paragraph.
  void TypeText(std::string_view cp1251);
  void TypeParagraph();
  void InsertSymbol(char32_t code_point);
  void InsertPageNumber();

  // The page header and footer, and back; the main document's cursor stays where it was.
  void SeekStory(TWordStoryKind story);
  TWordStoryKind Story() const { return FStory; }
  // The end of the story (leaves a table).
  void EndOfStory();

  // A table of rows x cols at the cursor; the cursor goes into cell (1, 1). Cells are
  // the text width divided evenly until their widths are set.
  TWordTable& AddTable(int rows, int cols, bool borders);
  bool InTable() const { return FTable != nullptr; }
  TWordTable& Table();  // the table the cursor is in
  int Row() const { return FRow; }
  int Col() const { return FCol; }
  // The cursor's cell and the cells under and over it in rows of the same layout.
  void SetCellWidth(double points);
  void SetCellVerticalAlignment(TWordVAlign a);
  // Next cell; from the last cell a new row like the last one.
  void MoveRightCell();
  // The cell below; from the last row out of the table.
  void MoveDown();
  void SelectCell(int row, int col);  // the cursor to the end of that cell
  void ExitTable();                   // to the paragraph after the table

 private:
  TWordStory& CurrentStory();
  TWordParagraph& CurrentParagraph();
  void TakeFontAtCursor();
  void NewParagraph();
  void Append(std::string utf8);

  TWordDocument& FDoc;
  TWordFont FFont;
  TWordStoryKind FStory = TWordStoryKind::Body;
  TWordTable* FTable = nullptr;
  int FRow = 0, FCol = 0;
  // Where the body's cursor was while the header or footer is open.
  TWordTable* FBodyTable = nullptr;
  int FBodyRow = 0, FBodyCol = 0;
  TWordFont FBodyFont;
};

}  // namespace tarnel
