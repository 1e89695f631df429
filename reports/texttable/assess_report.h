#pragma once
// The assessment as a text table, for the preview and the text file; its content is
// reports/content/assess.h.
#include <array>
#include <string>
#include <vector>

#include "reports/content/assess.h"

namespace tarnel {

class TReplaceGroup;

// The table in code page 866, framed by the language's rule lines.
std::vector<std::string> AssessTableLines(const TZamerAssessment& a);
// The lines of the text file: product title, header, table.
std::vector<std::string> ZamerAssessTextLines(const TZamer& zamer);

// The text file (code page 866, CR LF), or its temporary into the group; False when it
// cannot be written. Conversion failures throw, so that the batch mode counts the
// report as failed.
bool TextZamerAssessReport(const std::string& path, TZamer* zamer, TReplaceGroup* group = nullptr);

// The preview writer, QRZamerAssessReport, is declared with the other kinds in
// preview_reports.h.

}  // namespace tarnel
