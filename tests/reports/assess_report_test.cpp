/*
 * Checks the assessment of one measurement. AssessZamer rates each element and the whole machine,
 * AssessTableLines draws the result as a code page 866 box table, and that table is then written
 * to a CR LF text file, shown in a preview form, or reached through StartReport. The fixture
 * builds the base from the kBase text after adding two machine types to the reference table. It
 * also switches the decimal separator to ',' for the expected texts and puts it back in TearDown.
 */
#include "reports/texttable/assess_report.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <filesystem>

#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "platform/number_format.h"
#include "reports/report_kinds.h"
#include "reports/texttable/preview_reports.h"
#include "reports/texttable/windows/preview_window.h"
#include "tests/reports/report_base_support.h"
#include "tests/support/test_output.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Machines of each form of the report; the values are mm/s on class-5 points (norm 4.5).
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Цех 1
machine 001 | type 014 | group 100 | name Линия | index Л-14 | classes 55555555555555 | kinds KKKKKKKKKKKKKK | elements E Двигатель; P Насос; F Вент; D Дым; R Ред; M Мельн
  zamer 20250110
    v 1 1 1
  zamer 20250301
    v 1 1 1 / 0 2.8125 0 / 4.5 0 0 / 0 0 0 / 0.45 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 9 0 0 / 0 0 0
machine 002 | type 001 | group 100 | name Старый | index С-1 | classes 5555 | kinds KKKK | elements E Двиг; P Нас
  zamer 20250110
    v 1 1 1 / 1 1 1 / 5 0 0
  zamer 20250301
    v 1 1 1
machine 003 | type 001 | group 100 | name Ремонт | index Р-1 | classes 5555 | kinds KKKK | elements E Двиг; P Нас
  zamer 20250110
    v 1 1 1 / 1 1 1 / 5 0 0
  remont 20250201 | service РМЦ | text Подшипники
machine 004 | type 000 | group 100 | name Пустой | index П-0 | classes 55 | kinds KK
  zamer 20250110
    v 9 9 9 / 9 9 9
machine 005 | type 013 | group 100 | name Разный | index Р-13 | classes 5555 | kinds KKKK | elements E Двиг; P Нас; F Вент
  zamer 20250110
    v 1 0 0 / 9 0 0 / 9 0 0 / 3 0 0
machine 006 | type 099 | group 100 | name Буква | index Б-1 | classes 55 | kinds KK | elements E Двиг; P Нас
  zamer 20250110
    v 1 1 1
)";

// Expected tables are written in UTF-8 here and converted with Oem, so they compare byte for byte
// with the table lines.
std::vector<std::string> OemLines(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* s : utf8) out.push_back(Oem(s));
  return out;
}

// The set holds the vertical rule and every corner, tee and cross byte but not box::H, so a
// horizontal run never counts as a rule column.
bool IsBoxByte(char c) {
  const std::string box = {box::V,        box::TopTee,    box::TopRight, box::LeftTee,    box::Cross,
                           box::RightTee, box::BottomTee, box::TopLeft,  box::BottomLeft, box::BottomRight};
  return box.find(c) != std::string::npos;
}

// Every line as wide as the top frame, with a rule wherever the top frame has a corner or tee.
void ExpectRulesLineUp(const std::vector<std::string>& lines) {
  // This stops an empty table before lines.front() is read.
  ASSERT_FALSE(lines.empty());
  const std::string& top = lines.front();
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), top.size()) << Cp866ToUtf8(line);
    for (std::size_t i = 0; i < top.size(); ++i) {
      // Where the top frame is horizontal, other lines may hold text; at its corners and tees
      // every line must carry some rule byte.
      if (top[i] == box::H) continue;
      EXPECT_TRUE(IsBoxByte(line[i])) << "column " << i << ": " << Cp866ToUtf8(line);
    }
  }
}

class AssessReport : public ReportBaseTest {
 protected:
  void SetUp() override {
    ReportBaseTest::SetUp();
    // Two types of this report's own: in "013" element 2 has no point and points 2
    // and 3 carry the digits 9 and 0; in "099" a point carries a letter.
    std::vector<TNssRec> types = ReportTypes();
    // These are appended to the shared ReportTypes, so the rewritten table holds the common types
    // and these two.
    types.push_back(MakeType("013", "100", "04n44502043456f0000r1033", "3 1903 dEPF z11m22. a1111."));
    types.push_back(MakeType("099", "100", "02n44402023456f00r11", "2 1x dEP z11. a11."));
    WriteFile(dir_ / "Russian" / kNssFileName, RefTableBytes(types));
    // The base is rebuilt only after the file is rewritten, so the new TGlobalBase is made from
    // the table that holds the added types.
    base_.reset();
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    // The global pointer is set to the new base, so code under test that goes through GlobalBase
    // sees this base.
    GlobalBase = base_.get();
    // The old separator is kept so TearDown can restore it for later tests.
    separator_ = DecimalSeparator();
    SetDecimalSeparator(',');
    LoadBase(kBase);
  }
  void TearDown() override {
    SetDecimalSeparator(separator_);
    ReportBaseTest::TearDown();
  }
  // The newest measurement of the 14-point machine, with its percents and coefficient set.
  TZamer* Full() {
    TAgregat* a = Machine("Линия");
    // There are fourteen fields of three characters, one per point: points 5 and 6 get 90 and 85,
    // point 13 gets 95, and the rest get 100.
    a->Record().PointPercents.Set("100100100100 90 85100100100100100100 95100");
    // This is stored as Real48 and appears as "1,25" only in the total row's coefficient cell.
    a->Record().PeriodRatio = ExtendedToReal48(1.25L);
    // 20250301 is the newest measurement of this machine, and no repair follows it, so the full
    // form applies.
    return ZamerAt(a, "20250301");
  }
  char separator_ = '.';
};

TEST_F(AssessReport, FullFormRatesEachElementByItsPoints) {
  // Element 1: 2.8125 / 4.5 = 0.625 exactly; element 2: 4.5 / 4.5 = 1.0; element 3:
  // 0.1 with point percents 90 and 85; element 6 holds point 13 (9 / 4.5 = 2) by the
  // point map, where the supports section would give it to element 1.
  const std::vector<std::string> lines = AssessTableLines(AssessZamer(*Full()));
  // The coefficient column has no rule between element rows: the inner tees stop at the third
  // column, and only the total row fills the cell. The total's 85 % is the smallest element
  // percent here.
  EXPECT_EQ(lines, OemLines({
                       "┌──────────────────────┬───────────────┬──────────────┬──────────────┐",
                       "│   Элемент агрегата   │   Состояние   │    Ресурс    │ Коэффициент  │",
                       "├──────────────────────┼───────────────┼──────────────┼──────────────┤",
                       "│ Электродвигатель     │  Допустимое   │    100 %     │              │",
                       "├──────────────────────┼───────────────┼──────────────┤              │",
                       "│ Насос                │ Недопустимое  │    100 %     │              │",
                       "├──────────────────────┼───────────────┼──────────────┤              │",
                       "│ Вентилятор           │    Хорошее    │     85 %     │              │",
                       "├──────────────────────┼───────────────┼──────────────┤              │",
                       "│ Дымосос              │    Хорошее    │    100 %     │              │",
                       "├──────────────────────┼───────────────┼──────────────┤              │",
                       "│ Редуктор             │    Хорошее    │    100 %     │              │",
                       "├──────────────────────┼───────────────┼──────────────┤              │",
                       "│ Мельница             │ Недопустимое  │     95 %     │              │",
                       "├──────────────────────┼───────────────┼──────────────┤              │",
                       "│ Агрегат в целом      │ Недопустимое  │     85 %     │      1,25    │",
                       "└──────────────────────┴───────────────┴──────────────┴──────────────┘",
                   }));
  ExpectRulesLineUp(lines);
}

TEST_F(AssessReport, OlderOrArchivedMeasurementsGetTheShortForm) {
  struct Case {
    const char* machine;
    const char* date;
    bool full;
  } cases[] = {
      {"Старый", "20250110", false},  // a later measurement exists
      {"Ремонт", "20250110", false},  // the newest, but a repair followed it
      {"Старый", "20250301", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " " + c.date);
    TZamer* z = ZamerAt(Machine(c.machine), c.date);
    const TZamerAssessment a = AssessZamer(*z);
    EXPECT_EQ(a.FullForm, c.full);
    const std::vector<std::string> lines = AssessTableLines(a);
    // The top frame is text 55 of section 17 for the four-column form and text 60 for the
    // two-column one; the bottom frames are 59 and 63.
    EXPECT_EQ(lines.front(), LangText(17, c.full ? 55 : 60));
    EXPECT_EQ(lines.back(), LangText(17, c.full ? 59 : 63));
    ExpectRulesLineUp(lines);
  }
  // The repair dated 20250201 follows this measurement, which marks it archived even though it is
  // the machine's newest.
  ASSERT_TRUE(ZamerAt(Machine("Ремонт"), "20250110")->IsArchived());
  // The short form keeps only the name and state columns, with no percent or coefficient.
  EXPECT_EQ(AssessTableLines(AssessZamer(*ZamerAt(Machine("Ремонт"), "20250110"))),
            OemLines({
                "┌──────────────────────┬───────────────┐",
                "│   Элемент агрегата   │   Состояние   │",
                "├──────────────────────┼───────────────┤",
                "│ Электродвигатель     │    Хорошее    │",
                "├──────────────────────┼───────────────┤",
                "│ Насос                │ Недопустимое  │",
                "├──────────────────────┼───────────────┤",
                "│ Агрегат в целом      │ Недопустимое  │",
                "└──────────────────────┴───────────────┘",
            }));
}

TEST_F(AssessReport, ElementsWithoutPointsAndTypesWithoutElements) {
  // No element: only the heading and the total, the best verdict and 100 % however
  // high the values.
  TAgregat* empty = Machine("Пустой");
  empty->Record().PeriodRatio = ExtendedToReal48(0.5L);
  // Type 000 has no element, so values of 9 against the 4.5 norm still give Хорошее and 100 %. The
  // ratio 0.5 prints with two decimals as "0,50".
  EXPECT_EQ(AssessTableLines(AssessZamer(*ZamerAt(empty, "20250110"))),
            OemLines({
                "┌──────────────────────┬───────────────┬──────────────┬──────────────┐",
                "│   Элемент агрегата   │   Состояние   │    Ресурс    │ Коэффициент  │",
                "├──────────────────────┼───────────────┼──────────────┼──────────────┤",
                "│ Агрегат в целом      │    Хорошее    │    100 %     │      0,50    │",
                "└──────────────────────┴───────────────┴──────────────┴──────────────┘",
            }));
  // Element 2 has no point: the best verdict and 100 %. Points 2 and 3 (digits 9
  // and 0) belong to no element: their values and percents count nowhere.
  TAgregat* mixed = Machine("Разный");
  // Points 2 and 3 get 10 and 20 percent, but they belong to no element, so MachinePercent stays
  // 100.
  mixed->Record().PointPercents.Set("100 10 20100100100100100100100100100100100");
  const TZamerAssessment a = AssessZamer(*ZamerAt(mixed, "20250110"));
  // There are three elements, from "E Двиг; P Нас; F Вент". Index 1 (Насос) has no point, so its
  // Ratio is 0.
  ASSERT_EQ(a.Elements.size(), 3u);
  EXPECT_EQ(a.Elements[1].Ratio, 0);
  EXPECT_EQ(a.Elements[1].Percent, 100);
  EXPECT_EQ(a.MachinePercent, 100);
  const std::vector<std::string> lines = AssessTableLines(a);
  // The count is 3 heading lines, plus a row and a rule for each of 3 elements, plus the total and
  // the bottom frame: 3 + 6 + 2 = 11.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[3], Oem("│ Электродвигатель     │    Хорошее    │    100 %     │              │"));
  EXPECT_EQ(lines[5], Oem("│ Насос                │    Хорошее    │    100 %     │              │"));
  // Point 4's 3 mm/s against the 4.5 norm makes this element Допустимое, while point 1's 1 mm/s
  // leaves the motor Хорошее.
  EXPECT_EQ(lines[7], Oem("│ Вентилятор           │  Допустимое   │    100 %     │              │"));
  // One byte per character in code page 866: 1 + 22 + 1 + 15 + 1 = 40 bytes cover the name and
  // state columns.
  EXPECT_EQ(lines[9].substr(0, 40), Oem("│ Агрегат в целом      │  Допустимое   │"));
}

TEST_F(AssessReport, CellTexts) {
  struct Case {
    Extended percent, coefficient;
    char separator;
    const char *percent_text, *coefficient_text;
  } cases[] = {
      {85, 1.25L, ',', " 85", "1,25"},
      {100, 1.25L, '.', "100", "1.25"},
      {84.5L, 0.125L, ',', " 84", "0,13"},  // the percent halves to even, the coefficient away from zero
      {5, 0, ',', "  5", "0,00"},
  };
  for (const Case& c : cases) {
    // Each case sets its own separator, and TearDown restores the one saved in SetUp.
    SetDecimalSeparator(c.separator);
    EXPECT_EQ(AssessPercentText(c.percent), c.percent_text);
    EXPECT_EQ(AssessCoefficientText(c.coefficient), c.coefficient_text);
  }
  // A name longer than the column is cut to 20; the rules still line up.
  TZamerAssessment a;
  // A default TZamerAssessment draws the two-column short form, as the expected line shows.
  a.Elements.push_back({"ABCDEFGHIJKLMNOPQRSTUVWXY", 0, 100});
  const std::vector<std::string> lines = AssessTableLines(a);
  EXPECT_EQ(lines[3], Oem("│ ABCDEFGHIJKLMNOPQRST │    Хорошее    │"));
  ExpectRulesLineUp(lines);
}

TEST_F(AssessReport, TextFileIsCodePage866WithCrLf) {
  TZamer* z = Full();
  // A path longer than a counted string is used whole.
  const fs::path deep = dir_ / std::string(150, 'a') / std::string(150, 'b');
  fs::create_directories(deep);
  const fs::path path = deep / "me20250301.txt";
  ASSERT_TRUE(TextZamerAssessReport(path.string(), z));
  const std::vector<std::string> lines = ZamerAssessTextLines(*z);
  std::string expected;
  // Every line, the last one included, ends with CR LF, and the file holds nothing else.
  for (const std::string& l : lines) expected += l + "\r\n";
  EXPECT_EQ(*ReadWholeFile(path), expected);

  // There are 9 header lines, then the full table for six elements: 3 heading lines, 2 per
  // element, the total and the bottom frame make 17.
  ASSERT_EQ(lines.size(), 9u + 17u);
  EXPECT_EQ(lines[0], "Tarnel");
  EXPECT_EQ(lines[1], "");
  // Each label and value is padded to 40 bytes after conversion, so every header pair is 80 bytes.
  auto pair = [](const char* label, const char* value) { return PadRight(Oem(label), 40) + PadRight(Oem(value), 40); };
  EXPECT_EQ(lines[2], pair("Завод:", "Завод"));
  EXPECT_EQ(lines[3], pair("Цех:", "Цех 1"));
  EXPECT_EQ(lines[4], pair("Агрегат:", "Линия"));
  EXPECT_EQ(lines[5], pair("Технологический индекс:", "Л-14"));
  EXPECT_EQ(lines[6], pair("Дата замера:", "01.03.2025"));
  EXPECT_EQ(lines[7], PadRight(Oem("Исполнитель:"), 80));
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.end()), AssessTableLines(AssessZamer(*z)));

  // A missing folder makes the writer return false rather than throw.
  EXPECT_FALSE(TextZamerAssessReport((dir_ / "missing" / "me.txt").string(), z));
}

TEST_F(AssessReport, NumbersThatAreNoneFailTheReport) {
  TAgregat* a = Machine("Линия");
  // The first field, "10x", is not a number.
  a->Record().PointPercents.Set("10x100100100100100100100100100100100100100");
  struct Case {
    const char* what;
    TZamer* zamer;
  } cases[] = {
      {"a point percent", ZamerAt(a, "20250301")},
      {"a point's element digit", ZamerAt(Machine("Буква"), "20250110")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(AssessZamer(*c.zamer), TAssessConvertError);
    // The batch mode counts a throwing writer as a failed report.
    const fs::path path = dir_ / "failed.txt";
    // The failing conversion throws before any file is created.
    EXPECT_THROW(TextZamerAssessReport(path.string(), c.zamer), TAssessConvertError);
    EXPECT_FALSE(fs::exists(path));
    // The preview shows an error instead.
    TCatchPreview preview;
    // Clearing here means only this case's message is counted.
    host_.shown.clear();
    QRZamerAssessReport(c.zamer);
    // No preview form is made; exactly one error message is shown instead.
    EXPECT_EQ(preview.form, nullptr);
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Kind, mtError);
  }
}

TEST_F(AssessReport, StartersReachThePreviewUnlessWordIsChosen) {
  struct Case {
    TReportStarter starter;
    bool in_word, preview;
  } cases[] = {
      {TReportStarter::OcZamer, false, true},     {TReportStarter::OcZamer, true, false},
      {TReportStarter::ZamerFormOc, false, true}, {TReportStarter::ZamerFormOc, true, false},
      {TReportStarter::OldOcZam, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.starter));
    TCatchPreview preview;
    host_.shown.clear();
    EXPECT_TRUE(StartReport(c.starter, TZamerAssessArgs{Full()}, c.in_word));
    EXPECT_EQ(preview.form != nullptr, c.preview);
    // When no preview opens, a message is shown instead.
    EXPECT_EQ(host_.shown.empty(), c.preview);
    // The busy count is back to 0 after every start, preview or not.
    EXPECT_EQ(host_.busy, 0);
  }
}

TEST_F(AssessReport, PreviewGetsTheHeaderAndTheTable) {
  ReportTestApp();
  TZamer* z = Full();
  TCatchPreview preview;
  QRZamerAssessReport(z);
  EXPECT_TRUE(host_.shown.empty());
  auto* form = dynamic_cast<TZQRForm*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  ASSERT_NE(preview.printer, nullptr);
  // The report and the printer both take text 49 of section 17 as their title.
  EXPECT_EQ(form->QuickRep1.ReportTitle, LangText(17, 49));
  EXPECT_EQ(preview.printer->Title, LangText(17, 49));
  EXPECT_EQ(form->QRLabel4->Caption, "");
  EXPECT_EQ(form->QRMemo1->Lines,
            OemLines({"Завод:", "Цех:", "Агрегат:", "Технологический индекс:", "Дата замера:", "Исполнитель:"}));
  EXPECT_EQ(form->QRMemo2->Lines, OemLines({"Завод", "Цех 1", "Линия", "Л-14", "01.03.2025", ""}));
  EXPECT_EQ(form->QRMemo3->Lines, AssessTableLines(AssessZamer(*z)));
  // The full-form table with its header fits on one page.
  EXPECT_EQ(preview.printer->PageCount(), 1);

  // Kept in the test output folder to be looked at (pdftoppm -png -r 80).
  TPreviewWnd wnd(std::move(preview.printer), std::move(preview.form));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = QString::fromStdString(TestOutputFile("assess_report.pdf"));
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(wnd.Print(printer));
  // A file over 1000 bytes is taken as a sign that something was drawn.
  EXPECT_GT(QFile(pdf).size(), 1000);
}

}  // namespace
}  // namespace tarnel::test
