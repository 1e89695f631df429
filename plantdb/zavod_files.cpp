// The plant file store: recognising a plant directory, saving, creating, renaming and
// deleting it, and the read-only plant of another installation. The load is in
// zavod_loader.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/plant_files.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/tpf_records.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "platform/text/compare.h"

namespace tarnel {
namespace fs = std::filesystem;

namespace {

// Sizes no plant's files come near (999 machine units with decades of measurements),
// which a load can still afford; a larger file is no plant's.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kPlantFileBounds[4] = {64 * kMiB, 512 * kMiB, 512 * kMiB, 256 * kMiB};
constexpr std::uint64_t kEmptyShopsBound = 4 * kMiB;

std::string DataDir() { return GlobalBase ? GlobalBase->GetDataDir() : ProgramDir; }

}  // namespace

const std::vector<std::string>& PlantFileNames() {
  static const std::vector<std::string> names = {kPlantFiles[0], kPlantFiles[1], kPlantFiles[2], kPlantFiles[3],
                                                 kEmptyShopsFile};
  return names;
}

bool RecoverZavodFiles(const fs::path& dir, TDirNames* names) {
  return RecoverFileTransaction(dir, PlantFileNames(), names);
}

int TZavodDirFiles::TakeFile(int i, std::uint64_t& size) {
  if (i < 0 || i >= 4) return -1;
  const int fd = fds_[static_cast<std::size_t>(i)];
  fds_[static_cast<std::size_t>(i)] = -1;
  size = sizes_[static_cast<std::size_t>(i)];
  return fd;
}

void TZavodDirFiles::Hold(int i, int fd, std::uint64_t size) {
  int& held = fds_[static_cast<std::size_t>(i)];
  if (held >= 0) ::close(held);
  held = fd;
  sizes_[static_cast<std::size_t>(i)] = size;
}

void TZavodDirFiles::CloseFiles() {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  signature_.clear();
}

bool TCarriedRecords::UsesKey(std::string_view key) const {
  for (const auto* list : {&Machines, &Current, &Archive, &Repairs})
    for (const std::string& r : *list)
      if (r.size() > 4 && RecordKey(r) == key) return true;
  return false;
}

std::optional<char> PlantNameBadSign(std::string_view name) {
  const std::size_t at = name.find_first_of(std::string_view("\\/:\0", 4));
  if (at == std::string_view::npos) return std::nullopt;
  return name[at];
}

bool IsDotsOnlyName(std::string_view name) {
  return !name.empty() && name.find_first_not_of('.') == std::string_view::npos;
}

bool IsBadPlantName(std::string_view name) { return name.empty() || PlantNameBadSign(name) || IsDotsOnlyName(name); }

// --- the plant-directory check -------------------------------------------------------

TZavodDirProblem ZavodDirProblemOf(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return TZavodDirProblem::Access;
    case ENOTSUP:
      return TZavodDirProblem::NotRegular;
    case EFBIG:
    case ENOMEM:
      return TZavodDirProblem::TooLarge;
    case EMFILE:
    case ENFILE:
      return TZavodDirProblem::TooManyOpen;
    default:
      return TZavodDirProblem::None;
  }
}

std::string ZavodDirProblemText(TZavodDirProblem problem) {
  switch (problem) {
    case TZavodDirProblem::None:
      return {};
    case TZavodDirProblem::Access:
      return LangText(23, 26);
    case TZavodDirProblem::NotRegular:
      return LangText(23, 27);
    case TZavodDirProblem::TooLarge:
      return LangText(23, 28);
    case TZavodDirProblem::NameNotUsable:
      return LangText(23, 29);
    case TZavodDirProblem::NameTaken:
      return LangText(23, 33);
    case TZavodDirProblem::TooManyOpen:
      return LangText(21, 15);
  }
  return {};
}

std::string SettingsFileSetAsideText(const TIniFile& ini) {
  const int err = ini.ReadError();
  if (err == 0 || err == ENOENT) return {};
  std::string text = LangText(23, 41) + "\"" + Utf8ToCp1251(ini.FileName().string()) + "\"";
  if (const std::string why = ZavodDirProblemText(ZavodDirProblemOf(err)); !why.empty()) text += " (" + why + ")";
  return text;
}

TZavodDirCheck CheckZavodDir(const fs::path& dir, bool for_writing) {
  TZavodDirFiles files(dir);
  return CheckZavodDir(files, for_writing);
}

TZavodDirCheck CheckZavodDir(TZavodDirFiles& dir, bool for_writing) {
  dir.CloseFiles();
  TZavodDirCheck check;
  // A directory that cannot be searched or listed is unreadable, whatever it holds.
  if (const int err = PlantFileOps().DirAccess(dir.Dir()); err == EACCES || err == EPERM) {
    check.Flags = kZavodDirReadError;
    check.Problem = TZavodDirProblem::Access;
    return check;
  }
  // Only a plant that passes keeps its files open for the load.
  const auto fail = [&](TZavodDirCheck result) {
    dir.CloseFiles();
    return result;
  };
  bool read_error = false;
  std::string signature;
  for (int i = 0; i < 4; ++i) {
    const std::optional<fs::path> path = dir.Entry(kPlantFiles[i]);
    if (!path) return fail({});
    // Opened for reading and writing in the base: a read-only plant file counts as
    // unreadable. Only a regular file is opened; anything else fails the check.
    struct stat st {};
    const int fd = OpenRegularFile(*path, for_writing ? O_RDWR : O_RDONLY, &st);
    if (fd < 0) {
      // A link to nothing is a missing file.
      if (errno == ENOENT) return fail({});
      const TZavodDirProblem problem = ZavodDirProblemOf(errno);
      if (problem == TZavodDirProblem::NotRegular) return fail({0, problem});
      read_error = true;
      if (check.Problem == TZavodDirProblem::None) check.Problem = problem;
      continue;
    }
    dir.Hold(i, fd, static_cast<std::uint64_t>(st.st_size));
    if (static_cast<std::uint64_t>(st.st_size) > kPlantFileBounds[i]) return fail({0, TZavodDirProblem::TooLarge});
    char sig[4];
    ssize_t n;
    do n = ::read(fd, sig, 4);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      // There but not readable: named with its cause, as a file that does not open.
      read_error = true;
      if (check.Problem == TZavodDirProblem::None) check.Problem = ZavodDirProblemOf(errno);
      continue;
    }
    if (n != 4) return fail({});
    const std::string s(sig, 4);
    // The files read are compared with the first of them that could be read: one that
    // cannot be read leaves the others to say whether this is a plant.
    if (signature.empty()) {
      if (!IsKnownSignature(s)) return fail({});
      signature = s;
    } else if (s != signature) {
      return fail({});
    }
  }
  if (read_error) {
    dir.CloseFiles();
    check.Flags = kZavodDirReadError;
    return check;
  }
  if (const std::optional<fs::path> shops = dir.Entry(kEmptyShopsFile)) {
    struct stat st {};
    if (::stat(shops->c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kEmptyShopsBound)
      return fail({0, TZavodDirProblem::TooLarge});
  }
  dir.HoldSignature(std::move(signature));
  check.Flags = kZavodDirIsPlant;
  check.Problem = TZavodDirProblem::None;
  return check;
}

std::uint8_t CheckZavodFiles(const std::string& base_dir, const std::string& name) {
  return CheckZavodDir(ZavodDirPath(base_dir, name), true).Flags;
}

bool HoldsPlantFiles(const fs::path& dir) { return HoldsPlantFiles(TDirNames(dir)); }

bool HoldsPlantFiles(const TDirNames& dir) {
  for (const char* f : kPlantFiles)
    if (dir.Entry(f)) return true;
  return false;
}

// --- saving --------------------------------------------------------------------------

std::array<TFileContents, 4> TZavod::PlantFileContents() const {
  // One walk over the plant puts each record in its file's list, in the order the file
  // holds them; each file's contents are then its signature, its list and the records
  // carried for it.
  auto lists = std::make_shared<std::array<std::vector<std::string_view>, 4>>();
  const auto add = [&lists](int file, const auto& rec) {
    (*lists)[static_cast<std::size_t>(file)].emplace_back(reinterpret_cast<const char*>(&rec), sizeof rec);
  };
  for (const auto& e : FZehs) {
    const TZeh* zeh = e.second.get();
    for (int i = 0; i < zeh->AgregatCount(); ++i) {
      const TAgregat* a = zeh->GetAgregat(i);
      add(kMachinesFile, a->Record());
      // A machine unit's children are its measurements and its repairs.
      for (int k = 0; k < a->ItemCount(); ++k) {
        const TDatedClass* item = a->GetItem(k);
        if (!item->IsMeasurement()) {
          add(kRepairsFile, static_cast<const TRemont*>(item)->Record());
          continue;
        }
        const auto* z = static_cast<const TZamer*>(item);
        const int file = z->IsArchived() ? kArchiveFile : kCurrentFile;
        add(file, z->Section1());
        if (z->HasSection2()) add(file, z->Section2());
        if (z->HasSection3()) add(file, z->Section3());
      }
    }
  }
  const std::vector<std::string>* carried[] = {&FCarried.Machines, &FCarried.Current, &FCarried.Archive,
                                               &FCarried.Repairs};
  std::array<TFileContents, 4> contents;
  for (std::size_t file = 0; file < contents.size(); ++file)
    contents[file] = TFileContents([lists, file, records = carried[file], cut = &FCarried.Cut[file]](TFileSink& out) {
      out.Append(kCurrentSignature);
      for (const std::string_view rec : (*lists)[file]) out.Append(rec);
      for (const std::string& r : *records) out.Append(r);
      out.Append(*cut);
    });
  return contents;
}

std::string TZavod::EmptyShopsText() const {
  std::string text;
  for (const auto& e : FZehs)
    if (e.second->AgregatCount() == 0) text += e.second->GetRawName() + "\r\n";
  return text;
}

TZavodFileImages TZavod::FileImages() const {
  TZavodFileImages f;
  std::string* files[] = {&f.Machines, &f.Current, &f.Archive, &f.Repairs};
  const std::array<TFileContents, 4> contents = PlantFileContents();
  for (std::size_t i = 0; i < contents.size(); ++i) *files[i] = contents[i].Bytes();
  f.EmptyShops = EmptyShopsText();
  return f;
}

bool TZavod::Save() {
  if (!FModified) return true;
  try {
    const fs::path dir = Dir();
    std::vector<TTransactionFile> files;
    auto add = [&](const char* name, TFileContents contents) {
      files.push_back({name, FindFileNoCase(dir, name).filename().string(), std::move(contents)});
    };
    // Each file's records go straight into its staged file.
    std::array<TFileContents, 4> contents = PlantFileContents();
    for (const int file : {kMachinesFile, kArchiveFile, kCurrentFile, kRepairsFile})
      add(kPlantFiles[file], std::move(contents[static_cast<std::size_t>(file)]));
    std::vector<std::string> removals;
    std::error_code ec;
    if (std::string shops = EmptyShopsText(); !shops.empty())
      add(kEmptyShopsFile, std::move(shops));
    else if (const fs::path shops_file = FindFileNoCase(dir, kEmptyShopsFile);
             fs::exists(fs::symlink_status(shops_file, ec)))
      removals.push_back(shops_file.filename().string());
    if (!CommitFileTransaction(dir, files, removals, PlantFileNames())) return false;
  } catch (const std::exception&) {
    return false;
  }
  FModified = false;
  return true;
}

// --- create, rename, delete ----------------------------------------------------------

std::unique_ptr<TZavod> TZavod::CreateNew(const std::string& name, TTreeNode* parent, TTreeView* view) {
  if (IsBadPlantName(name)) return nullptr;
  const std::string data_dir = DataDir();
  const fs::path dir = ZavodDirPath(data_dir, name), base = dir.parent_path();
  if (!RecoverDirectoryMove(base, PlantFileNames())) return nullptr;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir, ec))) {
    // An existing directory is taken over only when it is no plant and holds no plant
    // files: those of a damaged plant are never written over, the user is told where.
    if (!fs::is_directory(dir, ec) || CheckZavodFiles(data_dir, name) != 0) return nullptr;
    if (HoldsPlantFiles(dir)) {
      LangMessageDlg(LangText(1, 42) + "\"" + Utf8ToCp1251(dir.string()) + "\"", mtError, mbOK | mbHelp, 39);
      return nullptr;
    }
  }
  // Built aside and moved into place in one step: a failure or a crash at any point
  // leaves the whole new plant or nothing under its name.
  const std::string aside = FreeAsideDirName(base, dir.filename().string());
  TPlantFileOps& ops = PlantFileOps();
  std::vector<std::string> files;
  bool built = ops.MakeDir(base / aside);
  for (const char* f : kPlantFiles) {
    built = built && ops.WriteFile(base / aside / f, kCurrentSignature);
    files.push_back(f);
  }
  built = built && ops.SyncDir(base / aside) && ops.SyncDir(base);
  bool placed = built && CommitDirectoryMove(base, aside, dir.filename().string(), files, PlantFileNames());
  // A move into a directory of the user's files that failed after its record is settled
  // now, one way or the other: it may have gone through.
  bool settled = true;
  if (built && !placed) {
    settled = RecoverDirectoryMove(base, PlantFileNames());
    placed = settled && CheckZavodDir(dir, true).Flags == kZavodDirIsPlant;
  }
  if (!placed) {
    // A move whose record still stands is finished whole by the next start.
    if (settled) SettleAsideDir(base, aside, PlantFileNames());
    return nullptr;
  }
  auto zavod = std::make_unique<TZavod>(name, view);
  zavod->SetDir(dir);
  zavod->BuildNode(parent);
  return zavod;
}

bool TZavod::Rename(const std::string& new_name_in) {
  TBusyCursor busy;
  const std::string new_name = ShortStr(TrimBlanks(new_name_in, 3));
  if (IsBadPlantName(new_name)) return false;
  // Another plant's name, also where its directory spells it in Windows-1251 bytes.
  if (const TZavod* other = GlobalBase ? GlobalBase->FindZavod(new_name) : nullptr; other && other != this)
    return false;
  const fs::path old_dir = Dir(), parent = old_dir.parent_path();
  if (!RecoverDirectoryMove(parent, PlantFileNames()) || !RecoverZavodFiles(old_dir)) return false;
  const fs::path new_dir = ZavodDirPath(parent.string(), new_name);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(new_dir, ec))) {
    // An existing directory is taken over only when it holds no plant files at all.
    if (!fs::is_directory(new_dir, ec) || fs::equivalent(old_dir, new_dir, ec) ||
        CheckZavodDir(new_dir, true).Flags != 0 || HoldsPlantFiles(new_dir))
      return false;
  }
  std::vector<std::string> files;
  for (const std::string& name : PlantFileNames()) {
    const fs::path f = FindFileNoCase(old_dir, name);
    if (fs::exists(fs::symlink_status(f, ec))) files.push_back(f.filename().string());
  }
  if (!CommitDirectoryMove(parent, old_dir.filename().string(), new_dir.filename().string(), files, PlantFileNames()))
    return false;
  FName = new_name;
  FDir = new_dir;
  if (FNodeBuilt) RebuildNode();
  return true;
}

bool TZavod::DeleteFiles() {
  const fs::path dir = Dir(), base = dir.parent_path();
  if (!RecoverDirectoryMove(base, PlantFileNames())) return false;
  // Out of its name in one step, then emptied: a failure or a crash at any point leaves
  // the whole plant or none of it, and nothing that keeps its name from a new plant.
  const std::optional<std::string> aside = SetDirAside(base, dir.filename().string());
  if (!aside) return false;
  PlantFileOps().SyncDir(base);  // gone either way; what is left goes at the next start
  SettleAsideDir(base, *aside, PlantFileNames());
  return true;
}

// --- the plant of another installation -----------------------------------------------

TIZavod::TIZavod(const fs::path& full_path, TTreeView* view)
    : TZavod(ZavodNameFromDir(full_path.has_filename() ? full_path : full_path.parent_path()), view),
      FPath(full_path) {}

bool TIZavod::Load() {
  const bool sorted = KeepTreeSorted;
  KeepTreeSorted = false;
  LoadFrom(FPath, true);
  KeepTreeSorted = sorted;
  FModified = false;
  return true;
}

bool TIZavod::Save() {
  FModified = false;
  return true;
}

bool TIZavod::DeleteFiles() { return true; }

bool IsOutsideBase(const fs::path& path) {
  if (!GlobalBase) return true;
  std::error_code ec;
  fs::path wanted = fs::weakly_canonical(path, ec);
  if (ec) wanted = path.lexically_normal();
  for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
    const fs::path own = GlobalBase->GetZavod(i)->Dir();
    fs::path canon = fs::weakly_canonical(own, ec);
    if (ec) canon = own.lexically_normal();
    if (canon == wanted) return false;
  }
  return true;
}

}  // namespace tarnel
