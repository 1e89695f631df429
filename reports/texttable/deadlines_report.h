#pragma once
// The deadline reports as text tables for the preview; their content is
// reports/content/deadlines.h.
#include <string>
#include <vector>

#include "reports/content/deadlines.h"

namespace tarnel {

// The preview's body memo, page by page (code page 866): the table head on every
// page, a rule between machines, the bottom frame at the end of each page.
std::vector<std::vector<std::string>> DeadlinesPreviewPages(const TDeadlinesReport& r);
// The line or two lines of one machine in the preview table.
std::vector<std::string> DeadlinesMachineLines(const TDeadlinesReport& r, const TAgregat& a);

}  // namespace tarnel
