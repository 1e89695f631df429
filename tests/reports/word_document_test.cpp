// The document builder and its .docx: what the cursor builds, and that the package
// read back holds it where a word processor looks.
#include <gtest/gtest.h>

#include <unistd.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>

#include "platform/xlsx/xlsx_workbook.h"
#include "platform/xlsx/zip_package.h"
#include "reports/word/docx_writer.h"
#include "reports/word/word_document.h"
#include "reports/word/word_session.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

// Wraps a literal as a std::string, so that EXPECT_EQ compares the bytes of the text rather than
// two pointers.
std::string U8(const char* s) { return s; }

// A malformed part is recorded as a test failure with the parser's description, but the document
// is still returned, so later lookups run on whatever was parsed and fail one by one instead of
// crashing.
pugi::xml_document Parse(const std::string& xml) {
  pugi::xml_document d;
  const pugi::xml_parse_result r = d.load_string(xml.c_str());
  EXPECT_TRUE(r) << r.description();
  return d;
}

// Formatting set on the builder is sticky: it applies to every run typed after it until it changes
// again.
TEST(WordBuilder, TypedTextKeepsTheStickyFontAndSplitsParagraphsAtLineEnds) {
  TWordDocument doc;
  TWordBuilder s(doc);
  s.SetBold(true);
  s.SetFontSize(16);
  s.SetAlignment(TWordAlign::Center);
  s.TypeText("Title\r\n");
  s.SetBold(false);
  s.SetUnderline(true);
  s.TypeText("a\rb\nc");
  // "\r\n" counts as one paragraph break, while a lone "\r" or "\n" each break too: "Title", "a",
  // "b" and "c" give four paragraphs, not five.
  ASSERT_EQ(doc.Body.Blocks.size(), 4u);
  const auto& p0 = std::get<TWordParagraph>(doc.Body.Blocks[0]);
  EXPECT_EQ(p0.Text(), "Title");
  EXPECT_TRUE(p0.Runs[0].Font.Bold);
  EXPECT_EQ(p0.Runs[0].Font.Size, 16);
  const auto& p1 = std::get<TWordParagraph>(doc.Body.Blocks[1]);
  EXPECT_EQ(p1.Text(), "a");
  EXPECT_EQ(p1.Align, TWordAlign::Center);  // a new paragraph keeps the format
  EXPECT_FALSE(p1.Runs[0].Font.Bold);
  EXPECT_TRUE(p1.Runs[0].Font.Underline);
  EXPECT_EQ(std::get<TWordParagraph>(doc.Body.Blocks[3]).Text(), "c");
}

// The builder's current font follows the cursor. After a move, it is taken from the text just
// before the new position, not kept from where the cursor was.
TEST(WordBuilder, TheCursorTakesTheFontOfTheTextBeforeItWhenItMoves) {
  TWordDocument doc;
  TWordBuilder s(doc);
  s.AddTable(1, 2, false);
  s.TypeText("name");
  s.MoveRightCell();
  s.SetBold(true);
  s.TypeText("value");
  s.SelectCell(1, 1);
  // Cell (1,1) ends in the plain "name", so the bold set for "value" does not come along.
  EXPECT_FALSE(s.Font().Bold);  // the left cell's text is not bold
  s.TypeText("\r\nname2");
  s.SelectCell(1, 2);
  EXPECT_TRUE(s.Font().Bold);
  EXPECT_EQ(s.Table().Cell(1, 1).Text(), "name\nname2");
  EXPECT_FALSE(s.Table().Cell(1, 1).Paragraphs[1].Runs[0].Font.Bold);
}

// With the cursor in the last cell, MoveRightCell appends a row that copies the last row's cell
// widths (4 cm and 2 cm here) and puts the cursor in its first cell, (2,1).
TEST(WordBuilder, MovingRightFromTheLastCellAddsARowLikeTheLast) {
  TWordDocument doc;
  TWordBuilder s(doc);
  TWordTable& t = s.AddTable(1, 2, true);
  s.SetCellWidth(Cm(4));
  s.MoveRightCell();
  s.SetCellWidth(Cm(2));
  s.MoveRightCell();
  ASSERT_EQ(t.RowCount(), 2);
  EXPECT_EQ(s.Row(), 2);
  EXPECT_EQ(s.Col(), 1);
  EXPECT_DOUBLE_EQ(t.Cell(2, 1).Width, Cm(4));
  EXPECT_DOUBLE_EQ(t.Cell(2, 2).Width, Cm(2));
  // The table took the place of the empty paragraph; one paragraph follows it.
  ASSERT_EQ(doc.Body.Blocks.size(), 2u);
  // A new document starts with one empty paragraph, which the table replaces; ExitTable then
  // leaves the cursor in the paragraph after it.
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<TWordTable>>(doc.Body.Blocks[0]));
  s.ExitTable();
  s.TypeText("after");
  EXPECT_EQ(std::get<TWordParagraph>(doc.Body.Blocks[1]).Text(), "after");
}

TEST(WordBuilder, MergesInsertsAndDeletesRows) {
  TWordTable t;
  TWordDocument doc;
  TWordBuilder s(doc);
  TWordTable& tb = s.AddTable(3, 3, true);
  s.TypeText("a");
  s.MoveRightCell();
  s.TypeText("b");
  s.SelectCell(2, 1);
  s.TypeText("c");
  // Merging down marks the first cell Restart and the covered cell Continue. The covered cell's
  // paragraphs move into the first cell, giving "a\nc", and it is left empty.
  tb.Merge(1, 1, 2, 1);  // vertical
  EXPECT_EQ(tb.Cell(1, 1).VMerge, TWordVMerge::Restart);
  EXPECT_EQ(tb.Cell(2, 1).VMerge, TWordVMerge::Continue);
  EXPECT_EQ(tb.Cell(1, 1).Text(), "a\nc");
  EXPECT_EQ(tb.Cell(2, 1).Text(), "");
  const double w = tb.Cell(3, 2).Width + tb.Cell(3, 3).Width;
  // A horizontal merge removes the covered cell. The survivor spans both grid columns and its
  // width is their sum.
  tb.Merge(3, 2, 3, 3);  // horizontal
  EXPECT_EQ(tb.CellCount(3), 2);
  EXPECT_EQ(tb.Cell(3, 2).GridSpan, 2);
  EXPECT_DOUBLE_EQ(tb.Cell(3, 2).Width, w);
  // The new row takes the shape of the row it is put before: two cells here, because row 3 already
  // spans two columns. The call returns the new row's index.
  EXPECT_EQ(tb.InsertRowBefore(3), 3);
  EXPECT_EQ(tb.RowCount(), 4);
  EXPECT_EQ(tb.CellCount(3), 2);  // like the row it was put before
  tb.DeleteRow(4);
  EXPECT_EQ(tb.RowCount(), 3);
  // Addresses past the last row, and a merge block that spans both two rows and two columns, raise
  // std::out_of_range.
  EXPECT_THROW(tb.Cell(4, 1), std::out_of_range);
  EXPECT_THROW(tb.Merge(1, 1, 2, 2), std::out_of_range);
}

// One document with every operation, through the package and back.
class DocxPackage : public ::testing::Test {
 protected:
  // SeekStory picks the story that later typing goes to. The footer and header are filled first,
  // and the builder must return to Body before the body content is typed. The header table is
  // created without borders, which the header test reads back as nil borders.
  void SetUp() override {
    TWordBuilder& s = app.Selection;
    s.SeekStory(TWordStoryKind::Footer);
    s.SetAlignment(TWordAlign::Right);
    s.InsertPageNumber();
    s.SeekStory(TWordStoryKind::Header);
    s.AddTable(1, 2, false);
    s.SetBold(true);
    s.TypeText("Tarnel");
    s.SeekStory(TWordStoryKind::Body);
    s.TypeText("Line\r\n");
    WordInsertOemChar(app, 0xB3);
    WordInsertOemChar(app, 0xC4);
    // 0xB3 and 0xC4 are also written, as code page 866 box-drawing bytes. WordInsertOemChar must
    // map all three into Unicode text.
    WordInsertOemChar(app, 0x80);  // Cyrillic A in code page 866
    s.TypeText("\r\n");
    // Each pass sets column c's width to 1.13 * c cm and types c. The third MoveRightCell wraps to
    // cell (2,1) because the table already has three rows, so no row is added and the vertical
    // alignment that follows lands on (2,1).
    TWordTable& t = s.AddTable(3, 3, true);
    for (int c = 1; c <= 3; ++c) {
      s.SetCellWidth(Cm(1.13 * c));
      s.TypeText(std::to_string(c));
      s.MoveRightCell();
    }
    s.SetCellVerticalAlignment(TWordVAlign::Bottom);
    // This gives column 1 of rows 2 and 3 one vertically merged cell, and row 1 a cell spanning
    // columns 2 and 3 that holds both "2" and "3".
    t.Merge(2, 1, 3, 1);
    t.Merge(1, 2, 1, 3);
    t.ShadeRow(1);
    t.SetHeadingRows(1);
    t.SetRowCantSplit(2, true);
    t.LeftIndent = Cm(2.6);
    t.ColumnSpacing = Cm(0.19);
    s.ExitTable();
    s.SetSpacing(0, 0);
    s.SetSingleLineSpacing();
    s.SetKeepWithNext(true);
    s.TypeText("end");
    app.Doc.ProofingOff = true;
    // The whole document is serialized once here. Every test reads its entries out of these bytes
    // through Part.
    bytes = DocxBytes(app.Doc);
  }
  // A missing entry is reported as a failure and yields an empty string, so Parse then fails on it
  // too rather than the test stopping.
  std::string Part(const std::string& name) {
    const auto p = ZipEntry(bytes, name);
    EXPECT_TRUE(p) << name;
    return p.value_or("");
  }
  TWordApp app;
  std::string bytes;
};

TEST_F(DocxPackage, HoldsEveryPartAsWellFormedXml) {
  const std::vector<std::string> names = ZipEntryNames(bytes);
  for (const char* part :
       {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml", "word/styles.xml",
        "word/settings.xml", "word/header1.xml", "word/footer1.xml", "docProps/core.xml"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
    Parse(Part(part));
  }
  // [Content_Types].xml has to be the first entry of the zip, ahead of every other part.
  EXPECT_EQ(names.front(), "[Content_Types].xml");
}

TEST_F(DocxPackage, PageSetUpHeaderFooterAndProofing) {
  pugi::xml_document d = Parse(Part("word/document.xml"));
  pugi::xml_node sect = d.select_node("//w:body/w:sectPr").node();
  ASSERT_TRUE(sect);
  EXPECT_STREQ(sect.child("w:pgSz").attribute("w:w").value(), "11907");   // 21.0 cm
  EXPECT_STREQ(sect.child("w:pgSz").attribute("w:h").value(), "16840");   // 29.7 cm
  EXPECT_STREQ(sect.child("w:pgMar").attribute("w:top").value(), "851");  // 1.5 cm
  // The left margin of 1701 twips is 3.0 cm and the header distance of 709 twips is 1.25 cm, at
  // about 567 twips per centimetre.
  EXPECT_STREQ(sect.child("w:pgMar").attribute("w:left").value(), "1701");
  EXPECT_STREQ(sect.child("w:pgMar").attribute("w:right").value(), "851");
  EXPECT_STREQ(sect.child("w:pgMar").attribute("w:header").value(), "709");
  EXPECT_STREQ(sect.child("w:headerReference").attribute("r:id").value(), "rIdHeader1");
  pugi::xml_document f = Parse(Part("word/footer1.xml"));
  EXPECT_TRUE(f.select_node("//w:fldSimple[@w:instr=' PAGE ']"));
  EXPECT_TRUE(f.select_node("//w:p/w:pPr/w:jc[@w:val='right']"));
  pugi::xml_document h = Parse(Part("word/header1.xml"));
  EXPECT_TRUE(h.select_node("//w:tbl/w:tblPr/w:tblBorders/w:top[@w:val='nil']"));
  EXPECT_STREQ(h.select_node("//w:tbl//w:t").node().child_value(), "Tarnel");
  EXPECT_TRUE(h.select_node("//w:tbl//w:r/w:rPr/w:b"));
  pugi::xml_document st = Parse(Part("word/settings.xml"));
  EXPECT_TRUE(st.select_node("//w:hideSpellingErrors"));
  EXPECT_TRUE(st.select_node("//w:hideGrammaticalErrors"));
}

TEST_F(DocxPackage, TableStructureWidthsMergesAndRows) {
  pugi::xml_document d = Parse(Part("word/document.xml"));
  pugi::xml_node tbl = d.select_node("//w:body/w:tbl").node();
  ASSERT_TRUE(tbl);
  std::vector<std::string> grid;
  for (pugi::xml_node g : tbl.child("w:tblGrid").children("w:gridCol")) grid.push_back(g.attribute("w:w").value());
  // Widths are rounded to whole twips: 1.13 cm × 567 ≈ 640.6, stored as 641.
  EXPECT_EQ(grid, (std::vector<std::string>{"641", "1281", "1922"}));  // 1.13, 2.26, 3.39 cm
  // The indent of 2.6 cm is 1474 twips. The cell's left margin of 54 twips is half of the 0.19 cm
  // column spacing, which is about 108 twips.
  EXPECT_STREQ(tbl.select_node("w:tblPr/w:tblInd").node().attribute("w:w").value(), "1474");
  EXPECT_STREQ(tbl.select_node("w:tblPr/w:tblCellMar/w:left").node().attribute("w:w").value(), "54");
  EXPECT_TRUE(tbl.select_node("w:tblPr/w:tblBorders/w:insideV[@w:val='single']"));

  std::vector<pugi::xml_node> rows;
  for (pugi::xml_node r : tbl.children("w:tr")) rows.push_back(r);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].select_node("w:trPr/w:tblHeader"));
  EXPECT_FALSE(rows[1].select_node("w:trPr/w:tblHeader"));
  EXPECT_TRUE(rows[1].select_node("w:trPr/w:cantSplit"));
  // Row 1: cell 1 and the merged cells 2-3 (span 2, widths added), shaded.
  std::vector<pugi::xml_node> r1;
  for (pugi::xml_node c : rows[0].children("w:tc")) r1.push_back(c);
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_STREQ(r1[1].select_node("w:tcPr/w:gridSpan").node().attribute("w:val").value(), "2");
  EXPECT_STREQ(r1[1].select_node("w:tcPr/w:tcW").node().attribute("w:w").value(), "3204");
  EXPECT_STREQ(r1[0].select_node("w:tcPr/w:shd").node().attribute("w:val").value(), "pct12");
  EXPECT_EQ(pugi::xml_node(r1[1]).text().as_string(), std::string());
  // Both texts stay as separate runs in the merged cell, so the cell has two w:t nodes but no
  // direct text of its own.
  EXPECT_EQ(r1[1].select_nodes(".//w:t").size(), 2u);  // "2" and "3" went into one cell
  // Column 1 of rows 2 and 3 merged down, the first of them aligned to the bottom.
  pugi::xml_node c21 = rows[1].child("w:tc");
  pugi::xml_node c31 = rows[2].child("w:tc");
  EXPECT_STREQ(c21.select_node("w:tcPr/w:vMerge").node().attribute("w:val").value(), "restart");
  ASSERT_TRUE(c31.select_node("w:tcPr/w:vMerge"));
  // A continuing vertical merge is written as a bare w:vMerge with no w:val attribute; only the
  // first cell says "restart".
  EXPECT_FALSE(c31.select_node("w:tcPr/w:vMerge").node().attribute("w:val"));
  EXPECT_STREQ(c21.select_node("w:tcPr/w:vAlign").node().attribute("w:val").value(), "bottom");
}

TEST_F(DocxPackage, CodePage866SymbolsAndParagraphSpacing) {
  pugi::xml_document d = Parse(Part("word/document.xml"));
  const pugi::xpath_node_set paras = d.select_nodes("//w:body/w:p");
  ASSERT_GE(paras.size(), 3u);
  std::string second;
  for (pugi::xml_node t : paras[1].node().children("w:r")) second += t.child("w:t").child_value();
  // The three code page 866 bytes must read back as U+2502, U+2500 and U+0410, in the same order.
  EXPECT_EQ(second, U8("\u2502\u2500\u0410"));
  pugi::xml_node last = paras[paras.size() - 1].node();
  EXPECT_STREQ(last.child("w:r").child("w:t").child_value(), "end");
  EXPECT_TRUE(last.select_node("w:pPr/w:keepNext"));
  EXPECT_FALSE(paras[1].node().select_node("w:pPr/w:keepNext"));
  pugi::xml_node sp = last.select_node("w:pPr/w:spacing").node();
  EXPECT_STREQ(sp.attribute("w:before").value(), "0");
  EXPECT_STREQ(sp.attribute("w:after").value(), "0");
  // In OOXML, a spacing line value of 240 means single line spacing.
  EXPECT_STREQ(sp.attribute("w:line").value(), "240");
}

// SaveDocx fails when the target directory does not exist. It must not create that directory or
// leave a temporary file beside the saved one.
TEST(DocxFile, IsWrittenWholeOrNotAtAll) {
  TWordDocument doc;
  TWordBuilder(doc).TypeText("x");
  const tarnel::test::TTempDir dir("tarnel_docx");
  EXPECT_TRUE(SaveDocx(doc, dir / "a.docx"));
  EXPECT_TRUE(std::filesystem::file_size(dir / "a.docx") > 0);
  EXPECT_FALSE(SaveDocx(doc, dir / "missing" / "b.docx"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left
}

// A zip directory is a claim: an entry that says it is far larger than its archive
// could hold is refused before anything is allocated, and the workbook with it.
TEST(ZipPackageReading, AnEntryClaimingMoreThanItsArchiveCanHoldIsRefused) {
  // Starts from a valid two-part package, so the only fault in each bad copy is the patched size
  // field.
  const std::string part(200, 'a');
  const std::string good = ZipPackage({{"[Content_Types].xml", part}, {"xl/workbook.xml", part}});
  ASSERT_EQ(ZipEntry(good, "xl/workbook.xml"), part);
  for (const std::uint32_t claim : {0x6A000000u, 0xFFFFFFFEu}) {
    std::string bad = good;
    // The uncompressed size in every header of the entry: local at 22, central at 24.
    const std::pair<std::string, std::size_t> headers[] = {{std::string("PK\x03\x04", 4), 22},
                                                           {std::string("PK\x01\x02", 4), 24}};
    // Every matching header is patched, writing the claimed size little-endian, lowest byte first,
    // as the zip format stores it.
    for (const auto& [sig, offset] : headers)
      for (std::size_t at = bad.find(sig); at != std::string::npos; at = bad.find(sig, at + 4))
        for (int k = 0; k < 4; ++k) bad[at + offset + k] = static_cast<char>(claim >> (8 * k));
    std::string why;
    // The refusal comes with a reason that contains "claims", and the workbook loader must pass
    // that same reason on when it reads the file from disk.
    EXPECT_FALSE(ZipEntry(bad, "xl/workbook.xml", &why)) << claim;
    EXPECT_NE(why.find("claims"), std::string::npos) << why;
    const tarnel::test::TTempDir dir("tarnel_zip");
    const fs::path file = dir / "bad.xlsx";
    { std::ofstream(file, std::ios::binary) << bad; }
    TXlsxWorkbook book;
    std::string error;
    EXPECT_FALSE(book.Load(file, &error));
    EXPECT_NE(error.find("claims"), std::string::npos) << error;
    fs::remove(file);
  }
}

}  // namespace
}  // namespace tarnel
