// The Word report session: the page header, the shared tables, and what is left
// behind when a report fails or cannot be opened.
#include "reports/word/word_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "reports/word/docx_writer.h"
#include "tests/reports/report_base_support.h"

namespace tarnel::test {
namespace {

// One four-point machine measured twice. The values are set so that the 20250110 measurement
// grades 3 and the 20250201 one grades 2 in ValuesTableGradesAtTheBoundaries.
constexpr const char* kBase = R"(today 20250601
plant Завод
shop Цех 1
machine 001 | type 001 | group 100 | name Насос 1 | index Н-1 | classes 5555 | kinds KKKK | elements E Двиг; P Нас
  zamer 20250110
    v 4.5 0 0 / 2.8125 0 0 / 0 0 0 / 0 0 0
  zamer 20250201
    v 1 0 0 / 2.8125 0 0 / 0 0 0 / 0.1 0 0
)";

// Uses at() and std::get, so a wrong index or a paragraph in that place throws instead of reading
// past the story.
const TWordTable& TableAt(const TWordStory& s, std::size_t i) {
  return *std::get<std::unique_ptr<TWordTable>>(s.Blocks.at(i));
}
// LangText and Ansi give CP1251, while cell text is UTF-8, so expected texts go through this
// before comparing.
std::string U8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

class WordSession : public ReportBaseTest {
 protected:
  // The desk writes documents under dir_/"reports"; AFolderThatCannotBeMadeIsABuildFailure blocks
  // that path with a file.
  void SetUp() override {
    ReportBaseTest::SetUp();
    LoadBase(kBase);
    desk_ = std::make_unique<TWordDesk>(dir_ / "reports");
  }
  // The desk is dropped before the base fixture tears down dir_.
  void TearDown() override {
    desk_.reset();
    ReportBaseTest::TearDown();
  }
  // Uses EXPECT, so a failed open returns a null app and the test carries on; callers that need
  // the app ASSERT on it.
  std::unique_ptr<TWordApp> Open() {
    std::unique_ptr<TWordApp> app;
    EXPECT_TRUE(OpenWordReport(app));
    return app;
  }
  // The body a report's steps made, closed and read back from the document it left.
  bool ReadBack(const std::function<void(TWordApp&)>& body, pugi::xml_document& d) {
    desk_->opened.clear();
    EXPECT_TRUE(RunWordReport([&](TWordApp& w) {
      body(w);
      CloseWordReport(w);
    }));
    // Returns false, instead of reading a stale path, when the run opened none or several
    // documents.
    if (desk_->opened.size() != 1u) return false;
    const std::optional<std::string> bytes = ReadWholeFile(desk_->opened[0]);
    return bytes && d.load_string(ZipEntry(*bytes, "word/document.xml").value_or("").c_str(),
                                  pugi::parse_default | pugi::parse_ws_pcdata);
  }
  // Held by pointer so WithoutAHostNothingIsBuilt can reset it and run with no desk.
  std::unique_ptr<TWordDesk> desk_;
};

// Opening alone starts one splash and one busy cursor; nothing closes the report here, so the test
// ends both by hand at its end.
TEST_F(WordSession, OpenSetsThePageUpAndNumbersPagesBottomRight) {
  auto app = Open();
  ASSERT_TRUE(app);
  EXPECT_EQ(desk_->splashes, 1);
  EXPECT_EQ(desk_->splash_text, LangText(28, 0));
  EXPECT_EQ(host_.busy, 1);
  EXPECT_TRUE(app->Doc.ProofingOff);
  EXPECT_DOUBLE_EQ(app->Doc.Page.Left, Cm(3.0));
  EXPECT_DOUBLE_EQ(app->Doc.Page.Right, Cm(1.5));
  EXPECT_TRUE(app->Doc.Page.Portrait);
  const auto& footer = std::get<TWordParagraph>(app->Doc.Footer.Blocks.back());
  EXPECT_EQ(footer.Align, TWordAlign::Right);
  ASSERT_EQ(footer.Runs.size(), 1u);
  EXPECT_TRUE(footer.Runs[0].PageNumber);
  EXPECT_EQ(app->Selection.Font().Name, "Times New Roman");
  host_.BusyCursor(false);
  desk_->FreeSplash();
}

// With no title and no lines, the header is a borderless one-row table plus one more block. The
// product title is bold 16 pt; the empty cell beside it is right-aligned.
TEST_F(WordSession, HeaderWithoutTitleOrLinesHoldsOnlyTheProductTitle) {
  auto app = Open();
  WriteWordPageHeader(*app, "", {});
  const TWordStory& h = app->Doc.Header;
  ASSERT_EQ(h.Blocks.size(), 2u);
  const TWordTable& t = TableAt(h, 0);
  EXPECT_FALSE(t.Borders);
  ASSERT_EQ(t.RowCount(), 1);
  EXPECT_EQ(t.Cell(1, 1).Text(), "Tarnel");
  EXPECT_TRUE(t.Cell(1, 1).Paragraphs[0].Runs[0].Font.Bold);
  EXPECT_EQ(t.Cell(1, 1).Paragraphs[0].Runs[0].Font.Size, 16);
  EXPECT_EQ(t.Cell(1, 2).Text(), "");
  EXPECT_EQ(t.Cell(1, 2).Paragraphs[0].Align, TWordAlign::Right);
  // After writing the header the selection is back in the body, at the body's 10 pt size.
  EXPECT_EQ(app->Selection.Story(), TWordStoryKind::Body);
  EXPECT_EQ(app->Selection.Font().Size, 10);
}

// Captions take the first floor(n/2) lines and values the rest: 3 lines give one caption, "Цех:",
// and two values.
TEST_F(WordSession, ThreeHeaderLinesWithoutTitleGoIntoASecondRow) {
  auto app = Open();
  WriteWordPageHeader(*app, "", {Ansi("Цех:"), Ansi("Цех 1"), Ansi("второе")});
  const TWordTable& t = TableAt(app->Doc.Header, 0);
  ASSERT_EQ(t.RowCount(), 2);
  EXPECT_EQ(t.Cell(2, 1).Text(), "Цех:");
  EXPECT_EQ(t.Cell(2, 2).Text(), "Цех 1\nвторое");  // the odd entry goes to the values
  EXPECT_FALSE(t.Cell(2, 1).Paragraphs[0].Runs[0].Font.Bold);
  EXPECT_TRUE(t.Cell(2, 2).Paragraphs[1].Runs[0].Font.Bold);
  EXPECT_EQ(t.Cell(2, 2).Paragraphs[0].Align, TWordAlign::Left);
}

TEST_F(WordSession, TitleStandsCentredBetweenTheTwoHeaderTables) {
  auto app = Open();
  // Four lines split two and two, so the second table reads "А:\nБ:" against "1\n2".
  WriteWordPageHeader(*app, Ansi("ДИАГНОСТИКА"), {Ansi("А:"), Ansi("Б:"), Ansi("1"), Ansi("2")});
  const TWordStory& h = app->Doc.Header;
  std::vector<const TWordTable*> tables;
  const TWordParagraph* title = nullptr;
  // The first table is the product title's, the second the pairs'. The title is the paragraph with
  // runs, since empty paragraphs also stand in the header.
  for (const TWordBlock& b : h.Blocks) {
    if (const auto* t = std::get_if<std::unique_ptr<TWordTable>>(&b)) tables.push_back(t->get());
    if (const auto* p = std::get_if<TWordParagraph>(&b); p && !p->Runs.empty()) title = p;
  }
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->RowCount(), 1);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Text(), "ДИАГНОСТИКА");
  EXPECT_EQ(title->Align, TWordAlign::Center);
  EXPECT_TRUE(title->Runs[0].Font.Bold);
  EXPECT_EQ(tables[1]->Cell(1, 1).Text(), "А:\nБ:");
  EXPECT_EQ(tables[1]->Cell(1, 2).Text(), "1\n2");
}

// Captions and values that keep to one line of their cells stand in one row, line
// facing line; once one of them wraps, each pair takes a row of its own, so that the
// wrapped value pushes the next pair down; an odd last value gets a row of its own.
TEST_F(WordSession, AHeaderLineThatWrapsGivesEveryPairARow) {
  // Long enough to wrap in a value cell, which sends every pair to a row of its own.
  const std::string plant = "ПАО Заречный горно-металлургический комбинат имени Героев Труда";
  struct TCase {
    const char* title;
    std::vector<std::string> lines;  // UTF-8
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"", {"Завод:", "Цех:", "Северный химкомбинат", "Цех 1"}, {{"Завод:\nЦех:", "Северный химкомбинат\nЦех 1"}}},
      {"", {"Завод:", "Цех:", plant, "Цех 1"}, {{"Завод:", plant}, {"Цех:", "Цех 1"}}},
      {"ОТЧЁТ", {"Завод:", "Цех:", "Цех 1", plant}, {{"Завод:", "Цех 1"}, {"Цех:", plant}}},
      {"ОТЧЁТ", {"Завод:", plant, "второе"}, {{"Завод:", plant}, {"", "второе"}}},
      {"",
       {"Частота вращения двигателя механизма и привода насоса:", "Цех:", "1", "Цех 1"},
       {{"Частота вращения двигателя механизма и привода насоса:", "1"}, {"Цех:", "Цех 1"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    auto app = Open();
    std::vector<std::string> lines;
    for (const std::string& l : c.lines) lines.push_back(Utf8ToCp1251(l));
    WriteWordPageHeader(*app, Ansi(c.title), lines);
    const TWordStory& h = app->Doc.Header;
    // Ansi("") is passed when the title is empty, and an untitled header puts the product title's
    // row first in the same table.
    const bool titled = *c.title != '\0';
    const TWordTable* t = nullptr;  // the last table of the header
    for (const TWordBlock& b : h.Blocks)
      if (const auto* p = std::get_if<std::unique_ptr<TWordTable>>(&b)) t = p->get();
    ASSERT_TRUE(t);
    const int first = titled ? 1 : 2;  // without a title, under the product title's row
    // The pairs' rows, plus the product title's row when there is no title.
    ASSERT_EQ(t->RowCount(), first - 1 + static_cast<int>(c.rows.size()));
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      const int row = first + static_cast<int>(r);
      const TWordCell& caption = t->Cell(row, 1);
      const TWordCell& value = t->Cell(row, 2);
      EXPECT_EQ(caption.Text(), c.rows[r][0]) << row;
      EXPECT_EQ(value.Text(), c.rows[r][1]) << row;
      // Captions are plain throughout; values are bold, 10 pt and left-aligned.
      for (const TWordRun& run : caption.Paragraphs[0].Runs) EXPECT_FALSE(run.Font.Bold);
      EXPECT_TRUE(value.Paragraphs[0].Runs[0].Font.Bold);
      EXPECT_EQ(value.Paragraphs[0].Runs[0].Font.Size, 10);
      EXPECT_EQ(value.Paragraphs[0].Align, TWordAlign::Left);
    }
    EXPECT_EQ(app->Selection.Story(), TWordStoryKind::Body);
    // Each case opens its own app, and Open leaves the busy cursor and splash up, so both are
    // ended before the next case opens.
    host_.BusyCursor(false);
    desk_->FreeSplash();
  }
}

TEST_F(WordSession, SchemeTableFramesTheSixPictureLines) {
  auto app = Open();
  const TNssArray* type = Machine("Насос 1")->GetNss();
  // One bordered cell 11 cm wide, indented 2.6 cm, holding six Courier New lines with no space
  // after; the selection then leaves the table and is back to Times New Roman.
  WordSchemeTable(*app, *type);
  const TWordTable& t = TableAt(app->Doc.Body, 0);
  EXPECT_TRUE(t.Borders);
  EXPECT_DOUBLE_EQ(t.Cell(1, 1).Width, Cm(11.0));
  EXPECT_DOUBLE_EQ(t.LeftIndent, Cm(2.6));
  const TWordCell& c = t.Cell(1, 1);
  ASSERT_EQ(c.Paragraphs.size(), 6u);
  EXPECT_EQ(c.Paragraphs[1].Text(), "  |  E  |=======|  P  |");
  EXPECT_EQ(c.Paragraphs[0].Runs[0].Font.Name, "Courier New");
  EXPECT_EQ(c.Paragraphs[0].SpaceAfter, 0);
  EXPECT_EQ(app->Selection.Font().Name, "Times New Roman");
  EXPECT_FALSE(app->Selection.InTable());
}

TEST_F(WordSession, ValuesTableGradesAtTheBoundaries) {
  // Point 1: V / norm = 4.5 / 4.5 = 1 exactly; the second measurement's worst is 0.625.
  TAgregat* a = Machine("Насос 1");
  // The grade WordValuesTable returns, the group-14 text under the worst point, and which point
  // that is.
  struct Case {
    const char* date;
    std::uint8_t grade;
    int text;
    int worst_point;
  } cases[] = {{"20250110", 3, 8, 1}, {"20250201", 2, 9, 2}};
  for (const Case& k : cases) {
    auto app = Open();
    // Row 6, the assessment row, exists only when the last argument is true; its text stands in
    // the worst point's column, 1 + point.
    const std::uint8_t g = WordValuesTable(*app, *ZamerAt(a, k.date), true);
    EXPECT_EQ(g, k.grade) << k.date;
    const TWordTable& t = TableAt(app->Doc.Body, 0);
    ASSERT_EQ(t.RowCount(), 6);
    ASSERT_EQ(t.CellCount(1), 5);
    EXPECT_DOUBLE_EQ(t.Cell(1, 1).Width, Cm(2.26));
    EXPECT_DOUBLE_EQ(t.Cell(3, 2).Width, Cm(1.13));
    EXPECT_EQ(t.Cell(1, 3).Text(), "2");
    EXPECT_EQ(t.Cell(2, 1).Text(), U8(LangText(16, 11)));
    // The norm row prints 4.5 at 0.8 of the body size; the measured value 2.8125 prints as "2.8"
    // at full size.
    EXPECT_EQ(t.Cell(2, 2).Text(), "4.5");
    EXPECT_EQ(t.Cell(2, 2).Paragraphs[0].Runs[0].Font.Size, 8);  // 0.8 of 10
    EXPECT_EQ(t.Cell(3, 3).Text(), "2.8");
    EXPECT_EQ(t.Cell(3, 3).Paragraphs[0].Runs[0].Font.Size, 10);
    EXPECT_EQ(t.Cell(6, 1).Text(), U8(LangText(14, 7)));
    EXPECT_EQ(t.Cell(6, 1 + k.worst_point).Text(), U8(TrimToWidth(LangText(14, k.text), 0)));
    EXPECT_TRUE(t.Cell(1, 1).Shaded);
    EXPECT_FALSE(t.Cell(2, 1).Shaded);
    EXPECT_EQ(t.Cell(4, 4).Paragraphs[0].Align, TWordAlign::Center);
    EXPECT_DOUBLE_EQ(t.ColumnSpacing, Cm(0.19));
    EXPECT_FALSE(app->Selection.InTable());
    // Without the assessment: five rows, grade 1, and no row was added past the last cell.
    auto plain = Open();
    EXPECT_EQ(WordValuesTable(*plain, *ZamerAt(a, k.date), false), 1);
    EXPECT_EQ(TableAt(plain->Doc.Body, 0).RowCount(), 5);
  }
}

TEST_F(WordSession, AFinishedReportIsWrittenOpenedAndTheSessionEmptied) {
  // A complete report: header, body text, then CloseWordReport, which writes, opens and ends the
  // session.
  const bool ok = RunWordReport([](TWordApp& w) {
    WriteWordPageHeader(w, Ansi("Отчёт: 1/2"), {Ansi("А:"), Ansi("1")});
    WordTypeText(w, Ansi("Тело\r\n"));
    CloseWordReport(w);
  });
  EXPECT_TRUE(ok);
  ASSERT_EQ(desk_->opened.size(), 1u);
  const std::string name = desk_->opened[0].filename().string();
  // The title's ':' and '/' become '_', as WordReportFileName does; a blank then separates the
  // name from the stamp, so "Отчёт: 1/2" starts "Отчёт_ 1_2 ".
  EXPECT_EQ(name.rfind("Отчёт_ 1_2 ", 0), 0u) << name;
  EXPECT_EQ(desk_->opened[0].extension(), ".docx");
  EXPECT_EQ(host_.busy, 0);
  EXPECT_EQ(desk_->splashes, 0);
  EXPECT_TRUE(host_.shown.empty());

  const std::string docx = desk_->OnlyDocument();
  pugi::xml_document d;
  ASSERT_TRUE(d.load_string(ZipEntry(docx, "word/document.xml").value_or("").c_str(),
                            pugi::parse_default | pugi::parse_ws_pcdata));
  // The signature line: right-aligned, 28/23, 60 underlined blanks, today's date.
  pugi::xml_node last;
  // The last body paragraph that has a run: the signature, not a trailing empty paragraph.
  for (pugi::xpath_node p : d.select_nodes("//w:body/w:p"))
    if (p.node().child("w:r")) last = p.node();
  ASSERT_TRUE(last);
  EXPECT_STREQ(last.select_node("w:pPr/w:jc").node().attribute("w:val").value(), "right");
  const pugi::xpath_node_set runs = last.select_nodes("w:r");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(std::string(runs[0].node().child("w:t").child_value()), U8(LangText(28, 23)));
  EXPECT_EQ(std::string(runs[1].node().child("w:t").child_value()), std::string(60, ' '));
  EXPECT_TRUE(runs[1].node().select_node("w:rPr/w:u"));
  EXPECT_EQ(std::string(runs[2].node().child("w:t").child_value()), U8(TodayDisplay()));
  // Two reports in the same second get names of their own.
  EXPECT_TRUE(RunWordReport([](TWordApp& w) {
    w.FileTitle = Ansi("Отчёт: 1/2");
    CloseWordReport(w);
  }));
  EXPECT_EQ(desk_->Files().size(), 2u);
}

TEST_F(WordSession, AFailureWhileBuildingLeavesNoFileAndShows74) {
  // Selection.Table() outside a table throws. RunWordReport catches it, returns false, deletes
  // nothing written yet, and shows message 74.
  const bool ok = RunWordReport([](TWordApp& w) {
    WriteWordPageHeader(w, Ansi("Отчёт"), {Ansi("А:"), Ansi("1")});
    w.Selection.Table();  // not in a table: throws
    CloseWordReport(w);
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(desk_->Files().empty());
  EXPECT_TRUE(desk_->opened.empty());
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 74);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 63));
  EXPECT_EQ(host_.shown[0].Kind, mtError);
  EXPECT_EQ(host_.busy, 0);
  EXPECT_EQ(desk_->splashes, 0);
}

TEST_F(WordSession, AFolderThatCannotBeMadeIsABuildFailure) {
  // A file where the reports folder should be makes folder creation fail, and that is reported
  // like a build failure, with help context 74.
  WriteFile(dir_ / "reports", "a file where the folder should be");
  EXPECT_FALSE(RunWordReport([](TWordApp& w) { CloseWordReport(w); }));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 74);
}

// A document that cannot be handed to a program (no opener, or one that fails) stays
// written, and the message gives its full path and opens its folder on Yes.
TEST_F(WordSession, AnUnopenedDocumentIsKeptAndTheMessageSaysWhereItIs) {
  struct TCase {
    bool has_opener, opens;
    std::int32_t answer;
  };
  // No opener answered Yes, no opener answered No, and an opener that fails answered Yes; all
  // three keep the file.
  for (const TCase c : {TCase{false, true, mrYes}, TCase{false, true, mrNo}, TCase{true, false, mrYes}}) {
    SCOPED_TRACE(testing::Message() << c.has_opener << c.opens << c.answer);
    desk_->has_opener = c.has_opener;
    desk_->opens = c.opens;
    desk_->opened.clear();
    desk_->folders.clear();
    host_.shown.clear();
    host_.answer = c.answer;
    std::filesystem::path saved;
    EXPECT_TRUE(RunWordReport([&](TWordApp& w) {
      CloseWordReport(w);
      saved = w.SavedPath;
    }));
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    // The list records an open only when an opener exists, even one that then fails.
    EXPECT_EQ(desk_->opened.size(), c.has_opener ? 1u : 0u);
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].HelpContext, 73);
    EXPECT_EQ(host_.shown[0].Kind, mtConfirmation);
    EXPECT_EQ(host_.shown[0].Buttons, mbYes | mbNo | mbHelp);
    // The message is the group-23 text, a newline and the document's full path, converted to
    // CP1251.
    EXPECT_EQ(host_.shown[0].Text, LangText(23, 34) + "\n" + Utf8ToCp1251(saved.string()));
    EXPECT_EQ(desk_->folders,
              c.answer == mrYes ? std::vector{saved.parent_path()} : std::vector<std::filesystem::path>{});
    EXPECT_EQ(host_.busy, 0);
    EXPECT_EQ(desk_->splashes, 0);
  }
  // Each of the three cases left its document, so three files remain.
  EXPECT_EQ(desk_->Files().size(), 3u);
}

// Yes to the folder when the folder does not open either: that is said, with the
// folder; when it opens nothing more is said.
TEST_F(WordSession, AFolderThatDoesNotOpenIsSaid) {
  // With no opener every run asks; answering Yes always tries to open the folder.
  desk_->has_opener = false;
  host_.answer = mrYes;
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    desk_->folder_opens = opens;
    desk_->folders.clear();
    host_.shown.clear();
    std::filesystem::path saved;
    EXPECT_TRUE(RunWordReport([&](TWordApp& w) {
      CloseWordReport(w);
      saved = w.SavedPath;
    }));
    EXPECT_EQ(desk_->folders, std::vector{saved.parent_path()});
    // A folder that opens adds nothing to the first message; one that fails adds a second, error
    // message naming the folder.
    ASSERT_EQ(host_.shown.size(), opens ? 1u : 2u);
    if (opens) continue;
    EXPECT_EQ(host_.shown[1].Text, LangText(21, 13) + Utf8ToCp1251(saved.parent_path().string()));
    EXPECT_EQ(host_.shown[1].Kind, mtError);
    EXPECT_EQ(host_.shown[1].Buttons, mbOK | mbHelp);
  }
}

// The document ends with the signature line: no empty paragraph after it, which would
// make a last page of its own when the signature ends a page.
TEST_F(WordSession, TheSignatureIsTheDocumentsLastParagraph) {
  // Covers a body ending in text and one ending in a table, which in DOCX needs a paragraph after
  // it.
  for (const bool table_last : {false, true}) {
    SCOPED_TRACE(table_last);
    pugi::xml_document d;
    ASSERT_TRUE(ReadBack(
        [&](TWordApp& w) {
          WordTypeText(w, Ansi("Тело\r\n"));
          if (table_last) {
            w.Selection.AddTable(1, 1, true);
            WordTypeText(w, Ansi("ячейка"));
            w.Selection.ExitTable();
          }
        },
        d));
    pugi::xml_node last;
    // sectPr is the body's last child in DOCX, so the last real block is the one before it.
    for (pugi::xml_node n : d.child("w:document").child("w:body").children())
      if (std::string_view(n.name()) != "w:sectPr") last = n;
    ASSERT_TRUE(last);
    EXPECT_STREQ(last.name(), "w:p");
    const pugi::xpath_node_set runs = last.select_nodes("w:r");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(std::string(runs[0].node().child("w:t").child_value()), U8(LangText(28, 23)));
    EXPECT_EQ(std::string(runs[2].node().child("w:t").child_value()), U8(TodayDisplay()));
  }
}

// The signature never stands alone on a page: the last text of the body, or every
// cell of its table's last row, and the empty paragraphs up to the signature keep
// with the next; what comes before them, and the signature itself, do not.
TEST_F(WordSession, TheSignatureKeepsToThePageOfWhatItSigns) {
  struct TCase {
    const char* Name;
    std::function<void(TWordApp&)> Body;
    // The body's paragraphs (cells as "cell:" + text), each with its keep-with-next.
    std::vector<std::pair<std::string, bool>> Want;
  };
  // Each case lists every body paragraph except the signature, with whether it keeps with the next
  // one.
  const TCase cases[] = {
      {"text last",
       [](TWordApp& w) { WordTypeText(w, Ansi("Первая\r\nПоследняя\r\n")); },
       {{"Первая", false}, {"Последняя", true}, {"", true}}},
      {"a table last",
       [](TWordApp& w) {
         WordTypeText(w, Ansi("Текст"));
         w.Selection.TypeParagraph();
         // A one-row, two-column table. Moving right from its second cell adds a second row, so
         // "в" and "г" form the last row and both keep with the next.
         w.Selection.AddTable(1, 2, true);
         WordTypeText(w, Ansi("а1\r\nа2"));
         w.Selection.MoveRightCell();
         WordTypeText(w, Ansi("б"));
         w.Selection.MoveRightCell();
         WordTypeText(w, Ansi("в"));
         w.Selection.MoveRightCell();
         WordTypeText(w, Ansi("г1\r\nг2"));
         w.Selection.ExitTable();
       },
       {{"Текст", false},
        {"cell:а1", false},
        {"cell:а2", false},
        {"cell:б", false},
        {"cell:в", true},
        {"cell:г1", true},
        {"cell:г2", true},
        {"", true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    pugi::xml_document d;
    ASSERT_TRUE(ReadBack(c.Body, d));
    std::vector<std::pair<std::string, bool>> got;
    // The descendant search also reaches cell paragraphs; a paragraph whose parent is w:tc is
    // marked "cell:".
    for (const pugi::xpath_node& p : d.select_nodes("/w:document/w:body//w:p")) {
      std::string text;
      for (const pugi::xpath_node& t : p.node().select_nodes("w:r/w:t")) text += t.node().child_value();
      const bool in_cell = std::string_view(p.node().parent().name()) == "w:tc";
      got.emplace_back((in_cell ? "cell:" : "") + text, bool(p.node().select_node("w:pPr/w:keepNext")));
    }
    ASSERT_FALSE(got.empty());
    // The signature's runs join into one text: the group-28 caption, 60 blanks and today's date.
    EXPECT_EQ(got.back().first, U8(LangText(28, 23)) + std::string(60, ' ') + U8(TodayDisplay()));
    EXPECT_FALSE(got.back().second) << "the signature";
    got.pop_back();
    EXPECT_EQ(got, c.Want);
  }
}

// With no desk the body never runs; message 73 with the group-1 text is shown and the busy cursor
// is not left on.
TEST_F(WordSession, WithoutAHostNothingIsBuilt) {
  desk_.reset();
  bool ran = false;
  EXPECT_FALSE(RunWordReport([&](TWordApp&) { ran = true; }));
  EXPECT_FALSE(ran);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 73);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 62));
  EXPECT_EQ(host_.busy, 0);
}

TEST(WordReportFileName, IsSafeForTheFileSystem) {
  EXPECT_EQ(WordReportFileName("a/b\\c:d*e?f\"g<h>i|j", "S"), "a_b_c_d_e_f_g_h_i_j S");
  // Blanks and dots are stripped from the ends; a name left empty becomes "Tarnel".
  EXPECT_EQ(WordReportFileName("  ..  ", "S"), "Tarnel S");
  // Slashes become '_' and the dots around it are stripped: "../.." gives "_".
  EXPECT_EQ(WordReportFileName("../..", "S"), "_ S");
  // Names are cut to 80 characters before the stamp is added.
  EXPECT_EQ(WordReportFileName(std::string(200, 'x'), "S"), std::string(80, 'x') + " S");
}

}  // namespace
}  // namespace tarnel::test
