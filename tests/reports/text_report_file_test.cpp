#include "reports/texttable/text_report_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "plantdb/text_helpers.h"
#include "platform/files/file_io.h"
#include "tests/reports/report_base_support.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

TEST(TextReportFile, WritesCrLfLinesAndReportsFailures) {
  const tarnel::test::TTempDir dir("tarnel_txt");
  // A path longer than a counted string is not cut.
  const fs::path deep = dir / std::string(200, 'a') / std::string(200, 'b');
  fs::create_directories(deep);
  ASSERT_TRUE(WriteTextReportFile((deep / "long.txt").string(), {"x"}));
  EXPECT_TRUE(fs::exists(deep / "long.txt"));
  ASSERT_TRUE(WriteTextReportFile((dir / "a.txt").string(), {"Tarnel", "", "\xB3\xC4"}));
  EXPECT_EQ(*ReadWholeFile(dir / "a.txt"), std::string("Tarnel\r\n\r\n\xB3\xC4\r\n"));
  // Overwritten, not appended.
  ASSERT_TRUE(WriteTextReportFile((dir / "a.txt").string(), {"x"}));
  EXPECT_EQ(*ReadWholeFile(dir / "a.txt"), "x\r\n");

  EXPECT_FALSE(WriteTextReportFile((dir / "missing" / "a.txt").string(), {"x"}));
  EXPECT_FALSE(WriteTextReportFile(dir.string(), {"x"}));
  // Opened, then no room.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(WriteTextReportFile("/dev/full", {"x"}));
  }
}

// A report is replaced whole or not at all: a write that runs out of room keeps the
// old report and leaves no fragment, and what is not a regular file is never opened.
TEST(TextReportFile, AFailedWriteKeepsTheOldReportAndLeavesNothingBehind) {
  const tarnel::test::TTempDir dir("tarnel_txt");
  const fs::path report = dir / "report.txt";
  ASSERT_TRUE(WriteTextReportText(report.string(), "old\r\n"));
  {
    // No room beyond a few bytes, as on a full disk; the signal of the limit ignored,
    // so that the write fails instead.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &saved);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteTextReportText(report.string(), std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_FALSE(written);
  }
  EXPECT_EQ(*ReadWholeFile(report), "old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  const fs::path fifo = dir / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(WriteTextReportText(fifo.string(), "x"));  // would block for a reader
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The buffer's padding and centring match PadRight and CenterInWidth, and one buffer
// serves a second report after Clear without a trace of the first.
TEST(TextReportFile, BufferPadsAndCentresAsTheLineHelpers) {
  struct TCase {
    std::string_view Text;
    std::uint8_t Width;
  };
  const TCase cases[] = {{"", 4}, {"ab", 5}, {"abc", 6}, {"abcdef", 4}, {"abcd", 4}, {"x", 0}};
  TTextReportBuffer b;
  b.Line("old");
  b.Clear();
  std::string expected;
  for (const TCase& c : cases) {
    b.AddPadded(c.Text, c.Width);
    b.Add("|");
    b.AddCentered(c.Text, c.Width);
    b.EndLine();
    expected += PadRight(c.Text, c.Width) + "|" + CenterInWidth(c.Text, c.Width) + "\r\n";
  }
  EXPECT_EQ(b.Text(), expected);

  const tarnel::test::TTempDir dir("tarnel_txt");
  ASSERT_TRUE(WriteTextReportText((dir / "b.txt").string(), b.Text()));
  EXPECT_EQ(*ReadWholeFile(dir / "b.txt"), expected);
}

TEST(TextReportFile, WindowsCodePageTextsAreConvertedAsTheyAreAdded) {
  // Letters, a blank, and 0xB3, which the report texts hold as their vertical line.
  const std::string ansi = "\xC0\xE1 \xB3z\xFF";
  const std::uint8_t widths[] = {0, 3, 6, 9};
  TTextReportBuffer b;
  TTextLineList l;
  std::string expected;
  for (const std::uint8_t w : widths) {
    b.AddOem(ansi);
    b.AddOemPadded(ansi, w);
    b.EndLine();
    l.AddOem(ansi);
    l.AddOemPadded(ansi, w);
    l.EndLine();
    expected += AnsiToOemStr(ansi) + PadRight(AnsiToOemStr(ansi), w) + "\r\n";
  }
  EXPECT_EQ(b.Text(), expected);
  EXPECT_EQ(AnsiToOemStr(ansi).substr(3, 1), "\xB3");
  std::string joined;
  for (const std::string& line : l.Take()) joined += line + "\r\n";
  EXPECT_EQ(joined, expected);
}

// The fixture the report tests stand on: the Russian texts and a described base.
class ReportBase : public ReportBaseTest {};

TEST_F(ReportBase, LoadsTheTextsAndTheDescribedBase) {
  LoadBase(R"(today 20250601
plant Завод
shop Цех 1
machine 001 | type 014 | group 100 | name Линия | index Л-14 | classes 55555555555555 | kinds KKKKKKKKKKKKKK | elements E Двигатель; P Насос; F Вент; D Дым; R Ред; M Мельн
  zamer 20250110
    v 1 1 1 / 2 2 2
)");
  EXPECT_EQ(LangText(9, 35).size(), 72u);
  TAgregat* a = Machine("Линия");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetNss()->PointCount(), 14);
  EXPECT_EQ(a->GetNss()->ElementCount(), 6);
  EXPECT_EQ(Real48ToExtended(ZamerAt(a, "20250110")->GetValues()[3]), 2.0L);
  EXPECT_EQ(a->GetZavod()->GetName(), Ansi("Завод"));
}

}  // namespace
}  // namespace tarnel::test
