#include "word_reports.h"

#include "lang_texts.h"
#include "ui_host.h"

namespace tarnel {

bool OpenWordReport() {
  // No word processor is driven yet: the path of a Word that cannot be started.
  LangMessageDlg(LangText(1, 62), mtError, mbOK | mbHelp, 73);
  return false;
}

namespace {
// A Boolean kind given no machine units has nothing to report and never starts Word.
bool ListReport(const TAgregatList& list) {
  if (list.empty()) return false;
  OpenWordReport();
  return true;
}
}  // namespace

void WordPassportReport(TAgregat*) { OpenWordReport(); }
void WordZamerAssessReport(TZamer*) { OpenWordReport(); }
void WordDefectDiagReport(const TDiagResult*, TZamer*) { OpenWordReport(); }
void WordFundDiagReport(const TFundDiagResult*, TZamer*) { OpenWordReport(); }
void WordRemontQualityReport(TZamer*, TZamer*, TRemont*) { OpenWordReport(); }
bool WordZamerDeadlinesReport(TAgregatList list, bool, TDateValue) { return ListReport(list); }
bool WordRemontDeadlinesReport(TAgregatList list, bool, TDateValue) { return ListReport(list); }
bool WordMachineStatesReport(int, TAgregatList list, bool, TDateValue, TDateValue, TDateValue) {
  return ListReport(list);
}
void WordRepairServicesReport(const std::string&, TZavod*) { OpenWordReport(); }
bool WordMachineListReport(TAgregatList list, bool, TDateValue, TDateValue) { return ListReport(list); }

}  // namespace tarnel
