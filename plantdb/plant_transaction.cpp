#include "plantdb/plant_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/files/file_io.h"
#include "platform/text/compare.h"

namespace tarnel {
namespace fs = std::filesystem;

namespace {

TPlantFileOps g_default_ops;
TPlantFileOps* g_ops = nullptr;

constexpr std::string_view kRecordHead = "TARNEL-SAVE 1\n";

struct TRecordEntry {
  bool Remove = false;  // false: the staged file of Name is renamed to Target
  std::string Name, Target;
};

std::uint32_t Fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A known name as it is spelt in the list, or nothing.
std::optional<std::string> KnownName(std::string_view name, const std::vector<std::string>& known) {
  for (const std::string& k : known)
    if (name.size() == k.size() && CompareTextAscii(name, k) == 0) return k;
  return std::nullopt;
}

std::string RecordText(const std::vector<TRecordEntry>& entries) {
  std::string text(kRecordHead);
  for (const TRecordEntry& e : entries) text += (e.Remove ? "D " : "W ") + e.Name + " " + e.Target + "\n";
  char end[40];
  std::snprintf(end, sizeof end, "END %zu %08x\n", entries.size(), static_cast<unsigned>(Fnv1a(text)));
  return text + end;
}

// The entries of a complete record whose names are all known; nothing for a torn or
// foreign one.
std::optional<std::vector<TRecordEntry>> ParseRecord(const std::string& text, const std::vector<std::string>& known) {
  if (text.rfind(kRecordHead, 0) != 0) return std::nullopt;
  const std::size_t end_at = text.rfind("END ");
  if (end_at == std::string::npos || text.back() != '\n') return std::nullopt;
  std::vector<TRecordEntry> entries;
  std::size_t at = kRecordHead.size();
  while (at < end_at) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos || nl > end_at) return std::nullopt;
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    const std::size_t sp = line.find(' ', 2);
    if (line.size() < 5 || (line[0] != 'W' && line[0] != 'D') || line[1] != ' ' || sp == std::string::npos)
      return std::nullopt;
    TRecordEntry e;
    e.Remove = line[0] == 'D';
    e.Name = line.substr(2, sp - 2);
    e.Target = line.substr(sp + 1);
    // Only the directory's own files, by names that match each other.
    if (!KnownName(e.Name, known) || e.Name != *KnownName(e.Name, known) || !KnownName(e.Target, known) ||
        CompareTextAscii(e.Name, e.Target) != 0)
      return std::nullopt;
    entries.push_back(std::move(e));
  }
  if (at != end_at) return std::nullopt;
  if (RecordText(entries) != text) return std::nullopt;
  return entries;
}

// Staged files of known names and the temporaries of interrupted file replacements.
std::vector<fs::path> StaleStaged(const TDirNames& dir, const std::vector<std::string>& known) {
  std::vector<fs::path> stale;
  for (const std::string& f : dir.Names()) {
    if (f.size() < 6 || f[0] != '.') continue;
    std::string_view body(f);
    body.remove_prefix(1);
    bool ours = false;
    if (body.ends_with(".new")) {
      body.remove_suffix(4);
      ours = KnownName(body, known).has_value();
    } else if (body.ends_with(".tmp")) {
      body.remove_suffix(4);
      const std::size_t dot = body.rfind('.');
      if (dot != std::string_view::npos && dot + 1 < body.size() &&
          body.substr(dot + 1).find_first_not_of("0123456789") == std::string_view::npos)
        ours = KnownName(body.substr(0, dot), known).has_value();
    }
    if (ours) stale.push_back(dir.Dir() / f);
  }
  return stale;
}

// A commit record names a few files: a larger file of its name is none a save wrote,
// and reads as torn (empty) without being read.
std::optional<std::string> ReadRecord(const fs::path& path) {
  constexpr std::size_t kRecordBound = std::size_t{64} << 10;
  std::optional<std::string> text = ReadWholeFile(path, kRecordBound);
  if (!text && errno == EFBIG) return std::string();
  return text;
}

bool RemoveAll(TPlantFileOps& ops, const std::vector<fs::path>& paths) {
  bool ok = true;
  for (const fs::path& p : paths) ok = ops.RemoveFile(p) && ok;
  return ok;
}

// Step 3 and 4 of a committed save, also when some of its renames were done already.
bool FinishCommitted(TPlantFileOps& ops, const fs::path& dir, const std::vector<TRecordEntry>& entries) {
  std::error_code ec;
  for (const TRecordEntry& e : entries) {
    if (e.Remove) {
      if (!ops.RemoveFile(dir / e.Target)) return false;
      continue;
    }
    const fs::path staged = dir / StagedFileName(e.Name);
    if (fs::exists(fs::symlink_status(staged, ec)) && !ops.RenameFile(staged, dir / e.Target)) return false;
  }
  return ops.SyncDir(dir) && ops.RemoveFile(dir / kCommitRecordName) && ops.SyncDir(dir);
}

}  // namespace

// --- file operations -----------------------------------------------------------------

bool TPlantFileOps::ReplaceFile(const fs::path& path, std::string_view contents) {
  return tarnel::ReplaceFile(path, contents);
}

namespace {

// Bytes gathered into one string.
class TStringSink : public TFileSink {
 public:
  explicit TStringSink(std::string& out) : out_(out) {}
  void Append(std::string_view bytes) override { out_.append(bytes); }

 private:
  std::string& out_;
};

// Bytes written to a file a buffer at a time: a system call for each of a plant's
// records would cost more than their copy into the buffer. A failed write is kept and
// ends the writing.
class TDescriptorSink : public TFileSink {
 public:
  explicit TDescriptorSink(int fd) : fd_(fd), buffer_(new char[kBuffer]) {}
  void Append(std::string_view bytes) override {
    if (used_ + bytes.size() > kBuffer) {
      Flush();
      if (bytes.size() >= kBuffer) return Write(bytes);
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // The buffer's rest written out: true when every byte reached the file.
  bool Flush() {
    Write({buffer_.get(), used_});
    used_ = 0;
    return ok_;
  }

 private:
  static constexpr std::size_t kBuffer = std::size_t{256} << 10;
  void Write(std::string_view bytes) {
    while (ok_ && !bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok_ = false;
      else
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace

void TFileContents::WriteTo(TFileSink& sink) const {
  if (make_)
    make_(sink);
  else
    sink.Append(bytes_);
}

std::string TFileContents::Bytes() const {
  if (!make_) return bytes_;
  std::string out;
  TStringSink sink(out);
  make_(sink);
  return out;
}

bool TPlantFileOps::WriteFile(const fs::path& path, const TFileContents& contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  try {
    TDescriptorSink sink(fd);
    contents.WriteTo(sink);
    ok = sink.Flush();
  } catch (...) {
    ::close(fd);
    throw;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool TPlantFileOps::RenameFile(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TPlantFileOps::RemoveFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec && !fs::exists(fs::symlink_status(path, ec));
}

bool TPlantFileOps::SyncDir(const fs::path& dir) { return SyncFolder(dir); }

bool TPlantFileOps::RenameDir(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TPlantFileOps::MakeDir(const fs::path& dir) { return ::mkdir(dir.c_str(), 0777) == 0; }

int TPlantFileOps::DirAccess(const fs::path& dir) { return ::access(dir.c_str(), R_OK | X_OK) == 0 ? 0 : errno; }

void SetPlantFileOps(TPlantFileOps* ops) { g_ops = ops; }
TPlantFileOps& PlantFileOps() { return g_ops ? *g_ops : g_default_ops; }

// --- the transaction -----------------------------------------------------------------

std::string StagedFileName(std::string_view name) { return "." + std::string(name) + ".new"; }

bool CommitFileTransaction(const fs::path& dir, const std::vector<TTransactionFile>& files,
                           const std::vector<std::string>& removals, const std::vector<std::string>& known) {
  TPlantFileOps& ops = PlantFileOps();
  // An earlier save that did not finish is finished (or dropped) first.
  if (!RecoverFileTransaction(dir, known)) return false;
  std::vector<TRecordEntry> entries;
  for (const TTransactionFile& f : files) {
    if (!KnownName(f.Name, known) || !KnownName(f.Target, known)) return false;
    entries.push_back({false, f.Name, f.Target});
  }
  for (const std::string& r : removals) {
    const auto name = KnownName(r, known);
    if (!name) return false;
    entries.push_back({true, *name, r});
  }

  // 1. Staged, synced.
  std::vector<fs::path> staged;
  for (const TTransactionFile& f : files) {
    staged.push_back(dir / StagedFileName(f.Name));
    bool written = false;
    try {
      written = ops.WriteFile(staged.back(), f.Contents);
    } catch (...) {
      RemoveAll(ops, staged);  // contents that could not be made
      throw;
    }
    if (!written) {
      RemoveAll(ops, staged);
      return false;
    }
  }
  // 2. The commit record; from the moment it is on disk the save counts.
  const fs::path record = dir / kCommitRecordName;
  if (!ops.SyncDir(dir) || !ops.WriteFile(record, RecordText(entries)) || !ops.SyncDir(dir)) {
    ops.RemoveFile(record);
    RemoveAll(ops, staged);
    return false;
  }
  // 3 and 4.
  return FinishCommitted(ops, dir, entries);
}

bool RecoverFileTransaction(const fs::path& dir, const std::vector<std::string>& known, TDirNames* names) {
  TPlantFileOps& ops = PlantFileOps();
  TDirNames own;
  TDirNames& listing = names ? *names : own;
  listing = TDirNames(dir);
  // Listed first: the names show whether there is a record at all.
  const bool listed = listing.List();
  const fs::path record = dir / kCommitRecordName;
  std::error_code ec;
  bool ok = true;
  if ((!listed || listing.Holds(kCommitRecordName)) && fs::exists(fs::symlink_status(record, ec))) {
    // Whatever happens now, the names listed are those of before.
    listing = TDirNames(dir);
    const auto text = ReadRecord(record);
    if (!text) return false;  // left alone until it can be read
    const auto entries = ParseRecord(*text, known);
    if (entries) {
      if (!FinishCommitted(ops, dir, *entries)) return false;
    } else {
      // Torn while it was written: the save never committed.
      ok = ops.RemoveFile(record);
    }
    // Listed again after the renames of a committed save, so the names are those that stay.
    listing.List();
  }
  const std::vector<fs::path> stale = StaleStaged(listing, known);
  if (!stale.empty()) {
    ok = RemoveAll(ops, stale) && ops.SyncDir(dir) && ok;
    listing.List();
  }
  return ok;
}

bool HasTransactionLeftovers(const fs::path& dir, const std::vector<std::string>& known) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / kCommitRecordName, ec))) return true;
  TDirNames names(dir);
  names.List();
  return !StaleStaged(names, known).empty();
}

// --- moving a directory's files ------------------------------------------------------

namespace {

constexpr std::string_view kMoveHead = "TARNEL-RENAME 1\n";

struct TMoveRecord {
  std::string From, To;
  std::vector<std::string> Files;
};

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> Unhex(std::string_view s) {
  if (s.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (char c : s.substr(i, 2)) {
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else
        return std::nullopt;
    }
    out += static_cast<char>(v);
  }
  return out;
}

// One entry of the parent directory, never a path.
bool IsPlainEntry(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string MoveRecordText(const TMoveRecord& r) {
  std::string text(kMoveHead);
  text += "F " + Hex(r.From) + "\n" + "T " + Hex(r.To) + "\n";
  for (const std::string& f : r.Files) text += "M " + Hex(f) + "\n";
  char end[40];
  std::snprintf(end, sizeof end, "END %zu %08x\n", r.Files.size(), static_cast<unsigned>(Fnv1a(text)));
  return text + end;
}

std::optional<TMoveRecord> ParseMoveRecord(const std::string& text, const std::vector<std::string>& known) {
  if (text.rfind(kMoveHead, 0) != 0 || text.empty() || text.back() != '\n') return std::nullopt;
  TMoveRecord r;
  std::size_t at = kMoveHead.size();
  bool from = false, to = false;
  for (;;) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return std::nullopt;
    const std::string_view line(text.data() + at, nl - at);
    at = nl + 1;
    if (line.starts_with("END ")) break;
    if (line.size() < 2 || line[1] != ' ') return std::nullopt;
    const auto value = Unhex(line.substr(2));
    if (!value || !IsPlainEntry(*value)) return std::nullopt;
    if (line[0] == 'F' && !from) {
      r.From = *value;
      from = true;
    } else if (line[0] == 'T' && from && !to) {
      r.To = *value;
      to = true;
    } else if (line[0] == 'M' && to && KnownName(*value, known)) {
      r.Files.push_back(*value);
    } else {
      return std::nullopt;
    }
  }
  if (!to || at != text.size() || r.From == r.To || MoveRecordText(r) != text) return std::nullopt;
  return r;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

bool RemoveIfEmptyDir(TPlantFileOps& ops, const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec)) || !fs::is_empty(dir, ec) || ec) return true;
  return ops.RemoveFile(dir);
}

// Every file of the record from one directory to the other; those already there stay.
bool MoveFiles(TPlantFileOps& ops, const fs::path& from, const fs::path& to, const std::vector<std::string>& files) {
  if (!Exists(from)) return true;
  for (const std::string& f : files)
    if (Exists(from / f) && !ops.RenameFile(from / f, to / f)) return false;
  return ops.SyncDir(to) && ops.SyncDir(from);
}

enum class TSettled { Forward, Back, No };

// The committed move carried to its end, or when that cannot be done, back to its
// start; then the record goes.
TSettled SettleMove(TPlantFileOps& ops, const fs::path& parent, const TMoveRecord& r) {
  const fs::path from = parent / r.From, to = parent / r.To;
  TSettled way = TSettled::Back;  // without the target nothing can have moved
  if (Exists(to)) {
    if (MoveFiles(ops, from, to, r.Files))
      way = TSettled::Forward;
    else if (!MoveFiles(ops, to, from, r.Files))
      return TSettled::No;
  }
  if (way == TSettled::Forward && !RemoveIfEmptyDir(ops, from)) return TSettled::No;
  if (!ops.SyncDir(parent) || !ops.RemoveFile(parent / kMoveRecordName) || !ops.SyncDir(parent)) return TSettled::No;
  return way;
}

}  // namespace

bool CommitDirectoryMove(const fs::path& parent, const std::string& from, const std::string& to,
                         const std::vector<std::string>& files, const std::vector<std::string>& known) {
  TPlantFileOps& ops = PlantFileOps();
  if (!IsPlainEntry(from) || !IsPlainEntry(to) || from == to) return false;
  for (const std::string& f : files)
    if (!KnownName(f, known) || !IsPlainEntry(f)) return false;
  if (!RecoverDirectoryMove(parent, known)) return false;
  const fs::path from_dir = parent / from, to_dir = parent / to;
  std::error_code ec;
  const bool to_exists = Exists(to_dir);
  if (!to_exists || (fs::is_directory(fs::symlink_status(to_dir, ec)) && fs::is_empty(to_dir, ec) && !ec)) {
    // One step: the directory is under its old name or its new one.
    if (ops.RenameDir(from_dir, to_dir)) {
      ops.SyncDir(parent);  // the rename is done either way
      return true;
    }
    if (!to_exists) return false;
  }
  // The target holds files of its own: the plant's files move into it under a record.
  const TMoveRecord record{from, to, files};
  const fs::path record_path = parent / kMoveRecordName;
  if (!ops.WriteFile(record_path, MoveRecordText(record)) || !ops.SyncDir(parent)) {
    ops.RemoveFile(record_path);
    return false;
  }
  return SettleMove(ops, parent, record) == TSettled::Forward;
}

bool RecoverDirectoryMove(const fs::path& parent, const std::vector<std::string>& known) {
  TPlantFileOps& ops = PlantFileOps();
  const fs::path record = parent / kMoveRecordName;
  if (!Exists(record)) return true;
  const auto text = ReadRecord(record);
  if (!text) return false;
  const auto r = ParseMoveRecord(*text, known);
  // Torn while it was written: nothing had moved yet.
  if (!r) return ops.RemoveFile(record) && ops.SyncDir(parent);
  return SettleMove(ops, parent, *r) != TSettled::No;
}

// --- directories set aside ----------------------------------------------------------

namespace {

constexpr std::string_view kAsidePrefix = ".aside";
// The longest name of a directory entry.
constexpr std::size_t kMaxEntryName = 255;

// The name a directory set aside stands for; nothing for a digest or another entry.
// A holder holds the directory set aside under its own name, one too long for For.
struct TAsideName {
  bool Aside = false;
  std::optional<std::string> For;
  bool Holder = false;
};
TAsideName ParseAsideName(std::string_view entry) {
  if (!entry.starts_with(kAsidePrefix)) return {};
  std::size_t at = kAsidePrefix.size();
  while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9') ++at;
  if (entry.substr(at).starts_with(":") && at + 1 < entry.size()) return {true, std::string(entry.substr(at + 1))};
  if (entry.substr(at).starts_with("#:")) return {true, std::nullopt};
  if (entry.substr(at).starts_with("+:")) return {true, std::nullopt, true};
  return {};
}

std::string Digest(std::string_view entry) {
  char digest[16];
  std::snprintf(digest, sizeof digest, "%08x", static_cast<unsigned>(Fnv1a(entry)));
  return digest;
}

// Empties a directory set aside of what is ours; one left holding other files goes
// back to back_to when that is free, one left empty goes.
bool SettleSetAside(const fs::path& dir, const std::optional<fs::path>& back_to,
                    const std::vector<std::string>& known) {
  TPlantFileOps& ops = PlantFileOps();
  std::error_code ec;
  // A plant's directory may be a link to one elsewhere: emptied through it, the link goes.
  if (!fs::is_directory(dir, ec)) return !fs::is_symlink(fs::symlink_status(dir, ec)) || ops.RemoveFile(dir);
  TDirNames names(dir);
  if (!names.List()) return false;
  std::vector<fs::path> ours = StaleStaged(names, known);
  for (const std::string& f : names.Names())
    if (KnownName(f, known) || f == kCommitRecordName) ours.push_back(dir / f);
  bool ok = RemoveAll(ops, ours);
  if (fs::is_empty(dir, ec) && !ec) {
    ok = ops.RemoveFile(dir) && ok;
  } else if (ok && back_to && !Exists(*back_to)) {
    // Only the user's own files are left: they go back where they were.
    ok = ops.RenameDir(dir, *back_to);
  }
  return ok;
}

}  // namespace

bool IsAsideDirName(std::string_view entry) { return ParseAsideName(entry).Aside; }

std::string FreeAsideDirName(const fs::path& parent, std::string_view entry) {
  for (int n = 0;; ++n) {
    const std::string head = std::string(kAsidePrefix) + (n ? std::to_string(n) : "");
    std::string name = head + ":" + std::string(entry);
    if (name.size() > kMaxEntryName) name = head + "#:" + Digest(entry);
    if (!Exists(parent / name)) return name;
  }
}

std::optional<std::string> SetDirAside(const fs::path& parent, const std::string& entry) {
  TPlantFileOps& ops = PlantFileOps();
  const std::string aside = FreeAsideDirName(parent, entry);
  if (ParseAsideName(aside).For) {
    if (!ops.RenameDir(parent / entry, parent / aside)) return std::nullopt;
    return aside;
  }
  // A name too long to follow the mark: the directory keeps it inside a holder.
  std::string holder;
  for (int n = 0; holder.empty() || Exists(parent / holder); ++n)
    holder = std::string(kAsidePrefix) + (n ? std::to_string(n) : "") + "+:" + Digest(entry);
  if (!ops.MakeDir(parent / holder)) return std::nullopt;
  if (!ops.SyncDir(parent) || !ops.RenameDir(parent / entry, parent / holder / entry)) {
    ops.RemoveFile(parent / holder);
    return std::nullopt;
  }
  ops.SyncDir(parent / holder);
  return holder;
}

bool SettleAsideDir(const fs::path& parent, const std::string& entry, const std::vector<std::string>& known) {
  TPlantFileOps& ops = PlantFileOps();
  const TAsideName aside = ParseAsideName(entry);
  if (!aside.Holder)
    return SettleSetAside(parent / entry, aside.For ? std::optional(parent / *aside.For) : std::nullopt, known) &&
           ops.SyncDir(parent);
  const fs::path holder = parent / entry;
  std::error_code ec;
  if (!fs::is_directory(holder, ec)) return !fs::is_symlink(fs::symlink_status(holder, ec)) || ops.RemoveFile(holder);
  TDirNames names(holder);
  if (!names.List()) return false;
  bool ok = true;
  for (const std::string& name : names.Names()) ok = SettleSetAside(holder / name, parent / name, known) && ok;
  ok = ops.SyncDir(holder) && ok;
  if (fs::is_empty(holder, ec) && !ec) ok = ops.RemoveFile(holder) && ok;
  return ops.SyncDir(parent) && ok;
}

bool SettleAsideDirs(const fs::path& parent, const std::vector<std::string>& known) {
  TDirNames names(parent);
  if (!names.List()) return false;
  bool ok = true;
  for (const std::string& entry : names.Names())
    if (IsAsideDirName(entry)) ok = SettleAsideDir(parent, entry, known) && ok;
  return ok;
}

}  // namespace tarnel
