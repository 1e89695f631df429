// Writes plant directories from a readable description:
//   tarnel_plantgen <language dir or table sources> <description> <data dir>
//   tarnel_plantgen <language dir or table sources> --synthetic <measurements> <data dir>
// The first argument holds the compiled reference tables (nss.tpf, ...) or their
// sources (types.txt, ...), which are then compiled on the way.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/files/file_io.h"
#include "tools/plantgen/plantgen.h"
#include "tools/reftables/reftables_source.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  using namespace tarnel;
  const bool synthetic = argc == 5 && std::string(argv[2]) == "--synthetic";
  if (argc != 4 && !synthetic) {
    std::fprintf(stderr, "usage: %s <tables> <description> <data dir>\n       %s <tables> --synthetic <n> <data dir>\n",
                 argv[0], argv[0]);
    return 2;
  }
  try {
    fs::path tables = argv[1];
    fs::path compiled;
    if (!fs::exists(tables / "nss.tpf") && fs::exists(tables / "types.txt")) {
      std::vector<std::string> errors;
      const auto source = reftables::ReadSource(tables, errors);
      for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      if (!errors.empty()) return 1;
      compiled = fs::temp_directory_path() / ("tarnel_plantgen_tables_" + std::to_string(::getpid()));
      std::string error;
      if (!reftables::WriteTables(source, compiled, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      tables = compiled;
    }
    plantgen::TBaseSpec base;
    if (synthetic) {
      const int n = std::max(1, std::stoi(argv[3]));
      base = plantgen::SyntheticBase(4, 10, 50, std::max(1, n / 2000));
    } else {
      const auto text = ReadWholeFile(argv[2]);
      if (!text) throw plantgen::TPlantGenError(std::string("cannot read ") + argv[2]);
      base = plantgen::ParseDescription(*text);
    }
    plantgen::WriteBase(base, tables, argv[synthetic ? 4 : 3]);
    if (!compiled.empty()) fs::remove_all(compiled);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
