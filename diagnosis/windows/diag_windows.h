#pragma once
// Openers of the two diagnosis windows, for the tree window, the measurement view and
// the old-data window, and the report services their report buttons call.
#include <functional>
#include <memory>

#include "diagnosis/diag_report_services.h"

class QWidget;

namespace tarnel {

class TZamer;
struct TDiagResult;
struct TFundDiagResult;

// The defect diagnosis window on the measurement, shown modally over the parent (the
// active window when none); it diagnoses when shown and frees its result on closing.
void ShowDefectDiagnosis(TZamer& zamer, QWidget* parent = nullptr);
// The foundation diagnosis window on the measurement and its result, which the
// window owns from now on; shown modally, then freed with the result.
void ShowFundDiagnosis(TZamer& zamer, std::unique_ptr<TFundDiagResult> result, QWidget* parent = nullptr);

}  // namespace tarnel
