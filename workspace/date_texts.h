#pragma once
// Texts of the date edits in the language's display form.
#include <string>

#include "plantdb/date_key.h"

namespace tarnel {

// Exactly 10 characters whose day, month and year places are blanks.
bool IsEmptyDateText(const std::string& text);
// The display text as a date value; 0 when it is no date.
TDateValue DisplayTextToDate(const std::string& text);
// Today the number of years back in the display form; 29 February becomes 28 February.
std::string YearsAgoDisplay(int years);

}  // namespace tarnel
