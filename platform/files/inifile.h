#pragma once
// INI files as Windows' GetPrivateProfileString/WritePrivateProfileString and
// Delphi's TIniFile treat them:
// - a line ends at LF, CR LF or a lone CR;
// - section and key names match case-insensitively (ASCII and Windows-1251 letters);
//   names passed in are stripped of surrounding blanks, for reading and writing;
// - blanks and tabs around section lines, keys and values are ignored; one pair of
//   matching quotes ('...' or "...") around a value is removed;
// - a section name ends at the first "]" of its line, or with the line when it has none;
// - the first of two equal keys in a section counts; a line without "=" is no key;
// - a line starting with ';' is a comment: it is no key and is kept when writing;
// - a read gives at most 2047 characters (the 2048-byte buffer of TIniFile.ReadString),
//   and a default loses its trailing blanks, as GetPrivateProfileString does;
// - a missing or unreadable file reads as empty, every lookup giving its default; so
//   does one larger than kIniFileBound, which no settings file comes near, and such a
//   file is not written over by held writes either;
// - writing a key replaces only that key's line, or adds "key=value" after the last
//   entry of its section, or adds the section at the end; every other byte of the file
//   stays as it was. New lines end as the file's first line does, in CR LF in a file
//   without any.
// Texts are bytes of the Windows code page. No call throws: writes return false when
// the file could not be written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// How often a TIniFile reads its file: for each call, or once when made (its reads
// then see the file as it was; writes are held as HoldWrites holds them).
// Each call then sees the file as it stands; a file that has not changed since it was
// read is not read and parsed again.
enum class TIniRead { EachCall, Once };

// Settings files are a few kilobytes; one past this is no settings file.
inline constexpr std::size_t kIniFileBound = std::size_t{4} << 20;

class TIniFile {
 public:
  explicit TIniFile(std::filesystem::path path, TIniRead read = TIniRead::EachCall);
  // Held writes still pending are flushed.
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::filesystem::path& FileName() const { return path_; }

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // TIniFile.ReadInteger: the whole value must be a decimal integer (or hexadecimal
  // after "$", "x", "X" or "0x"), otherwise the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // TIniFile.ReadBool: ReadInteger(..., ord(def)) <> 0.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Key names of a section in file order (TIniFile.ReadSection).
  std::vector<std::string> ReadSection(std::string_view section) const;
  std::vector<std::string> ReadSections() const;

  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  // TIniFile.WriteBool writes "1" or "0".
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool EraseSection(std::string_view section);

  // From here on writes are held in memory: the file is read once, reads and writes
  // see the held text, and Flush replaces the file once, only when the text differs
  // from what was read. Each write changes the same bytes as a direct write would.
  void HoldWrites();
  // Writes the held text when it changed and ends holding; false when it could not
  // be written (true when nothing was held or nothing changed).
  bool Flush();
  // Why the file last read as empty: the errno of its failed read (ENOENT: there is
  // none; EFBIG: larger than kIniFileBound or memory; ENOTSUP: no regular file), 0 when
  // it was read.
  int ReadError() const;

 private:
  struct TParsed;
  // The file read and parsed now; null when it cannot be read (read_error_ says why).
  std::shared_ptr<const TParsed> ReadFile() const;
  // The text to read: the held one, or the file's; null when there is none.
  const TParsed* Parsed() const;
  bool Store(std::string text);

  std::filesystem::path path_;
  struct THeld {
    std::shared_ptr<const TParsed> Read;     // as read when holding began
    std::shared_ptr<const TParsed> Current;  // with the writes held
    int ReadError = 0;
    bool Written = false;
  };
  std::optional<THeld> held_;
  mutable std::shared_ptr<const TParsed> cached_;  // the file as last read, outside holding
  mutable int read_error_ = 0;
};

// Delphi's StrToIntDef over a whole text: optional blanks in front, a sign, decimal
// digits, or hexadecimal after '$' or "0x"; anything else, or overflow, gives nothing.
std::optional<std::int32_t> ParseDelphiInt(std::string_view s);

}  // namespace tarnel
