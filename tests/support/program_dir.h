#pragma once
// A program directory of a run's own, laid out from the one the build made
// (TARNEL_PROGRAM_DIR of the including target), for the tests and benchmarks that run
// the program, its language or its plants whole.
#include <filesystem>
#include <string>
#include <system_error>

namespace tarnel::test {

struct TProgramDirParts {
  // The program file, linked (copied across file systems): it finds its directory
  // from its own path.
  bool Program = false;
  // The plot and print modules.
  bool Modules = false;
  // The language library (linked) and its directory (copied); empty: none.
  std::string Language = "Russian";
  // A base whose plant folders are copied in; empty: none.
  std::filesystem::path Plants;
};

inline void MakeProgramDir(const std::filesystem::path& dir, const TProgramDirParts& parts = {}) {
  namespace fs = std::filesystem;
  const fs::path built = TARNEL_PROGRAM_DIR;
  fs::create_directories(dir);
  if (parts.Program) {
    std::error_code ec;
    fs::create_hard_link(built / "tarnel", dir / "tarnel", ec);
    if (ec) fs::copy_file(built / "tarnel", dir / "tarnel");
  }
  if (parts.Modules)
    for (const char* module : {"TarnelPlot.so", "TarnelPrint.so"}) fs::create_symlink(built / module, dir / module);
  if (!parts.Language.empty()) {
    fs::create_symlink(built / (parts.Language + ".so"), dir / (parts.Language + ".so"));
    fs::copy(built / parts.Language, dir / parts.Language, fs::copy_options::recursive);
  }
  if (!parts.Plants.empty())
    for (const auto& e : fs::directory_iterator(parts.Plants))
      if (e.is_directory()) fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
}

}  // namespace tarnel::test
