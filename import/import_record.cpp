/*
 * Packs and unpacks the 209-byte little-endian image of an import record, and turns measured
 * values, year bytes and dates into their stored and displayed forms. Pack and Unpack mirror each
 * other offset for offset, so a layout change must be made in both.
 */
#include "import/import_record.h"

#include <cmath>
#include <cstring>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"

namespace tarnel {

namespace {

// Low byte first; a negative value keeps its two's complement bits, so -2 is stored as FE FF.
void Put16(std::uint8_t* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

std::int16_t Get16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Layout: number 0..3, day 4, month 5, year 6, kurtosis flag 7, values 8..91 (42 of 2 bytes),
// kurtosis 92..175, name length 176, name characters 177..208.
std::array<std::uint8_t, kImportRecordSize> PackImportRecord(const TImportRecord& r) {
  std::array<std::uint8_t, kImportRecordSize> b{};
  const auto n = static_cast<std::uint32_t>(r.Number);
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  b[4] = r.Day;
  b[5] = r.Month;
  b[6] = r.Year;
  b[7] = r.HasKurtosis;
  for (int k = 0; k < kImportValues; ++k) {
    Put16(&b[8 + 2 * static_cast<std::size_t>(k)], r.Values[static_cast<std::size_t>(k)]);
    Put16(&b[92 + 2 * static_cast<std::size_t>(k)], r.Kurtosis[static_cast<std::size_t>(k)]);
  }
  b[176] = r.Name.len;
  std::memcpy(&b[177], r.Name.chars.data(), r.Name.chars.size());
  return b;
}

TImportRecord UnpackImportRecord(const std::uint8_t* b) {
  TImportRecord r;
  r.Number = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                       static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
  r.Day = b[4];
  r.Month = b[5];
  r.Year = b[6];
  r.HasKurtosis = b[7];
  for (std::size_t k = 0; k < kImportValues; ++k) {
    r.Values[k] = Get16(&b[8 + 2 * k]);
    r.Kurtosis[k] = Get16(&b[92 + 2 * k]);
  }
  r.Name.len = b[176];
  std::memcpy(r.Name.chars.data(), &b[177], r.Name.chars.size());
  return r;
}

bool ValueToTenths(double value, std::int16_t& tenths) {
  if (!std::isfinite(value)) return false;
  const double t = std::nearbyint(value * 10.0);  // the default mode rounds halves to even
  // Rounding happens before the range test: -0.04 gives -0.4, which rounds to -0.0 and is stored
  // as 0, while 3276.75 gives 32767.5, which rounds to 32768 and is refused.
  if (!(t >= 0.0 && t <= 32767.0)) return false;
  tenths = static_cast<std::int16_t>(t);
  return true;
}

int ImportFullYear(std::uint8_t year) {
  const int y = year % 100;
  // For example, byte 95 is 2095, byte 96 is 1996, and byte 123 reduces to 23 and gives 2023.
  return y >= 96 ? 1900 + y : 2000 + y;
}

std::string ImportDateText(const TImportRecord& r) {
  // The year is reduced modulo 100 first, so Year bytes 23 and 123 give the same text.
  return DMYToDateStr(r.Day, r.Month, static_cast<std::uint8_t>(r.Year % 100));
}

bool ImportDateValid(int day, int month, int full_year) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = kDays[month - 1];
  // Gregorian rule: 1900 is not a leap year, 2000 is.
  const bool leap = (full_year % 4 == 0 && full_year % 100 != 0) || full_year % 400 == 0;
  if (month == 2 && leap) last = 29;
  return day <= last;
}

std::string ImportListLine(const TImportRecord& r) {
  std::string line =
      LangText(22, 14) + std::to_string(r.Number) + LangText(22, 13) + StoredDateToDisplay(ImportDateText(r));
  const std::string name = r.Name.Get();
  if (!name.empty()) line += " (" + name + ")";
  return line;
}

}  // namespace tarnel
