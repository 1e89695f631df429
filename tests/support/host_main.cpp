// The main of the test programs that are the host program of the link library. The
// library writes its trace log beside its host's executable, so the program first
// starts again from a link of its own in the test output folder and the build tree
// stays unwritten; where no link can be made there, it runs where it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/files/program_dir.h"
#include "tests/support/test_output.h"

namespace {

namespace fs = std::filesystem;

void RunFromTheTestOutput(char** argv) {
  // Once: the started again program runs where it is.
  if (std::getenv("TARNEL_TEST_HOST_LINKED")) return;
  const fs::path exe = tarnel::ProgramFilePath();
  if (exe.empty()) return;
  // A folder for each build tree, so that the builds of other trees never start
  // each other's programs.
  const fs::path hosts =
      tarnel::test::TestOutputDir() / "hosts" / std::to_string(std::hash<std::string>{}(exe.parent_path().string()));
  std::error_code ec;
  fs::create_directories(hosts, ec);
  const fs::path link = hosts / exe.filename();
  if (!fs::equivalent(exe, link, ec)) {
    // Made under a name of this process and renamed over the last one, so that runs
    // at once never start a half-made link.
    const fs::path fresh = hosts / (exe.filename().string() + "." + std::to_string(::getpid()));
    fs::remove(fresh, ec);
    fs::create_hard_link(exe, fresh, ec);
    if (ec) fs::copy_file(exe, fresh, ec);
    if (!ec) fs::rename(fresh, link, ec);
    std::error_code gone;
    fs::remove(fresh, gone);  // a rename onto a link of the same file leaves both names
    if (ec) return;
  }
  ::setenv("TARNEL_TEST_HOST_LINKED", "1", 1);
  ::execv(link.c_str(), argv);
  ::unsetenv("TARNEL_TEST_HOST_LINKED");
}

}  // namespace

int main(int argc, char** argv) {
  RunFromTheTestOutput(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
