// Saves a plant directory over and over, alternating between the files of two other
// directories, until it is killed; the crash-safety test kills it at random moments.
// Usage: plant_save_child <plant dir> <files A> <files B> <started marker>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plantdb/zavod.h"
#include "platform/files/file_io.h"

namespace fs = std::filesystem;

namespace {

struct TVersion {
  std::vector<tarnel::TTransactionFile> Files;
  std::vector<std::string> Removals;
};

TVersion ReadVersion(const fs::path& dir) {
  TVersion v;
  for (const std::string& name : tarnel::PlantFileNames()) {
    const auto data = tarnel::ReadWholeFile(dir / name);
    if (data)
      v.Files.push_back({name, name, *data});
    else
      v.Removals.push_back(name);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const fs::path plant = argv[1];
  const TVersion versions[2] = {ReadVersion(argv[2]), ReadVersion(argv[3])};
  std::ofstream(argv[4]) << "started\n";
  for (unsigned i = 0;; ++i) {
    const TVersion& v = versions[i % 2];
    std::vector<std::string> removals;
    std::error_code ec;
    for (const std::string& r : v.Removals)
      if (fs::exists(plant / r, ec)) removals.push_back(r);
    if (!tarnel::CommitFileTransaction(plant, v.Files, removals, tarnel::PlantFileNames())) return 1;
  }
}
