// The built program in the batch mode with no display, or one that cannot be reached,
// whatever Qt platform the environment names: it takes the road without windows and
// writes its reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/files/file_io.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

class BatchRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeProgramDir(prog_, {.Program = true, .Plants = TARNEL_SAMPLE_BASE}); }

  // The run's exit status with env set for it (and no display named); the reports it
  // wrote, by path.
  int Run(const std::string& env, std::map<std::string, std::string>& reports) {
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string cmd = "cd '" + prog_.string() +
                            "' && timeout 120 env -u LC_ALL -u DISPLAY -u WAYLAND_DISPLAY LC_NUMERIC=C.UTF-8 env " +
                            env + " ./tarnel '-P:" + out.string() + "' -R:1 '-E:северный химкомбинат' 2>'" +
                            (dir_ / "stderr").string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    err_ = ReadWholeFile(dir_ / "stderr").value_or("");
    reports.clear();
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) reports[fs::relative(e.path(), out).string()] = *ReadWholeFile(e.path());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TTempDir dir_{"tarnel_batchroad"};
  fs::path prog_ = dir_ / "program";
  std::string err_;
};

TEST_F(BatchRoadTest, APlatformNamedWithoutItsDisplayWritesTheReportsOfARunWithNone) {
  std::map<std::string, std::string> none;
  ASSERT_EQ(Run("-u QT_QPA_PLATFORM", none), 0) << err_;
  ASSERT_FALSE(none.empty());
  // No display named, and displays named that no server answers.
  for (const char* env : {"QT_QPA_PLATFORM=xcb", "QT_QPA_PLATFORM=wayland", "'QT_QPA_PLATFORM=wayland;xcb'",
                          "DISPLAY=:197 QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=tarnel-none QT_QPA_PLATFORM=wayland",
                          "DISPLAY=:197 'QT_QPA_PLATFORM=wayland;xcb'"}) {
    SCOPED_TRACE(env);
    std::map<std::string, std::string> reports;
    EXPECT_EQ(Run(env, reports), 0) << err_;
    EXPECT_EQ(reports, none);
  }
}

}  // namespace
}  // namespace tarnel::test
