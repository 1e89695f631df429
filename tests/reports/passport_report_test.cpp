// The passport report: the days word, the header and conclusion, the point table of
// both writers, and the repairs section.
#include "reports/texttable/passport_report.h"

#include "plantdb/text_helpers.h"
#include "reports/report_kinds.h"
#include "reports/texttable/preview_reports.h"
#include "reports/word/word_reports.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// Machine 001 has 14 classes and 14 kinds, so the report has 14 points. Its measurements are on 10
// January and 1 March and its repairs on 15 January and 20 March, and the dates checked below
// trace back to these. Machine 002 has only two points.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Насосная
machine 001 | type 014 | group 100 | name Линия | index Л-14 | power 250 | speed 2980 1480 | classes 55555555555555 | kinds SKKKKKKKKKKKKK | elements E Двиг; P Насос; F Вент; D Дым; R Ред; M Мельн
  zamer 20250110
    v 1 1 1
  remont 20250115 | service РМЦ | text Подшипники
  zamer 20250301
    v 1 1 1 / 3 0 0
  remont 20250320 | service ЦРМ | text Муфта
machine 002 | type 000 | group 100 | name Пустой | index П-0 | classes 55 | kinds KK
  zamer 20250110
    v 1 1 1 / 1 1 1
)";

class Passport : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    LoadBase(kBase);
    a_ = Machine("Линия");
    // The header reads these back as 21 days and passport 4711. Read as three-character fields,
    // the percent string gives 85, 100, 70 and then 100s, so 70 is the lowest percent the header
    // test expects.
    a_->Record().WorkDays.Set(21);
    a_->Record().PassportInt.Set(4711);
    a_->Record().PointPercents.Set(" 85100 70100100100100100100100100100100100");
  }
  TAgregat* a_ = nullptr;
};

TEST_F(Passport, TheDaysWordFollowsTheRussianPluralRule) {
  // Each text is an index in language group 5. 1, 21, 101 and -1 give 15; 2 to 4, 22 and 1022 give
  // 16. 0, 5 to 15, 25, 111 and 112 give 17, so 11 to 14, 111 and 112 take 17 whatever their last
  // digit.
  struct Case {
    int days, text;
  } cases[] = {{0, 17},  {1, 15},  {2, 16},  {3, 16},  {4, 16},  {5, 17},   {10, 17},  {11, 17},  {12, 17},   {13, 17},
               {14, 17}, {15, 17}, {21, 15}, {22, 16}, {25, 17}, {101, 15}, {111, 17}, {112, 17}, {1022, 16}, {-1, 15}};
  for (const Case& c : cases) EXPECT_EQ(DaysWord(c.days), LangText(5, c.text)) << c.days;
}

TEST_F(Passport, HeaderConclusionAndPointOrder) {
  const TPassportReport r = PassportContent(*a_);
  // Value 10 pairs with caption 10 and holds the work days.
  ASSERT_EQ(r.Values.size(), 11u);
  EXPECT_EQ(r.Captions[10], LangText(5, 10));
  EXPECT_EQ(r.Values[4], "4711");
  // The power and the second speed, 1480 rather than 2980, are each followed by a language text.
  EXPECT_EQ(r.Values[5], "250" + LangText(5, 11));
  EXPECT_EQ(r.Values[7], "1480" + LangText(5, 12));
  // The period runs from the first measurement to the last.
  EXPECT_EQ(r.Values[8], LangText(5, 13) + "10.01.2025" + LangText(5, 14) + "01.03.2025");
  // 21 takes text 15, the same form DaysWord(21) gives above.
  EXPECT_EQ(r.Values[10], "21" + LangText(5, 15));
  ASSERT_EQ(r.Repairs.size(), 2u);
  EXPECT_EQ(r.Repairs[1].Service, Ansi("ЦРМ"));
  // The repair after the last measurement moves the conclusion date.
  EXPECT_EQ(r.ConclusionDate, "20.03.2025");
  EXPECT_EQ(r.LowestPercent, 70);
  // Points by element: the map 11223344556666 gives 1, 2 on element 1 and so on.
  ASSERT_EQ(r.Points.size(), 14u);
  // Points 1 and 2 share element 1, so only the first opens it, and point 3 starts element 2. The
  // kind is the S at the head of the kinds string, and the element text comes from the E entry.
  EXPECT_TRUE(r.Points[0].FirstOfElement);
  EXPECT_FALSE(r.Points[1].FirstOfElement);
  EXPECT_EQ(r.Points[2].Element, 2);
  EXPECT_EQ(r.Points[0].Kind, 'S');
  EXPECT_EQ(r.Points[0].ElementText, Oem("Двиг"));
  // Points whose element digit is 0 are not listed.
  EXPECT_TRUE(PassportContent(*Machine("Пустой")).Points.empty());
}

TEST_F(Passport, PreviewElementCellsOnOneOrTwoLines) {
  const std::string V = "│";
  TPassportReport r;
  r.LastZamerDate = "01.03.2025";
  TPassportPoint p;
  p.Point = 1;
  p.FirstOfElement = true;
  p.ElementName = Oem("Двигатель");
  p.ElementText = Oem("ABCDEFGH");  // 9 + 2 + 8 + 1 = 20 characters
  p.Kind = 'K';
  // Norm 4.5 prints as "   4.5 ". State 2 shows as text 31 and state 1 as text 30.
  p.Norm = 4.5L;
  p.State = 2;
  p.Percent = " 85";
  r.Points.push_back(p);
  p.Point = 2;
  p.FirstOfElement = false;
  // Kind X is left as a blank nine-character cell in the row below.
  p.Kind = 'X';
  p.State = 1;
  r.Points.push_back(p);
  p.Point = 3;
  p.FirstOfElement = true;
  p.ElementText = Oem("ABCDEFGHI");  // 21 characters: two lines
  p.Kind = 'S';
  r.Points.push_back(p);
  const auto lines = Utf8Lines(PassportPointLines(r));
  // There are six head lines, one line each for points 1 and 2, two for point 3, and one closing
  // line.
  ASSERT_EQ(lines.size(), 6u + 4 + 1);
  EXPECT_EQ(lines[0], L(5, 19) + "01.03.2025");
  const std::string kind = L(5, 29), good = L(5, 30);
  // The 22-wide element cell holds 1 + 20 + 1 characters, so point 1 fits on one line. Point 2
  // continues the element with an empty cell.
  EXPECT_EQ(lines[6], V + " Двигатель (ABCDEFGH) " + V + "    1  " + V + kind + " " + V + "   4.5 " + V + " " +
                          L(5, 31) + " " + V + "        85%        " + V);
  EXPECT_EQ(lines[7], V + std::string(22, ' ') + V + "    2  " + V + std::string(9, ' ') + " " + V + "   4.5 " + V +
                          " " + good + " " + V + "        85%        " + V);
  // Point 3 does not fit, so its name is centred on its own line and text 26 fills the rest of
  // that row. The bracketed text goes on the next line.
  EXPECT_EQ(lines[8], V + "      Двигатель      " + Cp866ToUtf8(LangText(5, 26)));
  EXPECT_EQ(lines[9].substr(0, std::string(V + "     (ABCDEFGHI)      " + V).size()), V + "     (ABCDEFGHI)      " + V);
  // Row lines are measured before UTF-8 conversion and match the width of the closing text 25.
  for (std::size_t i = 6; i < lines.size(); ++i)
    EXPECT_EQ(PassportPointLines(r)[i].size(), LangText(5, 25).size()) << i;
  EXPECT_EQ(PassportPointLines(r).back(), LangText(5, 25));
}

TEST_F(Passport, PreviewRepairsAndTheNewPageAfter26) {
  ReportTestApp();
  {
    TCatchPreview preview;
    EXPECT_TRUE(StartReport(TReportStarter::OldPassport, TPassportArgs{a_}, true));
    auto* form = dynamic_cast<TReportForm*>(preview.form.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->QuickRep1.ReportTitle, LangText(5, 39));
    EXPECT_EQ(form->QRLabel3->Caption, AnsiToOemStr(LangText(5, 27)));
    EXPECT_EQ(form->QRMemo7->Lines[0], Oem("15.01.2025 (РМЦ)"));
    EXPECT_EQ(form->QRMemo6->Lines[1], AnsiToOemStr(LangText(5, 18) + "2"));
    // With two repairs the child band does not break the page.
    EXPECT_FALSE(form->ChildBand2->ForceNewPage);
    // The second line of memo 5 is the lowest percent.
    EXPECT_EQ(form->QRMemo5->Lines[1], "70%");
    EXPECT_EQ(form->QRMemo4->Lines, PassportPointLines(PassportContent(*a_)));
  }
  // Twenty-five more repairs on consecutive days from 1 April bring the count to 27.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(a_->NewRemont({"x"}, Ansi("РМЦ"), ParseDateKey("20250401") + i));
  // At 27 and again at 28 repairs, memo 6 grows to 27 and then 28 lines, and the band forces a new
  // page.
  for (int extra : {0, 1}) {
    if (extra) {
      ASSERT_TRUE(a_->NewRemont({"x"}, Ansi("РМЦ"), ParseDateKey("20250501")));
    }
    TCatchPreview preview;
    QRPassportReport(a_);
    auto* form = dynamic_cast<TReportForm*>(preview.form.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->QRMemo6->Lines.size(), 27u + extra);
    EXPECT_TRUE(form->ChildBand2->ForceNewPage);
  }
  TCatchPreview preview;
  // A machine with no repairs leaves the repairs label empty.
  QRPassportReport(Machine("Пустой"));
  auto* form = dynamic_cast<TReportForm*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->QRLabel3->Caption, "");
}

TEST_F(Passport, WordPointTableSpansEachElement) {
  BuildWordPassport(Open(), *a_);
  const auto tables = Tables();
  ASSERT_EQ(tables.size(), 3u);  // repairs, points, conclusion
  EXPECT_EQ(tables[0]->Cell(1, 2).Text(), "15.01.2025 (РМЦ)\n20.03.2025 (ЦРМ)");
  const TWordTable& t = *tables[1];
  // There are two heading rows, the first with only two cells and a shaded first cell, followed by
  // one row per point.
  ASSERT_EQ(t.RowCount(), 2 + 14);
  EXPECT_EQ(t.Cell(1, 1).VMerge, TWordVMerge::Restart);
  EXPECT_EQ(t.Rows[0].Cells.size(), 2u);
  EXPECT_EQ(t.Cell(2, 2).Text(), "№");
  EXPECT_TRUE(t.Cell(1, 1).Shaded);
  // The element cell joins the base's name for E with the text from the machine's elements list.
  const std::string e1 = U8(OemToAnsiStr(TrimToWidth(GlobalBase->FindNaim('E')->Name.Get(), 0))) + " Двиг";
  EXPECT_EQ(t.Cell(3, 1).Text(), e1);
  EXPECT_EQ(t.Cell(3, 1).VMerge, TWordVMerge::Restart);
  // Rows 3 and 4 are points 1 and 2 of element 1, so row 4 continues the merge and row 5 restarts
  // it.
  EXPECT_EQ(t.Cell(4, 1).VMerge, TWordVMerge::Continue);
  EXPECT_EQ(t.Cell(5, 1).VMerge, TWordVMerge::Restart);
  EXPECT_EQ(t.Cell(3, 3).Text(), TrimToWidth(L(5, 28), 0));
  EXPECT_EQ(t.Cell(3, 4).Text(), "4.5");
  EXPECT_EQ(t.Cell(3, 6).Text(), "85%");
  // The conclusion carries the date that the repair after the last measurement set.
  EXPECT_EQ(tables[2]->Cell(1, 1).Text(), L(5, 37) + "20.03.2025\n" + L(5, 38));
  EXPECT_TRUE(HeaderTexts().size() >= 4);

  BuildWordPassport(Open(), *Machine("Пустой"));
  EXPECT_EQ(Tables().size(), 2u);  // no repairs section
}

}  // namespace
}  // namespace tarnel::test
