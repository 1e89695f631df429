/*
 * Date edit text helpers: a blank-mask test, display text to date value through the stored form,
 * and a date some years before today.
 */
#include "workspace/date_texts.h"

#include <cstdio>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"

namespace tarnel {

bool IsEmptyDateText(const std::string& t) {
  if (t.size() != 10) return false;
  // Places 2 and 5 are not checked.
  for (const int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (t[static_cast<std::size_t>(i)] != ' ') return false;
  return true;
}

TDateValue DisplayTextToDate(const std::string& text) {
  if (!IsValidDisplayDate(text)) return 0;
  return ParseDateKey(DisplayToStoredDate(text));
}

std::string YearsAgoDisplay(int years) {
  const std::string stored = TodayStored();
  if (!IsValidDateStr(stored)) return TodayDisplay();
  const int year = std::stoi(stored.substr(0, 4)) - years;
  std::string md = stored.substr(4);
  // The stored text is year, then month and day; a leap day moves to the 28th, which every year
  // has.
  if (md == "0229") md = "0228";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", year);
  return StoredDateToDisplay(std::string(buf) + md);
}

}  // namespace tarnel
