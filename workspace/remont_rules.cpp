/*
 * Window-free rules for the repair dialogs: the blank date text, the newest repair's date, when
 * the new-repair and start-date OK buttons are enabled, and how an edited repair is stored. The
 * blank text also marks a machine without repairs, which NewRemontOkEnabled reads as last date 0.
 */
#include "workspace/remont_rules.h"

#include <algorithm>

#include "plantdb/lang_texts.h"
#include "plantdb/machine.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zavod.h"
#include "workspace/date_texts.h"

namespace tarnel {

// Keeps every separator of today's display form and blanks each digit, so the result has the same
// layout as the text of an empty date edit.
std::string EmptyDateEditText() {
  std::string t = TodayDisplay();
  for (char& c : t)
    if (c >= '0' && c <= '9') c = ' ';
  return t;
}

std::string LastRepairText(const TMachine& machine) {
  // A machine without repairs gets the blank text, which NewRemontOkEnabled then treats as date 0.
  if (machine.RemontCount() == 0) return EmptyDateEditText();
  // The newest repair is the last index; its date goes through the stored key form to reach the
  // display form.
  return StoredDateToDisplay(DateToKey(machine.GetRemontObj(machine.RemontCount() - 1)->GetDateValue()));
}

bool NewRemontOkEnabled(const std::string& last_text, const std::string& new_text, const std::string& service) {
  // A blank last text becomes 0, so any valid new date that converts above 0 can pass the
  // later-than test.
  const TDateValue last = last_text == EmptyDateEditText() ? 0 : DisplayTextToDate(last_text);
  // The service is trimmed first, so a service of blanks only keeps OK disabled.
  return IsValidDisplayDate(new_text) && DisplayTextToDate(new_text) > last && !TrimToWidth(service, 0).empty();
}

std::vector<std::string> PlantRepairServices(const TMachine& machine) {
  const TZavod* z = machine.GetZavod();
  return z ? z->GetRepairServices() : std::vector<std::string>{};
}

void StoreRepairEdit(TRemont& remont, const std::string& service, const std::vector<std::string>& lines) {
  remont.SetService(TrimToWidth(service, 0));
  remont.SetLines(lines);
}

bool StartDateOkEnabled(const std::string& display) {
  const std::string s = DisplayToStoredDate(display);
  // A blank edit converts to eight blanks, and an empty conversion is refused as well, both before
  // the digit check.
  if (s == std::string(8, ' ') || s.empty()) return false;
  // 31.02 would pass as a number and later make the day stepping run away.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) && IsValidDateStr(s);
}

}  // namespace tarnel
