// The machine list report: its selection, the row template's fields, the pages of the
// text table, the Word tables, and the one text placeholder of the workshop title.
#include "reports/texttable/machine_list_report.h"

#include <fstream>

#include "plantdb/zeh.h"
#include "reports/report_kinds.h"
#include "reports/report_lists.h"
#include "reports/word/word_reports.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// Two workshops. "Насос" has two measurements and the only power. "насос" has no measurement.
// "Дымосос", in the second workshop, was last measured on 20250201.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Насосная
machine 001 | type 003 | group 100 | name Насос | index Н-1 | power 250 | speed 2980 1480 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250110
    v 1 1 1 / 1 1 1 / 1 1 1
  zamer 20250301
    v 1 1 1 / 1 1 1 / 1 1 1
machine 002 | type 003 | group 100 | name насос | index Н-0 | classes 555 | kinds KKK | elements E Двиг
shop Котельная
machine 003 | type 003 | group 100 | name Дымосос | index Д-1 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250201
    v 1 1 1 / 1 1 1 / 1 1 1
)";

// Each test starts from this base and uses its first plant, so every selection below covers both
// workshops.
class MachineList : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    LoadBase(kBase);
    zavod_ = base_->GetZavod(0);
  }
  // Joins each row's name and technical index in report order, so a case also checks the sort
  // order.
  std::vector<std::string> Names(const TMachineListReport& r) const {
    std::vector<std::string> out;
    for (const TMachineListRow& row : r.Rows) out.push_back(U8(row.Name + " " + row.TechIndex));
    return out;
  }
  TZavod* zavod_ = nullptr;
};

TEST_F(MachineList, TheRangeKeepsMachinesWithoutMeasurements) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> names;
  } cases[] = {
      {"", "", {"Дымосос Д-1", "насос Н-0", "Насос Н-1"}},  // same name: by technical index
      {"20250201", "20250301", {"Дымосос Д-1", "насос Н-0", "Насос Н-1"}},
      {"20250202", "", {"насос Н-0", "Насос Н-1"}},
      {"20250401", "20250501", {"насос Н-0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.to);
    // An empty string gives 0, which is read as no bound on that side.
    EXPECT_EQ(Names(SelectMachineList(zavod_->GetAllAgregats(), false, *c.from ? ParseDateKey(c.from) : 0,
                                      *c.to ? ParseDateKey(c.to) : 0)),
              c.names);
  }
  // The point count comes from machine type 003 even when there is no measurement.
  const TMachineListRow none = MachineListRow(*Machine("насос"));
  EXPECT_EQ(none.Zamers, 0);
  EXPECT_EQ(none.LastDate, "");
  EXPECT_EQ(none.Points, 3);
  const TMachineListRow row = MachineListRow(*Machine("Насос"));
  EXPECT_EQ(row.Zamers, 2);
  // The date shown is the last measurement's, as dd.mm.yy: 20250301 gives "01.03.25".
  EXPECT_EQ(row.LastDate, "01.03.25");
  EXPECT_EQ(row.Power, 250);
}

TEST_F(MachineList, RowTemplateFields) {
  TMachineListRow row;
  row.Name = Ansi("Насос");
  row.TechIndex = Ansi("Н-1");
  row.Zamers = 2;
  row.LastDate = "10.01.25";
  row.State = LangText(32, 22);
  row.MinPercent = 85;
  row.Points = 3;
  row.Power = 250;
  row.EngineSpeed = 2980;
  row.MechSpeed = 1480;
  // A machine prints as two lines. The first holds the name padded to 19 places, with every other
  // cell blank. The second holds the index and the figures.
  const auto lines = MachineListLines(row);
  const std::string V = "│";
  EXPECT_EQ(Cp866ToUtf8(lines[0]), V + "Насос" + std::string(14, ' ') + V + "     " + V + "        " + V + "      " +
                                       V + "    " + V + "    " + V + "      " + V + "         " + V + "         " + V);
  EXPECT_EQ(Cp866ToUtf8(lines[1]), V + "Н-1" + std::string(16, ' ') + V + "  2  " + V + "10.01.25" + V + "Хор.  " + V +
                                       " 85 " + V + " 3  " + V + " 250  " + V + "  2980   " + V + "  1480   " + V);
  // With no measurements the count still prints as 0, but the eight-place date cell stays blank.
  row.Zamers = 0;
  row.LastDate.clear();
  EXPECT_EQ(Cp866ToUtf8(MachineListLines(row)[1])
                .substr(0, std::string(V + "Н-1" + std::string(16, ' ') + V + "  0  " + V + "        " + V).size()),
            V + "Н-1" + std::string(16, ' ') + V + "  0  " + V + "        " + V);
}

TEST_F(MachineList, PagesOfTheTextTable) {
  TMachineListReport r;
  r.IsWorkshop = true;
  const TMachineListRow row = MachineListRow(*Machine("Насос"));
  // 8 head lines, 3 lines per machine after the first: the 15th leaves 52 lines.
  r.Rows.assign(16, row);
  auto pages = MachineListPreviewPages(r);
  // 8 head lines + 2 for the first machine + 14 × 3 gives 52, and the bottom line makes 53. The
  // 16th machine starts page two with no separator: head, 2 lines and the bottom.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 53u);
  EXPECT_EQ(pages[0].back(), LangText(32, 21));
  EXPECT_EQ(pages[1][0], LangText(32, 12));
  EXPECT_EQ(pages[1].size(), 8u + 2 + 1);

  // A plant: each workshop under its title; a new one on a new page past 40 lines.
  r.IsWorkshop = false;
  const TMachineListRow other = MachineListRow(*Machine("Дымосос"));
  r.Rows.assign(10, row);
  r.Rows.push_back(other);
  pages = MachineListPreviewPages(r);
  ASSERT_EQ(pages.size(), 1u);
  const std::string title = AnsiToOemStr(MachineListWorkshopTitle(*Machine("Насос")));
  EXPECT_EQ(pages[0][0].substr(pages[0][0].size() - title.size()), title);
  // The title is centred on the head line's width, after one leading space.
  EXPECT_EQ(pages[0][0].find_first_not_of(' '), 1 + (LangText(32, 12).size() - title.size()) / 2);
  // The 10 "Насос" rows take 1 + 8 + 2 + 9 × 3 = 38 lines, so index 38 is the bottom that closes
  // the workshop. The next line is the second workshop's title, indented by (80 − label − 7) / 2
  // after one space.
  EXPECT_EQ(pages[0][1 + 8 + 29], LangText(32, 21));
  EXPECT_EQ(pages[0][1 + 8 + 30], AnsiToOemStr(" " + std::string((80 - LangText(32, 1).size() - 7) / 2, ' ') +
                                               MachineListWorkshopTitle(*Machine("Дымосос"))));
  // With 11 rows the first workshop reaches 1 + 8 + 2 + 10 × 3 = 41 lines, past 40. The next
  // workshop therefore goes to a second page with its own title, head, 2 lines and bottom.
  r.Rows.assign(11, row);
  r.Rows.push_back(other);
  pages = MachineListPreviewPages(r);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 1u + 8 + 32 + 1);
  EXPECT_NE(Cp866ToUtf8(pages[1][0]).find("Котельная"), std::string::npos);
  EXPECT_EQ(pages[1][1], LangText(32, 12));
  EXPECT_EQ(pages[1].size(), 1u + 8 + 2 + 1);
}

TEST_F(MachineList, WordTablesPerWorkshop) {
  // One table is built per workshop. The second belongs to "Насосная" and has two head rows
  // followed by its two machines.
  BuildWordMachineList(Open(), SelectMachineList(zavod_->GetAllAgregats(), false, 0, 0));
  const auto tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  const TWordTable& t = *tables[1];
  ASSERT_EQ(t.RowCount(), 4);
  EXPECT_EQ(t.Rows[0].Cells.size(), 6u);
  EXPECT_EQ(t.Cell(1, 6).Text(), L(32, 7));
  EXPECT_EQ(t.Cell(2, 6).Text(), L(32, 8));
  // The first column spans both head rows. The head's first row has six cells against seven in the
  // machine rows, and the second head row is the one marked to repeat.
  EXPECT_EQ(t.Cell(1, 1).VMerge, TWordVMerge::Restart);
  EXPECT_TRUE(t.Rows[1].HeadingRow);
  // Name and index share one cell on two lines, in the same order as the text selection.
  EXPECT_EQ(t.Cell(3, 1).Text(), "насос\nН-0");
  EXPECT_EQ(t.Cell(4, 1).Text(), "Насос\nН-1");
  EXPECT_EQ(t.Cell(4, 3).Text(), "01.03.25");
  EXPECT_EQ(t.Cell(4, 7).Text(), "250");
  EXPECT_EQ(t.Cell(3, 1).Paragraphs[0].Align, TWordAlign::Left);
  const auto p = Paragraphs();
  EXPECT_NE(std::find(p.begin(), p.end(), "Цех \"Котельная\""), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), "Цех \"Насосная\""), p.end());
  // Each workshop title and the blank line under it keep with their table; the
  // paragraph after a table does not, but after the last one, which keeps the
  // signature with it.
  const auto& blocks = app_->Doc.Body.Blocks;
  // The last table is found first, because only the paragraph after it keeps with the next block
  // (the signature).
  std::size_t last_table = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (std::holds_alternative<std::unique_ptr<TWordTable>>(blocks[i])) last_table = i;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!std::holds_alternative<std::unique_ptr<TWordTable>>(blocks[i])) continue;
    ASSERT_GE(i, 2u);
    const auto* blank = std::get_if<TWordParagraph>(&blocks[i - 1]);
    const auto* title = std::get_if<TWordParagraph>(&blocks[i - 2]);
    ASSERT_TRUE(blank && title);
    // A table without a workshop title two blocks above is not checked.
    if (title->Text().rfind("Цех", 0) != 0) continue;
    EXPECT_TRUE(title->KeepWithNext) << title->Text();
    EXPECT_TRUE(blank->KeepWithNext);
    ASSERT_LT(i + 1, blocks.size());
    EXPECT_EQ(std::get<TWordParagraph>(blocks[i + 1]).KeepWithNext, i == last_table);
  }

  TZeh* zeh = Machine("Дымосос")->GetZeh();
  // A selection made from one workshop yields a single table with no workshop title.
  BuildWordMachineList(Open(), SelectMachineList(zeh->GetAgregatList(), true, 0, 0));
  EXPECT_EQ(Tables().size(), 1u);
  for (const std::string& s : Paragraphs()) EXPECT_EQ(s.find("Цех \""), std::string::npos);
}

TEST_F(MachineList, TheWorkshopTitleHoldsOnePlaceholderInEachLanguage) {
  for (const char* lang : {"russian", "english"}) {
    // The language files are found relative to the sample base. If text 32/1 appears more than
    // once, the last line wins.
    std::ifstream f(std::filesystem::path(TARNEL_SAMPLE_BASE) / "../../../lang/texts" / (std::string(lang) + ".txt"));
    ASSERT_TRUE(f) << lang;
    std::string line, text;
    while (std::getline(f, line))
      if (line.rfind("32/1\t", 0) == 0) text = line.substr(5);
    int placeholders = 0;
    // Every '%' must be followed by 's'. The pair is skipped so it is counted once.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '%') {
        EXPECT_EQ(text[i + 1], 's') << lang;
        ++placeholders;
        ++i;
      }
    EXPECT_EQ(placeholders, 1) << lang;
  }
  // The value is inserted as it stands, and its own % signs are not expanded. Only the template's
  // "%%" becomes "%".
  EXPECT_EQ(FormatOneText("A %s B", "%d%s"), "A %d%s B");
  EXPECT_EQ(FormatOneText("100%% %s", "x"), "100% x");
}

TEST_F(MachineList, StartersAndNothingToList) {
  ReportTestApp();
  TCatchPreview preview;
  EXPECT_TRUE(
      StartReport(TReportStarter::GetMachinesList, TMachineListArgs{zavod_->GetAllAgregats(), false, 0, 0}, false));
  auto* form = dynamic_cast<TQRLForm*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->QuickRep1.ReportTitle, LangText(32, 0));
  EXPECT_EQ(form->QRMemo3->Lines, std::vector<std::string>{Oem("Завод")});
  EXPECT_EQ(form->QRMemo1->Lines, MachineListPreviewPages(SelectMachineList(zavod_->GetAllAgregats(), false, 0, 0))[0]);
  // "Дымосос" was last measured before 20250301, so nothing is listed. A single message with help
  // context 42 is shown and nothing is opened.
  EXPECT_TRUE(StartReport(TReportStarter::GetMachinesList,
                          TMachineListArgs{{Machine("Дымосос")}, true, ParseDateKey("20250301"), 0}, true));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 42);
  EXPECT_TRUE(desk_->opened.empty());
}

}  // namespace
}  // namespace tarnel::test
