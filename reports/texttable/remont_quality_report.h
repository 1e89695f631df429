#pragma once
// The repair quality protocol for the preview; its content is
// reports/content/remont_quality.h. The two writers rate a ratio of exactly 1
// apart: the Word values table counts it as state 3, the preview's as state 2.
#include <string>
#include <vector>

#include "reports/content/remont_quality.h"

namespace tarnel {

// The preview's values table of points first..last (code page 866) appended to
// lines; the worst state, 0 when first > last. A ratio of exactly 1 is state 2.
std::uint8_t QRValuesTable(int first, int last, const std::vector<Extended>& norms, std::vector<std::string>& lines,
                           const TZamer& zamer);
// The preview's body lines (code page 866).
std::vector<std::string> RemontQualityPreviewLines(const TZamer& before, const TZamer& after, const TRemont* remont);

void QRRemontQualityReport(TZamer* before, TZamer* after, TRemont* remont);

}  // namespace tarnel
