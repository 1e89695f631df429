#pragma once
// Date texts of the plant files ("YYYYMMDD") and date values (days since
// 30 December 1899, the fraction the time of day).
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace tarnel {

using TDateValue = double;

namespace date_key_detail {
// The date value of each month's first day and the month's length, for the years the
// files' dates fall in, made from the civil computation.
struct TMonthStart {
  std::int32_t FirstDay;
  std::int32_t Length;
};
constexpr int kTableFirstYear = 1900, kTableYears = 200;
extern const std::array<TMonthStart, kTableYears * 12> kMonthStarts;
// A year, month and day in range, of a year outside the table: 0 for no such day.
TDateValue DateOutsideTable(int year, int month, int day);
}  // namespace date_key_detail

// Characters 1-4 the year, 5-6 the month, 7-8 the day; 0 for anything that is no date.
// Dates are ordered and compared by these values everywhere, so a text that is no date
// ("2024XX01") comes before every date, in the child lists as in the states. Inline:
// the load parses the date of every record.
inline TDateValue ParseDateKey(std::string_view s) {
  using namespace date_key_detail;
  if (s.size() < 8) return 0;
  // All eight bytes digits at once: each byte's high half 3 and its low half no more
  // than 9 (a byte over 9 carries into its high half when 6 is added). A carry out of
  // a byte happens only from one that already fails.
  std::uint64_t w;
  std::memcpy(&w, s.data(), 8);
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  if (((w & kHigh) | (((w + 0x0606060606060606u) & kHigh) >> 4)) != 0x3333333333333333u) return 0;
  // The digits in pairs: each pair's byte the first digit times ten plus the second.
  std::uint64_t v = w - 0x3030303030303030u;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
  const int y = static_cast<int>(v & 0xFF) * 100 + static_cast<int>((v >> 16) & 0xFF);
  const int m = static_cast<int>((v >> 32) & 0xFF), d = static_cast<int>(v >> 48);
  if (y < 1 || m < 1 || m > 12 || d < 1) return 0;
  if (const unsigned row = static_cast<unsigned>(y - kTableFirstYear); row < kTableYears) {
    const TMonthStart& month = kMonthStarts[row * 12 + static_cast<unsigned>(m - 1)];
    return d > month.Length ? 0 : static_cast<TDateValue>(month.FirstDay + d - 1);
  }
  return DateOutsideTable(y, m, d);
}
// Bounds below and above every date value, for "no earlier" and "no later" neighbours.
constexpr TDateValue kBeforeEveryDate = -1;
constexpr TDateValue kAfterEveryDate = std::numeric_limits<TDateValue>::infinity();
// The date part, year zero-padded to 4 digits, month and day to 2.
std::string DateToKey(TDateValue value);
// The date as Delphi's date formatting writes it with the pattern: d, dd, m, mm, yy
// and yyyy are the day, month and year, every other character stands as it is; an
// empty pattern is "dd.mm.yyyy".
std::string FormatDateValue(TDateValue value, std::string_view pattern);
// An unset date: empty or blanks only.
inline bool IsBlankDateText(std::string_view d) { return d.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace tarnel
