#pragma once
// Whole-file reading and the safe replacement of a file: the new contents go to a
// temporary file in the same directory, are synced, and are renamed over the old
// file, so a failure at any point leaves the previous file as it was.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tarnel {

// Opens a regular file only (flags as for open(2)): a FIFO, a device or a directory
// gives -1 with errno ENOTSUP, without waiting on it. The file's status goes to st.
int OpenRegularFile(const std::filesystem::path& path, int flags, struct stat* st = nullptr);

// Files are read whole into memory only up to this size (the machine's memory): a
// larger one, a sparse file claiming terabytes say, fails to read with errno EFBIG.
std::size_t MemoryReadLimit();
// Tests set a small bound; 0 puts back the machine's memory.
void SetMemoryReadLimit(std::size_t bytes);

// The whole file; nothing when it cannot be opened or read, is no regular file
// (errno ENOTSUP) or does not fit in memory (EFBIG, ENOMEM).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
// The same for a kind of file that no real file makes larger than bound bytes (0: no
// bound of its own): a larger one fails with EFBIG, before anything is read. The file's
// status, as it was opened, goes to st.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t bound,
                                         struct stat* st = nullptr);

// A file read in pieces through one small buffer that is kept from file to file: a
// reader of fixed-size records takes them as they come, so that even a large file
// costs no more memory than the buffer, and the buffer's pages are touched once for
// all the files it reads.
class TFileChunks {
 public:
  explicit TFileChunks(std::size_t capacity = std::size_t{256} << 10);
  ~TFileChunks();
  TFileChunks(const TFileChunks&) = delete;
  TFileChunks& operator=(const TFileChunks&) = delete;

  // Starts on a file (the previous one closed); false, errno telling why, when it
  // cannot be opened, is no regular file (ENOTSUP) or is larger than memory (EFBIG).
  bool Open(const std::filesystem::path& path);
  // Starts on a regular file already open (the descriptor is the reader's from now on)
  // of the size it had when opened, from where the descriptor stands; refused as Open
  // refuses a file larger than memory.
  bool Open(int fd, std::uint64_t size);
  void Close() noexcept;
  // The next n bytes of the file, in one piece, held until the next call; fewer only
  // at the end of the file or after a read error (then nothing more comes).
  std::string_view Take(std::size_t n) {
    const std::string_view v = Peek(n);
    at_ += v.size();
    return v;
  }
  // The next n bytes as Take gives them, read on their own when none are held: for a
  // head before records that TakeInto reads straight into place, which would otherwise
  // be copied twice.
  std::string_view TakeHead(std::size_t n);
  // The next n bytes as Take gives them, without taking them.
  std::string_view Peek(std::size_t n) {
    Fill(n);
    return {data_.get() + at_, std::min(n, end_ - at_)};
  }
  // The next whole records of each bytes, up to count, straight into dest: what is
  // held is copied, the rest read by the system into place, so that a reader of
  // records into their final storage copies each byte once. The number of records;
  // fewer only at the end of the file or after a read error (a trailing piece of a
  // record then counts for nothing, as after a short Take).
  std::size_t TakeInto(char* dest, std::size_t count, std::size_t each);
  // The errno of a failed open or read (a file growing past memory: EFBIG), 0 while
  // all is well.
  int Error() const { return error_; }
  bool Failed() const { return error_ != 0; }
  // The file's size when it was opened (0 when none is open).
  std::uint64_t Size() const { return size_; }

 private:
  void Fill(std::size_t n) {
    if (end_ - at_ < n && !eof_) Refill(n);
  }
  void Refill(std::size_t n);
  // One read of up to n bytes into to: how many came, 0 at the end or after an error
  // (then nothing more comes).
  std::size_t ReadSome(char* to, std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t capacity_;
  std::size_t at_ = 0, end_ = 0;
  std::uint64_t read_ = 0, limit_ = 0;  // bytes of this file read so far, and the bound
  std::uint64_t size_ = 0;
  int fd_ = -1;
  int error_ = 0;
  bool eof_ = true;
};
// False (the old file as it was, no temporary left) on a failure, errno telling why;
// a path that names something other than a regular file is left alone (ENOTSUP). On
// success the file is in place and its folder synced; a folder that cannot be synced
// is a failure too (the new file is in place, but might not last).
bool ReplaceFile(const std::filesystem::path& path, std::string_view contents);

// The name a temporary of ReplaceFile stands for (".<name>.<digits>.tmp"); nothing
// for any other name. A temporary outlives its run only when the run was killed.
std::optional<std::string_view> ReplacedNameOfTemporary(std::string_view name);

// Tests: a hook called as ReplaceFile passes its steps with the file's path (the
// temporary written; synced, before its rename; renamed, before the folder's sync),
// to change the folder meanwhile or to end the process there; and the rename that
// keeps an existing name refused as by a file system without it.
enum class TReplaceStep { Written, Synced, Renamed };
void SetReplaceStepHook(std::function<void(TReplaceStep, const std::string&)> hook);
void SetNoReplaceRenameRefused(bool refused);

// Syncs a folder's entries (names made, renamed or removed in it) to the disk; true
// also where the file system does not sync folders.
bool SyncFolder(const std::filesystem::path& dir);

// Files replaced as ReplaceFile replaces one, brought into place together: Add writes
// each new file's temporary, and Commit starts the writeback of all of them at once,
// then syncs each, renames each over its name and syncs their folders, so a run of many
// small files costs the disk a few commits instead of one a file. Every file is still
// synced before its rename, so a crash leaves it whole, old or not yet there. Each
// waiting file holds a descriptor: the owner commits whenever Full() says so (at a
// quarter of the files the process may hold open), an Add that finds no descriptor
// free commits what waits first, and what waits at the end is committed then.
class TReplaceGroup {
 public:
  TReplaceGroup();
  ~TReplaceGroup();
  TReplaceGroup(const TReplaceGroup&) = delete;
  TReplaceGroup& operator=(const TReplaceGroup&) = delete;
  // The file's temporary written: the file itself is replaced by the next Commit, and
  // until then its name shows what was there. False, with nothing left and errno
  // telling why, when the temporary cannot be written.
  bool Add(const std::filesystem::path& path, std::string_view contents);
  bool Full() const;
  // Brings the waiting files into place; false when one could not be synced or renamed
  // (its old file stays, its temporary goes) or a folder could not be synced, here or in
  // a commit that an Add made since the last one. With missed, the paths of those
  // commits that are not surely in place: not renamed, or their folder not synced.
  bool Commit(std::vector<std::string>* missed = nullptr);
  // Tests: the files a group holds before it is full; 0 puts back the bound from the
  // process's limit of open files.
  static void SetFullAt(std::size_t files);

 private:
  // Brings the waiting files into place as Commit does, leaving error_ as it is.
  bool CommitWaiting();
  struct TWaiting {
    int Fd = -1;
    std::string Tmp, Path;
  };
  std::vector<TWaiting> files_;
  std::vector<std::string> missed_;  // since the last Commit
  std::size_t bytes_ = 0, full_at_;
  int error_ = 0;  // errno of the first failure of a commit an Add made
};

// The file of dir whose name equals the given one up to ASCII letter case (data may
// come from Windows installations); the plain join when there is none.
std::filesystem::path FindFileNoCase(const std::filesystem::path& dir, std::string_view name);

// The entries of a directory listed once, in the order the system gives them, so that
// many look-ups of the same moment cost no further system calls. Not listed (or not
// listed whole), it answers by asking the file system each time, as the plain
// functions do; listed, it answers as they would for a directory that can be searched.
class TDirNames {
 public:
  // Of dir, not listed yet.
  explicit TDirNames(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}
  // Lists the directory anew; false when it cannot be read whole.
  bool List();
  bool Listed() const { return listed_; }
  const std::filesystem::path& Dir() const { return dir_; }
  // The names listed, in order.
  const std::vector<std::string>& Names() const { return names_; }
  // Whether an entry of exactly that name was listed (a link counts, even one to
  // nothing).
  bool Holds(std::string_view name) const { return std::find(names_.begin(), names_.end(), name) != names_.end(); }
  // The path FindFileNoCase gives for the name, when it names an entry (a link
  // counts, even one to nothing).
  std::optional<std::filesystem::path> Entry(std::string_view name) const;

 private:
  friend std::filesystem::path FindFileNoCase(const TDirNames& dir, std::string_view name);

  std::filesystem::path dir_;
  std::vector<std::string> names_;
  std::vector<unsigned char> types_;  // dirent's d_type of each name
  bool listed_ = false;
};
// FindFileNoCase over the names listed.
std::filesystem::path FindFileNoCase(const TDirNames& dir, std::string_view name);

}  // namespace tarnel
