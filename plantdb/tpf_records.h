#pragma once
// Byte images of the records of the plant files (signature "A222"): machine units in
// p01.tpf, measurement sections in vb.tpf and arch_vb.tpf, repairs in remont.tpf.
// Texts in these records are code page 866; the objects of the plant tree convert
// them on the way in and out.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "plantdb/norm_grade.h"
#include "platform/real48.h"
#include "platform/text/shortstring.h"

namespace tarnel {

constexpr int kMaxPoints = 14;      // measuring points of a machine type
constexpr int kDirections = 3;      // 1 vertical, 2 transverse, 3 axial
constexpr int kMaxElements = 6;     // element entries of a machine unit
constexpr char kDeletedMark = '*';  // byte 0 of a record the program skips

// State letters of code page 866.
constexpr std::uint8_t kStateGood = 0x95;        // Х: below 0.625 of the norm
constexpr std::uint8_t kStateAcceptable = 0x93;  // У: from 0.625 up to the norm
constexpr std::uint8_t kStateBad = 0x8D;         // Н: at or above the norm
// The letter of a grade, and the state mark of a letter: the grade's number, 0 for a
// byte that is no state letter.
constexpr std::uint8_t StateLetterOf(TNormGrade grade) {
  return grade == ngGood ? kStateGood : grade == ngAcceptable ? kStateAcceptable : kStateBad;
}
constexpr int StateMarkOf(std::uint8_t letter) {
  return letter == kStateGood ? ngGood : letter == kStateAcceptable ? ngAcceptable : letter == kStateBad ? ngBad : 0;
}

using TDateField = TCountedStr<8>;  // "YYYYMMDD", 8 blanks when unset
inline const std::string kBlankDate(8, ' ');

struct TMachineRec {
  std::uint8_t Deleted = 0;
  TCountedStr<3> Key;
  TCountedStr<39> ZehName;
  TCountedStr<3> GroupCode;
  TCountedStr<10> TechIndex1;
  TCountedStr<19> AgrName;
  TCountedStr<3> TypeKey;
  TCountedStr<14> NormClasses;
  TCountedStr<14> PointKinds;
  TLeInt32 Power;
  TLeInt32 EngineSpeed;
  TLeInt32 MechSpeed;
  TCountedStr<2> ShaftFund;                            // shaft direction ' ', 'X', 'Y'; foundation 'O', 'N', 'U'
  std::array<TCountedStr<16>, kMaxElements> Elements;  // code, then the name padded to 15
  TDateField StartDate;
  TDateField Reserved240;
  TLeInt16 CurZamerCount;
  TDateField FirstZamerDate;
  TDateField PrevZamerDate;
  TDateField LastZamerDate;
  TCountedStr<14> States;
  TDateField Reserved293;
  TDateField NextZamerDate;
  TDateField ReturnDate;
  TDateField WindowStart;
  TDateField ForecastDate;
  TLeInt32 WorkDays;
  TLeInt16 WorkPercent;
  TCountedStr<42> PointPercents;  // 14 right-aligned 3-character percents
  TLeInt32 Period;
  TReal48 PeriodRatio;
  TLeInt32 WorkDaysSinceReturn;
  TReal48 ModelC;
  TReal48 ModelB;
  TReal48 ModelA;
  TDateField Reserved419;
  TCountedStr<4> Reserved428;
  TLeInt32 NominalPeriod;
  TLeInt16 AllZamerCount;
  TLeInt32 PassportInt;
  TCountedStr<9> TechIndex2;
  std::array<std::uint8_t, 345> Unused{};

  // The technical index is one text of up to 19 characters stored as 10 + 9.
  std::string TechIndex() const;
  void SetTechIndex(std::string_view oem);

  char ShaftDir() const { return ShaftFund.chars[0]; }
  char Foundation() const { return ShaftFund.chars[1]; }
  // The percent of point i (1..14) from PointPercents; 0 when it is no number.
  int PointPercent(int point) const;
};

struct TZamerParams {
  TReal48 InletTemp;
  TReal48 OutletTemp;
  TReal48 OilTemp;
  TReal48 InletPressure;
  TReal48 OutletPressure;
  TReal48 Flow;
  TReal48 MotorPower;
  TReal48 MotorCurrent;
  TReal48 Voltage;
  TReal48 RotorSpeed;
  std::array<TReal48, kMaxPoints> BearingTemp;
  TReal48 Density;
  std::uint8_t FlowUnit = 0;  // 0..2
  std::array<std::uint8_t, 10> Unused{};
};

// Section markers of a measurement.
constexpr char kMarkerNoMore = 'N';
constexpr char kMarkerSecond = ' ';  // the foundation section follows
constexpr char kMarkerThird = '!';   // the excess section follows
constexpr char kMarkerBoth = '"';    // both follow, the foundation section first
constexpr char kMarkerFoundation = 'F';
constexpr char kMarkerExcess = 'E';

struct TZamerRec {
  std::uint8_t Deleted = 0;
  TCountedStr<3> Key;
  TDateField Date;
  TCountedStr<1> Marker;
  std::array<TReal48, kMaxPoints * kDirections> Values;
  TLeInt16 OnPercent;
  TCountedStr<22> Comment;
  std::uint8_t HasParams = 0;
  TZamerParams Params;
  std::array<std::uint8_t, 10> Unused{};

  // point 1..14, direction 1..3
  TReal48& Value(int point, int dir) { return Values[static_cast<std::size_t>((point - 1) * 3 + dir - 1)]; }
  const TReal48& Value(int point, int dir) const { return Values[static_cast<std::size_t>((point - 1) * 3 + dir - 1)]; }
  char MarkerChar() const { return Marker.len ? Marker.chars[0] : '\0'; }
  // For a main section: which further sections follow it in the file.
  bool HasFoundationSection() const { return MarkerChar() == kMarkerSecond || MarkerChar() == kMarkerBoth; }
  bool HasExcessSection() const { return MarkerChar() == kMarkerThird || MarkerChar() == kMarkerBoth; }
};

struct TRemontRec {
  std::uint8_t Deleted = 0;
  TCountedStr<3> Key;
  TDateField Date;
  TLeInt16 WorkPercent;
  TCountedStr<42> PointPercents;
  TLeInt32 WorkDays;
  TLeInt32 WorkDays2;
  TReal48 ModelA;
  TReal48 ModelB;
  TReal48 ModelC;
  TCountedStr<253> Text;   // lines separated by 0x0A
  TCountedStr<4> Quality;  // state letter and a 3-character percent, or 4 blanks
  TCountedStr<10> Service;
  std::array<std::uint8_t, 10> Unused{};
};

static_assert(sizeof(TMachineRec) == 798 && sizeof(TZamerRec) == 465 && sizeof(TRemontRec) == 365);
static_assert(offsetof(TMachineRec, Key) == 1 && offsetof(TMachineRec, ZehName) == 5);
static_assert(offsetof(TMachineRec, GroupCode) == 45 && offsetof(TMachineRec, TechIndex1) == 49);
static_assert(offsetof(TMachineRec, AgrName) == 60 && offsetof(TMachineRec, TypeKey) == 80);
static_assert(offsetof(TMachineRec, NormClasses) == 84 && offsetof(TMachineRec, PointKinds) == 99);
static_assert(offsetof(TMachineRec, Power) == 114 && offsetof(TMachineRec, EngineSpeed) == 118);
static_assert(offsetof(TMachineRec, MechSpeed) == 122 && offsetof(TMachineRec, ShaftFund) == 126);
static_assert(offsetof(TMachineRec, Elements) == 129 && offsetof(TMachineRec, StartDate) == 231);
static_assert(offsetof(TMachineRec, Reserved240) == 240 && offsetof(TMachineRec, CurZamerCount) == 249);
static_assert(offsetof(TMachineRec, FirstZamerDate) == 251 && offsetof(TMachineRec, PrevZamerDate) == 260);
static_assert(offsetof(TMachineRec, LastZamerDate) == 269 && offsetof(TMachineRec, States) == 278);
static_assert(offsetof(TMachineRec, Reserved293) == 293 && offsetof(TMachineRec, NextZamerDate) == 302);
static_assert(offsetof(TMachineRec, ReturnDate) == 311 && offsetof(TMachineRec, WindowStart) == 320);
static_assert(offsetof(TMachineRec, ForecastDate) == 329 && offsetof(TMachineRec, WorkDays) == 338);
static_assert(offsetof(TMachineRec, WorkPercent) == 342 && offsetof(TMachineRec, PointPercents) == 344);
static_assert(offsetof(TMachineRec, Period) == 387 && offsetof(TMachineRec, PeriodRatio) == 391);
static_assert(offsetof(TMachineRec, WorkDaysSinceReturn) == 397 && offsetof(TMachineRec, ModelC) == 401);
static_assert(offsetof(TMachineRec, ModelB) == 407 && offsetof(TMachineRec, ModelA) == 413);
static_assert(offsetof(TMachineRec, Reserved419) == 419 && offsetof(TMachineRec, Reserved428) == 428);
static_assert(offsetof(TMachineRec, NominalPeriod) == 433 && offsetof(TMachineRec, AllZamerCount) == 437);
static_assert(offsetof(TMachineRec, PassportInt) == 439 && offsetof(TMachineRec, TechIndex2) == 443);
static_assert(offsetof(TMachineRec, Unused) == 453);
static_assert(offsetof(TZamerRec, Date) == 5 && offsetof(TZamerRec, Marker) == 14);
static_assert(offsetof(TZamerRec, Values) == 16 && offsetof(TZamerRec, OnPercent) == 268);
static_assert(offsetof(TZamerRec, Comment) == 270 && offsetof(TZamerRec, HasParams) == 293);
static_assert(offsetof(TZamerRec, Params) == 294 && offsetof(TZamerRec, Unused) == 455);
static_assert(offsetof(TZamerRec, Params) + offsetof(TZamerParams, BearingTemp) == 354);
static_assert(offsetof(TZamerRec, Params) + offsetof(TZamerParams, Density) == 438);
static_assert(offsetof(TZamerRec, Params) + offsetof(TZamerParams, FlowUnit) == 444);
static_assert(offsetof(TRemontRec, Date) == 5 && offsetof(TRemontRec, WorkPercent) == 14);
static_assert(offsetof(TRemontRec, PointPercents) == 16 && offsetof(TRemontRec, WorkDays) == 59);
static_assert(offsetof(TRemontRec, WorkDays2) == 63 && offsetof(TRemontRec, ModelA) == 67);
static_assert(offsetof(TRemontRec, ModelB) == 73 && offsetof(TRemontRec, ModelC) == 79);
static_assert(offsetof(TRemontRec, Text) == 85 && offsetof(TRemontRec, Quality) == 339);
static_assert(offsetof(TRemontRec, Service) == 344 && offsetof(TRemontRec, Unused) == 355);
static_assert(std::is_trivially_copyable_v<TMachineRec> && std::is_trivially_copyable_v<TZamerRec> &&
              std::is_trivially_copyable_v<TRemontRec>);

// Byte images: records are read from and written to the files as they lie in memory.
// A full record is copied once into place, not zero-filled first.
template <class Rec>
Rec RecordFromBytes(std::string_view bytes) {
  if (bytes.size() >= sizeof(Rec)) {
    std::array<char, sizeof(Rec)> raw;
    std::memcpy(raw.data(), bytes.data(), sizeof(Rec));
    return std::bit_cast<Rec>(raw);
  }
  Rec r;
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof(Rec)));
  return r;
}
template <class Rec>
std::string RecordToBytes(const Rec& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof(Rec));
}

// File kinds of a plant directory and of the reference tables, in the order of the
// record-size table.
enum class TTpfKind { Machines = 1, Measurements = 2, Archive = 3, Repairs = 4, Groups = 5, Elements = 6 };

// Record sizes by file signature; an unknown signature reads with the "A222" sizes.
constexpr std::array<const char*, 4> kTpfSignatures = {"A101", "A201", "A202", "A222"};
constexpr const char* kCurrentSignature = "A222";
std::size_t TpfRecSize(std::string_view signature, TTpfKind kind);
bool IsKnownSignature(std::string_view signature);
// Brings one record of a plant file of the given signature to the "A222" layout in
// place; "A222", unknown signatures and the reference-table kinds stay as they are.
void UpgradeTpfRecord(TTpfKind kind, std::string_view signature, std::string& record);
// The reverse step, for the fixture builder: an "A222" record cut back to an older
// layout (what that layout cannot hold is lost).
void DowngradeTpfRecord(TTpfKind kind, std::string_view signature, std::string& record);

// A new machine record as the add-machine road starts it. Texts are code page 866.
struct TNewMachineValues {
  std::string Key;
  std::string ZehNameOem;
  std::string GroupCode;
  std::string TypeKey;
  std::string NextZamerDate;  // today, as a date text
  TReal48 ModelA, ModelB, ModelC;
  std::int32_t NominalPeriod = 0;
};
TMachineRec NewMachineRec(const TNewMachineValues& v);

// A new main measurement section; marker 'N', or the one announcing further sections.
TZamerRec NewZamerRec(std::string_view key, std::string_view date, std::int16_t on_percent, bool with_foundation,
                      bool with_excess);
// A new further section of the main section m: 'F' foundation or 'E' excess.
TZamerRec NewZamerSection(const TZamerRec& main, char marker);

// A new repair record with the passport snapshot of the machine; the text is set
// afterwards. The service is code page 866, cut to 10 characters.
TRemontRec NewRemontRec(const TMachineRec& machine, std::string_view date, std::string_view service_oem);
// Repair text: lines joined by 0x0A, cut to 253 characters.
void SetRemontText(TRemontRec& r, std::string_view joined_lines);

}  // namespace tarnel
