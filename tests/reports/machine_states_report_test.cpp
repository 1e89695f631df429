// The machine states report: the machines and points each mode lists, the defects it
// reports, the text table's rows and pages, and the Word table.
#include "reports/texttable/machine_states_report.h"

#include "diagnosis/defect_diag.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "reports/report_kinds.h"
#include "reports/texttable/report_template.h"
#include "reports/word/word_reports.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// Type 003: three points on one element, norm class 5 (4.5 mm/s). "Высокий" is in
// state 3 on point 1 (R = 1.2) only; "Средний" in state 2 (R = 0.7 on point 2);
// "Новый" has no measurement; "Тихий" is good.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Цех насосов и вентиляторов
machine 001 | type 003 | group 100 | name Высокий | index В-1 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250110
    v 1 1 1 / 1 1 1 / 1 1 1
  zamer 20250301
    v 5.4 0 0 / 1 0 0 / 1 0 0
machine 002 | type 003 | group 100 | name Средний | index С-1 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250201
    v 1 0 0 / 3.15 0 0 / 0 0 0
machine 003 | type 003 | group 100 | name Новый | index Н-1 | classes 555 | kinds KKK | elements E Двиг
machine 004 | type 003 | group 100 | name Тихий | index Т-1 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250401
    v 1 0 0 / 1 0 0 / 1 0 0
)";

class MachineStates : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    LoadBase(kBase);
    zavod_ = base_->GetZavod(0);
  }
  std::vector<std::string> Names(const TMachineStatesReport& r) const {
    std::vector<std::string> out;
    for (const TStatesRow& row : r.Rows) out.push_back(U8(row.Name));
    return out;
  }
  TMachineStatesReport Select(int mode, const char* from, const char* to, const char* date = "") const {
    auto d = [](const char* s) { return *s ? ParseDateKey(s) : 0.0; };
    return SelectMachineStates(mode, zavod_->GetAllAgregats(), false, d(from), d(to), d(date));
  }
  TZavod* zavod_ = nullptr;
};

TEST_F(MachineStates, EachModeListsItsMachines) {
  struct Case {
    int mode;
    const char* from;
    const char* to;
    const char* date;
    std::vector<std::string> names;
  } cases[] = {
      {1, "", "", "", {"Высокий", "Новый", "Средний", "Тихий"}},
      // Bounds equal to last measurement dates are in range; no measurement: always listed.
      {1, "20250201", "20250301", "", {"Высокий", "Новый", "Средний"}},
      {1, "20250501", "", "", {"Новый"}},
      {2, "", "", "", {"Средний"}},
      {3, "", "", "", {"Высокий"}},
      {3, "20250302", "", "", {}},
      {0, "", "", "20250201", {"Высокий", "Средний"}},
      {0, "", "", "20250101", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.from + " " + c.to + " " + c.date);
    EXPECT_EQ(Names(Select(c.mode, c.from, c.to, c.date)), c.names);
  }
  // Mode 0 rests on the last measurement on or before the date.
  const TMachineStatesReport on_date = Select(0, "", "", "20250201");
  ASSERT_NE(on_date.Rows[0].Zamer, nullptr);
  EXPECT_EQ(on_date.Rows[0].Zamer->GetDate(), "20250110");
}

TEST_F(MachineStates, ListedPointsAndTheirPercents) {
  using P = std::vector<std::pair<int, int>>;
  auto points = [](const TStatesRow& row) {
    P out;
    for (const auto& p : row.Points) out.push_back({p.Point, p.Percent});
    return out;
  };
  EXPECT_EQ(points(MachineStatesRow(1, *Machine("Высокий"), 0)), (P{{1, 120}, {2, 22}, {3, 22}}));
  EXPECT_EQ(points(MachineStatesRow(3, *Machine("Высокий"), 0)), (P{{1, 120}}));
  EXPECT_EQ(points(MachineStatesRow(2, *Machine("Средний"), 0)), (P{{2, 70}}));
  // Without a measurement every point at 0 %, no date, no defects.
  const TStatesRow none = MachineStatesRow(1, *Machine("Новый"), 0);
  EXPECT_EQ(points(none), (P{{1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(none.Zamer, nullptr);
  EXPECT_TRUE(none.Defects.empty());
  // Mode 3 on a machine whose state-3 points stay below R = 1: no points.
  TAgregat& a = *Machine("Высокий");
  a.Record().States.Set(std::string("\x8D\x8D\x8D"));
  EXPECT_EQ(points(MachineStatesRow(3, a, 0)), (P{{1, 120}}));
  TAgregat& quiet = *Machine("Тихий");
  quiet.Record().States.Set(std::string("\x8D\x8D\x8D"));
  const TStatesRow low = MachineStatesRow(3, quiet, 0);
  EXPECT_TRUE(low.Points.empty());
}

TEST_F(MachineStates, OnlyDefectsOneToThirteenAreReported) {
  TDiagResult diag;
  diag.PointCount = 3;
  diag.Grade(1, 14) = 2;
  diag.Grade(3, 15) = 4;
  EXPECT_TRUE(StatesDefects(diag, 3).empty());
  diag.Grade(2, 13) = 1;
  diag.Grade(1, 2) = 5;  // no grade of the table
  diag.Grade(1, 1) = 3;
  const auto d = StatesDefects(diag, 3);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].Point, 1);
  EXPECT_EQ(d[0].Defect, 1);
  EXPECT_EQ(d[1].Point, 2);
  EXPECT_EQ(StatesGradeText(13, 1), LangText(10, 48));

  // An empty defect cell in Word.
  TMachineStatesReport r = Select(1, "", "", "");
  for (TStatesRow& row : r.Rows) row.Defects.clear();
  BuildWordMachineStates(Open(), r);
  EXPECT_EQ(Tables()[0]->Cell(2, 6).Text(), "");
}

TEST_F(MachineStates, TextRowsOfAMachine) {
  const std::string V = "│";
  TMachineStatesReport r = Select(1, "", "", "");
  r.IsWorkshop = true;
  TStatesRow row;
  row.Name = Ansi("Вентилятор");  // ten characters: one line
  row.TechIndex = Ansi("ВД-12345678");
  row.Points = {{1, 120}, {12, 5}};
  row.Defects = {{1, 1, 1}, {12, 2, 3}};
  const auto lines = Utf8Lines(MachineStatesRowLines(r, row));
  ASSERT_EQ(lines.size(), 3u);
  // The grade text fills its 37 places from the bar on; the point group takes the last.
  EXPECT_EQ(lines[0], V + "Вентилятор " + V + "        " + V + "    1" + V + "  120" + V +
                          Cp866ToUtf8(AnsiToOemStr(LangText(10, 0)).substr(0, 36)) + "( 1)" + V);
  EXPECT_EQ(lines[1].substr(0, lines[1].find(V, 1) + V.size()), V + "ВД-1234567 " + V);
  EXPECT_EQ(Utf8Lines({AnsiToOemStr(LangText(23, 14))})[0].size(), lines[2].size());
  EXPECT_NE(lines[2].find(V + "8          " + V), std::string::npos);
  EXPECT_NE(lines[1].find(V + "   12" + V + "    5" + V), std::string::npos);

  // More than 50 lines in a row are all kept.
  for (int i = 0; i < 60; ++i) row.Defects.push_back({3, 1 + i % 13, 1 + i % 4});
  EXPECT_EQ(MachineStatesRowLines(r, row).size(), 62u);

  // A plant row: the workshop name of 27 characters in pieces of 13.
  r.IsWorkshop = false;
  row.Defects.clear();
  row.Points.clear();
  row.Workshop = Ansi("Цех насосов и вентиляторов1");
  const auto plant = Utf8Lines(MachineStatesRowLines(r, row));
  ASSERT_EQ(plant.size(), 3u);
  EXPECT_EQ(plant[0].substr(0, std::string(V + "Цех насосов и").size()), V + "Цех насосов и");
  EXPECT_EQ(plant[1].substr(0, std::string(V + " вентиляторов").size()), V + " вентиляторов");
  EXPECT_EQ(plant[2].substr(0, std::string(V + "1 ").size()), V + "1 ");
}

TEST_F(MachineStates, TheDateNeverLosesItsYear) {
  TMachineStatesReport r = Select(1, "", "", "");
  r.IsWorkshop = true;
  TStatesRow row = r.Rows[0];  // Высокий, last measurement 1 March 2025
  row.Defects.clear();
  const auto lines = Utf8Lines(MachineStatesRowLines(r, row));
  EXPECT_NE(lines[0].find("│01.03.25│"), std::string::npos);
}

TEST_F(MachineStates, PagesRepeatTheHeadAndCloseWithTheBottom) {
  TMachineStatesReport r = Select(1, "", "", "");
  r.IsWorkshop = true;
  TStatesRow row = r.Rows[0];
  row.Defects.clear();
  row.Points = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};  // five lines and a separator
  r.Rows.assign(8, row);
  const auto pages = MachineStatesPages(r);
  // 8 head lines, then 6 per row: the memo reaches 53 inside the eighth row.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 54u);
  EXPECT_EQ(pages[0].back(), LangText(23, 15));
  EXPECT_EQ(pages[1][0], LangText(23, 6));
  EXPECT_EQ(pages[1].size(), 8u + 2 + 1);
  EXPECT_EQ(pages[1].back(), LangText(23, 15));
  EXPECT_EQ(pages[1][7], LangText(23, 13));

  // A page break right after a separator turns it into an empty row line.
  row.Points = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};  // four lines and a separator
  r.Rows.assign(9, row);
  const auto exact = MachineStatesPages(r);
  // The ninth separator fills the page: it becomes an empty row line; the page that
  // would hold only the head is not printed.
  ASSERT_EQ(exact.size(), 1u);
  ASSERT_EQ(exact[0].size(), 8u + 9 * 5 + 1);
  EXPECT_EQ(exact[0][52], LangText(23, 14));
  EXPECT_EQ(exact[0][53], LangText(23, 15));
  r.Rows.assign(10, row);
  const auto next = MachineStatesPages(r);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0], exact[0]);
  EXPECT_EQ(next[1].size(), 8u + 5);
  // Mode 0 has its own head lines.
  r.Mode = 0;
  EXPECT_EQ(MachineStatesPages(r)[0][3], AnsiToOemStr(LangText(32, 31)));
}

// The plant table is 86 columns wide, past the margins but on the paper: prepared
// on pages, every line of it stays whole, and every page holds one memo page under
// its head, as the text export shows.
TEST_F(MachineStates, PreparedPagesKeepEveryLineOfThePlantTableWhole) {
  TMachineStatesReport r = Select(1, "", "", "");
  ASSERT_FALSE(r.IsWorkshop);
  const TStatesRow row = r.Rows[0];
  r.Rows.assign(40, row);
  const auto memo_pages = MachineStatesPages(r);
  ASSERT_GE(memo_pages.size(), 3u);
  ASSERT_EQ(memo_pages[0][1].size(), 86u);
  TZQRForm form;
  form.FillReportMemoPages(form.QRMemo3, memo_pages);
  const auto p = form.QuickRep1.Prepare();
  ASSERT_EQ(p->PageCount(), static_cast<int>(memo_pages.size()));
  const int c = p->Page.Columns();
  for (int pg = 0; pg < p->PageCount(); ++pg) {
    SCOPED_TRACE(pg);
    std::vector<std::string> body;
    const TReportPage& page = p->Pages[pg];
    for (std::size_t i = 0; i < page.Lines.size(); ++i) {
      const std::string line = page.LineText(i, c);
      if (!line.empty() &&
          (line[0] == box::V || line[0] == box::TopLeft || line[0] == box::LeftTee || line[0] == box::BottomLeft))
        body.push_back(line);
    }
    EXPECT_EQ(body, memo_pages[pg]);
  }
  // The text export: the memo lines as they stand, each page after a form feed.
  const std::string text = p->ExportText();
  for (const auto& page : memo_pages)
    for (const std::string& line : page) EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos);
}

TEST_F(MachineStates, WordTableAndStarters) {
  const TMachineStatesReport r = Select(1, "", "", "");
  BuildWordMachineStates(Open(), r);
  ASSERT_EQ(Tables().size(), 1u);
  const TWordTable& t = *Tables()[0];
  ASSERT_EQ(t.RowCount(), 5);
  EXPECT_TRUE(t.Rows[0].HeadingRow);
  EXPECT_EQ(t.Cell(1, 6).Text(), L(28, 10));
  EXPECT_EQ(t.Cell(2, 1).Text(), "Цех насосов и вентиляторов");
  EXPECT_EQ(t.Cell(2, 2).Text(), "Высокий\nВ-1");
  EXPECT_EQ(t.Cell(2, 3).Text(), "1 марта 2025");
  EXPECT_EQ(t.Cell(2, 4).Text(), "1\n2\n3");
  EXPECT_EQ(t.Cell(2, 5).Text(), "120\n22\n22");
  EXPECT_EQ(t.Cell(3, 3).Text(), "");  // Новый
  EXPECT_EQ(t.Cell(3, 5).Text(), "0\n0\n0");
  EXPECT_EQ(t.Cell(2, 3).Paragraphs[0].Align, TWordAlign::Center);
  EXPECT_EQ(t.Cell(2, 2).Paragraphs[0].Align, TWordAlign::Left);
  const auto header = HeaderTexts();
  EXPECT_NE(std::find(header.begin(), header.end(), L(23, 4)), header.end());

  ReportTestApp();
  TCatchPreview preview;
  EXPECT_TRUE(
      StartReport(TReportStarter::OldViewCTA, TMachineStatesArgs{3, zavod_->GetAllAgregats(), false, 0, 0, 0}, true));
  auto* form = dynamic_cast<TZQRForm*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->QuickRep1.ReportTitle, LangText(23, 0));
  EXPECT_EQ(form->QRLabel4->Caption, AnsiToOemStr(LangText(23, 3) + TodayDisplay()));
  EXPECT_TRUE(StartReport(TReportStarter::GetStateOnDate,
                          TMachineStatesArgs{0, zavod_->GetAllAgregats(), false, 0, 0, ParseDateKey("20240101")},
                          true));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 42);
}

}  // namespace
}  // namespace tarnel::test
