#pragma once
// The machine states report as a text table for the preview; its content is
// reports/content/machine_states.h.
#include <string>
#include <vector>

#include "reports/content/machine_states.h"

namespace tarnel {

// The text table's lines of one machine, as copied from the row buffer (code page 866).
std::vector<std::string> MachineStatesRowLines(const TMachineStatesReport& r, const TStatesRow& row);
// The text table page by page: the head on every page, a separator after each row,
// a page break inside a row when the page is full, the bottom border on every page.
std::vector<std::vector<std::string>> MachineStatesPages(const TMachineStatesReport& r);

}  // namespace tarnel
