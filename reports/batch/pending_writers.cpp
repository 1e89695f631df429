/*
 * Defines the kind 2 writer as one that writes nothing and fails.
 */
#include "report_writers.h"

namespace tarnel {

bool TextDefectDiagReport(const std::string&, TZamer*) { return false; }

}  // namespace tarnel
