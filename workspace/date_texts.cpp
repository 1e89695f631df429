#include "workspace/date_texts.h"

#include "plantdb/lang_texts.h"

namespace tarnel {

bool IsEmptyDateText(const std::string& t) {
  if (t.size() != 10) return false;
  for (const int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (t[static_cast<std::size_t>(i)] != ' ') return false;
  return true;
}

TDateValue DisplayTextToDate(const std::string& text) {
  if (!IsValidDisplayDate(text)) return 0;
  return ParseDateKey(DisplayToStoredDate(text));
}

}  // namespace tarnel
