// The Word writers of the assessment and defect diagnosis reports: the tables they
// build, read from the document, and the file they leave.
#include <gtest/gtest.h>

#include "diagnosis/defect_diag.h"
#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "platform/number_format.h"
#include "reports/report_kinds.h"
#include "reports/texttable/assess_report.h"
#include "reports/texttable/defect_diag_report.h"
#include "reports/word/docx_writer.h"
#include "reports/word/word_reports.h"
#include "tests/reports/list_report_support.h"

namespace tarnel::test {
namespace {

// One plant and workshop with four machines. "Линия" has fourteen classes and six elements, and
// its 20250301 measurement has fourteen points. "Пустой" is of type 000 and has no elements.
// "Пара" has four points, two elements (the second with its own name) and a measurement comment.
// "Тройка" carries a params line that feeds the parameter table.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Насосная
machine 001 | type 014 | group 100 | name Линия | index Л-14 | classes 55555555555555 | kinds KKKKKKKKKKKKKK | elements E Двигатель; P Насос; F Вент; D Дым; R Ред; M Мельн
  zamer 20250110
    v 1 1 1
  zamer 20250301
    v 1 1 1 / 0 2.8125 0 / 4.5 0 0 / 0 0 0 / 0.45 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 0 0 0 / 9 0 0 / 0 0 0
machine 002 | type 000 | group 100 | name Пустой | index П-0 | classes 55 | kinds KK
  zamer 20250110
    v 9 9 9 / 9 9 9
machine 003 | type 001 | group 100 | name Пара | index П-4 | classes 5555 | kinds KKKK | elements E; P Насос главный
  zamer 20250110 | comment  Вибрация у муфты
    v 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
machine 004 | type 003 | group 100 | name Тройка | index Т-3 | classes 555 | kinds KKK | elements E
  zamer 20250120
    v 1 1 1 / 1 1 1 / 1 1 1
    params 20.5 0 0 1.5 0 12 0 0 380 0 0 45 0 0 0 0 0 0 0 0 0 0 0 0 0.9 2
)";

// Sets the decimal separator to a comma before the base loads, so value cells read "12,3" and
// "20,5 °C", while the assessment coefficient keeps its point.
class WordReports : public ListReportTest {
 protected:
  void SetUp() override {
    ListReportTest::SetUp();
    SetDecimalSeparator(',');
    LoadBase(kBase);
  }
  // Puts the separator back to '.' before the base fixture tears down, so the comma is not left
  // behind for whatever runs next.
  void TearDown() override {
    SetDecimalSeparator('.');
    ListReportTest::TearDown();
  }
  // Matches a whole paragraph in UTF-8. A paragraph that only contains the text, with more around
  // it, does not count.
  bool HasParagraph(const std::string& utf8) const {
    const auto p = Paragraphs();
    return std::find(p.begin(), p.end(), utf8) != p.end();
  }
  // PointCount comes from the machine's type, narrowed to one byte. Each triple sets Grade(first,
  // second) to the third; values are left for the test to fill.
  static TDiagResult Result(const TZamer& z, std::initializer_list<std::array<int, 3>> grades) {
    TDiagResult r;
    r.PointCount = static_cast<std::uint8_t>(static_cast<const TAgregat*>(z.GetMachine())->GetNss()->PointCount());
    for (const auto& g : grades) r.Grade(g[0], g[1]) = g[2];
    return r;
  }
  // Looks the measurement up by machine name and date key; both must exist in kBase.
  TZamer* Z(const char* machine, const char* date) { return ZamerAt(Machine(machine), date); }
};

// --- assessment -----------------------------------------------------------------------

TEST_F(WordReports, AssessmentFullFormHasTheCoefficientInOneMergedCell) {
  TAgregat* a = Machine("Линия");
  // Fourteen three-character fields, one per point, so " 90" and " 85" keep their leading blank.
  // The cells show the field as written plus '%'. The machine row gets " 85%", the smallest field.
  a->Record().PointPercents.Set("100100100100 90 85100100100100100100 95100");
  // Stored as Real48, yet printed as "1.25" with a point although the fixture set a comma.
  a->Record().PeriodRatio = ExtendedToReal48(1.25L);
  BuildWordZamerAssess(Open(), *ZamerAt(a, "20250301"));
  ASSERT_EQ(Tables().size(), 1u);
  const TWordTable& t = *Tables()[0];
  ASSERT_EQ(t.RowCount(), 8);  // captions, six elements, the machine
  // The four caption cells share one width, shading and centring; the texts come from language
  // group 28, entries 1 to 4.
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(t.Cell(1, c).Text(), L(28, c));
    EXPECT_DOUBLE_EQ(t.Cell(1, c).Width, Cm(4.22));
    EXPECT_TRUE(t.Cell(1, c).Shaded);
    EXPECT_EQ(t.Cell(1, c).Paragraphs[0].Align, TWordAlign::Center);
  }
  // 2.8125 / 4.5 = 0.625 exactly, 4.5 / 4.5 = 1 exactly.
  EXPECT_EQ(t.Cell(2, 1).Text(), "Электродвигатель");
  EXPECT_EQ(t.Cell(2, 1).Paragraphs[0].Align, TWordAlign::Left);
  EXPECT_EQ(t.Cell(2, 2).Text(), L(17, 65));
  EXPECT_EQ(t.Cell(2, 3).Text(), "100%");
  EXPECT_EQ(t.Cell(3, 2).Text(), L(17, 66));
  EXPECT_EQ(t.Cell(4, 2).Text(), L(17, 64));
  EXPECT_EQ(t.Cell(4, 3).Text(), " 85%");
  EXPECT_EQ(t.Cell(8, 1).Text(), L(17, 67));
  EXPECT_EQ(t.Cell(8, 2).Text(), L(17, 66));
  EXPECT_EQ(t.Cell(8, 3).Text(), " 85%");
  EXPECT_EQ(t.Cell(8, 3).Paragraphs[0].Align, TWordAlign::Center);
  // One coefficient for the whole table: the cell opens a vertical merge on the first element row,
  // and every row down to the machine row continues it.
  const TWordCell& coefficient = t.Cell(2, 4);
  EXPECT_EQ(coefficient.VMerge, TWordVMerge::Restart);
  EXPECT_EQ(coefficient.VAlign, TWordVAlign::Bottom);
  EXPECT_EQ(coefficient.Text(), "1.25");  // a decimal point whatever the locale
  for (int r = 3; r <= 8; ++r) EXPECT_EQ(t.Cell(r, 4).VMerge, TWordVMerge::Continue) << r;
  // No title; the header holds the six labels and values.
  const TWordTable& head = *std::get<std::unique_ptr<TWordTable>>(app_->Doc.Header.Blocks[0]);
  // The header's second row holds the six captions as paragraphs of one cell, which Text() joins
  // with newlines; the values cell's third paragraph is the machine name.
  EXPECT_EQ(head.Cell(2, 1).Text(),
            L(17, 50) + "\n" + L(17, 51) + "\n" + L(17, 52) + "\n" + L(17, 53) + "\n" + L(17, 54) + "\n" + L(31, 7));
  EXPECT_EQ(head.Cell(2, 2).Paragraphs[2].Text(), "Линия");
  EXPECT_EQ(desk_->opened.size(), 1u);
}

TEST_F(WordReports, AssessmentShortFormAndATypeWithoutElements) {
  // The 20250110 measurement has a single point, so the short form has two caption cells, but one
  // row per element remains.
  BuildWordZamerAssess(Open(), *Z("Линия", "20250110"));
  const TWordTable& t = *Tables()[0];
  EXPECT_EQ(t.CellCount(1), 2);
  EXPECT_EQ(t.RowCount(), 8);
  EXPECT_EQ(t.Cell(8, 2).Text(), L(17, 64));

  BuildWordZamerAssess(Open(), *Z("Пустой", "20250110"));
  const TWordTable& e = *Tables()[0];
  ASSERT_EQ(e.RowCount(), 2);  // captions and the machine
  EXPECT_EQ(e.Cell(2, 2).Text(), L(17, 64));
  EXPECT_EQ(e.Cell(2, 3).Text(), "100%");
}

// --- defect diagnosis ---------------------------------------------------------------------

TEST_F(WordReports, DefectPointTableHeaderMergesAndValueCells) {
  // "Пара" has four points, so the grades for points 1 to 3 fit within PointCount.
  const TZamer* z = Z("Пара", "20250110");
  TDiagResult r = Result(*z, {{{1, 6, 1}}, {{1, 13, 4}}, {{2, 4, 1}}, {{3, 6, 2}}});
  r.Value(1, 6, 1) = 0.09L;
  r.Value(1, 6, 2) = 0.1L;
  r.Value(1, 6, 3) = 2.8L;
  r.Value(1, 13, 1) = 12.34L;
  // Every value of point 3 is under 0.1, so its three value cells stay empty while its defect text
  // still shows.
  r.Value(3, 6, 1) = r.Value(3, 6, 2) = r.Value(3, 6, 3) = 0.05L;  // all below 0.1
  BuildWordDefectDiag(Open(), r, *z);
  const auto tables = Tables();
  ASSERT_EQ(tables.size(), 4u);  // scheme, values, elements, points
  const TWordTable& t = *tables[3];
  ASSERT_EQ(t.RowCount(), 6);
  // The first four columns merge down across both caption rows; column 5 spans three grid columns
  // in row 1 and splits into cells 5 to 7 in row 2.
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(t.Cell(1, c).VMerge, TWordVMerge::Restart) << c;
    EXPECT_EQ(t.Cell(2, c).VMerge, TWordVMerge::Continue) << c;
  }
  EXPECT_EQ(t.Cell(1, 2).Text(), L(28, 17));
  EXPECT_EQ(t.Cell(1, 4).Text(), L(28, 18));
  EXPECT_EQ(t.Cell(1, 4).Paragraphs[0].Align, TWordAlign::Center);
  ASSERT_EQ(t.CellCount(1), 5);
  EXPECT_EQ(t.Cell(1, 5).GridSpan, 3);
  EXPECT_EQ(t.Cell(1, 5).Text(), L(28, 19));
  EXPECT_EQ(t.Cell(2, 6).Text(), L(28, 21));
  EXPECT_DOUBLE_EQ(t.Cell(3, 4).Width, Cm(8.04));
  EXPECT_TRUE(t.Cell(2, 7).Shaded);
  // Point 1: two category-3 defects, one paragraph each, values of at least 0.1.
  EXPECT_EQ(t.Cell(3, 1).Text(), "1");
  EXPECT_EQ(t.Cell(3, 3).Text(), "100%");
  EXPECT_EQ(t.Cell(3, 4).Text(), L(10, 20) + "\n" + L(10, 51));
  EXPECT_EQ(t.Cell(3, 4).Paragraphs[0].Align, TWordAlign::Left);
  // One paragraph per defect, in the order 6 then 13. Defect 6's 0.09 is under 0.1 and shows
  // nothing; defect 13's 12.34 shows as "12,3". Hence the empty first line.
  EXPECT_EQ(t.Cell(3, 5).Text(), "\n12,3");
  // Defect 6's second value, 0.1, is the lowest that shows; defect 13 has no second value, so its
  // paragraph is empty.
  EXPECT_EQ(t.Cell(3, 6).Text(), "0,1\n");
  EXPECT_EQ(t.Cell(3, 7).Text(), "2,8\n");
  EXPECT_EQ(t.Cell(3, 7).Paragraphs[0].Align, TWordAlign::Center);
  // Point 2's defect 4 is of category 2: nothing here. Point 3: text, three empty cells.
  EXPECT_EQ(t.Cell(4, 4).Text(), "");
  EXPECT_EQ(t.Cell(5, 4).Text(), L(10, 21));
  for (int c = 5; c <= 7; ++c) EXPECT_EQ(t.Cell(5, c).Text(), "") << c;
}

TEST_F(WordReports, DefectElementTableAndTheBodyAroundIt) {
  const TZamer* z = Z("Пара", "20250110");
  // Points 3 and 4 carry the same grade on one element, so its cell holds one text with the point
  // after each, as two lines.
  const TDiagResult r = Result(*z, {{{2, 4, 1}}, {{3, 5, 3}}, {{4, 5, 3}}, {{2, 2, 1}}});
  BuildWordDefectDiag(Open(), r, *z);
  const TWordTable& t = *Tables()[2];
  ASSERT_EQ(t.RowCount(), 3);  // captions, two elements, no spare row
  EXPECT_EQ(t.Cell(1, 1).Text(), L(28, 16));
  EXPECT_DOUBLE_EQ(t.Cell(2, 4).Width, Cm(8.26));
  EXPECT_TRUE(t.Cell(1, 1).Shaded);
  EXPECT_FALSE(t.Cell(2, 1).Shaded);
  // No own name: one line; with one: the name on the second line.
  EXPECT_EQ(t.Cell(2, 1).Text(), "Электродвигатель");
  EXPECT_EQ(t.Cell(3, 1).Text(), "Насос\nНасос главный");
  EXPECT_EQ(t.Cell(2, 2).Text(), L(9, 23));
  EXPECT_EQ(t.Cell(2, 2).Paragraphs[0].Align, TWordAlign::Center);
  EXPECT_EQ(t.Cell(2, 3).Text(), "100%");
  // Point-numbered grades: the trimmed text, a blank, the point; duplicates dropped.
  EXPECT_EQ(t.Cell(2, 4).Text(), U8(TrimToWidth(LangText(10, 12), 0)) + " 2");
  EXPECT_EQ(t.Cell(3, 4).Text(),
            U8(TrimToWidth(LangText(10, 18), 0)) + " 3\n" + U8(TrimToWidth(LangText(10, 18), 0)) + " 4");
  // The coupling line between points 2 and 3, trimmed, and the comment.
  EXPECT_TRUE(HasParagraph("    - " + U8(TrimTrailBlanks(LangText(10, 4))) + " " + L(9, 32) + "2" + L(9, 33) + "3"));
  EXPECT_TRUE(HasParagraph(L(9, 38) + U8(OemToAnsiStr(z->GetComment()))));
  EXPECT_TRUE(HasParagraph(U8(TrimToWidth(LangText(9, 40), 0))));
  EXPECT_EQ(Tables()[1]->RowCount(), 5);  // the values table with its norm row, no assessment
  EXPECT_EQ(app_->Doc.Title, L(9, 7));

  // A type without elements: the caption row alone.
  BuildWordDefectDiag(Open(), Result(*Z("Пустой", "20250110"), {}), *Z("Пустой", "20250110"));
  EXPECT_EQ(Tables()[2]->RowCount(), 1);
}

TEST_F(WordReports, DefectParameterSectionStandsInABorderlessTable) {
  // Only "Тройка" has a params line, which makes a fifth table after the four diagnosis tables.
  const TZamer* z = Z("Тройка", "20250120");
  BuildWordDefectDiag(Open(), Result(*z, {}), *z);
  const auto tables = Tables();
  ASSERT_EQ(tables.size(), 5u);
  const TWordTable& t = *tables[4];
  EXPECT_FALSE(t.Borders);
  ASSERT_EQ(t.RowCount(), 1);
  const TWordCell& names = t.Cell(1, 1);
  const TWordCell& values = t.Cell(1, 2);
  // Six names and six values, one paragraph each. Names are plain and values bold, and the numbers
  // take the fixture's comma.
  ASSERT_EQ(names.Paragraphs.size(), 6u);
  ASSERT_EQ(values.Paragraphs.size(), 6u);
  EXPECT_EQ(names.Paragraphs[1].Text(), "Температура подшипника, точка 2");
  EXPECT_EQ(values.Paragraphs[0].Text(), "20,5 °C");
  EXPECT_EQ(values.Paragraphs[5].Text(), "0,9 кг/м3");
  for (const TWordParagraph& p : values.Paragraphs) EXPECT_TRUE(p.Runs[0].Font.Bold);
  for (const TWordParagraph& p : names.Paragraphs) EXPECT_FALSE(p.Runs[0].Font.Bold);
  EXPECT_TRUE(HasParagraph(L(9, 48)));
}

TEST_F(WordReports, StartersReachTheWordWritersWhenReportsInWordIsOn) {
  const TZamer* z = Z("Пара", "20250110");
  const TDiagResult r = Result(*z, {});
  // With the last argument true, each starter goes to the Word writer: nothing is shown through
  // the host, each run opens one document, and both documents are zip files holding
  // word/document.xml.
  EXPECT_TRUE(StartReport(TReportStarter::ShowDiagOtch, TDefectDiagArgs{&r, Z("Пара", "20250110")}, true));
  EXPECT_TRUE(StartReport(TReportStarter::OcZamer, TZamerAssessArgs{Z("Пара", "20250110")}, true));
  EXPECT_TRUE(host_.shown.empty());
  ASSERT_EQ(desk_->opened.size(), 2u);
  for (const auto& path : desk_->opened) {
    const std::string bytes = ReadWholeFile(path).value_or("");
    EXPECT_TRUE(ZipEntry(bytes, "word/document.xml")) << path;
  }
  // The busy cursor and splash counts are back to zero once both reports end.
  EXPECT_EQ(host_.busy, 0);
  EXPECT_EQ(desk_->splashes, 0);
}

}  // namespace
}  // namespace tarnel::test
