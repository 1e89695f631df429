/*
 * Exercises the page store of a text-table report. A sample printer of three pages, the last one
 * empty, goes through the file and string forms and back, damaged strings are refused, and the
 * plain-text export is matched character by character. SamplePrinter builds the data every test
 * here uses, so the byte offsets and column counts below follow from its title, margin and runs.
 */
#include "reports/texttable/report_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/reports/report_support.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

TQRPrinter SamplePrinter() {
  TQRPrinter p;
  p.Title = test::Ansi("Сроки замеров");
  p.Page.LeftMm = 20.0;
  TReportPage a;
  a.Lines.push_back({28.3, {{0, TPageFont::ProductTitle, TPageAlign::Left, "Tarnel"}}});
  a.Lines.push_back({50.0,
                     {{0, TPageFont::Body, TPageAlign::Left, test::Oem("Завод:")},
                      {42, TPageFont::BodyBold, TPageAlign::Left, test::Oem("Северный")}}});
  a.Lines.push_back({61.3, {{3, TPageFont::Body, TPageAlign::Left, "\xDA\xC4\xC4\xBF"}}});
  a.Lines.push_back({800.0, {{0, TPageFont::PageNumber, TPageAlign::Right, "p 1"}}});
  a.Frames.push_back({61.3, 11.3, 3, 4});
  TReportPage b;
  b.Lines.push_back({100.0, {{0, TPageFont::Title, TPageAlign::Center, "abc"}}});
  // The third page has no lines, so both the round trip and the export must keep a page that is
  // empty.
  p.Pages = {a, b, TReportPage{}};
  return p;
}

TEST(ReportPages, ReportFileRoundTripsEveryPage) {
  const TQRPrinter p = SamplePrinter();
  const tarnel::test::TTempDir dir("tarnel_report_pages");
  const auto path = dir / "pages.qrp";
  ASSERT_TRUE(p.SaveToFile(path));
  const auto back = TQRPrinter::LoadFromFile(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Title, p.Title);
  EXPECT_EQ(back->Page, p.Page);
  EXPECT_EQ(back->Pages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(back->Pages[i].Lines.size(), p.Pages[i].Lines.size());
    for (std::size_t k = 0; k < p.Pages[i].Lines.size(); ++k) {
      EXPECT_EQ(back->Pages[i].Lines[k].Top, p.Pages[i].Lines[k].Top);
      EXPECT_EQ(back->Pages[i].Lines[k].Runs, p.Pages[i].Lines[k].Runs);
    }
  }
  // The file was removed just above, so loading the same path again finds nothing.
  EXPECT_FALSE(TQRPrinter::LoadFromFile(path));
}

TEST(ReportPages, DamagedReportFilesAreRefused) {
  const std::string good = SamplePrinter().SaveToString();
  ASSERT_TRUE(TQRPrinter::LoadFromString(good));
  struct TCase {
    const char* what;
    std::string data;
  };
  std::string bad_font = good;
  // First run of the first line: magic 5, version 1, title 2 + 13, page set-up 12,
  // page count 4, line count 2, top 8, run count 2, column 2: then the font byte.
  const std::size_t font_at = 5 + 1 + 2 + 13 + 12 + 4 + 2 + 8 + 2 + 2;
  ASSERT_EQ(bad_font[font_at], static_cast<char>(TPageFont::ProductTitle));
  bad_font[font_at] = 9;
  std::string no_room = good;
  // Offset 21 is where the page set-up begins, so these are its fifth and sixth bytes.
  no_room[5 + 1 + 2 + 13 + 4] = '\xFF';  // left margin 6553.5 mm
  no_room[5 + 1 + 2 + 13 + 5] = '\xFF';
  std::string huge_count = good;
  // Offset 36 is the last of the page count's four bytes, so the count claims far more pages than
  // the data holds.
  huge_count[5 + 1 + 2 + 13 + 12 + 3] = '\x7F';
  const TCase cases[] = {
      {"empty", ""},
      {"other magic", "XQRP" + good.substr(4)},
      {"other version", good.substr(0, 5) + "\x02" + good.substr(6)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"unknown font", bad_font},
      {"margins wider than the paper", no_room},
      {"page count past the end", huge_count},
  };
  for (const TCase& c : cases) EXPECT_FALSE(TQRPrinter::LoadFromString(c.data)) << c.what;
}

TEST(ReportPages, TextExportLaysRunsOnTheColumnGrid) {
  const TQRPrinter p = SamplePrinter();
  const int c = p.Page.Columns();
  EXPECT_EQ(c, 85);  // 180 mm at 6 points a character
  const std::string text = p.ExportText();
  // The caption's six characters plus 36 blanks put the value at column 42, its run's column. The
  // run at column 3 gets three blanks. The right-aligned page number gets 85 - 3 = 82 blanks, so
  // it ends at column 85, and the centred title gets (85 - 3) / 2 = 41. Line tops add no blank
  // lines, each page ends with a form feed, and the empty page leaves a lone form feed.
  const std::string expected = "Tarnel\r\n" + test::Oem("Завод:") + std::string(36, ' ') + test::Oem("Северный") +
                               "\r\n" + "   \xDA\xC4\xC4\xBF\r\n" + std::string(c - 3, ' ') + "p 1\r\n" + "\f" +
                               std::string((c - 3) / 2, ' ') + "abc\r\n" + "\f";
  EXPECT_EQ(text, expected);
}

TEST(ReportPages, SavingIntoAMissingDirectoryFails) {
  const TQRPrinter p = SamplePrinter();
  const tarnel::test::TTempDir temp("tarnel_report_pages");
  const auto dir = temp / "no_such_dir" / "r.qrp";
  // Neither writer creates the missing folder, so both fail.
  EXPECT_FALSE(p.SaveToFile(dir));
  EXPECT_FALSE(p.ExportToTextFile(dir));
}

}  // namespace
}  // namespace tarnel
