/*
 * Turns the three '|'-separated source files into the reference tables. ReadSource reads
 * groups.txt, then elements.txt, then types.txt. That order is needed because CheckType looks up
 * each type's group and element codes among the records already accepted. A line with problems
 * adds "file:line: what" messages to errors and is left out while reading goes on, so one run
 * reports every mistake. WriteTables then turns each record list into bytes and writes the three
 * files.
 */
#include "tools/reftables/reftables_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files/file_io.h"
#include "platform/real48.h"
#include "platform/text/codepage.h"

namespace tarnel::reftables {
namespace {

// Strips blanks, tabs and carriage returns, so CRLF files read with getline give the same fields
// as LF files: "  ab \r" becomes "ab", and an all-blank line becomes empty.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A field in double quotes keeps its blanks (the lines of a scheme picture).
std::string Unquote(const std::string& field) {
  // Runs on an already trimmed field, so only quotes at both ends count; a lone '"' of size 1
  // stays as it is.
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field.substr(1, field.size() - 2);
  return field;
}

// Each '|' ends a field, so n bars give n+1 fields: "a||b" has an empty middle field and a
// trailing bar adds an empty last one. A '|' cannot stand inside a field, quoted or not.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type from = 0;
  while (true) {
    const auto at = line.find('|', from);
    fields.push_back(Unquote(Trim(line.substr(from, at == std::string::npos ? std::string::npos : at - from))));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return fields;
}

struct TLine {
  int Number;
  std::vector<std::string> Fields;
};

std::vector<TLine> ReadLines(const std::filesystem::path& path, std::vector<std::string>& errors) {
  std::vector<TLine> lines;
  std::ifstream in(path);
  if (!in) {
    errors.push_back(path.string() + ": cannot be read");
    return lines;
  }
  std::string line;
  // n counts every physical line, skipped ones included, so messages point at the real line of the
  // file.
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string t = Trim(line);
    // Only a '#' at the start of the trimmed line makes a comment; a later '#' stays part of a
    // field.
    if (t.empty() || t[0] == '#') continue;
    lines.push_back({n, SplitFields(t)});
  }
  return lines;
}

// A name for a table: UTF-8 to code page 866, every character representable.
bool OemText(const std::string& utf8, std::size_t width, std::string& out, std::string& why) {
  out = Utf8ToCp866(utf8);
  // Any '?' in the converted text beyond those already in the source is taken as a character the
  // code page lacks; genuine question marks are matched one for one.
  if (std::count(out.begin(), out.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
    why = "\"" + utf8 + "\" has characters that code page 866 lacks";
    return false;
  }
  // The width is checked on the converted bytes, one per character in code page 866, not on the
  // longer UTF-8 source.
  if (out.size() > width) {
    why = "\"" + utf8 + "\" is longer than " + std::to_string(width) + " characters";
    return false;
  }
  return true;
}

bool ReadNumber(const std::string& s, long double& out) {
  if (s.empty()) return false;
  // strtold sets errno only on a range error, so it is cleared first. The whole string must be
  // consumed: "12x" and "" are rejected, and so is an overflowing value.
  errno = 0;
  char* end = nullptr;
  out = std::strtold(s.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::string> CheckType(const TNssRec& rec, const TSourceTables& tables) {
  std::vector<std::string> problems;
  const TNssArray type(rec);
  const std::string why = type.Validate();
  // The checks below read counts and scheme strings through the array, so a failed Validate ends
  // the check with that one message.
  if (!why.empty()) return {why};
  const int points = type.PointCount();
  const int elements = type.ElementCount();
  const std::string& s0 = type.GetScheme(0);
  const std::string& s1 = type.GetScheme(1);
  if (!IsDigit(s0[0]) || !IsDigit(s0[1])) problems.push_back("scheme 0 must begin with two digits");

  // Returns everything after the first occurrence of the letter up to the end of the string. A
  // missing letter adds a problem and gives an empty section, so the size check after it usually
  // adds a second message.
  auto section = [&](const std::string& s, char letter, const char* what) -> std::string {
    const auto at = s.find(letter);
    if (at == std::string::npos) {
      problems.push_back(std::string("no '") + letter + "' section (" + what + ")");
      return {};
    }
    return s.substr(at + 1);
  };
  const std::string n = section(s0, 'n', "norm-class parameters");
  if (n.size() < 11 || !std::all_of(n.begin(), n.begin() + std::min<std::size_t>(11, n.size()), IsDigit))
    problems.push_back("the 'n' section needs 11 digits");
  // For a type of 4 points, 'f' must be followed by four characters, each '0' or '1', as in
  // "f1001"; only the first `points` characters are examined.
  const std::string f = section(s0, 'f', "foundation points");
  if (f.size() < static_cast<std::size_t>(points) ||
      !std::all_of(f.begin(), f.begin() + std::min<std::size_t>(points, f.size()),
                   [](char c) { return c == '0' || c == '1'; }))
    problems.push_back("the 'f' section needs a 0 or 1 per point");
  const std::string r = section(s0, 'r', "rule codes");
  if (r.size() < static_cast<std::size_t>(points) ||
      !std::all_of(r.begin(), r.begin() + std::min<std::size_t>(points, r.size()), IsDigit))
    problems.push_back("the 'r' section needs a digit per point");

  // Scheme 1 holds a count, a blank at index 1 and then one element digit per point from index 2.
  // With 2 elements, "2 1122" ties point 3 to element 2. '0' is accepted only for a type with no
  // elements.
  if (s1.size() < 2 + static_cast<std::size_t>(points) || s1[1] != ' ') {
    problems.push_back("scheme 1 needs the element count, a blank and an element digit per point");
  } else {
    for (int p = 0; p < points; ++p) {
      const char c = s1[2 + static_cast<std::size_t>(p)];
      if (!IsDigit(c) || c - '0' > elements || (elements > 0 && c == '0'))
        problems.push_back("point " + std::to_string(p + 1) + " names no element of the type");
    }
  }
  // Each element code must also be in elements.txt. Small letters are refused because section()
  // finds the first occurrence of a letter, and a small-letter code could be taken for the start
  // of a section.
  const std::string codes = type.GetElementCodes();
  if (elements > 0) {
    if (s1.find('d') == std::string::npos || codes.size() != static_cast<std::size_t>(elements))
      problems.push_back("the 'd' section needs a code per element");
    for (char c : codes) {
      const bool known = std::any_of(tables.Elements.begin(), tables.Elements.end(),
                                     [&](const TNaimRec& e) { return e.CodeChar() == c; });
      if (!known) problems.push_back(std::string("element code '") + c + "' is not in elements.txt");
      if (c >= 'a' && c <= 'z') problems.push_back("element codes must not be small letters (section letters)");
    }
  }
  // Shafts and supports: one digit per point, ended by a blank or '.'.
  auto digits_section = [&](char letter, int highest, const char* what, bool couplings) {
    std::string sec = section(s1, letter, what);
    int count = 0;
    bool last_was_digit = false;
    std::size_t i = 0;
    for (; i < sec.size() && sec[i] != ' ' && sec[i] != '.'; ++i) {
      const char c = sec[i];
      if (c >= '1' && c <= '9') {
        if (c - '0' > highest) problems.push_back(std::string(what) + " above " + std::to_string(highest));
        ++count;
        last_was_digit = true;
      } else if (couplings && c == 'm' && last_was_digit && count < points) {
        last_was_digit = false;
      } else {
        problems.push_back(std::string("unexpected '") + c + "' in the '" + letter + "' section");
      }
    }
    if (i == sec.size()) problems.push_back(std::string("the '") + letter + "' section must end with '.' or a blank");
    if (count != points) problems.push_back(std::string("the '") + letter + "' section needs a digit per point");
  };
  digits_section('z', 3, "shaft", true);
  digits_section('a', 6, "support", false);

  // The group is read back from the record, where it lies in scheme 0's slot, and it must be a
  // code already accepted from groups.txt.
  const std::string group = rec.Group();
  if (std::none_of(tables.Groups.begin(), tables.Groups.end(),
                   [&](const TGroupRec& g) { return g.Code.Get() == group; }))
    problems.push_back("group " + group + " is not in groups.txt");
  return problems;
}

TSourceTables ReadSource(const std::filesystem::path& dir, std::vector<std::string>& errors) {
  TSourceTables t;
  auto where = [](const std::filesystem::path& p, int line) {
    return p.filename().string() + ":" + std::to_string(line) + ": ";
  };

  const auto groups_path = dir / "groups.txt";
  for (const TLine& l : ReadLines(groups_path, errors)) {
    const std::string at = where(groups_path, l.Number);
    if (l.Fields.size() != 6) {
      errors.push_back(at + "a group needs code | name | period | c | b | a");
      continue;
    }
    TGroupRec g;
    std::string name, why;
    long double period = 0, c = 0, b = 0, a = 0;
    // The else-if chain reports only the first problem of a line. The period must be a whole
    // number of at least 1, so "30.5" and "0" both fail.
    if (l.Fields[0].empty() || l.Fields[0].size() > 3)
      errors.push_back(at + "a group code has 1 to 3 characters");
    else if (!OemText(l.Fields[1], 20, name, why))
      errors.push_back(at + why);
    else if (!ReadNumber(l.Fields[2], period) || period < 1 || period != static_cast<long long>(period))
      errors.push_back(at + "the period is a whole number of days");
    else if (!ReadNumber(l.Fields[3], c) || !ReadNumber(l.Fields[4], b) || !ReadNumber(l.Fields[5], a))
      errors.push_back(at + "c, b and a are numbers");
    else {
      g.Code.Set(l.Fields[0]);
      g.Name.Set(name);
      g.NominalPeriod.Set(static_cast<std::int32_t>(period));
      g.ModelC = ExtendedToReal48(c);
      g.ModelB = ExtendedToReal48(b);
      g.ModelA = ExtendedToReal48(a);
      t.Groups.push_back(g);
    }
  }

  const auto elements_path = dir / "elements.txt";
  for (const TLine& l : ReadLines(elements_path, errors)) {
    const std::string at = where(elements_path, l.Number);
    std::string name, why;
    // The code must be one byte, so a letter that takes several bytes in UTF-8 is refused.
    if (l.Fields.size() != 2 || l.Fields[0].size() != 1)
      errors.push_back(at + "an element needs a one-character code | name");
    else if (!OemText(l.Fields[1], 20, name, why))
      errors.push_back(at + why);
    else {
      TNaimRec e;
      e.Code.Set(l.Fields[0]);
      e.Name.Set(name);
      t.Elements.push_back(e);
    }
  }

  const auto types_path = dir / "types.txt";
  for (const TLine& l : ReadLines(types_path, errors)) {
    const std::string at = where(types_path, l.Number);
    // Key, code and group come first, then scheme 0 and scheme 1, then up to kSchemeStrings
    // schemes in all.
    if (l.Fields.size() < 5 || l.Fields.size() > 3 + kSchemeStrings) {
      errors.push_back(at + "a type needs key | code | group | scheme 0 | scheme 1 [| scheme 2 .. 7]");
      continue;
    }
    bool ok = true;
    // Unlike groups, every field check here runs: the comma operator records the message and
    // clears ok, so a single line can report several problems.
    if (l.Fields[0].empty() || l.Fields[0].size() > 3)
      errors.push_back(at + "a type key has 1 to 3 characters"), ok = false;
    if (l.Fields[1].size() != 1) errors.push_back(at + "a type code has one character"), ok = false;
    if (l.Fields[2].empty() || l.Fields[2].size() > 3)
      errors.push_back(at + "a group code has 1 to 3 characters"), ok = false;
    std::vector<std::string> schemes;
    for (std::size_t i = 3; i < l.Fields.size(); ++i) {
      // The picture lines are drawn with the box characters of code page 866.
      schemes.push_back(i < 5 ? l.Fields[i] : Utf8ToCp866(l.Fields[i]));
      if (schemes.back().size() > kSchemeWidth)
        errors.push_back(at + "scheme " + std::to_string(i - 3) + " is longer than 50 characters"), ok = false;
    }
    if (!ok) continue;
    // resize pads absent picture lines with empty strings, so every slot is written. The check
    // above keeps widest at most kSchemeWidth, so the margin cannot underflow. With width 50 and a
    // widest line of 30, each line gets 10 leading blanks and is padded to 50.
    if (schemes.size() > 2) {
      // The picture stands centred in the full width of its lines, which the reports
      // frame as a box of that width.
      schemes.resize(kSchemeStrings);
      std::size_t widest = 0;
      for (std::size_t i = 2; i < schemes.size(); ++i) widest = std::max(widest, schemes[i].size());
      const std::string margin((kSchemeWidth - widest) / 2, ' ');
      for (std::size_t i = 2; i < schemes.size(); ++i) {
        schemes[i] = margin + schemes[i];
        schemes[i].resize(kSchemeWidth, ' ');
      }
    }
    TNssRec rec;
    rec.SetKey(l.Fields[0]);
    rec.SetCode(l.Fields[1]);
    for (std::size_t i = 0; i < schemes.size(); ++i) rec.SetScheme(static_cast<int>(i), schemes[i]);
    rec.SetGroup(l.Fields[2]);  // after scheme 0: it lies inside scheme 0's slot
    // Only types already accepted are compared, so a key first used on a rejected line is not
    // reported as a duplicate.
    const auto dup =
        std::find_if(t.Types.begin(), t.Types.end(), [&](const TNssRec& r) { return r.Key() == rec.Key(); });
    if (dup != t.Types.end()) {
      errors.push_back(at + "type key " + rec.Key() + " is used twice");
      continue;
    }
    std::vector<std::string> problems = CheckType(rec, t);
    for (const std::string& p : problems) errors.push_back(at + "type " + rec.Key() + ": " + p);
    if (problems.empty()) t.Types.push_back(rec);
  }
  // An empty table is reported without a line number, since no line is at fault.
  if (t.Groups.empty()) errors.push_back("groups.txt: no group");
  if (t.Elements.empty()) errors.push_back("elements.txt: no element");
  if (t.Types.empty()) errors.push_back("types.txt: no type");
  return t;
}

bool WriteTables(const TSourceTables& tables, const std::filesystem::path& out_dir, std::string& error) {
  std::error_code ec;
  // A directory that cannot be made shows up as the first file that cannot be written.
  std::filesystem::create_directories(out_dir, ec);
  // All three byte images are built before anything is written. Writing stops at the first
  // failure, so tables written before it stay replaced.
  const std::pair<const char*, std::string> files[] = {
      {kNssFileName, RefTableBytes(tables.Types)},
      {kNaimFileName, RefTableBytes(tables.Elements)},
      {kGroupFileName, RefTableBytes(tables.Groups)},
  };
  for (const auto& [name, bytes] : files)
    if (!ReplaceFile(out_dir / name, bytes)) {
      error = (out_dir / name).string() + " cannot be written";
      return false;
    }
  return true;
}

}  // namespace tarnel::reftables
