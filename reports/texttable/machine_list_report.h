#pragma once
// The machine list as a text table for the preview; its content is
// reports/content/machine_list.h.
#include <array>
#include <string>
#include <vector>

#include "reports/content/machine_list.h"

namespace tarnel {

// The two lines of a machine from the row template (code page 866).
std::array<std::string, 2> MachineListLines(const TMachineListRow& row);
// The preview's memo lines page by page (code page 866): a table per workshop under
// its title, a machine's two lines never split, a new page past 50 lines, and a new
// workshop on a new page once 40 lines are used.
std::vector<std::vector<std::string>> MachineListPreviewPages(const TMachineListReport& r);

}  // namespace tarnel
