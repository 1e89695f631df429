#pragma once
// The rules of the repair dialogs without their windows: the new repair's last date
// and OK, the store of an edited repair, and the start-date query's OK.
#include <string>
#include <vector>

namespace tarnel {

class TMachine;
class TRemont;

// The empty text of a date edit: the display form of a date with blanks in place
// of its digits ("  .  .    " for day.month.year).
std::string EmptyDateEditText();
// The date of the machine's newest repair in display form, or the empty text.
std::string LastRepairText(const TMachine& machine);
// TNewRemontForm's OK: the new date valid and later than the last repair, and a
// service given.
bool NewRemontOkEnabled(const std::string& last_text, const std::string& new_text, const std::string& service);
// The repair services of the machine's plant, for the service combo.
std::vector<std::string> PlantRepairServices(const TMachine& machine);

// TViERForm's OK in edit mode.
void StoreRepairEdit(TRemont& remont, const std::string& service, const std::vector<std::string>& lines);

// TSARForm's OK: the text converts to a stored date that is a whole number and a
// real calendar date.
bool StartDateOkEnabled(const std::string& display);

}  // namespace tarnel
