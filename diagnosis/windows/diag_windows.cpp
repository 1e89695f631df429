/*
 * Opens each diagnosis window as a modal dialog on the stack, over the given parent or the active
 * window, so the window and the result it owns are freed when exec returns.
 */
#include "diagnosis/windows/diag_windows.h"

#include <QApplication>

#include "diagnosis/fund_diag.h"
#include "diagnosis/windows/diag_result_windows.h"

namespace tarnel {
namespace {

QWidget* ParentOr(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

}  // namespace

void ShowDefectDiagnosis(TZamer& zamer, QWidget* parent) {
  TShowDiagForm form(zamer, ParentOr(parent));
  form.exec();
}

void ShowFundDiagnosis(TZamer& zamer, std::unique_ptr<TFundDiagResult> result, QWidget* parent) {
  TOutFDForm form(zamer, std::move(result), ParentOr(parent));
  form.exec();
}

}  // namespace tarnel
