#pragma once
// The foundation diagnosis protocol for the preview; its content is
// reports/content/fund_diag.h. The verdict on the machine's vibration is "below" in
// Word and "at most" here, so a ratio of exactly 0.625 or 1 reads one grade apart.
#include <array>
#include <string>
#include <vector>

#include "reports/content/fund_diag.h"

namespace tarnel {

// The seven lines of the preview's values table (code page 866).
std::vector<std::string> FundValuesTableLines(const TZamerValues& values, const std::string& mask, int points);
// The summary of the preview (code page 866), section by section.
std::vector<std::string> FundPreviewLines(const TFundDiagResult& result, const TZamer& zamer);

void QRFundDiagReport(const TFundDiagResult* result, TZamer* zamer);

}  // namespace tarnel
