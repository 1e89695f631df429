// The cable tester's file, its phase values and the report's workbook, on tester
// files built as the test instrument builds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>

#include "import/link/link_protocol.h"
#include "import/link/link_texts.h"
#include "linklib/tester_report.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "platform/xlsx/xlsx_workbook.h"
#include "platform/xlsx/zip_package.h"
#include "tests/linklib/workbook_reading.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/tester_files.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::linklib;
using tarnel::test::Cell;
using tarnel::test::SheetXml;

namespace {

using instrument::TesterFileBytes;
using TCurve = instrument::TTesterCurve;

// As PhaseValuesOfEachChannel shows, Ramp(451, 1) gives samples at 0 to 450 s, rising 0.01 a
// second to 4.5. A negative step gives a falling curve.
TCurve Ramp(int n, int step, double interval_ms = 1000) { return instrument::TesterRamp(n, step, interval_ms); }

// One channel per curve, with the stamp stored as given.
std::string TesterFile(const std::vector<TCurve>& curves, std::uint32_t stamp) {
  return TesterFileBytes(curves, stamp);
}

void Seal(std::string& b, std::size_t at, std::size_t size, std::size_t sum) {
  instrument::SealTesterRecord(b, at, size, sum);
}

// Expects the bytes to parse and prints the reason if they do not. On failure it returns the set
// as left.
TTesterSet Parsed(const std::string& bytes) {
  TTesterSet s;
  std::string why;
  EXPECT_TRUE(ParseTesterBytes(bytes, s, &why)) << why;
  return s;
}

double Num(const pugi::xml_document& sheet, const std::string& ref) { return std::stod(Cell(sheet, ref)); }

}  // namespace

TEST(TesterFile, PhaseValuesOfEachChannel) {
  // 1 kV: rises 0.01 a second; phase B never reaches 0.5; phase C ends at 200 s.
  const TTesterSet s = Parsed(TesterFile({Ramp(451, 1), Ramp(451, -1), Ramp(201, 1)}, 86400 * 3 + 3600));
  ASSERT_EQ(s.Phases.size(), 3u);
  const TTesterPhase& a = s.Phases[0];
  EXPECT_EQ(a.Word, 1);
  ASSERT_EQ(a.Times.size(), 451u);
  EXPECT_DOUBLE_EQ(a.Times[10], 10.0);
  EXPECT_DOUBLE_EQ(a.Max, 4.5);
  EXPECT_DOUBLE_EQ(a.Min, 0.0);
  // At8 is the value at 8 s (0.08), TimeHalf is the first time the value reaches 0.5 (50 s), and
  // At150 and At400 are 1.5 and 4.0. Each is optional and stays empty when the curve never gets
  // there.
  EXPECT_DOUBLE_EQ(*a.At8, 0.08);
  EXPECT_DOUBLE_EQ(*a.TimeHalf, 50.0);
  EXPECT_DOUBLE_EQ(*a.At150, 1.5);
  EXPECT_DOUBLE_EQ(*a.At400, 4.0);
  EXPECT_FALSE(s.Phases[1].TimeHalf);
  EXPECT_DOUBLE_EQ(s.Phases[1].Min, -4.5);
  // Phase C's 201 samples reach 150 s but not 300 or 400.
  EXPECT_TRUE(s.Phases[2].At150);
  EXPECT_FALSE(s.Phases[2].At300);
  EXPECT_FALSE(s.Phases[2].At400);
  EXPECT_EQ(s.Stamp, 86400u * 3 + 3600);
  // Two channels give two phases.
  EXPECT_EQ(Parsed(TesterFile({Ramp(10, 1), Ramp(10, 1)}, 0)).Phases.size(), 2u);
}

TEST(TesterFile, DamagedOrOversizedFilesAreRefused) {
  struct TCase {
    const char* what;
    void (*spoil)(std::string&);
  } cases[] = {
      {"short header", [](std::string& b) { b.resize(20); }},
      {"header sum", [](std::string& b) { b[8] ^= 1; }},
      {"link outside the file",
       [](std::string& b) {
         // Each spoiled field is followed by Seal over the record it sits in. The refusal should
         // then come from the field itself, unlike the header-sum case, which leaves the sum
         // wrong.
         PutLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 24, 1u << 30);
         Seal(b, 0, 30, 28);
       }},
      {"record outside the file",
       [](std::string& b) {
         PutLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 30 + 4, 0x7FFFFFF0u);
         Seal(b, 30, 14, 12);
       }},
      {"more samples than the room",
       [](std::string& b) {
         // The sample byte size is set to twice the new count. This keeps the two consistent, so
         // only the room limit is exceeded.
         PutLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 44 + 4, kTesterRoom + 1);
         PutLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 44 + 160, 2 * (kTesterRoom + 1));
         Seal(b, 44, 190, 188);
       }},
      {"sample size not 2N",
       [](std::string& b) {
         // 21 is odd, so it cannot be twice any sample count.
         PutLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 44 + 160, 21);
         Seal(b, 44, 190, 188);
       }},
      {"samples past the end",
       [](std::string& b) {
         // Moves the samples to 4 bytes before the end, where the 10 samples' 20 bytes cannot fit.
         PutLe32(reinterpret_cast<std::uint8_t*>(b.data()) + 44 + 156, static_cast<std::uint32_t>(b.size()) - 4);
         Seal(b, 44, 190, 188);
       }},
  };
  for (const TCase& c : cases) {
    std::string b = TesterFile({Ramp(10, 1)}, 0);
    c.spoil(b);
    TTesterSet s;
    std::string why;
    // Every refusal must also give a reason.
    EXPECT_FALSE(ParseTesterBytes(b, s, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // A parsed file is deleted, a refused one stays.
  const tarnel::test::TTempDir dir("tester");
  const fs::path f = dir / "tester.msm";
  std::ofstream(f, std::ios::binary) << TesterFile({Ramp(10, 1)}, 0);
  TTesterSet s;
  // A null reason pointer is accepted. Success deletes the file; a refusal keeps it.
  EXPECT_TRUE(ParseTesterFile(f, s, nullptr));
  EXPECT_FALSE(fs::exists(f));
  std::ofstream(f, std::ios::binary) << std::string(10, 'x');
  EXPECT_FALSE(ParseTesterFile(f, s, nullptr));
  EXPECT_TRUE(fs::exists(f));
}

TEST(TesterReport, PlaceholdersOfBothKinds) {
  const TTesterSet one = Parsed(TesterFile({Ramp(451, 1), Ramp(451, -1)}, 100));
  const TTesterSet two = Parsed(TesterFile({Ramp(451, 2), Ramp(451, -2), Ramp(451, 2)}, 200));
  // Absorption current with both sets and all three phases. Set one has phases A and B only, and
  // set two rises 0.02 a second.
  TTesterChoice current{27, &one, &two, {true, true, true}};
  // Phase index 1 is B. Set one's phase B falls to -4.5, and the placeholder gives its magnitude.
  EXPECT_DOUBLE_EQ(*TesterPlaceholder(current, "##UMax1", 1), 4.5);  // the magnitude of the minimum
  EXPECT_DOUBLE_EQ(*TesterPlaceholder(current, "##T1", 0), 50.0);
  EXPECT_FALSE(TesterPlaceholder(current, "##T1", 1));  // never reaches 0.5
  // A2 is the value at 300 s, here from set two, phase A: 0.02 × 300 = 6.0.
  EXPECT_DOUBLE_EQ(*TesterPlaceholder(current, "##A22", 0), 6.0);
  EXPECT_FALSE(TesterPlaceholder(current, "##S1", 2));  // the first set has no phase C
  // Set two's phase C at 8 s: 0.02 × 8 = 0.16.
  EXPECT_DOUBLE_EQ(*TesterPlaceholder(current, "##S2", 2), 0.16);
  EXPECT_FALSE(TesterPlaceholder(current, "##U2U1", 0));  // return voltage only
  current.Phase[0] = false;
  EXPECT_FALSE(TesterPlaceholder(current, "##UMax1", 0));
  TTesterChoice voltage{26, &one, &two, {true, true, true}};
  // Peak ratio for phase A: 9.0 / 4.5 = 2.0. S2S1 for phase B is set two over set one at 8 s:
  // -0.16 / -0.08 = 2.0.
  EXPECT_DOUBLE_EQ(*TesterPlaceholder(voltage, "##U2U1", 0), 2.0);
  EXPECT_DOUBLE_EQ(*TesterPlaceholder(voltage, "##S2S1", 1), 2.0);
  EXPECT_FALSE(TesterPlaceholder(voltage, "##A11", 0));  // absorption current only
  // Without a second set there is no ratio.
  voltage.Set2 = nullptr;
  EXPECT_FALSE(TesterPlaceholder(voltage, "##U2U1", 0));
}

namespace {

// A template with a title and the protocol placeholders, made with the workbook
// class itself.
std::string TemplateWithPlaceholders(const std::vector<std::string>& names) {
  // The names go in column C from row 2, and an empty "Данные" sheet is added. The result is
  // returned as the file's bytes.
  TXlsxWorkbook book;
  const int protocol = book.Sheet("Протокол");
  book.SetText(protocol, 1, 1, "Протокол испытаний");
  for (std::size_t i = 0; i < names.size(); ++i) book.SetText(protocol, static_cast<int>(i) + 2, 3, names[i]);
  book.Sheet("Данные");
  return book.Bytes();
}

}  // namespace

TEST(TesterReport, WorkbookFromTemplateAndWithout) {
  const tarnel::test::TTempDir host("tester_host");
  const fs::path out = host / "reports";
  fs::create_directories(out);
  // Set one's phase C stops at 200 s, and set two's 300 samples stop at 299 s. The two stamps are
  // days apart, and the report takes the later one.
  const TTesterSet one = Parsed(TesterFile({Ramp(451, 1), Ramp(451, -1), Ramp(201, 1)}, 86400 * 2));
  const TTesterSet two = Parsed(TesterFile({Ramp(300, 2), Ramp(300, -2), Ramp(300, 2)}, 86400 * 5));

  // Absorption current with a template: every placeholder filled, or "-".
  const std::vector<std::string> names = {"##DATE", "##UMax1A", "##T1A", "##T1B", "##A31C", "##A32A", "##S2S1A"};
  {
    std::ofstream t(host / "Шаблон (Ток абсорбции).xlsx", std::ios::binary);
    t << TemplateWithPlaceholders(names);
  }
  fs::path file;
  std::string message;
  // Success returns 1, sets the file, and leaves the message empty when there is nothing to say.
  ASSERT_EQ(WriteTesterReport(host, out, {27, &one, &two, {true, true, true}}, &file, &message), 1) << message;
  EXPECT_TRUE(message.empty());
  std::string package = *ReadWholeFile(file);
  pugi::xml_document protocol = SheetXml(package, "Протокол");
  EXPECT_EQ(Cell(protocol, "A1"), "Протокол испытаний");
  EXPECT_DOUBLE_EQ(Num(protocol, "C2"), TXlsxWorkbook::DayNumber(2000, 1, 5));  // the later of both, as a date
  // The date cell carries a style attribute.
  EXPECT_NE(protocol.select_node("//c[@r='C2']").node().attribute("s"), pugi::xml_attribute());
  EXPECT_DOUBLE_EQ(Num(protocol, "C3"), 4.5);
  EXPECT_DOUBLE_EQ(Num(protocol, "C4"), 50.0);
  EXPECT_EQ(Cell(protocol, "C5"), "-");  // never reaches 0.5
  EXPECT_EQ(Cell(protocol, "C6"), "-");  // the curve ends at 200 s
  EXPECT_EQ(Cell(protocol, "C7"), "-");  // set 2 ends at 299 s
  EXPECT_EQ(Cell(protocol, "C8"), "-");  // return voltage only
  pugi::xml_document data = SheetXml(package, "Данные");
  // Columns A-D are phase A, E-H phase B and I-L phase C, each as set 1 time and value, then set 2
  // time and value. Row n holds sample n - 1, so L2 is set 2, phase C at 1 s: 0.02.
  EXPECT_DOUBLE_EQ(Num(data, "A451"), 450.0);  // set 1 phase A: time and value
  EXPECT_DOUBLE_EQ(Num(data, "B451"), 4.5);
  EXPECT_DOUBLE_EQ(Num(data, "C300"), 299.0);  // set 2 phase A
  EXPECT_DOUBLE_EQ(Num(data, "L2"), 0.02);     // set 2 phase C
  EXPECT_EQ(Cell(data, "M2"), "");             // no ratio columns for absorption current
  EXPECT_NE(ZipEntry(package, "xl/workbook.xml")->find("$A$1:$T$101"), std::string::npos);

  // Return voltage without a template, but with a binary one beside the host: said,
  // and the sheets are made.
  std::ofstream(host / "Шаблон (Возвратное напряжение).xls", std::ios::binary) << "binary";
  const TTesterSet small = Parsed(TesterFile({Ramp(5, 100), Ramp(5, 100), Ramp(5, 100)}, 10));
  const TTesterSet ones = Parsed(TesterFile({Ramp(8, 100), Ramp(8, 100), Ramp(8, 100)}, 10));
  // Ramp(5, 100) rises 1.0 a second, so shifted holds 1 to 5 and ones holds 0 to 7. Row 5 is at 4
  // s: set 2 gives 4 and set 1 gives 5, so the ratio is 4/5. Rows stop at the shorter set's 5
  // samples.
  TTesterSet shifted = small;
  for (TTesterPhase& ph : shifted.Phases)
    for (double& v : ph.Values) v += 1;  // no value below 1e-6
  fs::path second;
  ASSERT_EQ(WriteTesterReport(host, out, {26, &shifted, &ones, {true, true, true}}, &second, &message), 1);
  EXPECT_NE(message.find(".xls"), std::string::npos);
  // A second report gets a name of its own.
  EXPECT_NE(second, file);
  package = *ReadWholeFile(second);
  data = SheetXml(package, "Данные");
  EXPECT_DOUBLE_EQ(Num(data, "M5"), 4.0);        // ratio columns of phase A: time of set 2
  EXPECT_DOUBLE_EQ(Num(data, "N5"), 4.0 / 5.0);  // and set 2 / set 1
  EXPECT_EQ(Cell(data, "M6"), "");               // as long as the shorter set
  EXPECT_NE(ZipEntry(package, "xl/workbook.xml")->find("$A$1:$T$151"), std::string::npos);
  // A value of the first set of almost 0 leaves the ratio out.
  ASSERT_EQ(WriteTesterReport(host, out, {26, &small, &ones, {true, true, true}}, &second, &message), 1);
  package = *ReadWholeFile(second);
  // small's first value is 0, so M1 gets no ratio.
  EXPECT_EQ(Cell(SheetXml(package, "Данные"), "M1"), "");
  EXPECT_NE(ZipEntry(package, "xl/workbook.xml")->find("$A$1:$T$101"), std::string::npos);

  // A template that is no workbook: a message and no file.
  std::ofstream(host / "Шаблон (Ток абсорбции).xlsx", std::ios::binary) << "not a zip";
  // Counts the files first; a template that is no workbook must add none.
  const auto before = std::distance(fs::directory_iterator(out), fs::directory_iterator());
  // A null file pointer is accepted, and set 2 may be absent.
  EXPECT_EQ(WriteTesterReport(host, out, {27, &one, nullptr, {true, true, true}}, nullptr, &message), 0);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), before);
}

// The report's messages and its file's name are the link texts': English from an
// English link.lng, the built-in Russian without one; a name that holds a "/" is
// still one file of the reports' folder.
TEST(TesterReport, MessagesAndNameComeFromTheLinkTexts) {
  struct TCase {
    const char* what;
    const char* lng;                                  // link.lng to read, none: the built-in texts
    const char* name_text;                            // TesterFileName set over it, when given
    const char* name_prefix;                          // of the written file (UTF-8)
    const char *xls_note, *unreadable, *not_written;  // message starts (UTF-8)
  };
  const TCase cases[] = {
      {"built-in", nullptr, nullptr, "Отчет Vorn-Tester 2", "Шаблон \"Шаблон (Возвратное напряжение).xls\" в двоичном",
       "Шаблон \"Шаблон (Ток абсорбции).xlsx\" не читается: ", "Отчет не записан: "},
      {"English", TARNEL_ENGLISH_LINK_LNG, nullptr, "Vorn-Tester report 2",
       "The template \"Шаблон (Возвратное напряжение).xls\" is in the binary",
       "The template \"Шаблон (Ток абсорбции).xlsx\" cannot be read: ", "The report was not written: "},
      {"a name with a slash", nullptr, "../x/%s", ".._x_2", "Шаблон", "Шаблон", "Отчет"},
  };
  const TTesterSet one = Parsed(TesterFile({Ramp(20, 1), Ramp(20, 1), Ramp(20, 1)}, 100));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting the texts before each case, and again after the loop, keeps English texts and the
    // changed TesterFileName from reaching other cases or tests.
    ResetLinkTexts();
    if (c.lng) LoadLinkTexts(c.lng);
    // With "../x/%s" the slashes become "_", giving ".._x_2…", and the file stays inside `out`.
    if (c.name_text) linklang::TesterFileName = c.name_text;
    const tarnel::test::TTempDir host("tester_texts");
    const fs::path out = host / "reports";
    fs::create_directories(out);
    std::ofstream(host / "Шаблон (Возвратное напряжение).xls", std::ios::binary) << "binary";
    fs::path file;
    std::string message;
    ASSERT_EQ(WriteTesterReport(host, out, {26, &one, nullptr, {true, true, true}}, &file, &message), 1);
    EXPECT_EQ(file.parent_path(), out);
    EXPECT_EQ(file.filename().string().rfind(c.name_prefix, 0), 0u) << file;
    // The message is in CP1251 and is converted before comparing.
    EXPECT_EQ(Cp1251ToUtf8(message).rfind(c.xls_note, 0), 0u) << Cp1251ToUtf8(message);
    std::ofstream(host / "Шаблон (Ток абсорбции).xlsx", std::ios::binary) << "not a zip";
    EXPECT_EQ(WriteTesterReport(host, out, {27, &one, nullptr, {true, true, true}}, nullptr, &message), 0);
    EXPECT_EQ(Cp1251ToUtf8(message).rfind(c.unreadable, 0), 0u) << Cp1251ToUtf8(message);
    // A reports folder that does not exist gives the not-written message and returns 0.
    EXPECT_EQ(WriteTesterReport(host, host / "missing", {26, &one, nullptr, {true, true, true}}, nullptr, &message), 0);
    EXPECT_EQ(Cp1251ToUtf8(message).rfind(c.not_written, 0), 0u) << Cp1251ToUtf8(message);
  }
  ResetLinkTexts();
}

namespace {

// The charts of the protocol sheet in drawing order: anchor top in points, title,
// x axis maximum and the series' x ranges.
struct TChartSeen {
  // Positions are in points, converted from the anchor's EMU offsets.
  double top = 0, left = 0;
  std::string title, x_max;
  std::vector<std::string> ranges, names;
};

// Follows the package's relationships: the sheet's name leads to its r:id, the workbook rels give
// the sheet's path, and the sheet's own rels give its drawing. The drawing's rels then give each
// anchor's chart. A missing entry reads as empty XML, so the lookups yield empty strings.
std::vector<TChartSeen> ProtocolCharts(const std::string& package) {
  std::vector<TChartSeen> out;
  pugi::xml_document wb, rels, sheet_rels, drawing, drawing_rels;
  wb.load_string(ZipEntry(package, "xl/workbook.xml").value_or("").c_str());
  rels.load_string(ZipEntry(package, "xl/_rels/workbook.xml.rels").value_or("").c_str());
  const std::string id = wb.select_node("//sheet[@name='Протокол']").node().attribute("r:id").value();
  const std::string sheet =
      "xl/" +
      std::string(rels.select_node(("//Relationship[@Id='" + id + "']").c_str()).node().attribute("Target").value());
  // For example, "xl/worksheets/sheet1.xml" becomes "xl/worksheets/_rels/sheet1.xml.rels".
  const std::string sheet_rels_name =
      sheet.substr(0, sheet.rfind('/')) + "/_rels/" + sheet.substr(sheet.rfind('/') + 1) + ".rels";
  sheet_rels.load_string(ZipEntry(package, sheet_rels_name).value_or("").c_str());
  // The sheet names its drawing.
  pugi::xml_document sheet_xml;
  sheet_xml.load_string(ZipEntry(package, sheet).value_or("").c_str());
  const std::string drawing_id = sheet_xml.select_node("//drawing").node().attribute("r:id").value();
  const std::string drawing_target =
      sheet_rels.select_node(("//Relationship[@Id='" + drawing_id + "']").c_str()).node().attribute("Target").value();
  // Only the target's file name is kept, and it is looked up under xl/drawings.
  const std::string drawing_name = "xl/drawings/" + drawing_target.substr(drawing_target.rfind('/') + 1);
  drawing.load_string(ZipEntry(package, drawing_name).value_or("").c_str());
  drawing_rels.load_string(
      ZipEntry(package, "xl/drawings/_rels/" + drawing_name.substr(drawing_name.rfind('/') + 1) + ".rels")
          .value_or("")
          .c_str());
  // local-name() matches the elements whatever namespace prefix they carry.
  for (const pugi::xpath_node& a : drawing.select_nodes("//*[local-name()='absoluteAnchor']")) {
    TChartSeen seen;
    const pugi::xml_node pos = a.node().select_node("*[local-name()='pos']").node();
    // 12700 EMU make one point.
    seen.left = pos.attribute("x").as_double() / 12700;
    seen.top = pos.attribute("y").as_double() / 12700;
    const std::string rid = a.node().select_node(".//*[local-name()='chart']").node().attribute("r:id").value();
    const std::string target =
        drawing_rels.select_node(("//Relationship[@Id='" + rid + "']").c_str()).node().attribute("Target").value();
    pugi::xml_document chart;
    chart.load_string(ZipEntry(package, "xl/charts/" + target.substr(target.rfind('/') + 1)).value_or("").c_str());
    seen.title =
        chart.select_node("//*[local-name()='chart']/*[local-name()='title']//*[local-name()='t']").node().text().get();
    // The first value axis is taken as the x axis.
    seen.x_max =
        chart.select_node("//*[local-name()='valAx'][1]//*[local-name()='max']").node().attribute("val").value();
    for (const pugi::xpath_node& f : chart.select_nodes("//*[local-name()='xVal']//*[local-name()='f']"))
      seen.ranges.push_back(f.node().text().get());
    for (const pugi::xpath_node& v : chart.select_nodes("//*[local-name()='ser']/*[local-name()='tx']/*"))
      seen.names.push_back(v.node().text().get());
    out.push_back(seen);
  }
  return out;
}

}  // namespace

TEST(TesterReport, ChartsOfTheCheckedPhasesBelowTheTemplate) {
  const tarnel::test::TTempDir host("tester_charts");
  // Return voltage, 1 kV over 120 s and 2 kV over 90 s, no value near 0.
  auto set_of = [](int n, int step) {
    TTesterSet s = Parsed(TesterFile({Ramp(n, step), Ramp(n, step), Ramp(n, step)}, 10));
    for (TTesterPhase& ph : s.Phases)
      for (double& v : ph.Values) v += 1;
    return s;
  };
  const TTesterSet one = set_of(121, 1), two = set_of(91, 2);
  struct TCase {
    bool templated;
    double first_top, ratio_top;
  };
  // Without a template the first chart sits at 1 pt. Phase charts are 255 pt apart, so the ratio
  // charts start at 1 + 2 × 255 = 511.
  for (const TCase& c : {TCase{false, 1, 511}, TCase{true, 821, 1626}}) {
    SCOPED_TRACE(c.templated);
    if (c.templated) {
      // A template whose protocol sheet has a chart of its own already.
      TXlsxWorkbook book;
      const int protocol = book.Sheet("Протокол");
      book.Sheet("Данные");
      book.AddScatterChart(protocol, {100, 100, 300, 200, "Шаблон", "", "", "Calibri", 12, {}, {}, {}, false, 6});
      ASSERT_TRUE(book.Save(host / "Шаблон (Возвратное напряжение).xlsx"));
    }
    fs::path file;
    std::string message;
    // Phases A and C are checked; B is not.
    ASSERT_EQ(WriteTesterReport(host, host, {26, &one, &two, {true, false, true}}, &file, &message), 1) << message;
    const std::vector<TChartSeen> charts = ProtocolCharts(*ReadWholeFile(file));
    const std::size_t own = c.templated ? 1 : 0;
    // One chart per checked phase plus two ratio charts for each, after any chart the template
    // already had.
    ASSERT_EQ(charts.size(), own + 2 + 4);  // phases A and C, each with its two ratio charts
    if (c.templated) {
      EXPECT_EQ(charts[0].title, "Шаблон");
    }
    const TChartSeen& a = charts[own];
    EXPECT_EQ(a.top, c.first_top);
    EXPECT_EQ(a.title, "Фаза А");
    // The axis ends at 120 s, the end of the longer set.
    EXPECT_EQ(a.x_max, "120");
    // The series' x values are the time columns: set 1 in A, set 2 in C.
    EXPECT_EQ(a.ranges, (std::vector<std::string>{"'Данные'!$A$1:$A$121", "'Данные'!$C$1:$C$91"}));
    EXPECT_EQ(a.names, (std::vector<std::string>{"1 кВ", "2 кВ"}));
    const TChartSeen& cc = charts[own + 1];
    EXPECT_EQ(cc.top, c.first_top + 255);
    EXPECT_EQ(cc.title, "Фаза С");
    EXPECT_EQ(cc.ranges[0], "'Данные'!$I$1:$I$121");
    // Ratio charts: the first minute and the whole of the shorter set.
    const TChartSeen& r1 = charts[own + 2];
    const TChartSeen& r2 = charts[own + 3];
    EXPECT_EQ(r1.top, c.ratio_top);
    // The two ratio charts of a phase sit side by side, at 1 pt and 249 pt.
    EXPECT_EQ(r1.left, 1);
    EXPECT_EQ(r2.left, 249);
    EXPECT_EQ(r1.title, "Фаза А(L1) за 1 минуту");
    EXPECT_EQ(r2.title, "Фаза А(L1)");
    EXPECT_EQ(r1.x_max, "61");
    // The whole-run ratio chart ends at 90 s, the shorter set's end, and its range covers rows 1
    // to 91.
    EXPECT_EQ(r2.x_max, "90");
    EXPECT_EQ(r1.ranges[0], "'Данные'!$M$1:$M$91");
    EXPECT_EQ(r1.names, std::vector<std::string>{"U2/U1"});
    EXPECT_EQ(charts[own + 4].title, "Фаза C(L1) за 1 минуту");
    EXPECT_EQ(charts[own + 4].top, c.ratio_top + 255);
    EXPECT_EQ(charts[own + 4].ranges[0], "'Данные'!$Q$1:$Q$91");
  }
  // Only the second list: its curve alone, without a legend.
  fs::path file;
  // Only list 2 and phase B, for absorption current, so there are no ratio charts. The single
  // series gets no legend.
  ASSERT_EQ(WriteTesterReport(host, host, {27, nullptr, &two, {false, true, false}}, &file, nullptr), 1);
  const std::vector<TChartSeen> charts = ProtocolCharts(*ReadWholeFile(file));
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_EQ(charts[0].title, "Фаза В");
  // Phase B's set 2 time column is G.
  EXPECT_EQ(charts[0].ranges, std::vector<std::string>{"'Данные'!$G$1:$G$91"});
  EXPECT_EQ(charts[0].names, std::vector<std::string>{"2 кВ"});
}

// Each phase's chart is titled with its check box's caption: the link texts', in
// English from the English link.lng.
TEST(TesterReport, ChartTitlesAreThePhasesCaptionsInTheLinkTextsLanguage) {
  struct TCase {
    const char* what;
    const char* lng;
    std::vector<std::string> titles;
  };
  const TCase cases[] = {
      {"built-in", nullptr, {"Фаза А", "Фаза В", "Фаза С"}},
      {"English", TARNEL_ENGLISH_LINK_LNG, {"Phase A", "Phase B", "Phase C"}},
  };
  const TTesterSet one = Parsed(TesterFile({Ramp(20, 1), Ramp(20, 1), Ramp(20, 1)}, 100));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLinkTexts();
    if (c.lng) LoadLinkTexts(c.lng);
    const tarnel::test::TTempDir host("tester_titles");
    fs::path file;
    // All three phases of one set give three charts, titled from the loaded texts.
    ASSERT_EQ(WriteTesterReport(host, host, {27, &one, nullptr, {true, true, true}}, &file, nullptr), 1);
    std::vector<std::string> titles;
    for (const TChartSeen& chart : ProtocolCharts(*ReadWholeFile(file))) titles.push_back(chart.title);
    EXPECT_EQ(titles, c.titles);
  }
  ResetLinkTexts();
}
