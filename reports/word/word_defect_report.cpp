// The defect diagnosis of a measurement as a Word document: the content of the text
// protocol (reports/content/defect_diag.h) laid out in real tables with the captions
// of language group 28.
#include <algorithm>

#include "diagnosis/defect_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "reports/content/defect_diag.h"
#include "reports/content/report_header.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

namespace {

// Column widths in centimetres for the element table (sum 16.87) and the point table (sum 16.93).
constexpr double kElementWidths[4] = {3.94, 2.42, 2.25, 8.26};
constexpr double kPointWidths[7] = {0.83, 2.42, 2.25, 8.04, 1.13, 1.13, 1.13};

// The element's defect lines, trimmed, a numbered one naming its point.
std::vector<std::string> ElementLines(const TDiagResult& r, const TDefectDiagPoints& pts, int e) {
  // Each line is the trimmed grade text; grades that NumberedGrade accepts get the point appended,
  // so point 3 adds " 3".
  return ElementDefectLines(r, pts, e, [](int d, int g, int p) {
    const std::string text = TrimToWidth(GradeText(d, g), 0);
    return NumberedGrade(d, g) ? text + " " + std::to_string(p) : text;
  });
}

void ElementTable(TWordApp& w, const TDiagResult& r, const TAgregat& machine, const TDefectDiagPoints& pts) {
  TWordBuilder& s = w.Selection;
  // The table starts with a caption row and one spare row. Every element row is inserted before
  // the spare, so it copies the spare's format, and the spare is deleted at the end.
  TWordTable& t = s.AddTable(2, 4, true);
  const int captions[4] = {16, 17, 3, 18};
  for (int c = 0; c < 4; ++c) {
    s.SetCellWidth(Cm(kElementWidths[c]));
    WordTypeText(w, LangText(28, captions[c]));
    s.MoveRightCell();
  }
  t.ShadeRow(1);
  // Capped at kMaxElements, however many elements the scheme reports.
  const int elements = std::min(machine.GetNss()->ElementCount(), kMaxElements);
  for (int e = 1; e <= elements; ++e) {
    // The new row takes the spare's index and the spare moves down one; with two rows, the insert
    // returns 2 and the spare becomes row 3.
    const int row = t.InsertRowBefore(t.RowCount());
    const TElementEntry el = ElementEntryOf(machine, e);
    s.SelectCell(row, 1);
    std::string first = OemToAnsiStr(TrimToWidth(el.TypeName, 0));
    // An element with a name gets it as a second paragraph under its type name.
    if (!el.Name.empty()) first += "\r\n" + OemToAnsiStr(el.Name);
    WordTypeText(w, first);
    s.SelectCell(row, 2);
    WordTypeText(w, DefectStateText(pts, 'M', "", e));
    s.SelectCell(row, 3);
    WordTypeText(w, DefectPercentText(pts, 'M', e) + "%");
    s.SelectCell(row, 4);
    WordTypeText(w, WordCellLines(ElementLines(r, pts, e)));
  }
  // Drops the spare row, so only the caption and the element rows remain.
  t.DeleteRow(t.RowCount());
  t.SetAlignment(1, 1, 1, 4, TWordAlign::Center);
  // Only the state and percent columns are centred below the captions; the name and defect-line
  // columns keep the alignment they were typed with.
  t.SetAlignment(2, 2, t.RowCount(), 3, TWordAlign::Center);
  s.ExitTable();
  WordTypeText(w, "\r\n");
}

void PointTable(TWordApp& w, const TDiagResult& r, const TDefectDiagPoints& pts) {
  TWordBuilder& s = w.Selection;
  const int n = pts.Count;
  // Two heading rows sit above the n point rows. Columns 1 to 4 merge down both heading rows, and
  // columns 5 to 7 merge across row 1 under one caption, leaving row 2 for three sub-captions.
  TWordTable& t = s.AddTable(n + 2, 7, true);
  for (int c = 1; c <= 7; ++c) {
    s.SelectCell(1, c);
    s.SetCellWidth(Cm(kPointWidths[c - 1]));
    // Widths and column alignment are set before any merge, while every row still has seven cells;
    // SetCellWidth only touches rows with the cursor row's cell count.
    if (c != 4) t.SetAlignment(1, c, n + 2, c, TWordAlign::Center);
  }
  t.ShadeRow(1);
  t.ShadeRow(2);
  for (int c = 1; c <= 4; ++c) t.Merge(1, c, 2, c);
  // After this merge row 1 holds five cells, the fifth spanning three grid columns, so
  // SelectCell(1, 5) reaches the merged caption.
  t.Merge(1, 5, 1, 7);
  // The first column gets no caption text; its slot is unused.
  const int captions[4] = {-1, 17, 3, 18};
  for (int c = 2; c <= 4; ++c) {
    s.SelectCell(1, c);
    WordTypeText(w, LangText(28, captions[c - 1]));
  }
  s.SelectCell(1, 5);
  WordTypeText(w, LangText(28, 19));
  for (int k = 0; k < 3; ++k) {
    s.SelectCell(2, 5 + k);
    WordTypeText(w, LangText(28, 20 + k));
  }
  // Row 1 now has five cells and row 2 seven; SetAlignment clips the column range to each row's
  // own count.
  t.SetAlignment(1, 1, 2, 7, TWordAlign::Center);

  for (int p = 1; p <= n; ++p) {
    const int row = p + 2;
    s.SelectCell(row, 1);
    WordTypeText(w, std::to_string(p));
    s.SelectCell(row, 2);
    WordTypeText(w, DefectStateText(pts, 'P', "", p));
    s.SelectCell(row, 3);
    WordTypeText(w, DefectPercentText(pts, 'P', p) + "%");
    std::vector<std::string> texts;
    std::vector<std::string> values[3];
    for (const TGrade& dg : PointGrades(r, p)) {
      texts.push_back(GradeText(dg.Defect, dg.Grade));
      for (int k = 1; k <= 3; ++k) {
        const Extended x = r.Value(p, dg.Defect, k);
        // Values below 0.1 become empty lines, so each value line stays level with its defect line
        // in the same row.
        values[k - 1].push_back(x >= 0.1L ? RealToStr1(0, x) : std::string());
      }
    }
    s.SelectCell(row, 4);
    // The defect-text cell is left-aligned, unlike the centring applied to the other columns.
    s.SetAlignment(TWordAlign::Left);
    WordTypeText(w, WordCellLines(texts));
    for (int k = 0; k < 3; ++k) {
      s.SelectCell(row, 5 + k);
      WordTypeText(w, WordCellLines(values[k]));
    }
  }
  s.ExitTable();
  WordTypeText(w, "\r\n");
}

void ParamTable(TWordApp& w, const TZamer& zamer, int points) {
  TWordBuilder& s = w.Selection;
  WordTypeText(w, LangText(9, 48) + "\r\n");
  s.SetAlignment(TWordAlign::Left);
  // A borderless one-row, two-column table. Each parameter adds one line to both cells, names in
  // the first and values in the second, so they line up; lines after the first begin with a
  // paragraph break.
  s.AddTable(1, 2, false);
  bool first = true;
  for (const auto& line : DefectParamLines(zamer, points)) {
    s.SelectCell(1, 1);
    WordTypeText(w, (first ? "" : "\r\n") + line.Name);
    s.SelectCell(1, 2);
    // Bold is set once, at the first value. It carries over because each SelectCell takes the font
    // of that cell's last run.
    if (first) s.SetBold(true);
    WordTypeText(w, (first ? "" : "\r\n") + line.Value);
    first = false;
  }
  s.ExitTable();
}

}  // namespace

// Builds the document in this order: page header, scheme and values tables, the overall state, a
// forecast block for the latest measurement only, and coupling defects. Then come the element and
// point tables, the comment and, when present, the parameter table.
void BuildWordDefectDiag(TWordApp& w, const TDiagResult& result, const TZamer& zamer) {
  const TAgregat* machine = &ReportMachineOf(zamer);
  std::vector<std::string> header;
  for (int i = 8; i <= 12; ++i) header.push_back(LangText(9, i));
  header.push_back(LangText(31, 7));
  for (std::string& v : MachineHeaderValues(*machine)) header.push_back(std::move(v));
  header.insert(header.end(), {StoredDateToDisplay(zamer.GetDate()), std::string()});
  WriteWordPageHeader(w, LangText(9, 7), header);
  WordSchemeTable(w, *machine->GetNss());
  const TDefectDiagPoints pts = DefectDiagPoints(zamer);

  TWordBuilder& s = w.Selection;
  WordTypeText(w, TrimToWidth(LangText(9, 16), 0) + "\r\n");
  WordValuesTable(w, zamer, false);
  s.SetAlignment(TWordAlign::Center);
  WordTypeText(w, TrimToWidth(LangText(9, 40), 0) + "\r\n");
  s.SetAlignment(TWordAlign::Left);
  WordTypeText(w, LangText(9, 27) + DefectStateText(pts, 'A', "full", 0) + "\r\n\r\n");

  const bool latest = IsLatestZamer(zamer, *machine);
  const std::vector<TCouplingLine> pairs = CouplingLines(result, pts.Count);
  const bool coupling = HasCouplingDefect(result, pts.Count);
  // The heading line appears when either of the two blocks below follows it.
  if (latest || coupling) WordTypeText(w, LangText(9, 28) + "\r\n");
  if (latest) {
    WordTypeText(w, "    " + LangText(9, 29) + DefectPercentText(pts, 'A', 0) + "%\r\n");
    WordTypeText(w, "    " + LangText(9, 30) + StoredDateToDisplay(machine->GetPassportDate()) + "\r\n");
    WordTypeText(w, "    " + LangText(9, 31) + StoredDateToDisplay(machine->GetForecastDateText()) + "\r\n\r\n");
  }
  if (coupling) {
    // Each coupling line names the neighbouring points c.Point and c.Point + 1, with the
    // connecting texts of language group 9.
    for (const TCouplingLine& c : pairs)
      WordTypeText(w, "    - " + TrimTrailBlanks(GradeText(c.Defect, c.Grade)) + " " + LangText(9, 32) +
                          std::to_string(c.Point) + LangText(9, 33) + std::to_string(c.Point + 1) + "\r\n");
    WordTypeText(w, "\r\n");
  }

  WordTypeText(w, LangText(9, 34) + "\r\n");
  ElementTable(w, result, *machine, pts);
  WordTypeText(w, LangText(9, 36) + "\r\n");
  PointTable(w, result, pts);

  const std::string comment = zamer.GetComment();
  // The comment is written only when it is not blank after trimming, and it is written untrimmed.
  if (!TrimToWidth(comment, 0).empty()) WordTypeText(w, LangText(9, 38) + OemToAnsiStr(comment) + "\r\n");
  if (zamer.HasExtra() && ZamerHasParams(zamer)) ParamTable(w, zamer, pts.Count);
  CloseWordReport(w);
}

void WordDefectDiagReport(const TDiagResult* result, TZamer* zamer) {
  // Nothing is produced unless both the result and the measurement are given.
  if (!result || !zamer) return;
  RunWordReport([&](TWordApp& w) { BuildWordDefectDiag(w, *result, *zamer); });
}

}  // namespace tarnel
