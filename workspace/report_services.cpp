/*
 * Keeps the installed Word and preview report writers and the batch-mode function in file-local
 * pointers. Each getter returns null until its setter has run, and ChosenReportWriter reads
 * ReportsInWord at every call.
 */
#include "report_services.h"

#include "program_state.h"

namespace tarnel {
namespace {
TReportWriter* g_word = nullptr;
TReportWriter* g_preview = nullptr;
TBatchModeFn g_batch = nullptr;
}  // namespace

void SetReportWriters(TReportWriter* word, TReportWriter* preview) {
  g_word = word;
  g_preview = preview;
}
TReportWriter* WordReportWriter() { return g_word; }
TReportWriter* PreviewReportWriter() { return g_preview; }
TReportWriter* ChosenReportWriter() { return ReportsInWord ? g_word : g_preview; }

void SetBatchMode(TBatchModeFn run) { g_batch = run; }
TBatchModeFn BatchMode() { return g_batch; }

}  // namespace tarnel
