#pragma once
// A plant: one directory of the data directory, its workshops and their machines.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plantdb/plant_transaction.h"
#include "plantdb/tree_object.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"

namespace tarnel {

class TZeh;
class TAgregat;
class TRemont;

// A plant directory as one look at it found it: its entries, listed once after its
// interrupted save was settled, and the four plant files as the check that passed
// opened them, their signature read. The recovery, the check and the load that
// follows then list the directory once and open each file once; files no load took
// are closed with it.
class TZavodDirFiles : public TDirNames {
 public:
  using TDirNames::TDirNames;
  ~TZavodDirFiles() { CloseFiles(); }
  TZavodDirFiles(const TZavodDirFiles&) = delete;
  TZavodDirFiles& operator=(const TZavodDirFiles&) = delete;
  // Plant file i (in the check's order) as the check opened it: the descriptor, from
  // now on the caller's, standing after the signature, and the file's size; -1 when
  // none is held.
  int TakeFile(int i, std::uint64_t& size);
  // The signature of the files held.
  const std::string& Signature() const { return signature_; }
  // Held by the check: the file's descriptor (now this one's) and size, the signature.
  void Hold(int i, int fd, std::uint64_t size);
  void HoldSignature(std::string signature) { signature_ = std::move(signature); }
  void CloseFiles();

 private:
  std::array<int, 4> fds_{-1, -1, -1, -1};
  std::array<std::uint64_t, 4> sizes_{};
  std::string signature_;
};

// What keeps a plant directory from being used, besides files failing their check.
// NameTaken: another directory of the data directory already stands for a plant of its
// name (a name in Windows-1251 bytes beside its UTF-8 twin). TooManyOpen: the process or
// the system holds as many open files as it may.
enum class TZavodDirProblem { None, Access, NotRegular, TooLarge, NameNotUsable, NameTaken, TooManyOpen };

// Records of the plant files that the loader could not place in the tree (a machine
// whose type, group or element the reference tables do not know, measurements and
// repairs of such or of no machine, a second measurement or repair on a date, and
// measurement records that are no whole measurement: a section without its head, a
// record without key and date, a head whose sections do not follow it). They
// are kept as read, in the "A222" layout, and written back at every save, so that
// nothing on disk is lost because this installation cannot show it.
struct TCarriedRecords {
  std::vector<std::string> Machines;  // p01.tpf records
  std::vector<std::string> Current;   // vb.tpf: a measurement's one to three records
  std::vector<std::string> Archive;   // arch_vb.tpf, likewise
  std::vector<std::string> Repairs;   // remont.tpf records
  // By the file's place in kPlantFiles: what follows its last whole record (a file cut
  // short inside a record), kept as read and written back after all its records.
  std::array<std::string, 4> Cut;
  bool Empty() const {
    return Machines.empty() && Current.empty() && Archive.empty() && Repairs.empty() &&
           std::all_of(Cut.begin(), Cut.end(), [](const std::string& c) { return c.empty(); });
  }
  // A machine key used by any carried record (a new machine must not take it).
  bool UsesKey(std::string_view key) const;
};

// The file contents of a plant as a save writes them.
struct TZavodFileImages {
  std::string Machines, Current, Archive, Repairs;
  std::string EmptyShops;  // empty: the file is not to exist
};

class TZavod : public TTreeObject {
 public:
  // An empty plant object for an existing directory: no files touched, no node.
  TZavod(std::string name, TTreeView* view);
  ~TZavod() override;

  // The file side (plant file store). Load fills the plant from its files; Save
  // writes it when modified, all files or none (the old files stay on a failure);
  // DeleteFiles is true when the plant's files are gone.
  virtual bool Load();
  // Load for a directory whose interrupted save was just settled (the start-up scan
  // settles it before checking the files): the directory is not scanned again. Given
  // the look at the directory that settled and checked it, its files are read as that
  // look found them.
  bool LoadSettled(TZavodDirFiles* dir = nullptr);
  virtual bool DeleteFiles();
  virtual bool Save();
  // What a save writes.
  TZavodFileImages FileImages() const;
  // The bytes a save writes into each record file (by its place in PlantFileNames, 0
  // to 3), made as they are written, while the plant stays as it is; and the text of
  // the empty-workshop file (empty: the file is not to be).
  std::array<TFileContents, 4> PlantFileContents() const;
  std::string EmptyShopsText() const;
  const TCarriedRecords& Carried() const { return FCarried; }
  // Why the last Load failed: a plant file that could not be read whole.
  TZavodDirProblem LoadProblem() const { return FLoadProblem; }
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
  // The directory of the plant: the one it was loaded from or renamed to, else the
  // data directory's entry of its name.
  std::filesystem::path Dir() const;
  void SetDir(std::filesystem::path dir) { FDir = std::move(dir); }

 protected:
  void RekeyZeh(TZeh* zeh, const std::string& new_key);
  friend class TZeh;
  friend class TZavodLoader;
  // The load from a directory; old_data: the read-only plant of another installation.
  // False when a plant file of the base could not be read whole (the plant is then
  // not to be used); the old-data plant takes such a file as empty.
  bool LoadFrom(const std::filesystem::path& dir, bool old_data);
  bool LoadFrom(TZavodDirFiles& dir, bool old_data);

  TCarriedRecords FCarried;
  std::string FSignature = "A222";
  TZavodDirProblem FLoadProblem = TZavodDirProblem::None;

  std::vector<std::pair<std::string, std::unique_ptr<TZeh>>> FZehs;  // by key, case-insensitive
  std::string FName;
  std::filesystem::path FDir;
  bool FModified = false;

 private:
  std::size_t KeyPosition(std::string_view key, bool& found) const;
};

// A plant read from another installation's directory by its full path; never written.
class TIZavod : public TZavod {
 public:
  TIZavod(const std::filesystem::path& full_path, TTreeView* view);
  bool Load() override;
  bool Save() override;
  bool DeleteFiles() override;
  const std::filesystem::path& GetPath() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// False when the path is the directory of a plant of the base (the old-data import
// refuses those), true otherwise.
bool IsOutsideBase(const std::filesystem::path& path);

// A plant name that cannot be a directory of the data directory: empty, dots only,
// holding a separator, a colon or a NUL.
bool IsBadPlantName(std::string_view name);
// A name of dots only (".", "..", ...): the directory itself or its parent, or a name
// no directory may bear.
bool IsDotsOnlyName(std::string_view name);
// The first sign of the name that no plant name may hold ("\\", "/", ":" or a NUL);
// nothing when it holds none.
std::optional<char> PlantNameBadSign(std::string_view name);

// Plant names are Windows-1251 in memory and UTF-8 on the Linux file system.
std::filesystem::path ZavodDirPath(const std::string& data_dir, const std::string& name);
// The plant name of a directory: its UTF-8 name in Windows-1251, or, for a name that
// is no UTF-8 (a copy from Windows), its bytes as they stand. Nothing when it holds a
// character that Windows-1251 lacks: such a name would stand for another directory.
std::optional<std::string> ZavodNameOfDir(const std::filesystem::path& entry);
// The same with '?' for each character that Windows-1251 lacks.
std::string ZavodNameFromDir(const std::filesystem::path& entry);
// The name of a directory as a message shows it: each character that Windows-1251
// lacks written as its code point ("<U+2605>"), so that it is never taken for another.
std::string ZavodDirShownName(const std::filesystem::path& entry);

// The plant-directory check: 4 a plant, bit 0x80 a file that exists but cannot be
// read, 0 neither.
constexpr std::uint8_t kZavodDirIsPlant = 4;
constexpr std::uint8_t kZavodDirReadError = 0x80;
struct TZavodDirCheck {
  std::uint8_t Flags = 0;
  TZavodDirProblem Problem = TZavodDirProblem::None;
};
// The check of a directory by its path. for_writing: the files must open for reading
// and writing, as the base opens them; the old-data window only reads.
TZavodDirCheck CheckZavodDir(const std::filesystem::path& dir, bool for_writing);
// The same over a look at the directory (its names as listed); a check that passes
// leaves the four files open there for the load.
TZavodDirCheck CheckZavodDir(TZavodDirFiles& dir, bool for_writing);
// The problem of a failed read or open by its errno.
TZavodDirProblem ZavodDirProblemOf(int err);
// The language's words for a problem, empty for none.
std::string ZavodDirProblemText(TZavodDirProblem problem);
// The message for a settings file that is there but was not read (too large, no
// regular file, no access), which is then left as it is; empty when the file was read
// or is not there.
std::string SettingsFileSetAsideText(const TIniFile& ini);
// The files of a plant directory: the four plant files and the empty workshops.
const std::vector<std::string>& PlantFileNames();
// How many measurement records the load reads into place at once; tests set a few so
// that measurements lie across the pieces, 0 puts back the usual.
void SetLoadRunRecords(std::size_t records);
// Finishes or drops a save of the plant directory that was interrupted, and removes
// the staged files it left; false when the directory could not be made whole. Given
// names, it lists the directory there as it leaves it.
bool RecoverZavodFiles(const std::filesystem::path& dir, TDirNames* names = nullptr);
std::uint8_t CheckZavodFiles(const std::string& base_dir, const std::string& name);
// True when the directory holds one of the four plant files, whatever their state.
bool HoldsPlantFiles(const std::filesystem::path& dir);
bool HoldsPlantFiles(const TDirNames& dir);

}  // namespace tarnel
