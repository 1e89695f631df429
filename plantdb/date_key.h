#pragma once
// Date texts of the plant files ("YYYYMMDD") and date values (days since
// 30 December 1899, the fraction the time of day).
#include <string>
#include <string_view>

namespace tarnel {

using TDateValue = double;

// Characters 1-4 the year, 5-6 the month, 7-8 the day; 0 for anything that is no date.
TDateValue ParseDateKey(std::string_view date_text);
// The date part, year zero-padded to 4 digits, month and day to 2.
std::string DateToKey(TDateValue value);
// An unset date: empty or blanks only.
inline bool IsBlankDateText(std::string_view d) { return d.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace tarnel
