#include "preview_reports.h"

#include "report_form.h"

namespace tarnel {

// The kinds' own writers take the place of these as they are built.
namespace {
bool ListReport(const TAgregatList& list) {
  if (list.empty()) return false;
  ShowTemplateNotCreated();
  return true;
}
}  // namespace

void QRPassportReport(TAgregat*) { ShowTemplateNotCreated(); }
bool QRZamerDeadlinesReport(TAgregatList list, bool, TDateValue) { return ListReport(list); }
bool QRRemontDeadlinesReport(TAgregatList list, bool, TDateValue) { return ListReport(list); }
bool QRMachineStatesReport(int, TAgregatList list, bool, TDateValue, TDateValue, TDateValue) {
  return ListReport(list);
}
void QRRepairServicesReport(const std::string&, TZavod*) { ShowTemplateNotCreated(); }
bool QRMachineListReport(TAgregatList list, bool, TDateValue, TDateValue) { return ListReport(list); }

}  // namespace tarnel
