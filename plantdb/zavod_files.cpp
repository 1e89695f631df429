// The plant directory on disk: the check, a new directory and its removal. Loading
// and saving the plant files come with the plant file store; until then a plant
// loads empty and a modified plant reports that it could not be saved.
#include <fstream>
#include <system_error>

#include "global_base.h"
#include "ref_tables.h"
#include "text_helpers.h"
#include "tpf_records.h"
#include "zavod.h"

namespace tarnel {
namespace {

constexpr const char* kPlantFiles[4] = {"p01.tpf", "vb.tpf", "arch_vb.tpf", "remont.tpf"};
constexpr const char* kEmptyShopsFile = "empshops.dat";

bool IsBadPlantName(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return true;
  return name.find_first_not_of('.') == std::string::npos;
}

}  // namespace

std::uint8_t CheckZavodFiles(const std::string& base_dir, const std::string& name) {
  const std::filesystem::path dir = ZavodDirPath(base_dir, name);
  bool read_error = false;
  std::string signature;
  for (int i = 0; i < 4; ++i) {
    const std::filesystem::path path = FindFileNoCase(dir, kPlantFiles[i]);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return 0;
    // Opened for reading and writing: a read-only plant file counts as unreadable.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) {
      read_error = true;
      continue;
    }
    char sig[4];
    if (!f.read(sig, 4)) return 0;
    const std::string s(sig, 4);
    if (i == 0) {
      if (!IsKnownSignature(s)) return 0;
      signature = s;
    } else if (s != signature) {
      return 0;
    }
  }
  return read_error ? kZavodDirReadError : kZavodDirIsPlant;
}

bool TZavod::Load() { return true; }

bool TZavod::Save() { return !FModified; }

bool TZavod::Rename(const std::string& new_name) {
  (void)new_name;
  return false;
}

bool TZavod::DeleteFiles() {
  const std::filesystem::path dir = Dir();
  std::error_code ec;
  for (const char* f : kPlantFiles) std::filesystem::remove(FindFileNoCase(dir, f), ec);
  std::filesystem::remove(FindFileNoCase(dir, kEmptyShopsFile), ec);
  std::filesystem::remove(dir, ec);  // only when empty
  return true;
}

std::unique_ptr<TZavod> TZavod::CreateNew(const std::string& name, TTreeNode* parent, TTreeView* view) {
  if (IsBadPlantName(name)) return nullptr;
  const std::string data_dir = GlobalBase ? GlobalBase->GetDataDir() : ProgramDir;
  const std::filesystem::path dir = ZavodDirPath(data_dir, name);
  std::error_code ec;
  if (!std::filesystem::create_directory(dir, ec) && !std::filesystem::is_directory(dir, ec)) return nullptr;
  if (CheckZavodFiles(data_dir, name) != 0) return nullptr;
  for (const char* f : kPlantFiles) {
    std::ofstream out(dir / f, std::ios::binary | std::ios::trunc);
    if (!(out << kCurrentSignature) || !(out.flush())) return nullptr;
  }
  auto zavod = std::make_unique<TZavod>(name, view);
  zavod->BuildNode(parent);
  return zavod;
}

}  // namespace tarnel
