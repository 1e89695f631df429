#pragma once
// The plain-text report files of the batch mode: code-page-866 lines ended by CR LF.
#include <string>
#include <vector>

namespace tarnel {

// Creates or overwrites the file (a native path, no length limit) with the lines.
// False when the file could not be created or a write or the close failed.
bool WriteTextReportFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace tarnel
