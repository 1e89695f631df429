#include "word_reports.h"

#include "lang_texts.h"
#include "ui_host.h"

namespace tarnel {

namespace {
void NotBuilt() { LangMessageDlg(LangText(1, 62), mtError, mbOK | mbHelp, 73); }

// A Boolean kind given no machine units has nothing to report and never starts Word.
bool ListReport(const TAgregatList& list) {
  if (list.empty()) return false;
  NotBuilt();
  return true;
}
}  // namespace

void WordPassportReport(TAgregat*) { NotBuilt(); }
bool WordZamerDeadlinesReport(TAgregatList list, bool, TDateValue) { return ListReport(list); }
bool WordRemontDeadlinesReport(TAgregatList list, bool, TDateValue) { return ListReport(list); }
bool WordMachineStatesReport(int, TAgregatList list, bool, TDateValue, TDateValue, TDateValue) {
  return ListReport(list);
}
void WordRepairServicesReport(const std::string&, TZavod*) { NotBuilt(); }
bool WordMachineListReport(TAgregatList list, bool, TDateValue, TDateValue) { return ListReport(list); }

}  // namespace tarnel
