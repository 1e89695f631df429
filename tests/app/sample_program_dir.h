#pragma once
// A program directory for the program tests: the built Russian language and a copy of
// the sample base, as a user's installation after its first start.
#include <filesystem>
#include <string>

#include "plant_tree_support.h"

namespace tarnel::test {

inline std::filesystem::path SampleProgramDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = FreshTestDir(prefix);
  const fs::path built = TARNEL_PROGRAM_DIR;
  fs::create_symlink(built / "Russian.so", dir / "Russian.so");
  fs::copy(built / "Russian", dir / "Russian", fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(TARNEL_SAMPLE_BASE))
    if (e.is_directory()) fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
  return dir;
}

}  // namespace tarnel::test
