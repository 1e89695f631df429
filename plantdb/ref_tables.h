#pragma once
// The reference tables of a language: machine types (nss.tpf), machine elements
// (naim_m.tpf) and type groups (gr_ob.tpf), and the machine-type object that cuts
// the scheme strings into their pieces. Texts are code page 866, as stored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plantdb/tree_node.h"
#include "platform/real48.h"
#include "platform/text/shortstring.h"

namespace tarnel {

constexpr const char* kRefTableSignature = "A101";
constexpr const char* kNssFileName = "nss.tpf";
constexpr const char* kNaimFileName = "naim_m.tpf";
constexpr const char* kGroupFileName = "gr_ob.tpf";
constexpr int kSchemeStrings = 8;
constexpr std::size_t kSchemeWidth = 50;

// One machine type, 496 bytes: mark, key s3 at 1, code s1 at 5, scheme string i
// (s50) at 7 + 62 i, group code s3 at 58 inside the first scheme slot.
struct TNssRec {
  std::array<std::uint8_t, 496> b{};

  std::string Key() const { return Str(1, 3); }
  std::string Code() const { return Str(5, 1); }
  std::string Group() const { return Str(58, 3); }
  std::string Scheme(int i) const { return Str(SchemeOffset(i), kSchemeWidth); }
  void SetKey(std::string_view s) { SetStr(1, 3, s); }
  void SetCode(std::string_view s) { SetStr(5, 1, s); }
  void SetGroup(std::string_view s) { SetStr(58, 3, s); }
  void SetScheme(int i, std::string_view s) { SetStr(SchemeOffset(i), kSchemeWidth, s); }
  static constexpr std::size_t SchemeOffset(int i) { return 7 + 62 * static_cast<std::size_t>(i); }

 private:
  std::string Str(std::size_t at, std::size_t width) const;
  void SetStr(std::size_t at, std::size_t width, std::string_view s);
};

struct TNaimRec {
  std::uint8_t Deleted = 0;
  TCountedStr<1> Code;
  TCountedStr<20> Name;
  char CodeChar() const { return Code.chars[0]; }
};

struct TGroupRec {
  std::uint8_t Deleted = 0;
  TCountedStr<3> Code;
  TCountedStr<20> Name;
  TLeInt32 NominalPeriod;  // days
  TReal48 ModelC;          // constant term
  TReal48 ModelB;          // linear coefficient
  TReal48 ModelA;          // quadratic coefficient
};

static_assert(sizeof(TNssRec) == 496 && sizeof(TNaimRec) == 24 && sizeof(TGroupRec) == 48);
static_assert(offsetof(TNaimRec, Name) == 3);
static_assert(offsetof(TGroupRec, Name) == 5 && offsetof(TGroupRec, NominalPeriod) == 26);
static_assert(offsetof(TGroupRec, ModelC) == 30 && offsetof(TGroupRec, ModelB) == 36 &&
              offsetof(TGroupRec, ModelA) == 42);

// A reference table that cannot be used; the program cannot start without it.
class TRefTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The element and group records as nodes of the machine-type tree carry them.
struct TNaimItem : TNodeObject {
  TNaimRec Rec;
};
struct TGroupItem : TNodeObject {
  TGroupRec Rec;
};

class TNssArray : public TNodeObject {
 public:
  explicit TNssArray(const TNssRec& rec);

  const std::string& GetKey() const { return FKey; }
  const std::string& GetCode() const { return FCode; }
  const std::string& GetGroup() const { return FGroup; }
  const std::string& GetScheme(int i) const;

  // Characters 1-2 of scheme string 0, and character 1 of scheme string 1, as
  // decimal numbers; TRefTableError when they are no digits.
  int PointCount() const;
  int ElementCount() const;
  std::string GetPointMap() const;
  std::string GetSectionN() const;
  std::string GetPointCodes() const;
  std::string GetElementCodes() const;
  // The element record of the i-th (1-based) element code, none when unknown.
  const TNaimRec* GetElementNaim(int i) const;
  bool HasShaftDir() const;

  // Empty when the type can be used; otherwise why not (counts out of range or no
  // digits, which would make readers run past the 14 points or 6 elements).
  std::string Validate() const;

 private:
  std::string FKey;
  std::string FCode;
  std::string FGroup;
  std::array<std::string, kSchemeStrings> FScheme;
};

// The counts written at the head of the scheme strings, as Delphi's StrToInt reads
// them (blanks before the digits, so " 4" is 4): the point count in characters 1-2 of
// scheme string 0, the element count in character 1 of scheme string 1; -1 when they
// are no number. Every reader of the counts goes through these two.
int ReadPointCount(std::string_view scheme0);
int ReadElementCount(std::string_view scheme1);

// The piece of a scheme string after the first occurrence of the letter, at most n
// characters; a missing letter reads from the start.
std::string SchemeSection(std::string_view scheme, char letter, std::size_t n);

// Writing of the three tables (the table compiler, and tests).
std::string RefTableBytes(const std::vector<TNssRec>& recs);
std::string RefTableBytes(const std::vector<TNaimRec>& recs);
std::string RefTableBytes(const std::vector<TGroupRec>& recs);

// A machine type of the table that fails its check.
struct TUnusableType {
  std::string Key;
  std::string Why;
};

// The three tables as read from one language directory.
struct TRefTables {
  std::vector<std::unique_ptr<TNssArray>> Nss;      // by key, case-insensitive; first of a key wins
  std::vector<std::unique_ptr<TNaimItem>> Naim;     // file order
  std::vector<std::unique_ptr<TGroupItem>> Groups;  // file order
  // Types that fail their check are left out of Nss, so that only their machines
  // stay unloaded (and are carried as stored); a later record of their key is
  // ignored as for any type.
  std::vector<TUnusableType> Unusable;

  // Reads and checks the tables; TRefTableError on a missing file, a wrong
  // signature, an empty table or a table without one usable type.
  void Load(const std::filesystem::path& dir);
  const TNssArray* FindNss(std::string_view key) const;
  const TNaimRec* FindNaim(char code) const;
  const TGroupRec* FindGroup(std::string_view code) const;
  const TGroupItem* FindGroupItem(std::string_view code) const;
};

}  // namespace tarnel
