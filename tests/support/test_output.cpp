#include "tests/support/test_output.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace tarnel::test {

std::filesystem::path UsersTestOutputDir() {
  return std::filesystem::temp_directory_path() / ("tarnel-test-output-" + std::to_string(::getuid()));
}

std::filesystem::path TestOutputDir() {
  const char* named = std::getenv("TARNEL_TEST_OUTPUT");
  // TARNEL_TEST_OUTPUT_TREE: the build tree's folder name and a hash of its path.
  const std::filesystem::path dir =
      named && *named ? std::filesystem::path(named) : UsersTestOutputDir() / TARNEL_TEST_OUTPUT_TREE;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace tarnel::test
