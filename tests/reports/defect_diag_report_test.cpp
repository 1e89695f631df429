/*
 * Tests the defect diagnosis protocol of one measurement: verdict and percent texts, coupling-pair
 * conclusions, the element and point tables, the parameter section, the 80-column text file, the
 * preview template with its paged printer, and the starters. Most tests build a TDiagResult by
 * hand through Result and pass it, with the measurement, to DefectDiagContent. They then cut rows
 * out of the code-page-866 body with Between, Starting, ElementRows and PointRows. The fixture
 * switches the decimal separator to a comma for each test and restores the point in TearDown, so
 * numbers read like 4,5. DefectDiagPreview adds a long report, kept alive for the preview window
 * test.
 */
#include "reports/texttable/defect_diag_report.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "diagnosis/defect_diag.h"
#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "platform/number_format.h"
#include "reports/report_kinds.h"
#include "reports/texttable/windows/preview_window.h"
#include "tests/reports/report_base_support.h"
#include "tests/support/test_output.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Code page 866 of the UTF-8 text, padded or cut to n.
std::string Pad(const char* utf8, std::uint8_t n) { return PadRight(Oem(utf8), n); }

// The one-byte separator at both ends of every table row in the expectations below.
const std::string kV = "\xB3";

// Machines over the types of the fixture; every norm class 5 (4.5 mm/s).
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Насосная
machine 001 | type 014 | group 100 | name Линия | index Л-14 | classes 55555555555555 | kinds KKKKKKKKKKKKKK | elements E Д1; P Насос главный; E М-101; E; P Н2; E Д3
  zamer 20250110 | comment  Вибрация у муфты
    v 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
machine 002 | type 003 | group 100 | name Тройка | index Т-3 | classes 555 | kinds KKK | elements E
  zamer 20250105
    v 4.5 0 1 / 0 2.8125 0 / 2.8 0 2.81
  zamer 20250110
    v 0 4.4999 0 / 0 0 0 / 1 1 1
    params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
  zamer 20250115
    v 1 1 1 / 1 1 1 / 1 1 1
    params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1
  zamer 20250120 | comment    
    v 1 1 1 / 1 1 1 / 1 1 1
    params 20.5 0 0 1.5 0 12 0 0 380 0 0 45 0 0 0 0 0 0 0 0 0 0 0 0 0.9 2
machine 003 | type 001 | group 100 | name Пара | index П-4 | classes 5555 | kinds KKKK | elements E; P
  zamer 20250110
    v 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
machine 005 | type 008 | group 100 | name Восьмёрка | index В-8 | classes 55555555 | kinds KKKKKKKK | elements E
  zamer 20250110
    v 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
machine 004 | type 000 | group 100 | name Ноль | index Н-0 | classes 55 | kinds KK
  zamer 20250110
    v 1 1 1 / 1 1 1
)";

// Fed to Result, which stores G at Grade(P, D). The tests use P as a point number and D as a
// defect number.
struct TGrade {
  int P, D, G;
};

class DefectDiagReport : public ReportBaseTest {
 protected:
  void SetUp() override {
    ReportBaseTest::SetUp();
    // Every expected number below is written with a comma, and this comma is what produces it.
    SetDecimalSeparator(',');
    LoadBase(kBase);
  }
  void TearDown() override {
    // Restored so that tests outside this fixture see the point separator again.
    SetDecimalSeparator('.');
    ReportBaseTest::TearDown();
  }
  static TDiagResult Result(const TZamer& z, const std::vector<TGrade>& grades) {
    TDiagResult r;
    // The point count comes from the machine's GetNss, so the result has as many points as the
    // measurement. Grades that are not listed are left as TDiagResult was constructed.
    r.PointCount = static_cast<std::uint8_t>(static_cast<const TAgregat*>(z.GetMachine())->GetNss()->PointCount());
    for (const TGrade& g : grades) r.Grade(g.P, g.D) = g.G;
    return r;
  }
  TZamer* Z(const char* machine, const char* date) { return ZamerAt(Machine(machine), date); }
  // Returns the lines strictly between the first from and the first to after it. It is empty when
  // either one is missing.
  static std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& from,
                                          const std::string& to) {
    auto a = std::find(lines.begin(), lines.end(), from);
    auto b = std::find(a, lines.end(), to);
    if (a == lines.end() || b == lines.end()) return {};
    return {a + 1, b};
  }
  static std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& s) {
    return std::find(lines.begin(), lines.end(), s) != lines.end();
  }
  // The rows of the element table: between its header rule and its bottom rule.
  static std::vector<std::string> ElementRows(const TDefectDiagContent& c) {
    // The header rule and the bottom rule of the element table are both 74 bytes: 72 fill bytes
    // between two end bytes.
    return Between(c.Body, "\xC3" + std::string(72, '\xC4') + "\xB4", "\xC0" + std::string(72, '\xC4') + "\xD9");
  }
  // The rows of the point table: between the rule under its header row and its bottom rule.
  static std::vector<std::string> PointRows(const std::vector<std::string>& lines) {
    auto from = std::find(lines.begin(), lines.end(), kV + Oem(9, 37) + kV);
    if (from == lines.end()) return {};
    // Skips the header row found above and the rule under it. Rows then run until the first line
    // that begins with the byte starting the bottom rule.
    from += 2;
    auto to = std::find_if(from, lines.end(), [](const std::string& l) { return !l.empty() && l[0] == '\xC0'; });
    return {from, to};
  }
  static std::vector<std::string> PointRows(const TDefectDiagContent& c) { return PointRows(c.Body); }
  // Body lines are stored in the OEM code page, so language texts are converted the same way
  // before they are compared.
  static std::string Oem(int g, int i) { return AnsiToOemStr(LangText(g, i)); }
  static std::string Oem(const char* utf8) { return test::Oem(utf8); }
};

TEST_F(DefectDiagReport, VerdictsAtTheirBoundaries) {
  struct Case {
    const char* date;
    char kind;
    const char* mode;
    int index;
    const char* verdict;
  } cases[] = {
      {"20250105", 'P', "", 1, "Плох"},  // peak exactly the norm
      {"20250105", 'P', "", 2, "Доп."},  // exactly 0.625 of the norm
      {"20250105", 'P', "", 3, "Хор."},  // 2.81 of 4.5 is below 0.625
      {"20250105", 'M', "", 1, "Плох"},
      {"20250105", 'M', "", 2, "Хор."},  // an element without points
      {"20250105", 'A', "full", 0, "недопустимое"},
      {"20250110", 'A', "full", 0, "допустимое"},  // just below the norm
      {"20250110", 'A', "", 0, "Доп."},
      {"20250115", 'A', "full", 0, "хорошее"},
  };
  // Kind P reads a point, M an element and A the whole machine, as the cases name them. The mode
  // "full" asks for the long wording instead of the abbreviation.
  for (const Case& c : cases) {
    const TDefectDiagPoints pts = DefectDiagPoints(*Z("Тройка", c.date));
    EXPECT_EQ(DefectStateText(pts, c.kind, c.mode, c.index), Ansi(c.verdict)) << c.date << " " << c.kind << c.index;
  }
  // The whole-machine verdict line of the conclusions.
  const TZamer* z = Z("Тройка", "20250105");
  // No grades are given at all, yet the overall line still follows the measured values: on
  // 20250105 a peak equals the norm.
  const TDefectDiagContent content = DefectDiagContent(Result(*z, {}), *z);
  EXPECT_TRUE(Has(content.Body, Oem("Общее состояние агрегата: недопустимое")));
}

TEST_F(DefectDiagReport, PercentsOfMachineElementAndPoint) {
  struct Case {
    const char* percents;
    const char *machine, *element, *point1;
  } cases[] = {
      {"120100100", "100", "100", "120"},
      {"120 80100", " 80", " 80", "120"},
      {"007100100", "  7", "  7", "  7"},
  };
  TAgregat* a = Machine("Тройка");
  const TZamer* z = ZamerAt(a, "20250105");
  for (const Case& c : cases) {
    // Three 3-character fields for points 1 to 3, then 33 ones to fill the rest: 9 + 33 = 42
    // characters, that is 14 points × 3.
    a->Record().PointPercents.Set(std::string(c.percents) + std::string(33, '1'));
    const TDefectDiagPoints pts = DefectDiagPoints(*z);
    // Тройка's single element holds all three points. With 120, 80 and 100, the machine and the
    // element show " 80", the smallest. Point 1 shows its own 120, and "007" is shown as "  7".
    EXPECT_EQ(DefectPercentText(pts, 'A', 0), c.machine) << c.percents;
    EXPECT_EQ(DefectPercentText(pts, 'M', 1), c.element) << c.percents;
    EXPECT_EQ(DefectPercentText(pts, 'P', 1), c.point1) << c.percents;
  }
  // 120 in the point table, 100 for the machine and its element.
  a->Record().PointPercents.Set("120100100" + std::string(33, '1'));
  const TDefectDiagContent content = DefectDiagContent(Result(*z, {}), *z);
  EXPECT_EQ(PointRows(content).front().substr(0, 17), Oem("│  1  Плох 120%  "));
  EXPECT_EQ(ElementRows(content).front().substr(22, 12), Oem(" Плох 100%  "));

  // A percent that is no number stops the report with an exception.
  a->Record().PointPercents.Set("1x0100100" + std::string(33, '1'));
  EXPECT_THROW(DefectDiagContent(Result(*z, {}), *z), TReportDataError);
  const fs::path out = dir_ / "bad.txt";
  // The file writer reports the same bad percent by throwing as well.
  EXPECT_THROW(TextDefectDiagReport(out.string(), ZamerAt(a, "20250105")), std::exception);
}

TEST_F(DefectDiagReport, CouplingPairs) {
  struct Case {
    const char* machine;
    std::vector<TGrade> grades;
    std::vector<std::string> lines;
  } cases[] = {
      // Three points: no pair is examined.
      {"Тройка", {{2, 1, 1}}, {}},
      // Four points: only the pair 2 and 3.
      {"Пара", {{1, 1, 1}, {3, 2, 1}}, {}},
      {"Пара", {{2, 1, 2}}, {Oem("    - Расцентровка муфты горизонтальная    между точками 2 и 3")}},
      // A reported pair's second point does not start another pair.
      {"Линия",
       {{2, 1, 1}, {3, 1, 1}, {3, 2, 1}, {12, 3, 4}, {13, 3, 1}},
       {Oem("    - Расцентровка муфты вертикальная      между точками 2 и 3"),
        Oem("    - Излом линии валов вертикальный       между точками 3 и 4"),
        Oem("    - Осевые колебания ротора сильные      между точками 12 и 13")}},
  };
  // Every case uses the 20250110 measurement. Only lines that start with four blanks and a dash
  // are coupling conclusions, and the heading is expected whether or not any are found.
  for (const Case& c : cases) {
    const TZamer* z = ZamerAt(Machine(c.machine), "20250110");
    const TDefectDiagContent content = DefectDiagContent(Result(*z, c.grades), *z);
    EXPECT_EQ(Starting(content.Body, "    - "), c.lines) << c.machine;
    EXPECT_TRUE(Has(content.Body, Oem("Выводы по последнему замеру:"))) << c.machine;
  }
}

TEST_F(DefectDiagReport, LatestAndOlderMeasurements) {
  const std::string heading = Oem("Выводы по последнему замеру:");
  TAgregat* a = Machine("Тройка");
  // Point 2 holds 67, the smallest percent, which becomes the residual resource line of the latest
  // measurement.
  a->Record().PointPercents.Set("100 67100" + std::string(33, '1'));
  struct Case {
    const char* date;
    std::vector<TGrade> grades;
    bool heading, dates;
  } cases[] = {
      {"20250120", {}, true, true},
      {"20250105", {}, false, false},
      {"20250105", {{1, 1, 1}}, true, false},  // a coupling defect keeps the heading
  };
  for (const Case& c : cases) {
    const TZamer* z = ZamerAt(a, c.date);
    const TDefectDiagContent content = DefectDiagContent(Result(*z, c.grades), *z);
    EXPECT_EQ(Has(content.Body, heading), c.heading) << c.date;
    // Only the latest measurement, 20250120, gets the three indented lines with resource and
    // dates. An older one gets neither them nor the heading unless a defect is graded.
    EXPECT_EQ(Starting(content.Body, "    ").size(), c.dates ? 3u : 0u) << c.date;
  }
  const TZamer* z = ZamerAt(a, "20250120");
  const TDefectDiagContent content = DefectDiagContent(Result(*z, {}), *z);
  const std::vector<std::string> expected = {
      heading, Oem("    Остаточный ресурс агрегата:  67%"),
      Oem("    Срок следующего замера: ") + AnsiToOemStr(StoredDateToDisplay(a->GetPassportDate())),
      Oem("    Прогнозируемый срок ремонта: ") + AnsiToOemStr(StoredDateToDisplay(a->GetForecastDateText())), ""};
  auto at = std::find(content.Body.begin(), content.Body.end(), heading);
  ASSERT_NE(at, content.Body.end());
  // The heading, three indented lines, then one empty line, in this order.
  EXPECT_EQ(std::vector<std::string>(at, at + 5), expected);
  // The passport date is not empty, so the next-measurement line above really carries a date.
  EXPECT_FALSE(a->GetPassportDate().empty());
}

TEST_F(DefectDiagReport, ElementRows) {
  const TZamer* z = Z("Линия", "20250110");
  // Element 1 holds points 1 and 2, element 2 points 3 and 4, element 3 points 5 and 6.
  const TDiagResult r = Result(*z, {{1, 4, 1}, {2, 4, 1}, {1, 8, 1}, {2, 8, 1}, {3, 5, 2}, {6, 7, 3}});
  // The status cell is 12 bytes wide.
  const std::string status = Oem(" Хор. 100%  ");
  // Continuation rows start with the separator and 33 blanks: the 1 + 20 name bytes plus the 12
  // status bytes.
  const std::string indent = kV + Blanks(33);
  const std::vector<std::string> expected = {
      // Defect 4 of grade 1 names its points; defect 8 of one grade is one line.
      kV + " " + Pad("Электродвигатель Д1", 20) + status + Pad("Перекос подшипника, точка", 37) + " 1" + kV,
      indent + Pad("Осевые колебания валопровода", 39) + kV,
      indent + Pad("Перекос подшипника, точка", 37) + " 2" + kV,
      kV + " " + Pad("Насос Насос главный", 20) + status + Pad("Дисбаланс ротора значительный", 39) + kV,
      // Type and name longer than 19 characters: two rows, the type alone first.
      kV + " " + Pad("Электродвигатель", 20) + Blanks(12 + 39) + kV,
      kV + " " + Pad("М-101", 20) + status + Pad("Нежесткость опоры выраженная", 39) + kV,
      // No name of its own: the type name.
      kV + " " + Pad("Электродвигатель", 20) + status + Blanks(39) + kV,
      kV + " " + Pad("Насос Н2", 20) + status + Blanks(39) + kV,
      kV + " " + Pad("Электродвигатель Д3", 20) + status + Blanks(39) + kV,
  };
  EXPECT_EQ(ElementRows(DefectDiagContent(r, *z)), expected);
}

TEST_F(DefectDiagReport, ManyDefectLinesOfOneElementAreAllKept) {
  const TZamer* z = Z("Восьмёрка", "20250110");
  // Eight points on one element, three point-numbered lines each, and one more.
  std::vector<TGrade> grades;
  // 8 points × 3 point-numbered lines gives 24 rows, and the extra grade at point 8 gives the
  // 25th. The row count shows that none is dropped.
  for (int p = 1; p <= 8; ++p)
    for (const TGrade g : {TGrade{p, 4, 1}, TGrade{p, 5, 3}, TGrade{p, 7, 1}}) grades.push_back(g);
  grades.push_back({8, 8, 2});
  const std::vector<std::string> rows = ElementRows(DefectDiagContent(Result(*z, grades), *z));
  ASSERT_EQ(rows.size(), 25u);
  const std::string indent = kV + Blanks(33);
  EXPECT_EQ(rows[23], indent + Pad("Нежесткость опоры, точка", 37) + " 8" + kV);
  EXPECT_EQ(rows[24], indent + Pad("Осевые колебания валопровода выраж.", 39) + kV);
}

TEST_F(DefectDiagReport, PointRowsAndValueCells) {
  const TZamer* z = Z("Пара", "20250110");
  // Point 1 has two graded defects, so it takes two rows. Point 2's grade is on defect 4, which
  // leaves no text in the point table.
  TDiagResult r = Result(*z, {{1, 6, 1}, {1, 13, 4}, {2, 4, 1}});
  r.Value(1, 6, 1) = 0.09L;
  r.Value(1, 6, 2) = 0.1L;
  r.Value(1, 6, 3) = 2.8L;
  r.Value(1, 13, 1) = 12.34L;
  const std::string blank_part = Blanks(56);
  const std::vector<std::string> expected = {
      Oem("│  1  Хор. 100%  ") + Pad("   Повышенная вибрация корпуса", 40) + Oem("        0,1  2,8 │"),
      kV + Blanks(16) + Pad("   Ослабление крепления сильное", 40) + Oem("  12,3") + Blanks(11) + kV,
      Oem("│  2  Хор. 100%  ") + blank_part + " " + kV,
      Oem("│  3  Хор. 100%  ") + blank_part + " " + kV,
      Oem("│  4  Хор. 100%  ") + blank_part + " " + kV,
  };
  EXPECT_EQ(PointRows(DefectDiagContent(r, *z)), expected);
}

TEST_F(DefectDiagReport, TableLinesLineUpWithTheRussianTexts) {
  for (const char* name : {"Линия", "Тройка", "Пара", "Ноль"}) {
    const TZamer* z = ZamerAt(Machine(name), "20250110");
    std::vector<TGrade> grades;
    for (int p = 1; p <= 14; ++p)
      for (int d = 1; d <= 15; ++d) grades.push_back({p, d, 1 + (p + d) % 4});
    const TDefectDiagContent c = DefectDiagContent(Result(*z, grades), *z);
    for (const auto* lines : {&c.ValuesTable, &c.Body}) {
      std::size_t width = 0;
      for (const std::string& l : *lines) {
        // Only lines that begin with a frame byte are checked. Each top rule resets the width that
        // the following rows must match.
        if (l.empty() || !(l[0] == '\xDA' || l[0] == '\xB3' || l[0] == '\xC3' || l[0] == '\xC0')) continue;
        if (l[0] == '\xDA') width = l.size();
        EXPECT_EQ(l.size(), width) << name << ": " << Cp866ToUtf8(l);
        EXPECT_TRUE(l.back() == '\xB3' || l.back() == '\xBF' || l.back() == '\xB4' || l.back() == '\xD9') << name;
      }
    }
  }
  const TZamer* z = Z("Линия", "20250110");
  const TDefectDiagContent c = DefectDiagContent(Result(*z, {}), *z);
  EXPECT_EQ(c.ValuesTable.size(), 8u);
  EXPECT_EQ(c.ValuesTable[2].size(), 79u);  // 14 points
  EXPECT_EQ(c.ValuesTable[2].substr(0, 18), Oem("│Точка│   1    2  "));
  EXPECT_EQ(c.ValuesTable[4].substr(0, 17), Oem("│  В  │  1,0  1,0"));
  EXPECT_EQ(c.NormRows[0].substr(0, 17), Oem("│Норма│  4,5  4,5"));
  // The preview's values table has two lines more than the file's eight, because it keeps the norm
  // row that the file leaves out.
  EXPECT_EQ(c.PreviewValuesTable().size(), 10u);
}

TEST_F(DefectDiagReport, ParameterSection) {
  TAgregat* a = Machine("Тройка");
  struct Case {
    const char* date;
    bool has_params;
    std::size_t lines;
  } cases[] = {
      {"20250105", false, 0},  // no block
      {"20250110", false, 0},  // a block of zeros
      {"20250115", true, 0},   // only the flow's unit chosen
      {"20250120", true, 6},
  };
  for (const Case& c : cases) {
    const TZamer* z = ZamerAt(a, c.date);
    // The cases tell apart a missing block, a block of zeros, and a block whose only nonzero value
    // is the last one.
    EXPECT_EQ(z->HasExtra() && ZamerHasParams(*z), c.has_params) << c.date;
    const TDefectDiagContent content = DefectDiagContent(Result(*z, {}), *z);
    EXPECT_EQ(content.HasParams, c.has_params) << c.date;
    EXPECT_EQ(content.Params.size(), c.lines) << c.date;
  }
  const TZamer* z = ZamerAt(a, "20250120");
  const std::vector<std::string> lines = DefectDiagTextLines(Result(*z, {}), *z);
  // Zero parameters are left out, so six nonzero values give six lines. They do not follow the
  // stored order: the bearing temperature, stored twelfth, comes second.
  const std::vector<std::string> expected = {
      CenterInWidth(Oem("Технологические параметры"), 80),
      "",
      Pad("Температура жидкости на входе", 40) + Pad("20,5 °C", 40),
      Pad("Температура подшипника, точка 2", 40) + Pad("45,0 °C", 40),
      Pad("Давление на входе насоса", 40) + Pad("1,5 МПа", 40),
      Pad("Расход", 40) + Pad("12,0 т/ч", 40),
      Pad("Напряжение питания", 40) + Pad("380,0 В", 40),
      Pad("Плотность рабочей жидкости", 40) + Pad("0,9 кг/м3", 40),
  };
  ASSERT_GE(lines.size(), expected.size());
  // Only the tail of the file is compared, because the parameter section is its last part.
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()), expected);
  // The blank comment is left out.
  EXPECT_TRUE(Starting(DefectDiagContent(Result(*z, {}), *z).Body, Oem("Примечание")).empty());
}

TEST_F(DefectDiagReport, TextFileOfAMeasurementBelowTheGate) {
  TZamer* z = Z("Линия", "20250110");
  // Two 150-character folders push the path past 300 characters, and the write must still succeed.
  const fs::path deep = dir_ / std::string(150, 'a') / std::string(150, 'b');
  fs::create_directories(deep);
  const fs::path path = deep / "md001.txt";
  ASSERT_TRUE(TextDefectDiagReport(path.string(), z));
  const std::string bytes = *ReadWholeFile(path);

  std::vector<std::string> lines;
  // Every line has to end in CRLF; a remainder without one fails the assertion.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 80u);
    EXPECT_EQ(l.find('\n'), std::string::npos);
  }
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "Tarnel");
  // The title is centred in 80 columns: 25 blanks, 29 characters, then 26 blanks.
  EXPECT_EQ(lines[2], Blanks(25) + Oem("ДИАГНОСТИКА ДЕФЕКТОВ АГРЕГАТА") + Blanks(26));
  EXPECT_EQ(lines[4], Pad("Завод:", 40) + Pad("Завод", 40));
  EXPECT_EQ(lines[6], Pad("Агрегат:", 40) + Pad("Линия", 40));
  EXPECT_EQ(lines[8], Pad("Дата замера:", 40) + Pad("10.01.2025", 40));
  EXPECT_EQ(lines[9], Pad("Исполнитель:", 80));
  // The scheme frame is 14 blanks, 52 frame bytes and 14 blanks, which is 80 again.
  EXPECT_EQ(lines[14], Blanks(14) + "\xDA" + std::string(50, '\xC4') + "\xBF" + Blanks(14));
  EXPECT_EQ(lines[16], Blanks(14) + kV + Pad("  |  E  |=======|  P  |", 50) + kV + Blanks(14));
  EXPECT_EQ(lines[19], Blanks(14) + kV + Blanks(50) + kV + Blanks(14));  // an empty picture line
  EXPECT_EQ(lines[21], Blanks(14) + "\xC0" + std::string(50, '\xC4') + "\xD9" + Blanks(14));
  EXPECT_EQ(lines[23], Pad("Виброскорость в точках измерения, мм/с", 80));
  // No norm row in the file: the values follow the rule under the point numbers.
  EXPECT_EQ(lines[27].substr(0, 12), Oem("│  В  │  1,0"));
  EXPECT_TRUE(Has(lines, CenterInWidth(Oem("ЗАКЛЮЧЕНИЕ"), 80)));
  EXPECT_TRUE(Has(lines, Pad("Примечание: Вибрация у муфты", 80)));
  EXPECT_FALSE(Has(lines, CenterInWidth(Oem("Технологические параметры"), 80)));

  // Nothing found: every point row has a blank defect part.
  std::vector<std::string> rows;
  for (const std::string& l : lines) rows.push_back(TrimTrailBlanks(l));
  std::vector<std::string> expected;
  // The point number is right-aligned in 3 columns. Trailing blanks were trimmed from the file
  // lines before this comparison.
  for (int p = 1; p <= 14; ++p)
    expected.push_back(Oem("│") + IntToStrWidth(p, 3) + Oem("  Хор. 100%  ") + Blanks(57) + kV);
  EXPECT_EQ(PointRows(rows), expected);

  // A folder that does not exist makes the writer return false rather than throw.
  EXPECT_FALSE(TextDefectDiagReport((dir_ / "missing" / "md.txt").string(), z));
}

TEST_F(DefectDiagReport, TextFileOfADiagnosedMeasurement) {
  LoadBase(R"(today 20250601
plant Второй
shop Цех
machine 001 | type 001 | group 100 | name Высокий | index В-1 | classes 5555 | kinds KKKK | elements E; P
  zamer 20250110
    v 6 9 3 / 7 10 4 / 3 8 2 / 3 9 2
)");
  TZamer* z = Z("Высокий", "20250110");
  std::unique_ptr<TDiagResult> r;
  // The real diagnosis runs here. The file must then equal DefectDiagTextLines joined with CRLF
  // byte for byte, including the final CRLF.
  ASSERT_TRUE(DiagnoseZamer(*z, r));
  const fs::path path = dir_ / "md.txt";
  ASSERT_TRUE(TextDefectDiagReport(path.string(), z));
  std::string expected;
  for (const std::string& l : DefectDiagTextLines(*r, *z)) expected += l + "\r\n";
  EXPECT_EQ(*ReadWholeFile(path), expected);
  EXPECT_TRUE(Has(DefectDiagTextLines(*r, *z), Pad("Общее состояние агрегата: недопустимое", 80)));
}

// The file is written straight from the protocol's parts; below the header it shows
// what the preview shows, each line padded or cut to 80, empty lines empty and the
// conclusion heading centred.
TEST_F(DefectDiagReport, TheFileShowsThePreviewsTablesBodyAndParameters) {
  std::vector<TGrade> every;
  for (int p = 1; p <= 14; ++p)
    for (int d = 1; d <= 15; ++d) every.push_back({p, d, 1 + (p + d) % 4});
  struct Case {
    const char* machine;
    const char* date;
    std::vector<TGrade> grades;
  } cases[] = {
      {"Линия", "20250110", {{1, 4, 1}, {2, 4, 1}, {1, 8, 1}, {2, 8, 1}, {3, 5, 2}, {6, 7, 3}}},
      {"Линия", "20250110", {{2, 1, 1}, {3, 1, 1}, {3, 2, 1}, {12, 3, 4}, {13, 3, 1}}},
      {"Линия", "20250110", every},
      {"Пара", "20250110", {{1, 6, 1}, {1, 13, 4}, {2, 4, 1}, {2, 1, 2}}},
      {"Тройка", "20250120", {{1, 6, 2}}},
      {"Тройка", "20250105", {{1, 1, 1}}},
      {"Ноль", "20250110", {}},
  };
  for (const Case& c : cases) {
    const TZamer* z = Z(c.machine, c.date);
    TDiagResult r = Result(*z, c.grades);
    // Each grade fills a different one of the three value cells. For example, grade 2 at point 3
    // goes to cell 1 + 2 % 3 = 3 with the value 0.05 × 2 × 3 = 0.3.
    for (const TGrade& g : c.grades) r.Value(g.P, g.D, 1 + g.G % 3) = 0.05L * g.G * g.P;
    const TDefectDiagContent content = DefectDiagContent(r, *z);
    std::vector<std::string> expected;
    for (const std::string& l : content.ValuesTable) expected.push_back(PadRight(l, 80));
    for (std::size_t i = 0; i < content.Body.size(); ++i) {
      const std::string& l = content.Body[i];
      expected.push_back(l.empty() ? l : i == content.ConclusionHeadingLine ? CenterInWidth(l, 80) : PadRight(l, 80));
    }
    if (content.HasParams) {
      expected.push_back(CenterInWidth(content.ParamsHeading, 80));
      expected.push_back("");
      for (const auto& p : content.Params)
        expected.push_back(p.CutName || p.Name.size() < 40 ? PadRight(p.Name, 40) + PadRight(p.Value, 40)
                                                           : PadRight(p.Name + p.Value, 80));
    }
    const std::vector<std::string> lines = DefectDiagTextLines(r, *z);
    ASSERT_GE(lines.size(), expected.size()) << c.machine;
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()), expected)
        << c.machine << " " << c.date;
  }
}

// --- the preview --------------------------------------------------------------------

// Text of every line of the pages, in order.
std::vector<std::string> PageTexts(const TQRPrinter& p) {
  std::vector<std::string> out;
  for (const TReportPage& page : p.Pages)
    for (const TPageLine& l : page.Lines)
      for (const TPageRun& r : l.Runs) out.push_back(r.Text);
  return out;
}

TEST_F(DefectDiagReport, PreviewFillsTheTemplate) {
  TCatchPreview preview;
  TZamer* z = Z("Тройка", "20250120");
  const TDiagResult r = Result(*z, {{1, 6, 2}});
  QRDefectDiagReport(&r, z);
  auto* form = dynamic_cast<TDiagQR2*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  ASSERT_NE(preview.printer, nullptr);
  EXPECT_EQ(preview.printer->Title, Ansi("Диагностика дефектов - замер от 20.01.2025"));
  EXPECT_EQ(form->QRLabel4->Caption, Oem("ДИАГНОСТИКА ДЕФЕКТОВ АГРЕГАТА"));
  // The label column of the preview header has six lines, matching the six values in QRMemo2.
  EXPECT_EQ(form->QRMemo1->Lines.size(), 6u);
  EXPECT_EQ(form->QRMemo2->Lines,
            (std::vector<std::string>{Oem("Завод"), Oem("Насосная"), Oem("Тройка"), Oem("Т-3"), "20.01.2025", ""}));
  EXPECT_EQ(form->QRMemo8->Lines.size(), 7u);
  EXPECT_EQ(form->QRMemo8->Lines[0], Oem("Кинематическая схема"));
  const TDefectDiagContent c = DefectDiagContent(r, *z);
  // The preview body is the preview values table, with its norm row, followed by the content body.
  std::vector<std::string> body = c.PreviewValuesTable();
  body.insert(body.end(), c.Body.begin(), c.Body.end());
  EXPECT_EQ(form->QRMemo4->Lines, body);
  EXPECT_EQ(form->QRMemo4->Lines[4].substr(0, 12), Oem("│Норма│  4,5"));
  EXPECT_EQ(form->QRLabel1->Caption, Oem("Технологические параметры"));
  EXPECT_EQ(form->QRMemo3->Lines.size(), 6u);
  EXPECT_EQ(form->QRMemo5->Lines[0], Oem("20,5 °C"));
  // A measurement with parameters pushes the summary band onto a page of its own.
  EXPECT_TRUE(form->SummaryBand1->ForceNewPage);
  const int with_params = preview.printer->PageCount();

  // Without a parameter section nothing is printed on a page of its own.
  TZamer* plain = Z("Тройка", "20250110");
  QRDefectDiagReport(&r, plain);
  form = dynamic_cast<TDiagQR2*>(preview.form.get());
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->SummaryBand1->ForceNewPage);
  EXPECT_EQ(form->SummaryBand1->Height, 0);
  EXPECT_TRUE(form->QRLabel1->Caption.empty());
  // The page count is taken from the first report, so one page less proves that the summary page
  // is gone.
  EXPECT_EQ(preview.printer->PageCount(), with_params - 1);
}

TEST_F(DefectDiagReport, StartersReachThePreviewUnlessWordIsChosen) {
  TZamer* z = Z("Тройка", "20250105");
  const TDiagResult r = Result(*z, {});
  for (bool in_word : {false, true}) {
    TCatchPreview preview;
    host_.shown.clear();
    // Without Word the preview form is caught and no message is shown. With Word there is no form,
    // one message is recorded, and the busy counter returns to 0 either way.
    EXPECT_TRUE(StartReport(TReportStarter::ShowDiagOtch, TDefectDiagArgs{&r, z}, in_word));
    EXPECT_EQ(preview.form != nullptr, !in_word);
    EXPECT_EQ(host_.shown.empty(), !in_word);
    EXPECT_EQ(host_.busy, 0);
  }
}

class DefectDiagPreview : public DefectDiagReport {
 protected:
  // A long protocol: fourteen points with many defects each.
  std::unique_ptr<TQRPrinter> LongReport() {
    // Fourteen points × 13 defects with all three values filled make a body long enough for
    // several pages. The body lines are copied, and the form and printer are moved out before the
    // local catcher is destroyed at return.
    ReportTestApp();
    TCatchPreview preview;
    TZamer* z = Z("Линия", "20250110");
    TDiagResult r = Result(*z, {});
    for (int p = 1; p <= 14; ++p)
      for (int d = 1; d <= 13; ++d) {
        r.Grade(p, d) = 1 + (p + d) % 4;
        for (int k = 1; k <= 3; ++k) r.Value(p, d, k) = 0.05L * (p + d + k);
      }
    QRDefectDiagReport(&r, z);
    body_ = dynamic_cast<TDiagQR2*>(preview.form.get())->QRMemo4->Lines;
    form_ = std::move(preview.form);
    return std::move(preview.printer);
  }
  std::vector<std::string> body_;
  std::unique_ptr<TQRTemplate> form_;
};

TEST_F(DefectDiagPreview, LongProtocolPagesZoomsSavesAndPrints) {
  std::unique_ptr<TQRPrinter> printer = LongReport();
  ASSERT_NE(printer, nullptr);
  ASSERT_GE(printer->PageCount(), 2);
  // Every body line on the pages once, in order, none below the printable bottom.
  const std::vector<std::string> texts = PageTexts(*printer);
  auto at = texts.begin();
  // Each nonempty body line must be found after the previous one, which proves both that every
  // line is present and that the order is kept.
  for (const std::string& l : body_) {
    if (l.empty()) continue;
    at = std::find(at, texts.end(), l);
    ASSERT_NE(at, texts.end()) << Cp866ToUtf8(l);
    ++at;
  }
  for (const TReportPage& page : printer->Pages) {
    ASSERT_FALSE(page.Lines.empty());
    EXPECT_LE(page.Lines.back().Top, printer->Page.PrintableBottom());
    // Each page starts below the page header with the product title.
    EXPECT_EQ(page.Lines.front().Runs.front().Text, "Tarnel");
  }

  // The window takes ownership of the printer and the form through the moved unique pointers, and
  // it is destroyed by the delete at the end.
  auto* wnd = new TPreviewWnd(std::move(printer), std::move(form_));
  wnd->resize(800, 1000);
  wnd->show();
  QApplication::processEvents();
  const int pages = wnd->Report()->PageCount();
  wnd->sbLastPage->click();
  EXPECT_EQ(wnd->Preview->PageNumber(), pages);
  wnd->sbZoomToWidth->click();
  EXPECT_LE(wnd->Preview->PagePixels().width(), wnd->Preview->viewport()->width());
  wnd->sbZoomTo100->click();
  EXPECT_EQ(wnd->Preview->Zoom(), 100);

  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("md001"));
  // Kind 2 writes text and kind 1 the report format. Each call returns the path with the extension
  // it added.
  EXPECT_EQ(wnd->SaveReportAs(base, 2), base + ".txt");
  EXPECT_EQ(wnd->SaveReportAs(base, 1), base + ".qrp");
  QFile txt(base + ".txt");
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  const QByteArray bytes = txt.readAll();
  // Pages in the text file are separated by form feeds, so there is one fewer than there are
  // pages.
  EXPECT_EQ(bytes.count('\f'), pages - 1);
  EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(TrimTrailBlanks(body_[body_.size() - 3]) + "\r\n")));
  // Reopening the saved report file must restore the same pages and the same window title.
  TPreviewWnd* again = OpenReportFile(base + ".qrp");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Report()->Pages, wnd->Report()->Pages);
  EXPECT_EQ(again->windowTitle(), wnd->windowTitle());
  delete again;

  // Kept in the test output folder to be looked at (pdftoppm -png -r 80).
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  const QString path = QString::fromStdString(TestOutputFile("defect_diag_report.pdf"));
  pdf.setOutputFileName(path);
  ASSERT_TRUE(wnd->Print(pdf));
  // More than 1000 bytes is taken as a sign that the PDF received page content.
  EXPECT_GT(QFile(path).size(), 1000);
  delete wnd;
}

}  // namespace
}  // namespace tarnel::test
