#include "platform/files/inifile.h"

#include <cerrno>
#include <climits>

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
    l.next = br == std::string_view::npos                                ? text.size()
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
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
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

bool EndsWithLineBreak(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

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
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * base + d;
    // Hexadecimal texts may name the full 32-bit pattern, as Val accepts them.
    if (v > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
  }
  if (base == 10 && !negative && v > INT32_MAX) return std::nullopt;
  const auto u = static_cast<std::uint32_t>(v);
  const auto r = static_cast<std::int32_t>(negative ? 0u - u : u);
  return r;
}

TIniFile::~TIniFile() {
  try {
    Flush();
  } catch (...) {
  }
}

void TIniFile::HoldWrites() {
  if (held_) return;
  THeld h;
  h.Read = ReadWholeFile(path_);
  h.Text = h.Read.value_or(std::string());
  held_ = std::move(h);
}

bool TIniFile::Flush() {
  if (!held_) return true;
  THeld h = std::move(*held_);
  held_.reset();
  if (!h.Written || (h.Read && *h.Read == h.Text)) return true;
  return ReplaceFile(path_, h.Text);
}

std::optional<std::string> TIniFile::Contents() const {
  if (!held_) return ReadWholeFile(path_);
  if (!held_->Read && !held_->Written) return std::nullopt;
  return held_->Text;
}

bool TIniFile::Store(std::string text) {
  if (!held_) return ReplaceFile(path_, text);
  held_->Text = std::move(text);
  held_->Written = true;
  return true;
}

std::optional<std::string> TIniFile::Find(std::string_view section, std::string_view key) const {
  const auto text = Contents();
  if (!text) return std::nullopt;
  const auto lines = Parse(*text);
  const std::size_t k = FindKey(lines, FindSection(lines, section), key);
  if (k == SIZE_MAX) return std::nullopt;
  std::string v = Unquote(lines[k].value);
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
  const auto text = Contents();
  return text && FindSection(Parse(*text), section).found();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  const auto text = Contents();
  if (!text) return keys;
  const auto lines = Parse(*text);
  const SectionRange r = FindSection(lines, section);
  if (!r.found()) return keys;
  for (std::size_t i = r.first; i < r.last; ++i)
    if (lines[i].kind == Line::kEntry) keys.emplace_back(lines[i].name);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  const auto text = Contents();
  if (!text) return names;
  for (const Line& l : Parse(*text))
    if (l.kind == Line::kSection) names.emplace_back(l.name);
  return names;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  std::optional<std::string> read = Contents();
  // A file that is there but cannot be read is not written over with one key.
  if (!read && !held_ && errno != ENOENT) return false;
  std::string text = std::move(read).value_or(std::string());
  const auto lines = Parse(text);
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
      if (lines[i].kind != Line::kOther || !Trim(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin)).empty())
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
  const auto text = Contents();
  if (!text) return true;
  const auto lines = Parse(*text);
  const std::size_t k = FindKey(lines, FindSection(lines, section), key);
  if (k == SIZE_MAX) return true;
  std::string t = *text;
  t.erase(lines[k].begin, lines[k].next - lines[k].begin);
  return Store(std::move(t));
}

bool TIniFile::EraseSection(std::string_view section) {
  const auto text = Contents();
  if (!text) return true;
  const auto lines = Parse(*text);
  const SectionRange r = FindSection(lines, section);
  if (!r.found()) return true;
  std::string t = *text;
  const std::size_t end = r.last < lines.size() ? lines[r.last].begin : t.size();
  t.erase(lines[r.header].begin, end - lines[r.header].begin);
  return Store(std::move(t));
}

}  // namespace tarnel
