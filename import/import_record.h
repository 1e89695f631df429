#pragma once
// The imported measurement: one record per measurement that an import brings in,
// held by the collector of that import in arrival order. The tree window's drop
// turns records into measurements of a machine unit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/shortstring.h"

namespace tarnel {

constexpr std::size_t kImportRecordSize = 209;
constexpr int kImportValues = 42;  // 14 points x 3 directions (V, P, O)

struct TImportRecord {
  std::int32_t Number = 0;
  std::uint8_t Day = 0, Month = 0;
  std::uint8_t Year = 0;  // only its value modulo 100 counts
  std::uint8_t HasKurtosis = 0;
  // Tenths of the measured value, point-major; 0 is no value.
  std::array<std::int16_t, kImportValues> Values{};
  std::array<std::int16_t, kImportValues> Kurtosis{};
  TCountedStr<32> Name;  // Windows code page
};

// The packed little-endian 209-byte image and back.
std::array<std::uint8_t, kImportRecordSize> PackImportRecord(const TImportRecord& r);
TImportRecord UnpackImportRecord(const std::uint8_t* bytes);

// Index of point p (1..14), direction d (1..3).
constexpr int ImportValueIndex(int point, int direction) { return 3 * (point - 1) + (direction - 1); }

// A measured value as tenths rounded half to even; false (nothing stored) for NaN,
// infinities and values whose tenths do not fit 0..32767.
bool ValueToTenths(double value, std::int16_t& tenths);

// The full year of a year byte: 96..99 are 19xx, the rest 20xx (of the byte mod 100).
int ImportFullYear(std::uint8_t year);
// The stored 8-character date text of the record (year rule applied).
std::string ImportDateText(const TImportRecord& r);
// True for a real calendar day of the record's month and full year.
bool ImportDateValid(int day, int month, int full_year);

// The import list's line of a record: texts 22/14 and 22/13, the number, the date
// in display form and the name in parentheses when there is one.
std::string ImportListLine(const TImportRecord& r);

// The collector window of one import (TIForm) and its records, in arrival order.
class TImportCollector {
 public:
  virtual ~TImportCollector() = default;
  std::vector<TImportRecord> Records;
};

}  // namespace tarnel
