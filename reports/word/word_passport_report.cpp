// The passport of a machine unit as a Word document, from reports/content/passport.h.
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "reports/content/passport.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

namespace {

constexpr double kWidths[6] = {3.94, 1.7, 3.05, 2.0, 3.37, 2.81};

// Field i of a head text: between its i-th and (i+1)-th vertical line, trimmed.
std::string Field(const std::string& text, int i) {
  std::size_t from = std::string::npos;
  int seen = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\xB3') continue;
    if (++seen == i) {
      from = k + 1;
    } else if (seen == i + 1) {
      return TrimToWidth(text.substr(from, k - from), 0);
    }
  }
  return from == std::string::npos ? std::string() : TrimToWidth(text.substr(from), 0);
}

}  // namespace

void BuildWordPassport(TWordApp& w, const TAgregat& a) {
  const TPassportReport r = PassportContent(a);
  // No title on the page: the file is named for the passport and the machine.
  w.FileTitle = LangText(5, 39) + " " + a.GetAgrName();
  // The page header lists all the captions, then all the values.
  std::vector<std::string> header = r.Captions;
  header.insert(header.end(), r.Values.begin(), r.Values.end());
  WriteWordPageHeader(w, "", header);
  TWordBuilder& s = w.Selection;

  // The repairs block appears only when there are repairs. It is a borderless two-cell table, with
  // the labels in the left cell and the dates on the right.
  if (!r.Repairs.empty()) {
    s.SetAlignment(TWordAlign::Center);
    s.SetFontSize(12);
    WordTypeText(w, LangText(5, 27) + "\r\n\r\n");
    s.SetAlignment(TWordAlign::Left);
    s.SetFontSize(10);
    s.AddTable(1, 2, false);
    for (std::size_t i = 0; i < r.Repairs.size(); ++i)
      WordTypeText(w, (i ? "\r\n" : "") + LangText(5, 18) + std::to_string(i + 1));
    s.MoveRightCell();
    // Bold is set after the move because moving the cursor takes the font of the text before it.
    // It is turned off again before the table is left.
    s.SetBold(true);
    for (std::size_t i = 0; i < r.Repairs.size(); ++i)
      WordTypeText(w, (i ? "\r\n" : "") + r.Repairs[i].Date + " (" + r.Repairs[i].Service + ")");
    s.SetBold(false);
    s.ExitTable();
    WordTypeText(w, "\r\n");
  }

  s.SetAlignment(TWordAlign::Center);
  s.SetFontSize(12);
  WordTypeText(w, TrimToWidth(LangText(5, 19), 0) + " " + r.LastZamerDate);
  s.TypeParagraph();
  s.SetFontSize(12);

  // There are two heading rows and the first point row. The widths are set on every cell before
  // the merges.
  TWordTable& t = s.AddTable(3, 6, true);
  for (int row = 1; row <= 3; ++row)
    for (int c = 1; c <= 6; ++c) t.Cell(row, c).Width = Cm(kWidths[c - 1]);
  t.ShadeRow(1);
  t.ShadeRow(2);
  const std::string& h1 = LangText(5, 21);
  const std::string& h2 = LangText(5, 23);
  s.SelectCell(1, 1);
  // The first cell joins field 1 of both head texts. Field 2 of the first text is the caption over
  // the five columns to the right.
  WordTypeText(w, Field(h1, 1) + " " + Field(h2, 1));
  s.SelectCell(1, 2);
  WordTypeText(w, Field(h1, 2));
  for (int c = 2; c <= 6; ++c) {
    s.SelectCell(2, c);
    WordTypeText(w, Field(h2, c));
  }
  // The first column is merged down across both heading rows, and row 1's columns 2 to 6 become
  // one caption cell.
  t.Merge(1, 1, 2, 1);
  t.Merge(1, 2, 1, 6);
  s.SelectCell(3, 1);

  // The row where the current element's name was typed. Column 1 is merged from there once the
  // element's last point is written.
  int element_row = 3;
  for (std::size_t i = 0; i < r.Points.size(); ++i) {
    const TPassportPoint& p = r.Points[i];
    // Every point after the first starts with a MoveRightCell from the previous row's last cell,
    // which adds a new row. Column 1 gets text only on an element's first point.
    if (i > 0) s.MoveRightCell();
    if (p.FirstOfElement) {
      element_row = s.Row();
      WordTypeText(w, OemToAnsiStr(p.ElementName) + (p.ElementText.empty() ? "" : " " + OemToAnsiStr(p.ElementText)));
    }
    s.MoveRightCell();
    WordTypeText(w, std::to_string(p.Point));
    s.MoveRightCell();
    // Kind 'S' takes text 28, and any other kind takes text 29.
    WordTypeText(w, TrimToWidth(LangText(5, p.Kind == 'S' ? 28 : 29), 0));
    s.MoveRightCell();
    WordTypeText(w, RealToStr1(0, p.Norm));
    s.MoveRightCell();
    WordTypeText(w, LangText(5, PassportStateText(p.State)));
    s.MoveRightCell();
    WordTypeText(w, TrimToWidth(p.Percent, 0) + "%");
    const bool element_ends = i + 1 == r.Points.size() || r.Points[i + 1].FirstOfElement;
    // An element spanning rows 3 to 5 gives Merge(3, 1, 5, 1). An element with one row is not
    // merged.
    if (element_ends && s.Row() > element_row) t.Merge(element_row, 1, s.Row(), 1);
  }
  t.SetAlignment(TWordAlign::Center);
  s.ExitTable();
  WordTypeText(w, "\r\n");

  s.SetAlignment(TWordAlign::Center);
  s.SetFontSize(12);
  WordTypeText(w, TrimToWidth(LangText(5, 33), 0) + "\r\n\r\n");
  s.SetAlignment(TWordAlign::Left);
  s.SetFontSize(10);
  // The conclusion is a borderless two-cell table laid out like the repairs block, with the labels
  // on the left and bold values on the right.
  s.AddTable(1, 2, false);
  WordTypeText(w, LangText(5, 37) + r.ConclusionDate + "\r\n" + LangText(5, 38));
  s.MoveRightCell();
  s.SetBold(true);
  WordTypeText(w, LangText(5, PassportStateText(r.OverallState)) + "\r\n" + std::to_string(r.LowestPercent) + "%");
  s.SetBold(false);
  s.ExitTable();
  s.SetFontSize(12);
  CloseWordReport(w);
}

void WordPassportReport(TAgregat* agregat) {
  if (!agregat) return;
  RunWordReport([&](TWordApp& w) { BuildWordPassport(w, *agregat); });
}

}  // namespace tarnel
