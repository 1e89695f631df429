#include "platform/files/file_io.h"

#include "platform/text/compare.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <tuple>
#include <utility>

namespace tarnel {

namespace {

std::size_t g_read_limit = 0;  // 0: the machine's memory

}  // namespace

std::size_t MemoryReadLimit() {
  if (g_read_limit) return g_read_limit;
  // Asked once: each question is a system call, and every file read asks.
  static const std::size_t machine = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return std::size_t{1} << 34;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
  }();
  return machine;
}

void SetMemoryReadLimit(std::size_t bytes) { g_read_limit = bytes; }

int OpenRegularFile(const std::filesystem::path& path, int flags, struct stat* st) {
  // Non-blocking, so that a FIFO or a device does not hold the open; checked before
  // anything is read or written.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat own {};
  if (!st) st = &own;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    errno = ENOTSUP;
    return -1;
  }
  // The status flags are the caller's (F_SETFL takes only those from them).
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// Reads the whole file straight into memory that `room(n, held)` provides: room for at
// least n bytes with the first `held` kept, as {data, capacity}. Sized by the file, one
// byte over so that the end is seen without growing; grown should the file grow meanwhile.
// The bytes read, or nothing when the file cannot be opened or read.
template <class Room>
std::optional<std::size_t> ReadFileInto(const std::filesystem::path& path, Room room, std::size_t bound = 0,
                                        struct stat* status = nullptr) {
  struct stat own {};
  struct stat& st = status ? *status : own;
  const int fd = OpenRegularFile(path, O_RDONLY, &st);
  if (fd < 0) return std::nullopt;
  const std::size_t limit = bound ? std::min(bound, MemoryReadLimit()) : MemoryReadLimit();
  if (static_cast<std::uint64_t>(st.st_size) >= limit) {
    ::close(fd);
    errno = EFBIG;
    return std::nullopt;
  }
  std::size_t size = 0;
  try {
    auto [data, capacity] = room(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16, size);
    for (;;) {
      if (size == capacity) {
        // A file that grows while it is read stops at the same bound.
        if (capacity >= limit) {
          ::close(fd);
          errno = EFBIG;
          return std::nullopt;
        }
        std::tie(data, capacity) = room(std::min(capacity * 2, limit), size);
      }
      const ssize_t n = ::read(fd, data + size, capacity - size);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        errno = err;
        return std::nullopt;
      }
      size += static_cast<std::size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    ::close(fd);
    errno = ENOMEM;
    return std::nullopt;
  }
  ::close(fd);
  return size;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) { return ReadWholeFile(path, 0); }

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t bound, struct stat* st) {
  std::string data;
  const auto size = ReadFileInto(
      path,
      [&](std::size_t n, std::size_t) {
        data.resize(n);
        return std::pair(data.data(), data.size());
      },
      bound, st);
  if (!size) return std::nullopt;
  data.resize(*size);
  return data;
}

TFileChunks::TFileChunks(std::size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}

TFileChunks::~TFileChunks() { Close(); }

bool TFileChunks::Open(const std::filesystem::path& path) {
  Close();
  struct stat st {};
  const int fd = OpenRegularFile(path, O_RDONLY, &st);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  return Open(fd, static_cast<std::uint64_t>(st.st_size));
}

bool TFileChunks::Open(int fd, std::uint64_t size) {
  Close();
  fd_ = fd;
  limit_ = MemoryReadLimit();
  if (size >= limit_) {
    // Read whole, it would not fit: refused as ReadWholeFile refuses it.
    ::close(fd_);
    fd_ = -1;
    error_ = errno = EFBIG;
    return false;
  }
  eof_ = false;
  size_ = size;
  return true;
}

void TFileChunks::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  at_ = end_ = 0;
  read_ = 0;
  size_ = 0;
  error_ = 0;
  eof_ = true;
}

// At least n bytes held from at_, unless the file ends first.
void TFileChunks::Refill(std::size_t n) {
  if (n > capacity_) {
    std::size_t capacity = capacity_;
    while (capacity < n) capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), data_.get() + at_, end_ - at_);
    data_ = std::move(grown);
    capacity_ = capacity;
  } else {
    std::memmove(data_.get(), data_.get() + at_, end_ - at_);
  }
  end_ -= at_;
  at_ = 0;
  while (end_ < n && !eof_) end_ += ReadSome(data_.get() + end_, capacity_ - end_);
}

std::size_t TFileChunks::ReadSome(char* to, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, to, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      eof_ = true;
      if (got < 0) error_ = errno;
      return 0;
    }
    read_ += static_cast<std::uint64_t>(got);
    // A file that grows while it is read stops at the same bound as one read whole.
    if (read_ >= limit_) {
      eof_ = true;
      error_ = EFBIG;
    }
    return static_cast<std::size_t>(got);
  }
}

std::string_view TFileChunks::TakeHead(std::size_t n) {
  if (at_ == end_ && n <= capacity_) {
    at_ = end_ = 0;
    while (end_ < n && !eof_) end_ += ReadSome(data_.get() + end_, n - end_);
  }
  return Take(n);
}

std::size_t TFileChunks::TakeInto(char* dest, std::size_t count, std::size_t each) {
  const std::size_t want = count * each;
  std::size_t have = std::min(want, end_ - at_);
  std::memcpy(dest, data_.get() + at_, have);
  at_ += have;
  while (have < want && !eof_) have += ReadSome(dest + have, want - have);
  return have / each;
}

bool SyncFolder(const std::filesystem::path& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  // A file system that does not sync folders at all (EINVAL, a shared folder of a
  // virtual machine say) has nothing more to wait for.
  const bool ok = ::fsync(dfd) == 0 || errno == EINVAL;
  ::close(dfd);
  return ok;
}

namespace {

// Small reports make a chunk by their count, large files by their bytes.
constexpr std::size_t kGroupFiles = 256, kGroupBytes = std::size_t{32} << 20;
std::size_t g_group_files = 0;  // tests set fewer; 0: from the limit of open files

// A quarter of the files the process may hold open, so that a full group leaves the
// rest of the program its descriptors: 256 under the usual limit of 1024.
std::size_t GroupFilesFromLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kGroupFiles;
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1, kGroupFiles);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::function<void(TReplaceStep, const std::string&)> g_replace_step;  // tests only
bool g_no_replace_refused = false;                                     // tests only

void ReplaceStep(TReplaceStep step, const std::string& path) {
  if (g_replace_step) g_replace_step(step, path);
}

// Whether the path names something other than a regular file (a FIFO, a device or a
// directory): that is somebody else's, and is left alone.
bool NamesOtherThanAFile(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

// The synced temporary renamed to its name. Where the name is free, that is all: the
// rename that keeps a name refuses when something is there, so nothing needs looking at
// first. Otherwise (and on a file system without that rename) the name is looked at and
// renamed over only when it is a regular file.
bool MoveIntoPlace(const char* tmp, const char* path) {
  if (!g_no_replace_refused && ::renameat2(AT_FDCWD, tmp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return true;
  if (NamesOtherThanAFile(path)) {
    errno = ENOTSUP;
    return false;
  }
  return ::rename(tmp, path) == 0;
}

// A failed file's temporary (when one was made) goes; errno says ENOTSUP, whatever step failed, when the
// name is not a regular file's.
void DropTemporary(const std::string& tmp, const std::string& path) {
  int err = errno;
  if (!tmp.empty()) ::unlink(tmp.c_str());
  if (err != ENOTSUP && NamesOtherThanAFile(path.c_str())) err = ENOTSUP;
  errno = err;
}

// The folder whose entry the rename changed.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void SetReplaceStepHook(std::function<void(TReplaceStep, const std::string&)> hook) {
  g_replace_step = std::move(hook);
}
void SetNoReplaceRenameRefused(bool refused) { g_no_replace_refused = refused; }

std::optional<std::string_view> ReplacedNameOfTemporary(std::string_view name) {
  constexpr std::string_view tail = ".tmp";
  if (name.size() < 1 + 1 + 1 + 1 + tail.size() || name[0] != '.' || name.substr(name.size() - tail.size()) != tail)
    return std::nullopt;
  name.remove_suffix(tail.size());
  const std::size_t dot = name.rfind('.');
  const std::string_view digits = name.substr(dot + 1);
  if (dot < 2 || digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return name.substr(1, dot - 1);
}

namespace {

// The new contents in a temporary beside the file: ".<name>.<random>.tmp", spelled
// straight from the path. False, nothing left and errno telling why, when it cannot be
// written.
bool WriteTemporary(const std::string& whole, std::string_view contents, int& fd, std::string& tmp) {
  const std::size_t name_at = whole.rfind('/') + 1;  // 0 without a folder
  thread_local std::mt19937_64 rng{std::random_device{}()};
  fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp.assign(whole, 0, name_at);
    tmp += '.';
    tmp.append(whole, name_at, std::string::npos);
    tmp += '.';
    tmp += std::to_string(rng() % 1000000000);
    tmp += ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    DropTemporary({}, whole);
    return false;
  }
  if (!WriteAll(fd, contents)) {
    const int err = errno;
    ::close(fd);
    fd = -1;
    errno = err;
    DropTemporary(tmp, whole);
    return false;
  }
  ReplaceStep(TReplaceStep::Written, whole);
  return true;
}

}  // namespace

bool ReplaceFile(const std::filesystem::path& path, std::string_view contents) {
  // A group of one, and its errno.
  TReplaceGroup one;
  return one.Add(path, contents) && one.Commit();
}

TReplaceGroup::TReplaceGroup() : full_at_(g_group_files ? g_group_files : GroupFilesFromLimit()) {}

TReplaceGroup::~TReplaceGroup() { Commit(); }

bool TReplaceGroup::Add(const std::filesystem::path& path, std::string_view contents) {
  TWaiting f;
  f.Path = path.native();
  if (!WriteTemporary(f.Path, contents, f.Fd, f.Tmp)) {
    // No descriptor free (the process holds all it may, or the system does): what
    // waits goes into place, and gives its descriptors back.
    if ((errno != EMFILE && errno != ENFILE) || files_.empty()) return false;
    if (!CommitWaiting() && error_ == 0) error_ = errno;
    if (!WriteTemporary(f.Path, contents, f.Fd, f.Tmp)) return false;
  }
  files_.push_back(std::move(f));
  bytes_ += contents.size();
  return true;
}

bool TReplaceGroup::Full() const { return files_.size() >= full_at_ || bytes_ >= kGroupBytes; }

void TReplaceGroup::SetFullAt(std::size_t files) { g_group_files = files; }

bool TReplaceGroup::Commit(std::vector<std::string>* missed) {
  const bool ok = CommitWaiting();
  if (missed) *missed = std::move(missed_);
  missed_.clear();
  if (error_ == 0) return ok;
  errno = error_;
  error_ = 0;
  return false;
}

bool TReplaceGroup::CommitWaiting() {
  if (files_.empty()) return true;
  // The writeback of every temporary started before the first sync waits on it: the
  // disk takes them together, and the syncs after the first find most of it done.
  // Only a hint; the sync below says whether the bytes are on the disk.
  for (const TWaiting& f : files_) ::sync_file_range(f.Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  bool ok = true;
  int err = 0;
  std::vector<std::string> folders;
  for (TWaiting& f : files_) {
    bool done = ::fsync(f.Fd) == 0;
    done = ::close(f.Fd) == 0 && done;
    f.Fd = -1;
    if (done) {
      ReplaceStep(TReplaceStep::Synced, f.Path);
      continue;
    }
    DropTemporary(f.Tmp, f.Path);
    if (ok) err = errno;
    ok = false;
    f.Tmp.clear();
    missed_.push_back(f.Path);
  }
  std::vector<const TWaiting*> renamed;
  for (const TWaiting& f : files_) {
    if (f.Tmp.empty()) continue;
    if (!MoveIntoPlace(f.Tmp.c_str(), f.Path.c_str())) {
      DropTemporary(f.Tmp, f.Path);
      if (ok) err = errno;
      ok = false;
      missed_.push_back(f.Path);
      continue;
    }
    ReplaceStep(TReplaceStep::Renamed, f.Path);
    renamed.push_back(&f);
    // Mostly the folder of the file before; the spelling is compared, not the parts.
    std::string dir = FolderOf(f.Path);
    if (std::find(folders.rbegin(), folders.rend(), dir) == folders.rend()) folders.push_back(std::move(dir));
  }
  // The renames reach the disk with their folders; without that a file might not last.
  for (const std::string& dir : folders) {
    if (SyncFolder(dir)) continue;
    if (ok) err = errno;
    ok = false;
    for (const TWaiting* f : renamed)
      if (FolderOf(f->Path) == dir) missed_.push_back(f->Path);
  }
  files_.clear();
  bytes_ = 0;
  if (!ok) errno = err;
  return ok;
}

std::filesystem::path FindFileNoCase(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path plain = dir / std::string(name);
  std::error_code ec;
  if (std::filesystem::exists(plain, ec)) return plain;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (CompareTextAscii(it->path().filename().string(), name) == 0) return it->path();
  }
  return plain;
}

bool TDirNames::List() {
  names_.clear();
  types_.clear();
  listed_ = false;
  DIR* d = ::opendir(dir_.c_str());
  if (!d) return false;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) break;
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    names_.emplace_back(name);
    types_.push_back(e->d_type);
  }
  listed_ = errno == 0;
  ::closedir(d);
  if (!listed_) {
    names_.clear();
    types_.clear();
  }
  return listed_;
}

namespace {

// The listed name FindFileNoCase takes for the name: the exact one when the system
// finds it, else the first equal up to letter case; none when there is none.
const std::string* NameNoCase(const std::filesystem::path& dir, const std::vector<std::string>& names,
                              const std::vector<unsigned char>& types, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    // A link counts only when what it names is there.
    if (types[i] != DT_LNK && types[i] != DT_UNKNOWN) return &names[i];
    std::error_code ec;
    if (std::filesystem::exists(dir / names[i], ec)) return &names[i];
    break;
  }
  for (const std::string& n : names)
    if (CompareTextAscii(n, name) == 0) return &n;
  return nullptr;
}

}  // namespace

std::filesystem::path FindFileNoCase(const TDirNames& dir, std::string_view name) {
  if (!dir.listed_) return FindFileNoCase(dir.dir_, name);
  const std::string* found = NameNoCase(dir.dir_, dir.names_, dir.types_, name);
  return dir.dir_ / (found ? *found : std::string(name));
}

std::optional<std::filesystem::path> TDirNames::Entry(std::string_view name) const {
  if (!listed_) {
    std::filesystem::path path = FindFileNoCase(dir_, name);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
    return std::nullopt;
  }
  if (const std::string* found = NameNoCase(dir_, names_, types_, name)) return dir_ / *found;
  return std::nullopt;
}

}  // namespace tarnel
