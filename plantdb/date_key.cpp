/*
 * Converts between calendar dates, "YYYYMMDD" key texts and date values, where 1 January 1970 is
 * 25569. At compile time it fills a table holding each month's first date value and length for the
 * table's years. The header's inline parser uses that table and calls DateOutsideTable for any
 * other year. DateToKey turns a value back into key text, and FormatDateValue builds its output
 * from that key's digits.
 */
#include "plantdb/date_key.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tarnel {
namespace {

// Days from 1 January 1970 in the proleptic Gregorian calendar.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Moves January and February to the end of the previous year, so a leap day falls last in the
  // computed year.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Counts the day of a year that begins on 1 March, e.g. m=3, d=1 gives 0 and m=1, d=1 gives
  // (1530+2)/5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1 January 1970 come out as 0: y=1969, era=4, yoe=369, doe=135080,
  // 584388+135080-719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: splits a day count since 1970 into year, month and day.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Subtracting 146096 before dividing makes the division floor for days before the era start, so
  // doe stays in 0..146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

constexpr long long kEpochOffset = 25569;  // 1 January 1970 as a date value

constexpr bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

namespace date_key_detail {

// Made at compile time: a date may be parsed while other statics are made.
constinit const std::array<TMonthStart, kTableYears* 12> kMonthStarts = [] {
  // Entry (year-1900)*12 + month-1, e.g. February 1900 has length 28, because 1900 is divisible by
  // 100 but not by 400.
  std::array<TMonthStart, kTableYears * 12> table{};
  for (int y = 0; y < kTableYears; ++y)
    for (int m = 0; m < 12; ++m) {
      const int year = kTableFirstYear + y;
      table[static_cast<std::size_t>(y * 12 + m)] = {
          static_cast<std::int32_t>(DaysFromCivil(year, static_cast<unsigned>(m + 1), 1) + kEpochOffset),
          kMonthDays[m] + (m == 1 && IsLeap(year) ? 1 : 0)};
    }
  return table;
}();

TDateValue DateOutsideTable(int y, int m, int d) {
  // The caller has already checked m in 1..12 and d >= 1, so only a day past the month's end is
  // left to reject.
  if (d > kMonthDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0)) return 0;
  return static_cast<TDateValue>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kEpochOffset);
}

}  // namespace date_key_detail

std::string DateToKey(TDateValue value) {
  long long y;
  unsigned m, d;
  // floor drops the time of day; it also moves a negative fraction back to the earlier day.
  CivilFromDays(static_cast<long long>(std::floor(value)) - kEpochOffset, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld%02u%02u", y, m, d);
  return buf;
}

std::string FormatDateValue(TDateValue value, std::string_view pattern) {
  if (pattern.empty()) pattern = "dd.mm.yyyy";
  const std::string key = DateToKey(value);
  const int y = std::stoi(key.substr(0, 4)), m = std::stoi(key.substr(4, 2)), d = std::stoi(key.substr(6, 2));
  std::string out;
  char buf[16];
  for (std::size_t i = 0; i < pattern.size();) {
    // OR-ing in 0x20 makes "DD" and "dd" one run; characters that are not letters are only grouped
    // with their own repeats.
    const char c = static_cast<char>(pattern[i] | 0x20);
    std::size_t run = 1;
    while (i + run < pattern.size() && static_cast<char>(pattern[i + run] | 0x20) == c) ++run;
    // A run of three or more d or m is copied as literal text.
    if (c == 'd' && run <= 2) {
      std::snprintf(buf, sizeof buf, run == 2 ? "%02d" : "%d", d);
    } else if (c == 'm' && run <= 2) {
      std::snprintf(buf, sizeof buf, run == 2 ? "%02d" : "%d", m);
    } else if (c == 'y') {
      // "yyy" prints the full year, as "yyyy" does, and "y" prints two digits, as "yy" does; e.g.
      // "dd.mm.yyyy" on 5 March 2024 gives "05.03.2024".
      if (run >= 3)
        std::snprintf(buf, sizeof buf, "%04d", y);
      else
        std::snprintf(buf, sizeof buf, "%02d", y % 100);
    } else {
      // Keeps the pattern's own characters with their case.
      out.append(pattern.substr(i, run));
      i += run;
      continue;
    }
    out += buf;
    i += run;
  }
  return out;
}

}  // namespace tarnel
