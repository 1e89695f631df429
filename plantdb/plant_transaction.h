#pragma once
// The save of several files of one directory as one transaction, so that a crash at
// any moment leaves either all the old files or all the new ones:
//   1. each new file is written beside its target under a staged name and synced;
//   2. one commit record, naming every rename and removal, is written and synced;
//   3. the renames and removals follow, the directory is synced;
//   4. the record is removed.
// Before the files of a directory are read, RecoverFileTransaction finishes a save
// whose record is complete (roll forward) or drops one that never committed, and
// removes staged files that a crash left behind.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class TDirNames;

// Where the bytes of a file go as they are made.
class TFileSink {
 public:
  virtual ~TFileSink() = default;
  virtual void Append(std::string_view bytes) = 0;
};

// The bytes of a file a save writes: given whole, or made piece by piece into the file
// as it is written (a plant's records, without a copy of the whole file first).
class TFileContents {
 public:
  TFileContents(std::string bytes = {}) : bytes_(std::move(bytes)) {}  // NOLINT: bytes are contents
  TFileContents(const char* bytes) : bytes_(bytes) {}                  // NOLINT
  explicit TFileContents(std::function<void(TFileSink&)> make) : make_(std::move(make)) {}
  // The bytes handed to the sink in order.
  void WriteTo(TFileSink& sink) const;
  // The bytes in one piece.
  std::string Bytes() const;

 private:
  std::string bytes_;
  std::function<void(TFileSink&)> make_;
};

// The file system of a save, replaceable by tests (failure and crash injection).
class TPlantFileOps {
 public:
  virtual ~TPlantFileOps() = default;
  // The contents written to a temporary file beside the path, synced and renamed
  // over it (ReplaceFile).
  virtual bool ReplaceFile(const std::filesystem::path& path, std::string_view contents);
  // The file created or truncated, written and synced.
  virtual bool WriteFile(const std::filesystem::path& path, const TFileContents& contents);
  // A rename within one directory.
  virtual bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);
  // True when the file is gone (also when it never existed).
  virtual bool RemoveFile(const std::filesystem::path& path);
  // The directory's entries reach the disk.
  virtual bool SyncDir(const std::filesystem::path& dir);
  // A rename of a directory within its parent (one step, replacing an empty one).
  virtual bool RenameDir(const std::filesystem::path& from, const std::filesystem::path& to);
  // A new, empty directory.
  virtual bool MakeDir(const std::filesystem::path& dir);
  // 0 when the directory can be listed and searched, else the errno (tests stand in
  // for permissions that do not bind the superuser).
  virtual int DirAccess(const std::filesystem::path& dir);
};
// Null puts back the real file system.
void SetPlantFileOps(TPlantFileOps* ops);
TPlantFileOps& PlantFileOps();

// One file of a transaction: Name is one of the directory's known file names, Target
// the name it has on disk (the same up to letter case).
struct TTransactionFile {
  std::string Name;
  std::string Target;
  TFileContents Contents;
};

// The name of the commit record inside the directory.
inline constexpr const char* kCommitRecordName = ".save.commit";
// The staged name of a known file.
std::string StagedFileName(std::string_view name);

// Writes the files and removes the removals (names on disk) as one transaction; the
// names of files and removals must be among known. False on a failure: before the
// commit nothing has changed; after it the save is finished at the next recovery.
bool CommitFileTransaction(const std::filesystem::path& dir, const std::vector<TTransactionFile>& files,
                           const std::vector<std::string>& removals, const std::vector<std::string>& known);

// Finishes or drops an interrupted save and removes stale staged files; only files
// of the known names are ever touched. False when the directory could not be made
// whole (it is then tried again next time). Given names, it leaves there the
// directory's entries as the recovery left them (not listed when it failed), for the
// look-ups that follow.
bool RecoverFileTransaction(const std::filesystem::path& dir, const std::vector<std::string>& known,
                            TDirNames* names = nullptr);

// True when the directory holds a commit record or a staged file of a known name.
bool HasTransactionLeftovers(const std::filesystem::path& dir, const std::vector<std::string>& known);

// The move of a directory's files (names on disk, each one of known) to a sibling
// directory of the parent as one transaction. When the target does not exist or is
// empty the directory itself is renamed in one step; otherwise one commit record in
// the parent names the move, the files follow, the emptied source is removed and the
// record goes. False when nothing moved.
inline constexpr const char* kMoveRecordName = ".rename.commit";
bool CommitDirectoryMove(const std::filesystem::path& parent, const std::string& from, const std::string& to,
                         const std::vector<std::string>& files, const std::vector<std::string>& known);
// Finishes a move whose record is complete (or, when the files cannot go forward,
// puts them back) and drops a torn record; run before the parent's directories are
// read. False when the move could not be settled (the record stays for next time).
bool RecoverDirectoryMove(const std::filesystem::path& parent, const std::vector<std::string>& known);

// A directory set aside: a plant being built before it is moved into place in one step,
// or one being deleted, moved out of its name in one step and then emptied. Its name
// is one no plant can have (".aside:" and the name it stands for, or ".aside#:" and a
// digest when that would be too long; a number may follow "aside"), so that it never
// takes or blocks a plant's name. A deleted one whose name is too long for that waits
// under its own name inside a holder (".aside+:" and a digest).
bool IsAsideDirName(std::string_view entry);
// A free name of the parent for setting the directory of that name aside.
std::string FreeAsideDirName(const std::filesystem::path& parent, std::string_view entry);
// Moves the directory of the parent out of its name in one step; the entry of the
// parent it is then under, for SettleAsideDir, or nothing when it did not move.
std::optional<std::string> SetDirAside(const std::filesystem::path& parent, const std::string& entry);
// Empties a directory set aside of the files of the known names and what an interrupted
// save left there, and removes it; a directory that still holds other files (the user's
// own, from a deleted plant's directory) goes back to the name it stands for when that
// is free. False when it could not be settled (it is tried again at the next start).
bool SettleAsideDir(const std::filesystem::path& parent, const std::string& entry,
                    const std::vector<std::string>& known);
// Settles every directory of the parent that was set aside; run before the parent's
// directories are read.
bool SettleAsideDirs(const std::filesystem::path& parent, const std::vector<std::string>& known);

}  // namespace tarnel
