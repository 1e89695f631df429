#pragma once
// The text writers of batch kinds 1 and 2.
#include <string>

namespace tarnel {

class TZamer;

bool TextZamerAssessReport(const std::string& path, TZamer* zamer);
bool TextDefectDiagReport(const std::string& path, TZamer* zamer);

}  // namespace tarnel
