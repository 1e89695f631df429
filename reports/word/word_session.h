#pragma once
// The session around one Word report and the drawing primitives that several kinds
// share. In place of driving a word processor by automation, a report is built as our
// own document (word_document.h) through the same cursor steps; CloseWordReport
// writes it to the user's reports folder under a name of its own and opens it in the
// desktop's word processor. Nothing half-built is written: a failure before the
// document is complete leaves no file.
//
// Help context 73: the document cannot be handed to a program (no opener, none for
// .docx, or it did not start): it stays in the reports folder and the message says
// where; or no host to write it.
// Help context 74: building or writing the document failed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/word/word_document.h"
#include "reports/word/word_text_width.h"

namespace tarnel {

class TNssArray;
class TZamer;

// What the session needs of the desktop; the program installs a Qt one.
class TWordReportHost {
 public:
  virtual ~TWordReportHost() = default;
  // The progress splash (text Windows-1251); one at a time.
  virtual void ShowSplash(const std::string& text) { (void)text; }
  virtual void FreeSplash() {}
  // The folder the reports go to; created by the session when missing.
  virtual std::filesystem::path ReportsFolder() = 0;
  // Hands a finished document to the program for .docx files; false when it cannot
  // (no opener, no such program, or it did not start).
  virtual bool OpenDocument(const std::filesystem::path& path) = 0;
  // Shows a folder in the desktop's file manager; false when that failed.
  virtual bool OpenFolder(const std::filesystem::path& folder) {
    (void)folder;
    return false;
  }
};
// The installed host; without one no report can be opened (help context 73).
inline TWordReportHost*& WordReportHost() {
  static TWordReportHost* host = nullptr;
  return host;
}

// The document of one report and its cursor: what the writers hand to every routine.
class TWordApp {
 public:
  TWordApp() : Selection(Doc) {}
  TWordApp(const TWordApp&) = delete;
  TWordApp& operator=(const TWordApp&) = delete;
  TWordDocument Doc;
  TWordBuilder Selection;
  // The start of the file name; the page header's title when empty, else "Tarnel".
  std::string FileTitle;  // Windows-1251
  // The title WriteWordPageHeader wrote.
  std::string Title;  // Windows-1251
  // The file CloseWordReport wrote.
  std::filesystem::path SavedPath;
};

// Shows the splash (language text 28/0), starts one busy level and sets the document
// up (page numbers, A4 portrait with the report margins, proofing marks off, Times New
// Roman). False after its message (1/62, help context 73) without a host; then the
// busy level is gone again.
bool OpenWordReport(std::unique_ptr<TWordApp>& app);
// The page header: the product title, the report's title (none when empty) and its
// 2N header lines, N captions followed by their N values (Windows-1251).
void WriteWordPageHeader(TWordApp& w, const std::string& title, const std::vector<std::string>& lines);
// The signature line and today's date; writes the document and opens it. Throws
// when the document cannot be written (no file is left). When it cannot be handed to
// a program, 23/34 with the document's full path asks (help context 73) whether to
// open its folder. The file stays.
void CloseWordReport(TWordApp& w);

void WordTypeText(TWordApp& w, std::string_view cp1251);
// A code-page-866 byte: 0xB0..0xDF as its Unicode box or block symbol, others as the
// Windows-code-page letter.
void WordInsertOemChar(TWordApp& w, std::uint8_t c);
char32_t Cp866BoxSymbol(std::uint8_t c);  // 0xB0..0xDF
// Scheme lines 2 to 7 of the type in a framed one-cell table, Courier New 10.
void WordSchemeTable(TWordApp& w, const TNssArray& type);
// Point numbers, norms and the V, P, O values of the main section, and with
// with_assessment a row of point verdicts. 3 when the worst ratio is at least 1, 2 at
// least 0.625, else 1.
std::uint8_t WordValuesTable(TWordApp& w, const TZamer& zamer, bool with_assessment);

// A bordered table of one head row at the cursor: each column's width and heading,
// the headings centred when asked; the cursor stays in the last head cell.
struct TWordColumn {
  double WidthCm;
  std::string Heading;  // Windows-1251
};
TWordTable& WordHeadingTable(TWordApp& w, const std::vector<TWordColumn>& columns, bool centred);
// Space between columns, both cell margins together: Word's default, and that of the
// tables whose columns are too narrow for it, so that their words stand whole.
constexpr double kWordColumnSpacingCm = 0.38;
constexpr double kNarrowColumnSpacingCm = 0.1;
// A list's heading table: the headings are the columns' texts, the widths those
// FitListColumns gives them within the page's text width for the headings and the
// rows' cells (a row may leave its last columns out), and the cell margins those of
// the spacing.
TWordTable& WordListTable(TWordApp& w, std::vector<TListColumn> columns,
                          const std::vector<std::vector<std::string>>& rows, double column_spacing_cm, bool centred);
// Lines as one cell's text, a paragraph each.
std::string WordCellLines(const std::vector<std::string>& lines);
// With the first data row: the head row repeated on every page and shaded, and the
// first data row kept on one page.
void WordRepeatHeadRow(TWordTable& t);

// Steps 2 to 8 of every Word writer: opens the report, runs body (which fills the
// title and header lines, writes the page header, the body and calls
// CloseWordReport), shows 1/63 with help context 74 when anything throws, and ends the
// busy level and the splash; after a failure the title and header lines are emptied.
// False when the report was not made.
bool RunWordReport(const std::function<void(TWordApp&)>& body);

// The file name of a report: the title made safe for a file name and a time stamp.
std::string WordReportFileName(std::string_view title_cp1251, std::string_view stamp);

}  // namespace tarnel
