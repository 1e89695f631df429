#include "report_preview.h"

namespace tarnel {

namespace {
TReportPreviewHost* g_preview_host = nullptr;
}

TReportPreviewHost* ReportPreviewHost() { return g_preview_host; }
void SetReportPreviewHost(TReportPreviewHost* host) { g_preview_host = host; }

void ShowReportPreview(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form) {
  if (g_preview_host) g_preview_host->ShowReportPreview(std::move(printer), std::move(form));
}

void PrepareAndShowReport(std::unique_ptr<TQRTemplate> form, const std::string& title) {
  if (!form) return;
  form->QuickRep1.ReportTitle = title;
  std::unique_ptr<TQRPrinter> printer = form->QuickRep1.Prepare();
  ShowReportPreview(std::move(printer), std::move(form));
}

}  // namespace tarnel
