#pragma once
// The repair services report as a text table for the preview; its content is
// reports/content/repair_services.h.
#include <string>
#include <vector>

#include "reports/content/repair_services.h"

namespace tarnel {

// The preview's memo lines page by page (code page 866).
std::vector<std::vector<std::string>> RepairServicesPreviewPages(const TRepairServicesReport& r);
// The two lines of a repair from the row template.
std::vector<std::string> RepairServiceLines(const TRepairServiceRow& row);

}  // namespace tarnel
