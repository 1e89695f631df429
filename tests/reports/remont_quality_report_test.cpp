// The repair quality report: the repairs it lists, the states of its values tables
// in both writers, and the starters.
#include "reports/texttable/remont_quality_report.h"

#include <gtest/gtest.h>

#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "reports/report_kinds.h"
#include "reports/texttable/report_template.h"
#include "reports/word/word_reports.h"
#include "reports/word/word_session.h"
#include "tests/reports/report_base_support.h"

namespace tarnel::test {
namespace {

// Point 1 of the first measurement: 4.5 / 4.5 = 1 exactly; both stay below the
// diagnosis gate otherwise. Repairs on the first day, between, and on the last day.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Цех 1
machine 001 | type 001 | group 100 | name Насос 1 | index Н-1 | classes 5555 | kinds KKKK | elements E Двиг; P Нас
  zamer 20250110
    v 4.5 0 0 / 1 0 0 / 0 0 0 / 0 0 0
  remont 20250110 | service Первый | text Осмотр
  remont 20250115 | service РМЦ | text Подшипники
  remont 20250120 | service Последний | text Муфта
  zamer 20250120
    v 1 0 0 / 1 0 0 / 0 0 0 / 0 0 0
)";

// Language texts are converted from code page 1251, since Word paragraphs are compared in UTF-8.
std::string L(int g, int i) { return Cp1251ToUtf8(LangText(g, i)); }

class RemontQualityReport : public ReportBaseTest {
 protected:
  void SetUp() override {
    ReportBaseTest::SetUp();
    LoadBase(kBase);
    a_ = Machine("Насос 1");
    // The two measurements compared are before on 10 January and after on 20 January.
    before_ = ZamerAt(a_, "20250110");
    after_ = ZamerAt(a_, "20250120");
  }
  TAgregat* a_ = nullptr;
  TZamer* before_ = nullptr;
  TZamer* after_ = nullptr;
};

TEST_F(RemontQualityReport, ComparisonListsTheRepairsAfterTheFirstDayUpToTheLast) {
  const TRemontQualityContent c = RemontQualityContent(*before_, *after_, nullptr);
  EXPECT_EQ(c.Title, LangText(14, 12));
  // Of the three repairs, Первый on the first measurement's day drops out.
  ASSERT_EQ(c.Repairs.size(), 2u);
  EXPECT_EQ(c.Repairs[0].Service, Ansi("РМЦ"));
  EXPECT_EQ(c.Repairs[1].Service, Ansi("Последний"));
  // The first measurement is diagnosed, the second stays below the gate: every defect went.
  EXPECT_TRUE(c.Same.empty());
  EXPECT_TRUE(c.New.empty());
  // Value 4 is the period: each date is led by text 30, and the two are joined by text 24.
  EXPECT_EQ(c.Values[4], LangText(14, 30) + StoredDateToDisplay("20250110") + LangText(14, 24) + LangText(14, 30) +
                             StoredDateToDisplay("20250120"));
}

TEST_F(RemontQualityReport, ARatioOfExactlyOneIsState3InWordAnd2InThePreview) {
  std::vector<std::string> lines;
  std::vector<Extended> norms(4, 4.5L);
  // The call with 1 and 4 returns state 2 for the ratio of exactly 1 and fills eight lines.
  EXPECT_EQ(QRValuesTable(1, 4, norms, lines, *before_), 2);
  ASSERT_EQ(lines.size(), 8u);
  // The top border joins runs of 5 and 21 fill characters.
  EXPECT_EQ(lines[0], "\xDA" + std::string(5, '\xC4') + "\xC2" + std::string(21, '\xC4') + "\xBF");
  EXPECT_EQ(lines[6].rfind("\xB3" + AnsiToOemStr(LangText(14, 7)) + " \xB3 ", 0), 0u);
  EXPECT_EQ(QRValuesTable(3, 2, norms, lines, *before_), 0);
  const std::vector<std::string> preview = RemontQualityPreviewLines(*before_, *after_, nullptr);
  // For the same ratio the preview shows state text 2 after text 0, while Word shows text 3 below.
  EXPECT_NE(std::find(preview.begin(), preview.end(), AnsiToOemStr(LangText(14, 0) + LangText(14, 2))), preview.end());

  TWordDesk desk(dir_ / "reports");
  std::unique_ptr<TWordApp> app;
  ASSERT_TRUE(OpenWordReport(app));
  BuildWordRemontQuality(*app, *before_, *after_, nullptr);
  std::vector<std::string> paragraphs;
  for (const TWordBlock& b : app->Doc.Body.Blocks)
    if (const auto* p = std::get_if<TWordParagraph>(&b)) paragraphs.push_back(p->Text());
  auto has = [&](const std::string& s) {
    return std::find(paragraphs.begin(), paragraphs.end(), s) != paragraphs.end();
  };
  EXPECT_TRUE(has(L(14, 0) + L(14, 3)));
  EXPECT_TRUE(has(L(14, 18)));
  EXPECT_TRUE(has("  - " + Cp1251ToUtf8(StoredDateToDisplay("20250120")) + L(14, 19) + "Последний"));
  // The first-day repair is not listed in Word either.
  EXPECT_FALSE(has("  - " + Cp1251ToUtf8(StoredDateToDisplay("20250110")) + L(14, 19) + "Первый"));
  // Text 15 appears exactly when Gone is not empty.
  EXPECT_EQ(has(L(14, 15)), !RemontQualityContent(*before_, *after_, nullptr).Gone.empty());
  host_.BusyCursor(false);
}

TEST_F(RemontQualityReport, RepairModeShowsTheRepairAndStartersReachBothWriters) {
  TRemont* r = a_->GetRemont(1);
  // Repair 1 is the 15 January one. Linked and passed in, it alone is listed and its date goes
  // into the title.
  r->SetZamers(before_, after_);
  const TRemontQualityContent c = RemontQualityContent(*before_, *after_, r);
  EXPECT_EQ(c.Title, LangText(14, 11) + StoredDateToDisplay("20250115"));
  ASSERT_EQ(c.Repairs.size(), 1u);
  EXPECT_EQ(c.Repairs[0].Lines, r->GetLines());
  const std::vector<std::string> preview = RemontQualityPreviewLines(*before_, *after_, r);
  // In the preview, its text lines are indented by three spaces.
  EXPECT_NE(std::find(preview.begin(), preview.end(), AnsiToOemStr("   " + Ansi("Подшипники"))), preview.end());

  TCatchPreview catcher;
  // Here false leads to a preview, caught with its printer title. The comparison starter with true
  // opens one Word document and shows no preview.
  EXPECT_TRUE(StartReport(TReportStarter::VRemKach, TRemontQualityArgs{before_, after_, r}, false));
  ASSERT_TRUE(catcher.printer);
  EXPECT_EQ(catcher.printer->Title, c.Title);
  TWordDesk desk(dir_ / "reports");
  EXPECT_TRUE(StartReport(TReportStarter::ZamerFormCmp, TRemontQualityArgs{before_, after_, nullptr}, true));
  EXPECT_EQ(desk.opened.size(), 1u);
  EXPECT_TRUE(host_.shown.empty());
}

}  // namespace
}  // namespace tarnel::test
