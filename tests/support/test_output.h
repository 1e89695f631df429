#pragma once
// The folder where tests leave what is there to be looked at (screenshots, PDFs, the
// trace log of a host program): the one TARNEL_TEST_OUTPUT names in the run's
// environment, else one of the user's in the temporary folder. Never the build tree,
// so that a build can be tested read-only. Made when missing.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tarnel::test {

inline std::filesystem::path TestOutputDir() {
  const char* named = std::getenv("TARNEL_TEST_OUTPUT");
  const std::filesystem::path dir =
      named && *named ? std::filesystem::path(named)
                      : std::filesystem::temp_directory_path() / ("tarnel-test-output-" + std::to_string(::getuid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// A file of that folder.
inline std::string TestOutputFile(const std::string& name) { return (TestOutputDir() / name).string(); }

}  // namespace tarnel::test
