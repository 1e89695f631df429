#include "report_writers.h"

namespace tarnel {

bool TextZamerAssessReport(const std::string&, TZamer*) { return false; }
bool TextDefectDiagReport(const std::string&, TZamer*) { return false; }

}  // namespace tarnel
