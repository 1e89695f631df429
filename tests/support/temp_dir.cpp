/*
 * Makes a unique empty folder under the system temporary folder with mkdtemp, throwing if that
 * fails, and removes it recursively on destruction, ignoring errors.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace tarnel::test {

TTempDir::TTempDir(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("no temporary folder for " + prefix);
  path_ = name;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tarnel::test
