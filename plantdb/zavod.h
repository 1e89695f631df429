#pragma once
// A plant: one directory of the data directory, its workshops and their machines.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tree_object.h"

namespace tarnel {

class TZeh;
class TAgregat;
class TRemont;

class TZavod : public TTreeObject {
 public:
  // An empty plant object for an existing directory: no files touched, no node.
  TZavod(std::string name, TTreeView* view);
  ~TZavod() override;

  // The file side (plant file store).
  virtual bool Load();
  virtual bool DeleteFiles();
  virtual bool Save();
  // A new, empty plant directory with its node; null when it fails.
  static std::unique_ptr<TZavod> CreateNew(const std::string& name, TTreeNode* parent, TTreeView* view);
  bool Rename(const std::string& new_name);

  void BuildNode(TTreeNode* parent) override;
  void BuildChildren() override;

  bool NewZeh(const std::string& name);
  void RemoveZeh(TZeh* zeh);
  TZeh* GetZeh(int index) const;
  int ZehCount() const { return static_cast<int>(FZehs.size()); }
  const std::string& GetName() const { return FName; }
  TAgregat* FindAgregat(std::string_view key) const;
  std::string NewAgregatKey() const;
  bool TechIndexUsed(const std::string& tech_index) const;
  std::vector<TAgregat*> GetAllAgregats() const;
  std::vector<TRemont*> GetAllRemonts() const;
  std::vector<std::string> GetRepairServices() const;

  bool Modified() const { return FModified; }
  void SetModified(bool on = true) { FModified = on; }

  // The key of a workshop name in FZehs: trimmed, cut or padded to 39, upper-cased.
  static std::string ZehKey(std::string_view name);
  // The workshop stored under the key of the name, or none.
  TZeh* FindZeh(std::string_view name) const;
  // Adds a workshop under the key of its name; false (and the workshop is freed)
  // when the key is taken. Used by the loader.
  bool AddZeh(std::unique_ptr<TZeh> zeh);
  // The directory of the plant.
  std::filesystem::path Dir() const;

 protected:
  void RekeyZeh(TZeh* zeh, const std::string& new_key);
  friend class TZeh;

  std::vector<std::pair<std::string, std::unique_ptr<TZeh>>> FZehs;  // by key, case-insensitive
  std::string FName;
  bool FModified = false;

 private:
  std::size_t KeyPosition(std::string_view key, bool& found) const;
};

// Plant names are Windows-1251 in memory and UTF-8 on the Linux file system.
std::filesystem::path ZavodDirPath(const std::string& data_dir, const std::string& name);
std::string ZavodNameFromDir(const std::filesystem::path& entry);

// The plant-directory check: 4 a plant, bit 0x80 a file that exists but cannot be
// read, 0 neither.
constexpr std::uint8_t kZavodDirIsPlant = 4;
constexpr std::uint8_t kZavodDirReadError = 0x80;
std::uint8_t CheckZavodFiles(const std::string& base_dir, const std::string& name);

}  // namespace tarnel
