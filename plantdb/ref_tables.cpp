/*
 * Reads the three reference tables, which are fixed-size binary records behind a four-byte
 * signature, and turns each machine-type record into a TNssArray whose scheme strings are cut into
 * counts and lettered sections. TNssRec keeps its texts as length-prefixed bytes at fixed offsets,
 * which Str and SetStr read and write. Load reads the type table first and keeps it sorted
 * case-insensitively by key, so FindNss can search it by halves with the same comparison. The
 * element and group tables are kept in file order and searched one by one. Validate uses the same
 * count readers as PointCount and ElementCount, so a type that passes it never makes them throw.
 */
#include "plantdb/ref_tables.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "plantdb/global_base.h"
#include "platform/files/file_io.h"
#include "platform/text/compare.h"

namespace tarnel {

std::string TNssRec::Str(std::size_t at, std::size_t width) const {
  // The byte at the offset holds the stored length. Clamping it to the field width keeps a corrupt
  // length from reading into the next field: a length byte of 9 on the 3-wide key still yields
  // only 3 characters.
  const std::size_t n = std::min<std::size_t>(b[at], width);
  return std::string(reinterpret_cast<const char*>(b.data()) + at + 1, n);
}

void TNssRec::SetStr(std::size_t at, std::size_t width, std::string_view s) {
  const std::size_t n = std::min(s.size(), width);
  b[at] = static_cast<std::uint8_t>(n);
  std::memcpy(b.data() + at + 1, s.data(), n);
}

namespace {

// Delphi's StrToInt over a short piece: leading blanks, then decimal digits only.
bool ReadDecimal(std::string_view s, int& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // Nothing, or only blanks, is no number. A blank after a digit also fails, so " 4" reads as 4
  // but "4 " does not.
  if (i == s.size()) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

int ReadPointCount(std::string_view scheme0) {
  int n = 0;
  // substr takes whatever is there, so a one-character scheme string is read as that character
  // alone, and an empty one gives -1.
  return ReadDecimal(scheme0.substr(0, 2), n) ? n : -1;
}

int ReadElementCount(std::string_view scheme1) {
  int n = 0;
  return ReadDecimal(scheme1.substr(0, 1), n) ? n : -1;
}

std::string SchemeSection(std::string_view scheme, char letter, std::size_t n) {
  const std::size_t p = scheme.find(letter);
  const std::size_t from = p == std::string_view::npos ? 0 : p + 1;
  // A letter in the last position leaves nothing after it, so the section is empty. For example,
  // "04f1234" with 'f' and n 4 starts at index 3 and gives "1234".
  if (from >= scheme.size()) return {};
  return std::string(scheme.substr(from, n));
}

TNssArray::TNssArray(const TNssRec& rec) : FKey(rec.Key()), FCode(rec.Code()), FGroup(rec.Group()) {
  for (int i = 0; i < kSchemeStrings; ++i) FScheme[static_cast<std::size_t>(i)] = rec.Scheme(i);
}

const std::string& TNssArray::GetScheme(int i) const {
  static const std::string kEmpty;
  return i >= 0 && i < kSchemeStrings ? FScheme[static_cast<std::size_t>(i)] : kEmpty;
}

int TNssArray::PointCount() const {
  const int n = ReadPointCount(FScheme[0]);
  if (n < 0) throw TRefTableError("machine type " + FKey + ": the point count is no number");
  return n;
}

int TNssArray::ElementCount() const {
  const int n = ReadElementCount(FScheme[1]);
  if (n < 0) throw TRefTableError("machine type " + FKey + ": the element count is no number");
  return n;
}

std::string TNssArray::GetPointMap() const {
  const std::string& s = FScheme[1];
  // The map starts at index 2, after the element count and one more character. It is as long as
  // the point count, and reading that count throws when scheme string 0 holds no number.
  if (s.size() < 3) return {};
  return s.substr(2, static_cast<std::size_t>(PointCount()));
}

std::string TNssArray::GetSectionN() const { return SchemeSection(FScheme[0], 'n', 11); }

std::string TNssArray::GetPointCodes() const {
  return SchemeSection(FScheme[0], 'f', static_cast<std::size_t>(PointCount()));
}

std::string TNssArray::GetElementCodes() const {
  return SchemeSection(FScheme[1], 'd', static_cast<std::size_t>(ElementCount()));
}

const TNaimRec* TNssArray::GetElementNaim(int i) const {
  const std::string codes = GetElementCodes();
  // i is 1-based, so 1 names the first element code. Zero, negatives, indexes past the codes and
  // an unset GlobalBase all give no record.
  if (i < 1 || static_cast<std::size_t>(i) > codes.size() || !GlobalBase) return nullptr;
  return GlobalBase->FindNaim(codes[static_cast<std::size_t>(i - 1)]);
}

bool TNssArray::HasShaftDir() const { return FScheme[1].find('v') != std::string::npos; }

std::string TNssArray::Validate() const {
  const int points = ReadPointCount(FScheme[0]);
  const int elements = ReadElementCount(FScheme[1]);
  // Point checks run before element checks, so a type wrong in both reports its points. Zero
  // elements pass.
  if (points < 0) return "the point count is no number";
  if (points < 1 || points > 14) return "the point count is not 1 to 14";
  if (elements < 0) return "the element count is no number";
  if (elements > 6) return "the element count is not 0 to 6";
  return {};
}

namespace {

template <class Rec>
std::string TableBytes(const std::vector<Rec>& recs) {
  std::string out(kRefTableSignature);
  // Records are written as their raw bytes with no end marker, so ReadTable derives the record
  // count from the file size alone.
  for (const Rec& r : recs) out.append(reinterpret_cast<const char*>(&r), sizeof(Rec));
  return out;
}

// The records of one table, each a full record not marked deleted; the small file is
// read whole in one go, without a stream.
template <class Rec>
std::vector<Rec> ReadTable(const std::filesystem::path& dir, const char* name) {
  // Tables of a few hundred records: one past this is no table.
  constexpr std::size_t kTableBound = std::size_t{16} << 20;
  const std::optional<std::string> data = ReadWholeFile(FindFileNoCase(dir, name), kTableBound);
  if (!data) throw TRefTableError(std::string(name) + " cannot be opened");
  if (data->size() < 4 || std::memcmp(data->data(), kRefTableSignature, 4) != 0)
    throw TRefTableError(std::string(name) + " has no reference table signature");
  std::vector<Rec> recs;
  const std::size_t count = (data->size() - 4) / sizeof(Rec);  // a cut record at the end is no record
  recs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* at = data->data() + 4 + i * sizeof(Rec);
    // A '*' in the first byte marks a deleted record. It is skipped but still takes its place in
    // the offsets of the records after it, and a table of only deleted records fails below.
    if (static_cast<std::uint8_t>(at[0]) == static_cast<std::uint8_t>('*')) continue;
    Rec r;
    std::memcpy(static_cast<void*>(&r), at, sizeof(Rec));
    recs.push_back(r);
  }
  if (recs.empty()) throw TRefTableError(std::string(name) + " holds no record");
  return recs;
}

}  // namespace

std::string RefTableBytes(const std::vector<TNssRec>& recs) { return TableBytes(recs); }
std::string RefTableBytes(const std::vector<TNaimRec>& recs) { return TableBytes(recs); }
std::string RefTableBytes(const std::vector<TGroupRec>& recs) { return TableBytes(recs); }

void TRefTables::Load(const std::filesystem::path& dir) {
  // All four containers are emptied first. If a read below throws, they keep what was loaded
  // before it, for example the types when the element table cannot be opened.
  Nss.clear();
  Naim.clear();
  Groups.clear();
  Unusable.clear();
  for (const TNssRec& rec : ReadTable<TNssRec>(dir, kNssFileName)) {
    auto type = std::make_unique<TNssArray>(rec);
    auto at = std::lower_bound(Nss.begin(), Nss.end(), type->GetKey(),
                               [](const auto& t, const std::string& k) { return AnsiCompareText(t->GetKey(), k) < 0; });
    // The duplicate check uses AnsiCompareText, so keys that differ only in case count as one key.
    if (at != Nss.end() && AnsiCompareText((*at)->GetKey(), type->GetKey()) == 0) continue;
    // This runs before Validate, so a later record of a rejected key is neither kept nor listed a
    // second time in Unusable.
    if (std::any_of(Unusable.begin(), Unusable.end(),
                    [&](const TUnusableType& u) { return AnsiCompareText(u.Key, type->GetKey()) == 0; }))
      continue;
    if (std::string why = type->Validate(); !why.empty()) {
      Unusable.push_back({type->GetKey(), std::move(why)});
      continue;
    }
    Nss.insert(at, std::move(type));
  }
  // Nothing more is read when no type passes, so Naim and Groups stay empty on this error.
  if (Nss.empty()) throw TRefTableError(std::string(kNssFileName) + " holds no usable machine type");
  for (const TNaimRec& rec : ReadTable<TNaimRec>(dir, kNaimFileName)) {
    auto item = std::make_unique<TNaimItem>();
    item->Rec = rec;
    Naim.push_back(std::move(item));
  }
  for (const TGroupRec& rec : ReadTable<TGroupRec>(dir, kGroupFileName)) {
    auto item = std::make_unique<TGroupItem>();
    item->Rec = rec;
    Groups.push_back(std::move(item));
  }
}

const TNssArray* TRefTables::FindNss(std::string_view key) const {
  auto at = std::lower_bound(Nss.begin(), Nss.end(), key,
                             [](const auto& t, std::string_view k) { return AnsiCompareText(t->GetKey(), k) < 0; });
  // This relies on Nss being in AnsiCompareText order as Load builds it, so the binary search and
  // Load must use the same comparison.
  if (at != Nss.end() && AnsiCompareText((*at)->GetKey(), key) == 0) return at->get();
  return nullptr;
}

const TNaimRec* TRefTables::FindNaim(char code) const {
  for (const auto& n : Naim)
    if (n->Rec.Code.len >= 1 && n->Rec.CodeChar() == code) return &n->Rec;
  return nullptr;
}

const TGroupItem* TRefTables::FindGroupItem(std::string_view code) const {
  for (const auto& g : Groups)
    if (g->Rec.Code.Get() == code) return g.get();
  return nullptr;
}

const TGroupRec* TRefTables::FindGroup(std::string_view code) const {
  const TGroupItem* g = FindGroupItem(code);
  return g ? &g->Rec : nullptr;
}

}  // namespace tarnel
