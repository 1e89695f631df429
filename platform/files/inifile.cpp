#include "platform/files/inifile.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/files/file_io.h"
#include "platform/text/compare.h"

namespace tarnel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The plain settings class reads into a 2048-byte buffer: one byte goes to the
// terminating zero.
constexpr std::size_t kMaxReadLength = 2047;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AnsiUpperChar(static_cast<std::uint8_t>(a[i])) != AnsiUpperChar(static_cast<std::uint8_t>(b[i]))) return false;
  return true;
}

// One line of the file, with the offsets that writing needs.
struct Line {
  std::size_t begin = 0, end = 0;  // the line's bytes, end excluding the line break
  std::size_t next = 0;            // start of the following line
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // entry value, trimmed, quotes kept
};

// A line ends at LF, CR LF or a lone CR, as Windows reads them.
std::vector<Line> Parse(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line l;
    l.begin = pos;
    const std::size_t br = text.find_first_of("\r\n", pos);
    l.end = br == std::string_view::npos ? text.size() : br;
    l.next = br == std::string_view::npos                                       ? text.size()
             : text[br] == '\r' && br + 1 < text.size() && text[br + 1] == '\n' ? br + 2
                                                                                : br + 1;
    const std::string_view raw = Trim(text.substr(l.begin, l.end - l.begin));
    if (!raw.empty() && raw.front() == '[') {
      // The name ends at the first "]"; without one it is the rest of the line.
      l.kind = Line::kSection;
      const std::size_t close = raw.find(']');
      l.name = Trim(raw.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else if (!raw.empty() && raw.front() != ';') {
      const std::size_t eq = raw.find('=');
      if (eq != std::string_view::npos) {  // a line without "=" is no key
        l.kind = Line::kEntry;
        l.name = Trim(raw.substr(0, eq));
        l.value = Trim(raw.substr(eq + 1));
      }
    }
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Index range [first, last) of the lines belonging to the section (after its header).
struct SectionRange {
  std::size_t header = SIZE_MAX, first = 0, last = 0;
  bool found() const { return header != SIZE_MAX; }
};

SectionRange FindSection(const std::vector<Line>& lines, std::string_view section) {
  section = Trim(section);
  SectionRange r;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::kSection || !SameName(lines[i].name, section)) continue;
    r.header = i;
    r.first = i + 1;
    r.last = r.first;
    while (r.last < lines.size() && lines[r.last].kind != Line::kSection) ++r.last;
    return r;
  }
  return r;
}

std::size_t FindKey(const std::vector<Line>& lines, const SectionRange& r, std::string_view key) {
  key = Trim(key);
  if (!r.found()) return SIZE_MAX;
  for (std::size_t i = r.first; i < r.last; ++i)
    if (lines[i].kind == Line::kEntry && SameName(lines[i].name, key)) return i;
  return SIZE_MAX;
}

// New lines take the file's first line break; CR LF in a file that has none.
std::string LineBreakOf(std::string_view text) {
  const std::size_t br = text.find_first_of("\r\n");
  if (br == std::string_view::npos) return "\r\n";
  if (text[br] == '\n') return "\n";
  return br + 1 < text.size() && text[br + 1] == '\n' ? "\r\n" : "\r";
}

bool EndsWithLineBreak(std::string_view text) { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }

}  // namespace

std::optional<std::int32_t> ParseDelphiInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  // Val takes "$", "x", "X", "0x" and "0X" as the prefixes of a hexadecimal number.
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    const char c = s[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v * base + d;
    // Hexadecimal texts may name the full 32-bit pattern, as Val accepts them.
    if (v > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
  }
  if (base == 10 && !negative && v > INT32_MAX) return std::nullopt;
  const auto u = static_cast<std::uint32_t>(v);
  const auto r = static_cast<std::int32_t>(negative ? 0u - u : u);
  return r;
}

// A file's text with its lines, as read once; the lines point into the text, which
// never moves. The status is the file's as it was read (for text held in memory, none).
struct TIniFile::TParsed {
  explicit TParsed(std::string text, const struct stat* st = nullptr) : Text(std::move(text)), Lines(Parse(Text)) {
    if (st) Status = *st;
  }
  const std::string Text;
  const std::vector<Line> Lines;
  std::optional<struct stat> Status;
};

namespace {

// Whether the file still is the one read: the same file, size and times. A file changed
// within the clock's tick of its reading might keep all of them, so one read that
// lately is read again.
bool Unchanged(const struct stat& was, const struct stat& now) {
  const auto same_time = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  if (was.st_dev != now.st_dev || was.st_ino != now.st_ino || was.st_size != now.st_size ||
      !same_time(was.st_mtim, now.st_mtim) || !same_time(was.st_ctim, now.st_ctim))
    return false;
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  return now.st_ctim.tv_sec + 2 < clock.tv_sec;
}

}  // namespace

TIniFile::TIniFile(std::filesystem::path path, TIniRead read) : path_(std::move(path)) {
  if (read == TIniRead::Once) HoldWrites();
}

TIniFile::~TIniFile() {
  try {
    Flush();
  } catch (...) {
  }
}

std::shared_ptr<const TIniFile::TParsed> TIniFile::ReadFile() const {
  struct stat st {};
  std::optional<std::string> text = ReadWholeFile(path_, kIniFileBound, &st);
  read_error_ = text ? 0 : errno;
  if (!text) return nullptr;
  return std::make_shared<const TParsed>(std::move(*text), &st);
}

void TIniFile::HoldWrites() {
  if (held_) return;
  THeld h;
  h.Read = ReadFile();
  h.ReadError = read_error_;
  h.Current = h.Read;
  held_ = std::move(h);
}

bool TIniFile::Flush() {
  if (!held_) return true;
  THeld h = std::move(*held_);
  held_.reset();
  if (!h.Written || (h.Read && h.Read->Text == h.Current->Text)) return true;
  // A file that is there but cannot be read is not written over with the keys held.
  if (!h.Read && h.ReadError != ENOENT) {
    errno = h.ReadError;
    return false;
  }
  return ReplaceFile(path_, h.Current->Text);
}

int TIniFile::ReadError() const { return held_ ? held_->ReadError : read_error_; }

const TIniFile::TParsed* TIniFile::Parsed() const {
  if (held_) return held_->Current.get();
  // Each call sees the file as it stands; one unchanged since its reading is not read again.
  struct stat st {};
  if (cached_ && ::stat(path_.c_str(), &st) == 0 && Unchanged(*cached_->Status, st)) return cached_.get();
  cached_ = ReadFile();
  return cached_.get();
}

bool TIniFile::Store(std::string text) {
  if (!held_) {
    cached_.reset();
    return ReplaceFile(path_, text);
  }
  held_->Current = std::make_shared<const TParsed>(std::move(text));
  held_->Written = true;
  return true;
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  const TParsed* p = Parsed();
  if (!p) return std::nullopt;
  const std::size_t k = FindKey(p->Lines, FindSection(p->Lines, section), key);
  if (k == SIZE_MAX) return std::nullopt;
  std::string v = Unquote(p->Lines[k].value);
  if (v.size() > kMaxReadLength) v.resize(kMaxReadLength);
  return v;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  if (auto v = Find(section, key)) return *v;
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  return std::string(def.substr(0, kMaxReadLength));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  const auto v = Find(section, key);
  if (!v) return def;
  return ParseDelphiInt(*v).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const {
  const TParsed* p = Parsed();
  return p && FindSection(p->Lines, section).found();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  const TParsed* p = Parsed();
  if (!p) return keys;
  const SectionRange r = FindSection(p->Lines, section);
  if (!r.found()) return keys;
  for (std::size_t i = r.first; i < r.last; ++i)
    if (p->Lines[i].kind == Line::kEntry) keys.emplace_back(p->Lines[i].name);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  const TParsed* p = Parsed();
  if (!p) return names;
  for (const Line& l : p->Lines)
    if (l.kind == Line::kSection) names.emplace_back(l.name);
  return names;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // Kept alive while its lines are used: the store below replaces it.
  const TParsed* read = Parsed();
  const std::shared_ptr<const TParsed> keep = held_ ? held_->Current : cached_;
  // A file that is there but cannot be read is not written over with one key.
  if (!read && !held_ && read_error_ != ENOENT) return false;
  static const std::vector<Line> kNoLines;
  std::string text = read ? read->Text : std::string();
  const std::vector<Line>& lines = read ? read->Lines : kNoLines;
  const std::string br = LineBreakOf(text);
  const SectionRange r = FindSection(lines, section);
  const std::size_t k = FindKey(lines, r, key);
  std::string entry = std::string(key) + "=" + std::string(value);
  if (k != SIZE_MAX) {
    // Keep the key as the file spells it.
    entry = std::string(lines[k].name) + "=" + std::string(value);
    text.replace(lines[k].begin, lines[k].end - lines[k].begin, entry);
  } else if (r.found()) {
    // After the last entry of the section (blank lines before the next section stay there).
    std::size_t after = r.header;
    for (std::size_t i = r.first; i < r.last; ++i)
      if (lines[i].kind != Line::kOther ||
          !Trim(std::string_view(read->Text).substr(lines[i].begin, lines[i].end - lines[i].begin)).empty())
        after = i;
    std::size_t at = lines[after].next;
    std::string ins = entry + br;
    if (at == text.size() && !text.empty() && !EndsWithLineBreak(text)) ins = br + ins;
    text.insert(at, ins);
  } else {
    std::string add;
    if (!text.empty() && !EndsWithLineBreak(text)) add += br;
    add += "[" + std::string(section) + "]" + br + entry + br;
    text += add;
  }
  return Store(std::move(text));
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  const TParsed* p = Parsed();
  if (!p) return true;
  const std::shared_ptr<const TParsed> keep = held_ ? held_->Current : cached_;
  const std::size_t k = FindKey(p->Lines, FindSection(p->Lines, section), key);
  if (k == SIZE_MAX) return true;
  std::string t = p->Text;
  t.erase(p->Lines[k].begin, p->Lines[k].next - p->Lines[k].begin);
  return Store(std::move(t));
}

bool TIniFile::EraseSection(std::string_view section) {
  const TParsed* p = Parsed();
  if (!p) return true;
  const std::shared_ptr<const TParsed> keep = held_ ? held_->Current : cached_;
  const SectionRange r = FindSection(p->Lines, section);
  if (!r.found()) return true;
  std::string t = p->Text;
  const std::size_t end = r.last < p->Lines.size() ? p->Lines[r.last].begin : t.size();
  t.erase(p->Lines[r.header].begin, end - p->Lines[r.header].begin);
  return Store(std::move(t));
}

}  // namespace tarnel
