// The foundation diagnosis report: the figures, the preview's lines, the Word
// document, and where the two writers' thresholds differ.
#include "reports/texttable/fund_diag_report.h"

#include <gtest/gtest.h>

#include <limits>

#include "diagnosis/fund_diag.h"
#include "plantdb/text_helpers.h"
#include "platform/number_format.h"
#include "reports/report_kinds.h"
#include "reports/texttable/report_template.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"
#include "tests/reports/report_base_support.h"

namespace tarnel::test {
namespace {

// Type 006: eight points, foundation points 5 to 8, point map 11222233. Element 2
// has code K and is left out of every list. Point 1: V / norm = 4.5 / 4.5 = 1 exactly.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Цех
machine 001 | type 006 | group 300 | name Фундамент | index Ф-1 | classes 55555555 | kinds KKKKKKKK | elements E Двиг; K Муфта; P Нас
  zamer 20250110
    v 4.5 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
    f 9 9 9 / 9 9 9 / 9 9 9 / 9 9 9 / 0.5 0.6 0.7 / 1 1 1 / 1 1 1 / 1 1 1
)";

// Converts code page 1251 text to UTF-8, the encoding of the Word document's text; L gives a
// language text in that form, for comparing Word paragraphs and cells.
std::string U8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }
std::string L(int g, int i) { return U8(LangText(g, i)); }
// Gives a language text in the OEM form of the preview lines, so the preview expectations compare
// byte for byte.
std::string O(int g, int i) { return AnsiToOemStr(LangText(g, i)); }

// Parameters map onto fields by position: level goes to MagnitudeRatio, state to FundCode,
// conclusion to ConclusionCode and ratio to VRatio; fields not set keep their default values.
TFundPointResult Entry(int point, Extended s1, Extended s2, Extended level, Extended state, Extended conclusion,
                       Extended ratio, Extended percent) {
  TFundPointResult e;
  e.PointNo = point;
  e.MainShare = s1;
  e.FundShare = s2;
  e.MagnitudeRatio = level;
  e.FundCode = state;
  e.ConclusionCode = conclusion;
  e.VRatio = ratio;
  e.Percent = percent;
  return e;
}

// Fixture with kBase loaded under an element table that includes K, a comma decimal separator, the
// 20250110 measurement and a three-entry result in full_ that the tests copy and alter.
class FundDiagReport : public ReportBaseTest {
 protected:
  void SetUp() override {
    ReportBaseTest::SetUp();
    // An element table with a coupling, code K.
    WriteFile(dir_ / "Russian" / kNaimFileName,
              RefTableBytes(std::vector<TNaimRec>{MakeElement('E', Oem("Электродвигатель")),
                                                  MakeElement('P', Oem("Насос")), MakeElement('K', Oem("Муфта"))}));
    // The base is rebuilt only after WriteFile, so the new TGlobalBase is made with the element
    // table holding K already on disk.
    base_.reset();
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    // Every expected figure ("4,5", " 1,0", "0,5") depends on this comma; TearDown puts '.' back
    // because the separator outlives the test.
    SetDecimalSeparator(',');
    LoadBase(kBase);
    // The only measurement of the base, the one whose point map 11222233 the figures index by
    // point number.
    zamer_ = ZamerAt(Machine("Фундамент"), "20250110");
    // Entry 1 is on the K element; entries 2 and 3 tie on Share1, so the later leads;
    // entry 2 reaches the largest state first; its percent 20.5 rounds to 20.
    full_.Count = 3;
    full_.Points[0] = Entry(5, 10, 20, 2.0L, 2, 1, 0.5L, 30);
    // Share1 of element 3 is 30.5 + 30.5 = 61; Share2 of element 3 is 40 + 10 = 50; entry 2 holds
    // the largest Share2 and FundCode 3.
    full_.Points[1] = Entry(7, 30.5L, 40, 1.0L, 3, 3, 1.2L, 20.5L);
    full_.Points[2] = Entry(8, 30.5L, 10, 0.5L, 3, 2, 2.0L, 50);
  }
  void TearDown() override {
    SetDecimalSeparator('.');
    ReportBaseTest::TearDown();
  }
  std::vector<std::string> WordParagraphs(const TFundDiagResult& r) {
    TWordDesk desk(dir_ / "reports");
    std::unique_ptr<TWordApp> app;
    EXPECT_TRUE(OpenWordReport(app));
    BuildWordFundDiag(*app, r, *zamer_);
    // Lowers the host's busy level that the opened report leaves raised, as the list fixture's
    // Open() does.
    host_.BusyCursor(false);
    std::vector<std::string> out;
    for (const TWordBlock& b : app->Doc.Body.Blocks)
      if (const auto* p = std::get_if<TWordParagraph>(&b)) out.push_back(p->Text());
    // Cleared on each call, so tables_[0..2] always belong to the document just built.
    tables_.clear();
    // Non-const loop because each table is moved out; the desk and app are destroyed on return,
    // and only the moved tables outlive them.
    for (TWordBlock& b : app->Doc.Body.Blocks)
      if (auto* t = std::get_if<std::unique_ptr<TWordTable>>(&b)) tables_.push_back(std::move(*t));
    return out;
  }
  // Returns the tail of lines from the first line equal to first; when no line matches, find
  // returns end and the result is empty, which tests use to assert that a section is absent.
  static std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first) {
    auto at = std::find(lines.begin(), lines.end(), first);
    return {at, lines.end()};
  }
  TZamer* zamer_ = nullptr;
  TFundDiagResult full_;
  std::vector<std::unique_ptr<TWordTable>> tables_;
};

TEST_F(FundDiagReport, FiguresLeadersAndMaxima) {
  const TFundReportFigures f = FundReportFigures(full_, *zamer_);
  EXPECT_TRUE(f.Full);
  // Point 1 has V / norm = 4.5 / 4.5, per the base's comment.
  EXPECT_EQ(f.R1, 1);
  ASSERT_EQ(f.Elements.size(), 2u);  // the K element is left out
  EXPECT_EQ(f.Elements[1].Number, 3);
  // Point 5 maps to element 2 and points 7 and 8 to element 3.
  EXPECT_EQ(f.EntryElement, (std::vector<int>{2, 3, 3}));
  // 30.5 from entry 2 plus 30.5 from entry 3.
  EXPECT_EQ(f.Share1.Sum[1], 61);
  EXPECT_EQ(f.Share1.BestEntry, 3);  // ties: the later entry
  // Share2 values 20, 40 and 10 make entry 2 the largest, and it lies on point 7, element 3.
  EXPECT_EQ(f.Share2.BestEntry, 2);
  EXPECT_EQ(f.Share2.BestElement, 3);
  // MagnitudeRatio 2.0 of entry 1 is the largest, though that entry sits on the K element.
  EXPECT_EQ(f.M3, 2);  // the K element's entry still counts
  // VRatio 2.0 of entry 3 is the largest.
  EXPECT_EQ(f.M4, 3);
  EXPECT_EQ(f.F, 2);  // equal states: the earlier entry
  EXPECT_EQ(f.M6, 2);
  // A point outside the type indexes nothing.
  TFundDiagResult odd = full_;
  // Points 15 and 0 fall outside the type's eight points, so their entries index element 0; entry
  // 3 keeps element 3.
  odd.Points[0].PointNo = 15;
  odd.Points[1].PointNo = 0;
  EXPECT_EQ(FundReportFigures(odd, *zamer_).EntryElement, (std::vector<int>{0, 0, 3}));
}

TEST_F(FundDiagReport, PreviewLinesOfTheFullDiagnosis) {
  const std::vector<std::string> lines = FundPreviewLines(full_, *zamer_);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "1" + O(15, 17));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "\xDA" + std::string(5, '\xC4') + "\xC2" + std::string(40, '\xC4') + "\xBF");
  // A value of 1 printed with one decimal and a comma, centered in a 5-wide cell.
  const std::string one = CenterInWidth(" 1,0", 5);
  // Row of the first direction: caption, point 1's 4,5 and the 1,0 of points 2 to 8.
  EXPECT_EQ(lines[5], "\xB3" + O(15, 14) + "\xB3" + CenterInWidth(" 4,5", 5) + RepeatStr(one, 7) + "\xB3");
  EXPECT_EQ(lines[9], "");
  // The preview's wording for a ratio of exactly 1; the Word document gives L(15, 18) for the same
  // figure, as the Word test checks.
  EXPECT_EQ(lines[10], O(15, 19));  // exactly 1: "at most 1" in the preview
  const std::vector<std::string> second = From(lines, "2" + O(15, 21));
  ASSERT_GE(second.size(), 6u);
  // Foundation-point table: 20 spaces are four blank 5-wide cells for points 1 to 4, then point
  // 5's first f value 0.5 and the 1,0 of points 6 to 8.
  EXPECT_EQ(second[5],
            "\xB3" + O(15, 14) + "\xB3" + std::string(20, ' ') + CenterInWidth(" 0,5", 5) + RepeatStr(one, 3) + "\xB3");
  const std::vector<std::string> rest = From(lines, O(15, 23));
  // Element lines list only E and P, with 0 % for E, which has no entry. "8," is the point of the
  // Share1 leader, "7," is the point of the Share2 leader, and 20.5 % prints as 20 %. Verdict
  // lines follow for points 7 and 8 only, because point 5 is on K.
  const std::vector<std::string> expected = {
      O(15, 23),
      "3" + O(15, 25),
      Oem("\"Электродвигатель\"    - 0 %"),
      Oem("\"Насос\"    - 61 %"),
      O(15, 26) + "8," + O(15, 27),
      O(15, 28) + Oem("Насос\"."),
      "4" + O(15, 29),
      O(15, 30),
      Oem("\"Электродвигатель\"    - 0 %"),
      Oem("\"Насос\"    - 50 %"),
      O(15, 31) + "7,",
      O(15, 32) + Oem("Насос\"."),
      "5" + O(15, 33),
      "6" + O(15, 36),
      O(15, 38) + "7" + O(15, 39) + " 20 %.",
      O(15, 40),
      "7" + O(15, 45),
      Oem("- Электродвигатель"),
      Oem("- Насос"),
      O(15, 46) + " 7" + O(15, 48),
      O(15, 46) + " 8" + O(15, 49),
  };
  EXPECT_EQ(rest, expected);
}

TEST_F(FundDiagReport, SimplifiedAndEmptyResults) {
  TFundDiagResult simple = full_;
  // Simplified results drop the leading-point sections, so the point verdicts move up to section
  // 3.
  simple.Simplified = 1;
  const std::vector<std::string> s = FundPreviewLines(simple, *zamer_);
  // Heading, the two element lines and the verdicts of points 7 and 8.
  EXPECT_EQ(From(s, "3" + O(15, 45)).size(), 5u);  // the point verdicts are section 3
  EXPECT_TRUE(From(s, O(15, 23)).empty());
  EXPECT_TRUE(From(s, "3" + O(15, 25)).empty());

  // No entries: no leading-point lines, state "acceptable" from the start of -1.
  TFundDiagResult none;
  const std::vector<std::string> n = FundPreviewLines(none, *zamer_);
  const std::vector<std::string> tail = From(n, "3" + O(15, 25));
  const std::vector<std::string> expected = {
      "3" + O(15, 25),
      Oem("\"Электродвигатель\"    - 0 %"),
      Oem("\"Насос\"    - 0 %"),
      "4" + O(15, 29),
      O(15, 30),
      Oem("\"Электродвигатель\"    - 0 %"),
      Oem("\"Насос\"    - 0 %"),
      "5" + O(15, 35),
      "6" + O(15, 43),
      Oem("- Электродвигатель"),
      Oem("- Насос"),
  };
  EXPECT_EQ(tail, expected);
}

TEST_F(FundDiagReport, WordDocumentUsesItsOwnThresholdsAndBlankLines) {
  const std::vector<std::string> p = WordParagraphs(full_);
  // Index 0 is the scheme, 1 the values of all points and 2 the foundation points' values.
  ASSERT_EQ(tables_.size(), 3u);  // scheme and the two values tables
  const TWordTable& main = *tables_[1];
  ASSERT_EQ(main.RowCount(), 4);
  // Caption cell plus one cell for each of the eight points.
  ASSERT_EQ(main.CellCount(1), 9);
  EXPECT_EQ(main.Cell(1, 2).Text(), "1");
  EXPECT_EQ(main.Cell(2, 1).Text(), L(14, 4));
  // Unlike the preview, Word cells carry the bare number with no padding.
  EXPECT_EQ(main.Cell(2, 2).Text(), "4,5");
  EXPECT_DOUBLE_EQ(main.Cell(3, 5).Width, Cm(1.13));
  EXPECT_TRUE(main.Cell(1, 1).Shaded);
  const TWordTable& fund = *tables_[2];
  // Narrow cell margins: the direction captions ("Попер", "Axial") stand whole in
  // their 1.13 cm column, so the tables keep one line a row.
  for (const TWordTable* t : {&main, &fund}) EXPECT_DOUBLE_EQ(t->ColumnSpacing, Cm(kNarrowColumnSpacingCm));
  // Cell 5 is point 4, outside points 5 to 8; cell 6 is point 5, whose three directions read 0.5,
  // 0.6 and 0.7 down rows 2 to 4.
  EXPECT_EQ(fund.Cell(2, 5).Text(), "");  // not a foundation point
  EXPECT_EQ(fund.Cell(2, 6).Text(), "0,5");
  EXPECT_EQ(fund.Cell(4, 6).Text(), "0,7");

  const std::vector<std::string> body = From(p, "1" + L(15, 17));
  ASSERT_FALSE(body.empty());
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(body[2], L(15, 18));  // exactly 1: "below 1" fails in Word
  const std::vector<std::string> rest = From(p, L(15, 23));
  // Same sections as the preview, with blank paragraphs between them, and no space before the
  // point number or the percent.
  const std::vector<std::string> expected = {
      L(15, 23),
      "",
      "3" + L(15, 25),
      "\"Электродвигатель\"    - 0 %",
      "\"Насос\"    - 61 %",
      L(15, 26) + "8," + L(15, 27),
      L(15, 28) + "Насос\".",
      "",
      "4" + L(15, 29),
      L(15, 30),
      "\"Электродвигатель\"    - 0 %",
      "\"Насос\"    - 50 %",
      L(15, 31) + "7,",
      L(15, 32) + "Насос\".",
      "",
      "5" + L(15, 33),
      "",
      "6" + L(15, 36),
      L(15, 38) + "7" + L(15, 39) + "20 %.",
      L(15, 40),
      "",
      "7" + L(15, 45),
      "- Электродвигатель",
      "- Насос",
      L(15, 46) + "7" + L(15, 48),
      L(15, 46) + "8" + L(15, 49),
  };
  // Only the prefix is compared, so paragraphs after the verdicts do not affect the test.
  ASSERT_GE(rest.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + static_cast<long>(expected.size())), expected);
}

TEST_F(FundDiagReport, AnUnknownConclusionIsABlankLineInWordAndNothingInThePreview) {
  // Entry 2 is the one whose conclusion section 6 reports, and 4 is a code with no text.
  full_.Points[1].ConclusionCode = 4;
  const std::vector<std::string> w = From(WordParagraphs(full_), "6" + L(15, 36));
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(w[2], "");
  EXPECT_EQ(w[3], "7" + L(15, 45));
  // The preview writes no line for the code, so section 7 directly follows the leading-point line.
  const std::vector<std::string> q = From(FundPreviewLines(full_, *zamer_), "6" + O(15, 36));
  ASSERT_GE(q.size(), 3u);
  EXPECT_EQ(q[2], "7" + O(15, 45));
  // A leading point of exactly 20 % gets no section.
  full_.Points[1].Percent = 20;
  EXPECT_TRUE(From(FundPreviewLines(full_, *zamer_), "6" + O(15, 36)).empty());
}

// A foundation point's ratio on and beside the edges of its band: both writers give
// the word the figures decide, and the heading follows the largest ratio (a ratio that
// is no number is unacceptable, but leaves the largest as it was).
TEST_F(FundDiagReport, BothWritersGiveTheBandOfEachPoint) {
  // A NaN ratio takes word 49 but leaves the heading at its starting 43, as the last case shows.
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const struct {
    const char* what;
    Extended ratio;
    int word, heading;
  } cases[] = {
      {"0.5", 0.5L, 47, 43},
      {"just below 1", 0.9999L, 47, 43},
      {"1", 1, 48, 44},
      {"just below the top", 1.4141L, 48, 44},
      {"the top", kRatioBandTop, 49, 45},
      {"2", 2, 49, 45},
      {"no number", nan, 49, 43},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFundDiagResult r = full_;
    r.Count = 1;
    // One entry on point 7, element 3 and not K, so it always gets a verdict line.
    r.Points[0] = Entry(7, 1, 1, 1, 0, 0, c.ratio, 0);
    const TFundReportFigures f = FundReportFigures(r, *zamer_);
    EXPECT_EQ(f.EntryRatioText, std::vector<int>{c.word});
    EXPECT_EQ(f.RatioHeading, c.heading);
    // Preview: heading, both element lines and the verdict, with a space before the point number.
    EXPECT_EQ(From(FundPreviewLines(r, *zamer_), "6" + O(15, c.heading)),
              (std::vector<std::string>{"6" + O(15, c.heading), Oem("- Электродвигатель"), Oem("- Насос"),
                                        O(15, 46) + " 7" + O(15, c.word)}));
    const std::vector<std::string> w = From(WordParagraphs(r), "6" + L(15, c.heading));
    ASSERT_GE(w.size(), 4u);
    // Word gives the same four lines with no space before the point number; the following
    // paragraphs are not compared.
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 4),
              (std::vector<std::string>{"6" + L(15, c.heading), "- Электродвигатель", "- Насос",
                                        L(15, 46) + "7" + L(15, c.word)}));
  }
}

TEST_F(FundDiagReport, StartersReachBothWriters) {
  TCatchPreview preview;
  // false routes to the preview, which TCatchPreview catches instead of showing.
  EXPECT_TRUE(StartReport(TReportStarter::OutFDOtch, TFundDiagArgs{&full_, zamer_}, false));
  ASSERT_TRUE(preview.printer);
  EXPECT_EQ(preview.printer->Title, LangText(15, 8));
  auto* form = dynamic_cast<TDiagQR*>(preview.form.get());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->QRLabel1->Caption, O(15, 1));
  EXPECT_EQ(form->QRMemo4->Lines.size(), 7u);
  EXPECT_EQ(form->QRMemo2->Lines[2], Oem("Фундамент"));
  EXPECT_EQ(form->QRMemo3->Lines.front(), "1" + O(15, 17));

  TWordDesk desk(dir_ / "reports");
  // true routes to Word: one document is saved, nothing is shown and the busy level is back to 0.
  EXPECT_TRUE(StartReport(TReportStarter::OutFDOtch, TFundDiagArgs{&full_, zamer_}, true));
  EXPECT_EQ(desk.opened.size(), 1u);
  EXPECT_TRUE(host_.shown.empty());
  EXPECT_EQ(host_.busy, 0);
}

}  // namespace
}  // namespace tarnel::test
