#include "diag_windows.h"

#include <QApplication>

#include "diag_forms.h"
#include "fund_diag.h"

namespace tarnel {
namespace {

TDiagReportServices& Services() {
  static TDiagReportServices s;
  return s;
}

QWidget* ParentOr(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

}  // namespace

void SetDiagReportServices(TDiagReportServices services) { Services() = std::move(services); }
const TDiagReportServices& DiagReportServices() { return Services(); }

void ShowDefectDiagnosis(TZamer& zamer, QWidget* parent) {
  TShowDiagForm form(zamer, ParentOr(parent));
  form.exec();
}

void ShowFundDiagnosis(TZamer& zamer, std::unique_ptr<TFundDiagResult> result, QWidget* parent) {
  TOutFDForm form(zamer, std::move(result), ParentOr(parent));
  form.exec();
}


}  // namespace tarnel
