// The trace log file: its name and stamp, lines in order and on disk at once,
// and an absent log where the file cannot be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/files/program_dir.h"
#include "platform/log/trace_log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace tarnel;

namespace {

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

const std::regex kStamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");

}  // namespace

TEST(TraceLog, PointingWritesTheStampThenEachLineAtOnce) {
  const tarnel::test::TTempDir d("tracelog_point");
  TTraceLog log;
  ASSERT_TRUE(log.PointAt(d));
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(log.FilePath(), d / (ProgramFilePath().filename().string() + ".log"));
  EXPECT_EQ(TraceLogFileName(), "platform_tests.log");
  log.Write("10:00:01 first");
  log.Write("10:00:02 second");
  // Read while the log is still open: a hang leaves what was written.
  const auto lines = Lines(log.FilePath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(lines[0], kStamp)) << lines[0];
  EXPECT_EQ(lines[1], "10:00:01 first");
  EXPECT_EQ(lines[2], "10:00:02 second");
  log.Close();
  EXPECT_FALSE(log.IsOpen());
  log.Write("after close");
  EXPECT_EQ(Lines(d / TraceLogFileName()).size(), 3u);
}

TEST(TraceLog, PointingAgainMovesTheLogAndKeepsEarlierRuns) {
  const tarnel::test::TTempDir a("tracelog_again_a"), b("tracelog_again_b");
  TTraceLog log;
  ASSERT_TRUE(log.PointAt(a));
  log.Write("in a");
  ASSERT_TRUE(log.PointAt(b));
  log.Write("in b");
  ASSERT_TRUE(log.PointAt(a));
  log.Write("in a again");
  const auto la = Lines(a / TraceLogFileName());
  ASSERT_EQ(la.size(), 4u);
  EXPECT_EQ(la[1], "in a");
  EXPECT_TRUE(std::regex_match(la[2], kStamp)) << la[2];
  EXPECT_EQ(la[3], "in a again");
  const auto lb = Lines(b / TraceLogFileName());
  ASSERT_EQ(lb.size(), 2u);
  EXPECT_EQ(lb[1], "in b");
  log.Close();
}

TEST(TraceLog, AFolderWhereTheFileCannotBeOpenedLeavesTheLogAbsent) {
  const tarnel::test::TTempDir d("tracelog_absent");
  // Each case leaves an open log pointed elsewhere closed, and makes no file.
  const fs::path missing = d / "missing";
  const fs::path file = d / "plain_file";
  std::ofstream(file) << "x";
  const fs::path blocked = d / "blocked";
  fs::create_directories(blocked / TraceLogFileName());  // the log's name taken by a folder
  for (const fs::path& folder : {missing, file, blocked}) {
    TTraceLog log;
    ASSERT_TRUE(log.PointAt(d));
    EXPECT_FALSE(log.PointAt(folder)) << folder;
    EXPECT_FALSE(log.IsOpen()) << folder;
    EXPECT_TRUE(log.FilePath().empty()) << folder;
    log.Write("lost");
  }
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_directory(blocked / TraceLogFileName()));
  EXPECT_TRUE(fs::is_regular_file(file));
}
