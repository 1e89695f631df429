// The assessment of a measurement as a Word document: the element table of
// reports/content/assess.h with the machine's row, and in the full form the
// coefficient in one merged cell down the fourth column.
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "platform/number_format.h"
#include "reports/content/assess.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

namespace {
// The Word table always shows a decimal point.
std::string CoefficientWithPoint(Extended c) {
  std::string s = AssessCoefficientText(c);
  for (char& ch : s)
    if (ch == DecimalSeparator()) ch = '.';
  return s;
}
}  // namespace

void BuildWordZamerAssess(TWordApp& w, const TZamer& zamer) {
  const TZamerAssessment a = AssessZamer(zamer);
  w.FileTitle = LangText(17, 49);
  std::vector<std::string> header(a.Labels.begin(), a.Labels.end());
  header.insert(header.end(), a.Values.begin(), a.Values.end());
  WriteWordPageHeader(w, "", header);

  TWordBuilder& s = w.Selection;
  const bool full = a.FullForm;
  const int cols = full ? 4 : 2;
  TWordTable& t = s.AddTable(1, cols, true);
  for (int c = 1; c <= cols; ++c) {
    s.SetCellWidth(Cm(4.22));
    WordTypeText(w, LangText(28, c));
    s.MoveRightCell();
  }
  t.ShadeRow(1);
  for (const TAssessElement& el : a.Elements) {
    WordTypeText(w, OemToAnsiStr(el.Name));
    s.MoveRightCell();
    WordTypeText(w, AssessVerdictText(el.Ratio));
    s.MoveRightCell();
    if (full) {
      WordTypeText(w, AssessPercentText(el.Percent) + "%");
      s.MoveRightCell();
      s.MoveRightCell();  // the fourth cell stays empty
    }
  }
  WordTypeText(w, LangText(17, 67));
  s.MoveRightCell();
  WordTypeText(w, AssessVerdictText(a.MachineRatio));
  if (full) {
    s.MoveRightCell();
    WordTypeText(w, AssessPercentText(a.MachinePercent) + "%");
    s.SelectCell(2, 4);
    s.SetCellVerticalAlignment(TWordVAlign::Bottom);
    t.Merge(2, 4, t.RowCount(), 4);
    s.SelectCell(2, 4);
    WordTypeText(w, CoefficientWithPoint(a.Coefficient));
  }
  t.Cell(1, 1).SetAlignment(TWordAlign::Center);
  t.SetAlignment(1, 2, t.RowCount(), cols, TWordAlign::Center);
  s.ExitTable();
  CloseWordReport(w);
}

void WordZamerAssessReport(TZamer* zamer) {
  if (!zamer) return;
  RunWordReport([&](TWordApp& w) { BuildWordZamerAssess(w, *zamer); });
}

}  // namespace tarnel
