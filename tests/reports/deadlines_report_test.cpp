// The measurement and repair deadline reports: which machines a limit lists, the due
// date shown, the preview's lines and pages, the Word table, and the starters.
#include "reports/texttable/deadlines_report.h"

#include "plantdb/agregat.h"
#include "plantdb/text_helpers.h"
#include "platform/number_format.h"
#include "reports/report_kinds.h"
#include "reports/texttable/preview_reports.h"
#include "reports/word/word_reports.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// Four machines in two workshops, and only the first has a measurement. Two names differ only in
// the case of their first letter, so the case-blind name sort can be checked. The first workshop's
// name is long enough to wrap onto a second preview line.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Цех ремонта насосов №12
machine 001 | type 003 | group 100 | name Насос Б | index Н-2 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250110
    v 1 1 1 / 1 1 1 / 1 1 1
machine 002 | type 003 | group 100 | name насос а | index Н-1 | classes 555 | kinds KKK | elements E Двиг
machine 003 | type 003 | group 100 | name Вентилятор | index В-1 | classes 555 | kinds KKK | elements E Двиг
shop Котельная
machine 004 | type 003 | group 100 | name Дымосос | index Д-1 | classes 555 | kinds KKK | elements E Двиг
)";

class DeadlinesReport : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    LoadBase(kBase);
    // The base holds a single plant; every selection below runs over its machines.
    zavod_ = base_->GetZavod(0);
    // Due dates of the next measurement and of the next repair, return dates, coefficients.
    Set("Насос Б", "20250301", "20250410", "20250105", 1.25);
    // Eight blanks stand for a missing date, and a zero coefficient for none: the preview shows it
    // blank, while Word shows it as 0,0.
    Set("насос а", "20250310", "        ", "        ", 0);
    Set("Вентилятор", "        ", "20250301", "20241201", 2.5);
    Set("Дымосос", "20250201", "20250201", "        ", 0);
  }
  // Writes straight into the machine's record. The coefficient goes through ExtendedToReal48 so
  // that it matches the form the record stores.
  void Set(const char* name, const char* next, const char* forecast, const char* ret, double coef) {
    TMachineRec& r = Machine(name)->Record();
    r.NextZamerDate.Set(next);
    r.ForecastDate.Set(forecast);
    r.ReturnDate.Set(ret);
    r.PeriodRatio = ExtendedToReal48(coef);
  }
  // Names in report order, converted to UTF-8 so that the expected lists can be written as plain
  // literals.
  std::vector<std::string> Names(const TDeadlinesReport& r) const {
    std::vector<std::string> out;
    for (const TAgregat* a : r.Machines) out.push_back(U8(a->GetAgrName()));
    return out;
  }
  TZavod* zavod_ = nullptr;
  // Fixed to the base's today line, so the shown dates do not depend on the clock.
  const TDateValue today_ = ParseDateKey("20250601");
};

TEST_F(DeadlinesReport, TheLimitListsTheMachinesDueByItAndThoseWithoutADueDate) {
  struct Case {
    bool repairs;
    const char* limit;
    std::vector<std::string> names;
  } cases[] = {
      // Sorted by workshop, then name without regard to case.
      {false, "", {"Дымосос", "Вентилятор", "насос а", "Насос Б"}},
      {false, "20250301", {"Дымосос", "Вентилятор", "Насос Б"}},  // equal to a due date: listed
      {false, "20250228", {"Дымосос", "Вентилятор"}},             // no due date: always listed
      {true, "20250301", {"Дымосос", "Вентилятор", "насос а"}},
      {true, "20250101", {"насос а"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    // An empty limit becomes 0, which lists every machine, as the first case shows.
    const TDateValue limit = *c.limit ? ParseDateKey(c.limit) : 0;
    EXPECT_EQ(Names(SelectDeadlines(zavod_->GetAllAgregats(), c.repairs, false, limit, today_)), c.names);
  }
  // A single machine whose measurement is due 01.03.2025, after the 01.01.2025 limit, yields an
  // empty list.
  EXPECT_TRUE(SelectDeadlines({Machine("Насос Б")}, false, true, ParseDateKey("20250101"), today_).Machines.empty());
}

// Вентилятор has no measurement due date. With limit 0 it shows today. With 01.03.2025, which is
// before today, it shows the limit. With 31.12.2025, after today, it shows today again. Дымосос
// has its own due date of 01.02.2025, and that date wins over the limit.
TEST_F(DeadlinesReport, AMeasurementWithoutDueDateShowsTodayOrTheLimitBeforeIt) {
  const TAgregat& a = *Machine("Вентилятор");
  EXPECT_EQ(ShownZamerDue(a, 0, today_), today_);
  EXPECT_EQ(ShownZamerDue(a, ParseDateKey("20250301"), today_), ParseDateKey("20250301"));
  EXPECT_EQ(ShownZamerDue(a, ParseDateKey("20251231"), today_), today_);
  EXPECT_EQ(ShownZamerDue(*Machine("Дымосос"), ParseDateKey("20250101"), today_), ParseDateKey("20250201"));
}

TEST_F(DeadlinesReport, PreviewLinesOfBothModes) {
  const std::string V = "│";
  TDeadlinesReport r = SelectDeadlines(zavod_->GetAllAgregats(), false, false, 0, today_);
  // The workshop name of 23 characters goes on with its last 3 on the second line.
  const auto lines = Utf8Lines(DeadlinesMachineLines(r, *Machine("Насос Б")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            V + " Цех ремонта насосов  " + V + " Насос Б             " + V + " 10.01.2025 " + V + " 01.03.2025 " + V);
  EXPECT_EQ(lines[1], V + " №12                  " + V + " Н-2                 " + V + std::string(12, ' ') + V +
                          std::string(12, ' ') + V);
  // Widths follow the table's frame.
  EXPECT_EQ(DeadlinesMachineLines(r, *Machine("Насос Б"))[0].size(), LangText(17, 80).size());

  // With both flags set the workshop column is gone and a machine takes one line. It shows the
  // return date 05.01.2025, the repair due date 10.04.2025, and the coefficient 1.25 in a
  // 7-character cell.
  r = SelectDeadlines(zavod_->GetAllAgregats(), true, true, 0, today_);
  EXPECT_EQ(Utf8Lines(DeadlinesMachineLines(r, *Machine("Насос Б"))),
            std::vector<std::string>{V + " Насос Б              " + V + " Н-2                 " + V + " 05.01.2025 " +
                                     V + " 10.04.2025 " + V + "  1.25 " + V});
  // No dates and no coefficient: blanks.
  EXPECT_EQ(Utf8Lines(DeadlinesMachineLines(r, *Machine("насос а")))[0],
            V + " насос а              " + V + " Н-1                 " + V + std::string(12, ' ') + V +
                std::string(12, ' ') + V + std::string(7, ' ') + V);
  // With only the first flag set, the repair line again has a second row, and its width matches
  // the frame text as well.
  r = SelectDeadlines(zavod_->GetAllAgregats(), true, false, 0, today_);
  EXPECT_EQ(DeadlinesMachineLines(r, *Machine("Дымосос"))[1].size(), LangText(8, 26).size());
}

TEST_F(DeadlinesReport, APageFullOfMachinesClosesAndTheHeadRepeats) {
  TDeadlinesReport r;
  r.IsWorkshop = true;
  r.Today = today_;
  // Head of 5 lines, then a line and a rule each: the 24th machine takes the page to 52.
  for (int i = 0; i < 25; ++i) r.Machines.push_back(Machine("Насос Б"));
  const auto pages = DeadlinesPreviewPages(r);
  // After the 5-line head, 24 machines at two lines each fill the first page to 53 lines, and the
  // closing frame line is the last one. The 25th machine spills onto the second page.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 53u);
  EXPECT_EQ(pages[0].back(), LangText(17, 79));
  EXPECT_EQ(pages[0][51], DeadlinesMachineLines(r, *r.Machines[0])[0]);
  // The second page repeats the five-line head, then holds the 25th machine's line and the closing
  // line: 7 lines in all.
  ASSERT_EQ(pages[1].size(), 7u);
  EXPECT_EQ(pages[1][0], LangText(17, 74));
  EXPECT_EQ(pages[1][1], AnsiToOemStr(LangText(17, 75)));
  EXPECT_EQ(pages[1][4], LangText(17, 78));
  EXPECT_EQ(pages[1].back(), LangText(17, 79));
  r.Machines.resize(2);
  const auto one = DeadlinesPreviewPages(r);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0][6], LangText(17, 78));
  EXPECT_EQ(one[0].back(), LangText(17, 79));
}

TEST_F(DeadlinesReport, WordTableOfTheRepairDeadlines) {
  // The comma separator is set only for the build, so the coefficient reads 2,5; it is restored
  // before any assertion can end the test early.
  SetDecimalSeparator(',');
  const TDeadlinesReport r = SelectDeadlines(zavod_->GetAllAgregats(), true, false, ParseDateKey("20250301"), today_);
  BuildWordDeadlines(Open(), r);
  SetDecimalSeparator('.');
  const auto header = HeaderTexts();
  EXPECT_NE(std::find(header.begin(), header.end(), L(17, 71) + "\n" + L(17, 73)), header.end());
  EXPECT_NE(std::find(header.begin(), header.end(), "Завод\n01.03.2025"), header.end());
  ASSERT_EQ(Tables().size(), 1u);
  const TWordTable& t = *Tables()[0];
  // A heading row plus the three machines due for repair by 01.03.2025. Котельная's Дымосос sorts
  // first, then Вентилятор with return date 01.12.2024 and coefficient 2,5, then насос а with no
  // repair due date and coefficient 0,0.
  ASSERT_EQ(t.RowCount(), 4);
  EXPECT_TRUE(t.Rows[0].HeadingRow);
  EXPECT_TRUE(t.Rows[1].CantSplit);
  EXPECT_TRUE(t.Cell(1, 1).Shaded);
  EXPECT_EQ(t.Cell(1, 1).Text(), L(28, 5));
  EXPECT_EQ(t.Cell(1, 5).Text(), L(28, 4));
  EXPECT_NEAR(t.Cell(2, 5).Width, Cm(2.2), 1e-9);
  EXPECT_EQ(t.Cell(2, 1).Text(), "Котельная");
  EXPECT_EQ(t.Cell(2, 2).Text(), "Дымосос\nД-1");
  EXPECT_EQ(t.Cell(2, 3).Text(), "");
  EXPECT_EQ(t.Cell(2, 4).Text(), "01.02.2025");
  EXPECT_EQ(t.Cell(3, 3).Text(), "01.12.2024");
  EXPECT_EQ(t.Cell(3, 5).Text(), "2,5");
  EXPECT_EQ(t.Cell(4, 4).Text(), "");  // no due date of the next repair
  EXPECT_EQ(t.Cell(4, 5).Text(), "0,0");
  EXPECT_EQ(t.Cell(2, 3).VAlign, TWordVAlign::Center);
}

TEST_F(DeadlinesReport, StartersReachBothWritersAndWarnWhenNothingIsDue) {
  // Set up before any preview form is created.
  ReportTestApp();
  {
    // Catches the preview form that the starter creates, so its fields can be read.
    TCatchPreview preview;
    // The old measurement starter still reaches the preview although its last argument is true.
    EXPECT_TRUE(StartReport(TReportStarter::OldVSRZam, TZamerDeadlinesArgs{zavod_->GetAllAgregats(), false, 0}, true));
    auto* form = dynamic_cast<TZQRForm*>(preview.form.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->QuickRep1.ReportTitle, LangText(17, 68));
    EXPECT_EQ(form->QRLabel4->Caption, AnsiToOemStr(LangText(17, 86)));
    EXPECT_EQ(form->QRMemo1->Lines, std::vector<std::string>{AnsiToOemStr(LangText(17, 71))});
    EXPECT_EQ(form->QRMemo3->Lines, DeadlinesPreviewPages(SelectDeadlines(zavod_->GetAllAgregats(), false, false, 0,
                                                                          ParseDateKey(TodayStored())))[0]);
    EXPECT_TRUE(host_.shown.empty());
  }
  {
    TCatchPreview preview;
    TZeh* zeh = Machine("Дымосос")->GetZeh();
    EXPECT_TRUE(StartReport(TReportStarter::ViewSrRem,
                            TRemontDeadlinesArgs{zeh->GetAgregatList(), true, ParseDateKey("20250301")}, false));
    auto* form = dynamic_cast<TZQRForm*>(preview.form.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->QRMemo1->Lines,
              (std::vector<std::string>{AnsiToOemStr(LangText(8, 14)), AnsiToOemStr(LangText(8, 15)),
                                        AnsiToOemStr(LangText(8, 16))}));
    EXPECT_EQ(form->QRMemo2->Lines, (std::vector<std::string>{Oem("Завод"), Oem("Котельная"), "01.03.2025"}));
  }
  // The Word route opens exactly one document and shows no message.
  EXPECT_TRUE(StartReport(TReportStarter::ViewSrZam, TZamerDeadlinesArgs{zavod_->GetAllAgregats(), false, 0}, true));
  EXPECT_EQ(desk_->opened.size(), 1u);
  EXPECT_TRUE(host_.shown.empty());
  // No machine is due by 01.01.2025, so a message with help context 42 replaces the document. The
  // opened count stays at 1, and the busy counter is back at 0.
  EXPECT_TRUE(StartReport(TReportStarter::ViewSrRem,
                          TRemontDeadlinesArgs{{Machine("Насос Б")}, true, ParseDateKey("20250101")}, true));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 31));
  EXPECT_EQ(host_.shown[0].HelpContext, 42);
  EXPECT_EQ(desk_->opened.size(), 1u);
  EXPECT_EQ(host_.busy, 0);
}

}  // namespace
}  // namespace tarnel::test
