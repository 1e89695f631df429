/*
 * Hands prepared reports to the installed preview host, and runs the last step of a writer: set
 * the title, prepare the pages, show them.
 */
#include "reports/texttable/report_preview.h"

namespace tarnel {

void ShowReportPreview(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form) {
  // With no host installed, the printer and the form are both destroyed here.
  if (TReportPreviewHost* host = ReportPreviewHost()) host->ShowReportPreview(std::move(printer), std::move(form));
}

void PrepareAndShowReport(std::unique_ptr<TQRTemplate> form, const std::string& title) {
  if (!form) return;
  form->QuickRep1.ReportTitle = title;
  std::unique_ptr<TQRPrinter> printer = form->QuickRep1.Prepare();
  ShowReportPreview(std::move(printer), std::move(form));
}

}  // namespace tarnel
