#pragma once
// Date texts of the plant files ("YYYYMMDD") and date values (days since
// 30 December 1899, the fraction the time of day).
#include <limits>
#include <string>
#include <string_view>

namespace tarnel {

using TDateValue = double;

// Characters 1-4 the year, 5-6 the month, 7-8 the day; 0 for anything that is no date.
// Dates are ordered and compared by these values everywhere, so a text that is no date
// ("2024XX01") comes before every date, in the child lists as in the states.
TDateValue ParseDateKey(std::string_view date_text);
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
