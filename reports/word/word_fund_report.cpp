// The foundation diagnosis as a Word document, from the figures of
// reports/content/fund_diag.h; its verdict on the machine's vibration uses "below"
// where the preview uses "at most".
#include <algorithm>

#include "diagnosis/fund_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "platform/number_format.h"
#include "reports/content/fund_diag.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"

namespace tarnel {

namespace {

// The title and a table of point numbers and V, P, O values where the mask has '1'.
void WordFundValuesTable(TWordApp& w, int points, const TZamerValues& values, const std::string& mask,
                         const std::string& title) {
  // The font size is saved first and put back at the end: leaving the table moves the cursor, and
  // the cursor then takes the font of the text before it, so the size the caller had would be
  // lost.
  TWordBuilder& s = w.Selection;
  const double size = s.Font().Size;
  WordTypeText(w, title + "\r\n");
  // There are four rows, the point numbers and then one row each for V, P and O, and points + 1
  // columns, the first holding the captions. With 3 points the table is 4 x 4.
  TWordTable& t = s.AddTable(4, points + 1, true);
  // SetCellWidth sets the cursor's cell and the cells under and over it in rows of the same
  // layout, so one call in row 1 sizes the whole column.
  for (int c = 1; c <= points + 1; ++c) {
    s.SelectCell(1, c);
    s.SetCellWidth(Cm(1.13));
  }
  for (int c = 1; c <= points + 1; ++c) {
    for (int row = 1; row <= 4; ++row) {
      s.SelectCell(row, c);
      if (row == 1) {
        if (c > 1) WordTypeText(w, std::to_string(c - 1));
      } else if (c == 1) {
        // The caption rows 2 to 4 take texts 4, 5 and 6 of group 14.
        WordTypeText(w, LangText(14, 2 + row));
      } else if (static_cast<std::size_t>(c - 1) <= mask.size() && mask[static_cast<std::size_t>(c - 2)] == '1') {
        const int p = c - 1;
        // Each point has three values in a row, in the order V, P, O, at (p - 1) * 3 + (row - 2).
        // For point 2 in row 3 (P) that is index 4.
        const Extended v = Real48ToExtended(values[static_cast<std::size_t>((p - 1) * 3 + (row - 2))]);
        WordTypeText(w, RealToStr1(0, v));
      }
    }
  }
  t.ShadeRow(1);
  // The direction captions fill their 1.13 cm column whole.
  t.ColumnSpacing = Cm(kNarrowColumnSpacingCm);
  t.SetAlignment(TWordAlign::Center);
  s.ExitTable();
  WordTypeText(w, "\r\n");
  s.SetFontSize(size);
}

// Rounds with DelphiRound and prints the result as a whole number.
std::string Whole(Extended x) { return std::to_string(DelphiRound(x)); }
std::string Name(const TFundReportFigures& f, int e) { return OemToAnsiStr(TrimToWidth(f.ElementName(e), 0)); }

}  // namespace

void BuildWordFundDiag(TWordApp& w, const TFundDiagResult& r, const TZamer& zamer) {
  const auto& machine = dynamic_cast<const TAgregat&>(*zamer.GetMachine());
  const TFundReportFigures f = FundReportFigures(r, zamer);
  // The page header comes first, then the scheme table, and after them the numbered sections.
  WriteWordPageHeader(w, LangText(15, 1), FundHeaderLines(zamer));
  WordSchemeTable(w, *machine.GetNss());

  auto line = [&](const std::string& s) { WordTypeText(w, s + "\r\n"); };
  auto blank = [&] { WordTypeText(w, "\r\n"); };
  int section = 0;
  // Every call takes the next section number, so the numbers follow the order of the calls and a
  // skipped section uses none. For example, heading(17) gives "1" followed by its text and
  // heading(21) gives "2".
  auto heading = [&](int text) { return std::to_string(++section) + LangText(15, text); };

  // The first table shows every point, through a mask of kMaxPoints '1's. The second table shows
  // only the points in f.FundMask.
  WordFundValuesTable(w, f.Points, zamer.GetValues(), std::string(kMaxPoints, '1'), heading(17));
  line(LangText(15, f.VibrationText(TGradeRule{})));
  blank();
  WordFundValuesTable(w, f.Points, zamer.GetValues2(), f.FundMask, heading(21));
  if (f.Full) {
    line(LangText(15, f.LevelText));
    blank();
    // The best-entry lines index EntryPoint with a 1-based BestEntry, so they are written only
    // when the result has entries.
    const bool entries = r.Count > 0;
    auto share_lines = [&](const TFundReportFigures::TShares& s) {
      for (std::size_t i = 0; i < f.Elements.size(); ++i)
        line("\"" + Name(f, f.Elements[i].Number) + "\"    - " + Whole(s.Sum[i]) + " %");
    };
    line(heading(25));
    share_lines(f.Share1);
    if (entries) {
      line(LangText(15, 26) + std::to_string(f.EntryPoint[f.Share1.BestEntry - 1]) + "," + LangText(15, 27));
      line(LangText(15, 28) + Name(f, f.Share1.BestElement) + "\".");
    }
    blank();
    line(heading(29));
    if (!LangText(15, 30).empty()) line(LangText(15, 30));
    share_lines(f.Share2);
    if (entries) {
      line(LangText(15, 31) + std::to_string(f.EntryPoint[f.Share2.BestEntry - 1]) + ",");
      line(LangText(15, 32) + Name(f, f.Share2.BestElement) + "\".");
    }
    blank();
    line(heading(f.StateHeading));
    blank();
    // A zero DefectHeading skips the defect section. f.F is 1-based into both EntryPoint and
    // r.Points.
    if (f.DefectHeading) {
      line(heading(f.DefectHeading));
      line(LangText(15, 38) + std::to_string(f.EntryPoint[f.F - 1]) + LangText(15, 39) +
           Whole(r.Points[static_cast<std::size_t>(f.F - 1)].Percent) + " %.");
      if (f.ConclusionText) line(LangText(15, f.ConclusionText));
      blank();
    }
  }
  // The ratio section is written whether or not f.Full is set.
  line(heading(f.RatioHeading));
  for (const auto& el : f.Elements) {
    line("- " + Name(f, el.Number));
    // EntryElement, EntryPoint and EntryRatioText run in parallel. Each element lists the entries
    // whose element number matches its own.
    for (std::size_t i = 0; i < f.EntryElement.size(); ++i) {
      if (f.EntryElement[i] != el.Number) continue;
      line(LangText(15, 46) + std::to_string(f.EntryPoint[i]) + LangText(15, f.EntryRatioText[i]));
    }
  }
  CloseWordReport(w);
}

void WordFundDiagReport(const TFundDiagResult* result, TZamer* zamer) {
  // Without a result or a measurement, no Word report is started.
  if (!result || !zamer) return;
  RunWordReport([&](TWordApp& w) { BuildWordFundDiag(w, *result, *zamer); });
}

}  // namespace tarnel
