// The repair services report: the repairs it selects and their order, the averages
// over the repairs with both measurements, the preview's lines and pages, and the
// Word table.
#include "reports/texttable/repair_services_report.h"

#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "reports/report_kinds.h"
#include "reports/word/word_reports.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// Norm 4.5 on every point. Repair 1: levels summed 1.0 before, 0.5 after (50 %, after
// 50 %); repair 2: 2.0 before, 0.4 after (20 %, after 40 %).
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Ремонтно-механический цех
machine 001 | type 003 | group 100 | name Насос | index Н-1 | classes 555 | kinds KKK | elements E Двиг
  zamer 20250110
    v 4.5 0 0 / 0 0 0 / 0 0 0
  remont 20250115 | service РМЦ | text Подшипники
  zamer 20250120
    v 2.25 0 0 / 0 0 0 / 0 0 0
  zamer 20250201
    v 4.5 0 0 / 4.5 0 0 / 0 0 0
  remont 20250205 | service РМЦ | text Муфта
  zamer 20250210
    v 1.8 0 0 / 0 0 0 / 0 0 0
  remont 20250301 | service рмц | text Осмотр
shop Котельная
machine 002 | type 003 | group 100 | name Дымосос | index Д-1 | classes 555 | kinds KKK | elements E Двиг
  remont 20250101 | service РМЦ | text Ротор
)";

class RepairServices : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    LoadBase(kBase);
    // Repairs 1 and 2 of Насос get their measurement pairs, while repair 3 and the Дымосос repair
    // get none, so two are linked.
    zavod_ = base_->GetZavod(0);
    TAgregat* a = Machine("Насос");
    a->GetRemont(0)->SetZamers(ZamerAt(a, "20250110"), ZamerAt(a, "20250120"));
    a->GetRemont(1)->SetZamers(ZamerAt(a, "20250201"), ZamerAt(a, "20250210"));
    a->GetRemont(2)->SetZamers(nullptr, nullptr);
    Machine("Дымосос")->GetRemont(0)->SetZamers(nullptr, nullptr);
  }
  TZavod* zavod_ = nullptr;
};

TEST_F(RepairServices, SelectsTheServiceExactlyAndAveragesOverLinkedRepairs) {
  // Matching is exact and case-sensitive: РМЦ gives three rows, рмц only the 1 March repair, and
  // Рмц nothing.
  const TRepairServicesReport r = SelectRepairServices(Ansi("РМЦ"), *zavod_);
  ASSERT_EQ(r.Rows.size(), 3u);
  // Дымосос comes first although its shop is listed second in the base.
  EXPECT_EQ(r.Rows[0].Name, Ansi("Дымосос"));
  EXPECT_FALSE(r.Rows[0].Linked);
  EXPECT_EQ(r.Rows[1].Date, "15.01.2025");
  EXPECT_EQ(r.Rows[1].Quality, 50);
  EXPECT_EQ(r.Rows[1].After, 50);
  EXPECT_EQ(r.Rows[2].Quality, 20);
  EXPECT_EQ(r.Rows[2].After, 40);
  EXPECT_EQ(r.Linked, 2);
  // The averages count only linked rows: (50 + 20) / 2 = 35.0 and (50 + 40) / 2 = 45.0, printed
  // with one decimal.
  EXPECT_EQ(r.AverageQuality(), "35.0%");
  EXPECT_EQ(r.AverageAfter(), "45.0%");
  const TRepairServicesReport lower = SelectRepairServices(Ansi("рмц"), *zavod_);
  ASSERT_EQ(lower.Rows.size(), 1u);
  EXPECT_EQ(lower.Linked, 0);
  // With no linked repair, the average text is empty.
  EXPECT_EQ(lower.AverageQuality(), "");
  EXPECT_TRUE(SelectRepairServices(Ansi("Рмц"), *zavod_).Rows.empty());
}

TEST_F(RepairServices, PreviewLinesAndPages) {
  const TRepairServicesReport r = SelectRepairServices(Ansi("РМЦ"), *zavod_);
  const std::string V = "│";
  // Each repair makes two lines, with cells 22, 21, 12, 13 and 8 characters wide between the bars.
  const auto lines = Utf8Lines(RepairServiceLines(r.Rows[1]));
  ASSERT_EQ(lines.size(), 2u);
  // A workshop name of 25 characters: 20 on the first line, 5 on the second.
  EXPECT_EQ(lines[0], V + " Ремонтно-механически " + V + " Насос" + std::string(15, ' ') + V + std::string(12, ' ') +
                          V + std::string(13, ' ') + V + std::string(8, ' ') + V);
  EXPECT_EQ(lines[1], V + " й цех                " + V + " Н-1" + std::string(17, ' ') + V + " 15.01.2025 " + V +
                          "     50      " + V + "     50 " + V);
  // Without both measurements the percent cells stay empty.
  EXPECT_EQ(Utf8Lines(RepairServiceLines(r.Rows[0]))[1], V + std::string(22, ' ') + V + " Д-1" + std::string(17, ' ') +
                                                             V + " 01.01.2025 " + V + std::string(13, ' ') + V +
                                                             std::string(8, ' ') + V);

  auto pages = RepairServicesPreviewPages(r);
  ASSERT_EQ(pages.size(), 1u);
  // Six head lines and three lines per repair put closing text 45 at index 6 + 9 - 1 = 14. A blank
  // line and the two averages follow.
  EXPECT_EQ(pages[0].size(), 6u + 9 + 3);
  EXPECT_EQ(pages[0][14], LangText(8, 45));
  EXPECT_EQ(pages[0][15], "");
  EXPECT_EQ(pages[0][16], AnsiToOemStr(LangText(8, 38) + "35.0%"));
  EXPECT_EQ(pages[0][17], AnsiToOemStr(LangText(8, 47) + "45.0%"));

  // Sixteen repairs fill the first page; the seventeenth goes on under a repeated head.
  TRepairServicesReport many;
  // These are seventeen unlinked copies of the Дымосос row.
  many.Rows.assign(17, r.Rows[0]);
  pages = RepairServicesPreviewPages(many);
  ASSERT_EQ(pages.size(), 2u);
  // Sixteen rows of three lines fill page 1. The last row's three lines start with text 43, and
  // text 45 closes the page.
  EXPECT_EQ(pages[0].size(), 6u + 16 * 3);
  EXPECT_EQ(pages[0].back(), LangText(8, 45));
  EXPECT_EQ(pages[0][pages[0].size() - 4], LangText(8, 43));
  EXPECT_EQ(pages[1][0], LangText(8, 39));
  // Page 2 repeats a six-line head starting with text 39 and holds the one remaining row, with no
  // averages lines.
  EXPECT_EQ(pages[1].size(), 6u + 3);
  many.Rows.resize(16);
  // Exactly sixteen rows still fit on one page.
  EXPECT_EQ(RepairServicesPreviewPages(many).size(), 1u);
}

TEST_F(RepairServices, WordTableCentresTheRowBeingFilled) {
  BuildWordRepairServices(Open(), Ansi("РМЦ"), *zavod_);
  ASSERT_EQ(Tables().size(), 1u);
  const TWordTable& t = *Tables()[0];
  // There is one heading row and one row for each of the three repairs.
  ASSERT_EQ(t.RowCount(), 4);
  EXPECT_EQ(t.Cell(1, 5).Text(), L(28, 24));
  EXPECT_TRUE(t.Rows[0].HeadingRow);
  EXPECT_EQ(t.Cell(1, 3).VAlign, TWordVAlign::Top);
  // In repair rows filled cells are centred, while heading cells and the empty percent cells of
  // Дымосос stay at the top.
  EXPECT_EQ(t.Cell(2, 3).VAlign, TWordVAlign::Center);
  EXPECT_EQ(t.Cell(2, 4).VAlign, TWordVAlign::Top);  // no percents to centre
  EXPECT_EQ(t.Cell(3, 4).VAlign, TWordVAlign::Center);
  EXPECT_EQ(t.Cell(3, 1).Text(), "Ремонтно-механический цех");
  // Name and index share one cell on two lines, and the shop name is kept whole rather than split
  // as in the preview.
  EXPECT_EQ(t.Cell(3, 2).Text(), "Насос\nН-1");
  EXPECT_EQ(t.Cell(4, 4).Text(), "20");
  EXPECT_EQ(t.Cell(4, 5).Text(), "40");
  EXPECT_EQ(t.Cell(2, 4).Text(), "");
  EXPECT_EQ(t.Cell(3, 1).Paragraphs[0].Align, TWordAlign::Left);
  const auto p = Paragraphs();
  EXPECT_NE(std::find(p.begin(), p.end(), L(8, 38) + "35.0%"), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), L(8, 47) + "45.0%"), p.end());
  // The title is text 36 followed by the service.
  EXPECT_EQ(app_->Doc.Title, L(8, 36) + "РМЦ");
}

TEST_F(RepairServices, StartersReachBothWriters) {
  ReportTestApp();
  TCatchPreview preview;
  // An unknown service gives an empty selection, yet the preview still opens with its title and a
  // caption naming the service.
  EXPECT_TRUE(StartReport(TReportStarter::VRSOtch, TRepairServicesArgs{Ansi("Нет такой"), zavod_}, false));
  auto* form = dynamic_cast<TZQRForm*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->QuickRep1.ReportTitle, LangText(8, 37));
  EXPECT_EQ(form->QRLabel4->Caption, AnsiToOemStr(LangText(8, 36) + Ansi("Нет такой")));
  EXPECT_TRUE(form->QRMemo1->Lines.empty());
  EXPECT_EQ(form->QRMemo3->Lines.size(), 6u);  // an empty selection: the head only
  // With true, the Word desk opens one document and nothing is shown.
  EXPECT_TRUE(StartReport(TReportStarter::VRSOtch, TRepairServicesArgs{Ansi("РМЦ"), zavod_}, true));
  EXPECT_EQ(desk_->opened.size(), 1u);
  EXPECT_TRUE(host_.shown.empty());
}

}  // namespace
}  // namespace tarnel::test
