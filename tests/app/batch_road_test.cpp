// The built program in the batch mode with no display, one that cannot be reached, or a
// platform that cannot start or has no screen, whatever Qt platform the environment
// names: it takes the road without windows and writes its reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/files/file_io.h"
#include "tests/support/display_rows.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

class BatchRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeProgramDir(prog_, {.Program = true, .Plants = TARNEL_SAMPLE_BASE}); }

  struct TRun {
    int Status = -1;                             // -1: ended by a signal
    std::map<std::string, std::string> Reports;  // by path
    std::string Ini;                             // Tarnel.ini as the run left it
  };
  // A run with env set for it, after no display and no platform named, on a program
  // directory without Tarnel.ini.
  TRun Run(const std::string& env) {
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    fs::remove(prog_ / "Tarnel.ini");
    const std::string cmd = "cd '" + prog_.string() +
                            "' && timeout 120 env -u LC_ALL -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                            "LC_NUMERIC=C.UTF-8 " +
                            env + " ./tarnel '-P:" + out.string() + "' -R:1 '-E:северный химкомбинат' 2>'" +
                            (dir_ / "stderr").string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    err_ = ReadWholeFile(dir_ / "stderr").value_or("");
    TRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) run.Reports[fs::relative(e.path(), out).string()] = *ReadWholeFile(e.path());
    run.Ini = ReadWholeFile(prog_ / "Tarnel.ini").value_or("(none)");
    return run;
  }

  TTempDir dir_{"tarnel_batchroad"};
  fs::path prog_ = dir_ / "program";
  std::string err_;
};

// Whatever platform is named, one that cannot start, one that starts with no screen,
// or one whose display nobody answers: the reports and Tarnel.ini of a run with none.
TEST_F(BatchRoadTest, APlatformNamedWithoutItsDisplayWritesTheReportsOfARunWithNone) {
  const TRun none = Run("");
  ASSERT_EQ(none.Status, 0) << err_;
  ASSERT_FALSE(none.Reports.empty());
  for (const TNoDisplayRow& row : NoDisplayRows(dir_)) {
    SCOPED_TRACE(row.What);
    const TRun run = Run(row.Env);
    EXPECT_EQ(run.Status, 0) << err_;
    EXPECT_EQ(run.Reports, none.Reports);
    EXPECT_EQ(run.Ini, none.Ini);
  }
}

}  // namespace
}  // namespace tarnel::test
