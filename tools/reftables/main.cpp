// Compiles the readable source of a language's reference tables into nss.tpf,
// naim_m.tpf and gr_ob.tpf:  tarnel_reftables <source dir> <language dir>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/reftables/reftables_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source dir> <language dir>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> errors;
  const auto tables = tarnel::reftables::ReadSource(argv[1], errors);
  for (const std::string& e : errors) std::fprintf(stderr, "%s/%s\n", argv[1], e.c_str());
  if (!errors.empty()) return 1;
  std::string error;
  if (!tarnel::reftables::WriteTables(tables, argv[2], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
