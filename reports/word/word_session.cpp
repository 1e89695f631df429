/*
 * Builds a Word report as an in-memory document through a cursor and writes it as a .docx.
 * OpenWordReport shows the splash, starts a busy level and sets up the page and footer. The
 * writer's body then calls WriteWordPageHeader, the shared table primitives and finally
 * CloseWordReport, which adds the signature, saves under a new time-stamped name in the host's
 * reports folder and hands the file to the desktop. RunWordReport wraps that order and catches
 * exceptions. The shared g_state records what was started, so EndBusy and FreeSplash undo it at
 * most once.
 */
#include "reports/word/word_session.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "platform/text/codepage.h"
#include "reports/content/report_header.h"
#include "reports/word/docx_writer.h"
#include "reports/word/word_text_width.h"

namespace tarnel {

namespace {

// May be null when no host is installed; the entry points check it before use.
TWordReportHost* Host() { return WordReportHost(); }

// One busy level and the splash, ended once whatever happens.
struct TSessionState {
  // Set once a busy cursor level has been requested, so EndBusy lowers it only once.
  bool Busy = false;
  // Set only when a host showed the splash, so FreeSplash never frees one that was not shown.
  bool Splash = false;
};
// Shared by the whole session, so it tracks one report at a time.
TSessionState g_state;

void EndBusy() {
  // The flag is cleared even without a UI host, so a repeated call does nothing.
  if (g_state.Busy && UiHost()) UiHost()->BusyCursor(false);
  g_state.Busy = false;
}

void FreeSplash() {
  if (g_state.Splash && Host()) Host()->FreeSplash();
  g_state.Splash = false;
}

void ShowCannotOpen() { LangMessageDlg(LangText(1, 62), mtError, mbOK | mbHelp, 73); }

// The document went to no program: where it is, and its folder on request; a folder
// that does not open either is said.
void ShowDocumentPlace(const std::filesystem::path& path) {
  // The path is UTF-8 and is converted, because the message texts are Windows-1251.
  const std::string text = LangText(23, 34) + "\n" + Utf8ToCp1251(path.string());
  // Any answer but Yes leaves the message as the only notice.
  if (LangMessageDlg(text, mtConfirmation, mbYes | mbNo | mbHelp, 73) != mrYes) return;
  const std::filesystem::path folder = path.parent_path();
  if (!Host()->OpenFolder(folder))
    LangMessageDlg(LangText(21, 13) + Utf8ToCp1251(folder.string()), mtError, mbOK | mbHelp, 73);
}

// Whether every caption and value of the header stands on one line of its cell, with
// room to spare for the word processor's own measure: then the captions and values
// keep to a cell each, line facing line.
bool HeaderLinesKeepToOneLine(TWordBuilder& s, const std::vector<std::string>& lines) {
  // A line must stay under 95% of its cell's room to count as one line.
  constexpr double kSpare = 0.95;
  const TWordTable& t = s.Table();
  // The first half of the lines are captions, measured regular against column 1 of the cursor's
  // row; the second half are values, measured bold against column 2.
  const std::size_t n = lines.size() / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool value = i >= n;
    // The cell's width minus 0.19 cm of margin on each side.
    const double room = t.Cell(s.Row(), value ? 2 : 1).Width - 2 * Cm(0.19);
    if (TimesTextWidth(lines[i], 10, value) > kSpare * room) return false;
  }
  return true;
}

// The signature goes to the page of what it signs: the last paragraph of text, or the
// last row of a table, and the empty paragraphs after it keep with the next.
void KeepEndWithSignature(TWordStory& body) {
  // Walks the body from its last block backwards.
  for (auto b = body.Blocks.rbegin(); b != body.Blocks.rend(); ++b) {
    if (auto* p = std::get_if<TWordParagraph>(&*b)) {
      p->KeepWithNext = true;
      // Empty paragraphs are marked too, and the walk goes on until a paragraph with text is
      // reached.
      if (!p->Runs.empty()) return;
      continue;
    }
    // Any block that is not a paragraph is taken as a table; only its last row's paragraphs are
    // marked.
    for (TWordCell& c : std::get<std::unique_ptr<TWordTable>>(*b)->Rows.back().Cells)
      for (TWordParagraph& p : c.Paragraphs) p.KeepWithNext = true;
    return;
  }
}

std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  // Hyphens separate the time fields, because ':' is one of the characters WordReportFileName
  // replaces.
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H-%M-%S", &tm);
  return buf;
}

// A name in the folder that no file has yet.
std::filesystem::path FreeName(const std::filesystem::path& folder, const std::string& title) {
  // Taken once, so every candidate name carries the same stamp.
  const std::string stamp = TimeStamp();
  // The first try has no suffix; later tries add " (2)", " (3)" and so on until no such file
  // exists.
  for (int n = 1;; ++n) {
    const std::string name =
        WordReportFileName(title, n == 1 ? stamp : stamp + " (" + std::to_string(n) + ")") + ".docx";
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    // If the existence check itself fails, exists reports false and that name is taken.
    if (!std::filesystem::exists(path, ec)) return path;
  }
}

}  // namespace

std::string WordReportFileName(std::string_view title, std::string_view stamp) {
  std::string safe;
  // Works on the Windows-1251 bytes, which are converted to UTF-8 only at the end.
  for (char c : TrimToWidth(title, 0)) {
    const auto u = static_cast<unsigned char>(c);
    // Separators and characters other systems refuse in names become '_'.
    const bool bad = u < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    safe += bad ? '_' : c;
  }
  // Cut to 80 bytes, one per character in Windows-1251, before the trailing blanks and dots are
  // stripped.
  if (safe.size() > 80) safe.resize(80);
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  while (!safe.empty() && safe.front() == '.') safe.erase(safe.begin());
  // A title left empty, for example "..." or one made only of blanks, gives "Tarnel". A title
  // "A/B." becomes "A_B" and then "A_B " followed by the stamp.
  if (safe.empty()) safe = "Tarnel";
  return Cp1251ToUtf8(safe) + " " + std::string(stamp);
}

bool OpenWordReport(std::unique_ptr<TWordApp>& app) {
  // The splash is shown only with a host; the busy level starts in any case and is ended again at
  // once below when there is none.
  if (Host()) {
    Host()->ShowSplash(LangText(28, 0));
    g_state.Splash = true;
  }
  if (UiHost()) UiHost()->BusyCursor(true);
  g_state.Busy = true;

  // Without a host, app is left untouched and the caller must not build a report.
  if (!Host()) {
    EndBusy();
    ShowCannotOpen();
    return false;
  }
  // Pending UI messages are handled before the document is built.
  if (UiHost()) UiHost()->ProcessMessages();
  // Replaces whatever app held before.
  app = std::make_unique<TWordApp>();
  TWordDocument& d = app->Doc;
  d.ProofingOff = true;
  d.Page = TWordPageSetup{};  // A4 portrait, 1.5 / 1.5 / 3.0 / 1.5 cm, header and footer 1.25 cm
  // Page numbers bottom right, the first page included.
  TWordBuilder& s = app->Selection;
  // The footer gets its page number first; the cursor then returns to the body, so the font set
  // next applies to the body text.
  s.SeekStory(TWordStoryKind::Footer);
  s.SetAlignment(TWordAlign::Right);
  s.InsertPageNumber();
  s.SeekStory(TWordStoryKind::Body);
  s.SetFontName("Times New Roman");
  return true;
}

void WriteWordPageHeader(TWordApp& w, const std::string& title, const std::vector<std::string>& lines) {
  w.Title = title;
  TWordBuilder& s = w.Selection;
  s.SeekStory(TWordStoryKind::Header);
  // A borderless 1×2 table: the product name on the left, and the right cell left bold, size 16
  // and right-aligned.
  TWordTable& top = s.AddTable(1, 2, false);
  (void)top;
  s.SetBold(true);
  s.SetFontSize(16);
  s.TypeText("Tarnel");
  s.MoveRightCell();
  s.SetBold(true);
  s.SetFontSize(16);
  s.SetAlignment(TWordAlign::Right);

  // With a title, the cursor leaves the top table and types a centred title paragraph below it.
  const bool has_title = !title.empty();
  if (has_title) {
    s.ExitTable();
    s.TypeParagraph();
    s.SetBold(true);
    s.SetFontSize(16);
    s.SetAlignment(TWordAlign::Center);
    s.TypeText(title + "\r\n");
    s.SetBold(false);
    s.SetFontSize(10);
  }
  if (!lines.empty()) {
    // With a title, the lines go into a new 1×2 table under it; without one, moving right from the
    // last cell adds a second row to the top table.
    if (has_title) {
      s.TypeText("\r\n");
      s.SetAlignment(TWordAlign::Left);
      s.AddTable(1, 2, false);
    } else {
      s.MoveRightCell();  // a second row of the title table
    }
    const std::size_t n = lines.size() / 2;
    // When every line fits, all captions share one cell and all values the other, each line a
    // paragraph of its own, so caption and value lines face each other.
    if (HeaderLinesKeepToOneLine(s, lines)) {
      s.SetBold(false);
      s.SetFontSize(10);
      for (std::size_t i = 0; i < n; ++i) s.TypeText(lines[i] + (i + 1 < n ? "\r\n" : ""));
      s.MoveRightCell();
      s.SetBold(true);
      s.SetFontSize(10);
      s.SetAlignment(TWordAlign::Left);
      for (std::size_t i = n; i < lines.size(); ++i) s.TypeText(lines[i] + (i + 1 < lines.size() ? "\r\n" : ""));
    } else {
      // A caption and its value to a row: a value that wraps pushes the next pair down.
      // An odd last value stands in a row of its own under the others.
      for (std::size_t i = 0; i < lines.size() - n; ++i) {
        // Moving right from the last cell of a row starts a new row for the next pair.
        if (i > 0) s.MoveRightCell();
        s.SetBold(false);
        s.SetFontSize(10);
        if (i < n) s.TypeText(lines[i]);
        s.MoveRightCell();
        s.SetBold(true);
        s.SetFontSize(10);
        s.SetAlignment(TWordAlign::Left);
        s.TypeText(lines[n + i]);
      }
    }
  }
  // Back to the body at size 10 for the writer's text.
  s.SeekStory(TWordStoryKind::Body);
  s.SetFontSize(10);
}

void CloseWordReport(TWordApp& w) {
  TWordBuilder& s = w.Selection;
  // Puts the cursor at the end of the body.
  s.EndOfStory();
  // Runs before the signature paragraph is typed, so only the existing content is marked to keep
  // with it.
  KeepEndWithSignature(w.Doc.Body);
  s.TypeParagraph();
  // The signature paragraph itself does not keep with whatever follows.
  s.SetKeepWithNext(false);
  s.SetAlignment(TWordAlign::Right);
  WordTypeText(w, LangText(28, 23));
  s.SetUnderline(true);
  // Sixty underlined blanks form the line to sign on.
  WordTypeText(w, StrOfChar(60, ' '));
  s.SetUnderline(false);
  // No line end after the date: an empty last paragraph would take a page of its own
  // when the signature ends a page.
  WordTypeText(w, TodayDisplay());

  // FileTitle takes precedence over Title; when both are empty, WordReportFileName falls back to
  // "Tarnel".
  const std::string title = !w.FileTitle.empty() ? w.FileTitle : w.Title;
  w.Doc.Title = Cp1251ToUtf8(title);
  // Each throw here reaches RunWordReport, which reports the failure; no file is written before
  // SaveDocx.
  if (!Host()) throw std::runtime_error("no place for the report");
  const std::filesystem::path folder = Host()->ReportsFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
  const std::filesystem::path path = FreeName(folder, title);
  // SavedPath is set only after a successful save.
  if (!SaveDocx(w.Doc, path)) throw std::runtime_error("cannot write " + path.string());
  w.SavedPath = path;

  // The splash goes before the document is handed to a program or the folder question is asked.
  FreeSplash();
  if (!Host()->OpenDocument(path)) ShowDocumentPlace(path);
}

void WordTypeText(TWordApp& w, std::string_view cp1251) { w.Selection.TypeText(cp1251); }

char32_t Cp866BoxSymbol(std::uint8_t c) { return Cp866ToUnicode(c); }

void WordInsertOemChar(TWordApp& w, std::uint8_t c) {
  // Bytes 0xB0 to 0xDF go in as Unicode symbols; every other byte is converted from the OEM to the
  // ANSI code page, one character at a time.
  if (c >= 0xB0 && c <= 0xDF) {
    w.Selection.InsertSymbol(Cp866BoxSymbol(c));
    return;
  }
  const char ch = static_cast<char>(c);
  WordTypeText(w, OemToAnsiStr(std::string_view(&ch, 1)));
}

void WordSchemeTable(TWordApp& w, const TNssArray& type) {
  TWordBuilder& s = w.Selection;
  // A bordered one-cell table, 11 cm wide and indented 2.6 cm.
  TWordTable& t = s.AddTable(1, 1, true);
  s.SetCellWidth(Cm(11.0));
  t.LeftIndent = Cm(2.6);
  // A fixed-width font keeps the scheme's box characters in their columns.
  s.SetFontName("Courier New");
  s.SetFontSize(10);
  s.SetBold(false);
  s.SetSpacing(0, 0);
  s.SetSingleLineSpacing();
  for (int i = 2; i <= 7; ++i) {
    for (char c : type.GetScheme(i)) WordInsertOemChar(w, static_cast<std::uint8_t>(c));
    // Line ends go only between lines, so the cell has no empty last paragraph.
    if (i < 7) WordTypeText(w, "\r\n");
  }
  // Leaves the table; the font returns to Times New Roman for the text after it.
  s.MoveDown();
  s.SetFontName("Times New Roman");
  WordTypeText(w, "\r\n");
}

std::uint8_t WordValuesTable(TWordApp& w, const TZamer& zamer, bool with_assessment) {
  TWordBuilder& s = w.Selection;
  // The cursor's font size on entry, restored for the value rows and after the table.
  const double size = s.Font().Size;
  const TAgregat* machine = &ReportMachineOf(zamer);
  // Point count is clamped to 0..kMaxPoints; the table has points+1 columns and 5 rows, or 6 with
  // the assessment row.
  const int points = std::clamp(machine->GetNss()->PointCount(), 0, kMaxPoints);
  TWordTable& t = s.AddTable(5 + (with_assessment ? 1 : 0), points + 1, true);

  // The caption column is two point columns wide (2.26 cm); each point column is 1.13 cm.
  s.SetCellWidth(Cm(2 * 1.13));
  s.MoveRightCell();
  for (int p = 1; p <= points; ++p) {
    s.SetCellWidth(Cm(1.13));
    WordTypeText(w, std::to_string(p));
    s.MoveRightCell();
  }
  WordTypeText(w, LangText(16, 11));
  s.MoveRightCell();
  for (int p = 1; p <= points; ++p) {
    // Norms are typed at 80% of the font size.
    s.SetFontSize(0.8 * size);
    WordTypeText(w, RealToStr1(0, machine->GetPointNorm(p)));
    s.MoveRightCell();
  }
  const TZamerValues values = zamer.GetValues();
  // Three values per point, in order; for point 2 and kind 3, the index is (2-1)*3 + (3-1) = 5.
  auto value = [&](int p, int k) { return Real48ToExtended(values[static_cast<std::size_t>((p - 1) * 3 + (k - 1))]); };
  for (int k = 1; k <= 3; ++k) {
    s.SetFontSize(size);
    WordTypeText(w, LangText(14, 3 + k));
    s.MoveRightCell();
    for (int p = 1; p <= points; ++p) {
      s.SetFontSize(size);
      WordTypeText(w, RealToStr1(0, value(p, k)));
      // Without the assessment row, the cursor does not move on from the last cell, since moving
      // right there would add a row.
      if (with_assessment || k < 3 || p < points) s.MoveRightCell();
    }
  }
  Extended worst = 0;
  if (with_assessment) {
    // With language English, the verdict row is set at 8 points.
    const double row_size = LanguageName == "English" ? 8 : size;
    s.SetFontSize(row_size);
    WordTypeText(w, LangText(14, 7));
    for (int p = 1; p <= points; ++p) {
      s.MoveRightCell();
      s.SetFontSize(row_size);
      const Extended norm = machine->GetPointNorm(p);
      // The ratio is the greatest of the three values over the norm; for a norm of 4 and values 2,
      // 3 and 5, it is 1.25.
      const Extended r = std::max({value(p, 1), value(p, 2), value(p, 3)}) / norm;
      const int text = 11 - NormGrade(r, kGradeUpFromGood);
      WordTypeText(w, TrimToWidth(LangText(14, text), 0));
      // Without the assessment row, worst stays 0 and the grade of 0 is returned.
      worst = std::max(worst, r);
    }
  }
  t.ShadeRow(1);
  // The narrow spacing applies only to the wider table that has the assessment row.
  if (with_assessment) t.ColumnSpacing = Cm(0.19);
  t.SetAlignment(TWordAlign::Center);
  s.ExitTable();
  s.SetFontSize(size);
  WordTypeText(w, "\r\n");
  return NormGrade(worst, kGradeUpFromGood);
}

TWordTable& WordHeadingTable(TWordApp& w, const std::vector<TWordColumn>& columns, bool centred) {
  TWordBuilder& s = w.Selection;
  TWordTable& t = s.AddTable(1, static_cast<int>(columns.size()), true);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Each cell after the first is reached by moving right, so the cursor ends in the last head
    // cell.
    if (c > 0) s.MoveRightCell();
    s.SetCellWidth(Cm(columns[c].WidthCm));
    if (centred) s.SetAlignment(TWordAlign::Center);
    WordTypeText(w, columns[c].Heading);
  }
  return t;
}

TWordTable& WordListTable(TWordApp& w, std::vector<TListColumn> columns,
                          const std::vector<std::vector<std::string>>& rows, double column_spacing_cm, bool centred) {
  std::vector<TWordColumn> heads;
  // Taking the value copy lets the rows' cells join each column's texts without touching the
  // caller's columns; each column's first text is its heading and must exist.
  for (const TListColumn& c : columns) heads.push_back({0, c.Texts.front()});
  for (const std::vector<std::string>& cells : rows)
    for (std::size_t c = 0; c < cells.size() && c < columns.size(); ++c) columns[c].Texts.push_back(cells[c]);
  // The page's text width in points is converted to cm for the fit.
  const std::vector<double> widths = FitListColumns(columns, column_spacing_cm, w.Doc.Page.TextWidth() / kPointsPerCm);
  for (std::size_t c = 0; c < heads.size(); ++c) heads[c].WidthCm = widths[c];
  TWordTable& t = WordHeadingTable(w, heads, centred);
  // The spacing is set only when it differs from the default.
  if (column_spacing_cm != kWordColumnSpacingCm) t.ColumnSpacing = Cm(column_spacing_cm);
  return t;
}

std::string WordCellLines(const std::vector<std::string>& lines) {
  std::string s;
  // Lines are joined with "\r\n"; an empty list gives an empty string.
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
  return s;
}

void WordRepeatHeadRow(TWordTable& t) {
  t.SetHeadingRows(1);
  t.ShadeRow(1);
  // Row 2 is the first data row.
  t.SetRowCantSplit(2, true);
}

bool RunWordReport(const std::function<void(TWordApp&)>& body) {
  std::unique_ptr<TWordApp> app;
  // When opening fails, OpenWordReport has already shown its message and ended the busy level.
  if (!OpenWordReport(app)) return false;
  bool ok = true;
  try {
    body(*app);
  } catch (const std::exception&) {
    ok = false;
  }
  // The busy level and the splash end on both paths, before any failure message is shown.
  EndBusy();
  FreeSplash();
  if (!ok) {
    LangMessageDlg(LangText(1, 63), mtError, mbOK | mbHelp, 74);
  }
  return ok;
}

}  // namespace tarnel
