// Where the tests leave their output: runs of other build trees at once must not share
// it, since a test empties folders of it.
#include "tests/support/test_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files/program_dir.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

class TestOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("TARNEL_TEST_OUTPUT")) was_ = was;
  }
  void TearDown() override {
    if (was_)
      ::setenv("TARNEL_TEST_OUTPUT", was_->c_str(), 1);
    else
      ::unsetenv("TARNEL_TEST_OUTPUT");
  }
  std::optional<std::string> was_;
};

TEST_F(TestOutput, IsTheBuildTreesOwnUnlessTheEnvironmentNamesOne) {
  ::unsetenv("TARNEL_TEST_OUTPUT");
  const std::filesystem::path own = TestOutputDir();
  EXPECT_EQ(own.parent_path(), UsersTestOutputDir());
  // The test programs stand in the build tree's tests/.
  const std::string tree = ProgramFilePath().parent_path().parent_path().filename().string();
  EXPECT_TRUE(own.filename().string().starts_with(tree + "-")) << own;
  EXPECT_TRUE(std::filesystem::is_directory(own));

  TTempDir named("test_output");
  ::setenv("TARNEL_TEST_OUTPUT", (named / "out").c_str(), 1);
  EXPECT_EQ(TestOutputDir(), named / "out");
  EXPECT_TRUE(std::filesystem::is_directory(named / "out"));
}

}  // namespace
}  // namespace tarnel::test
