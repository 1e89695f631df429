#pragma once
// ShowReportPreview hands a prepared report and its template to a new preview
// window, shown without waiting. The program installs the window maker; without
// one (the batch mode, the tests) the report is dropped.
#include <memory>

#include "reports/texttable/report_pages.h"
#include "reports/texttable/report_template.h"

namespace tarnel {

class TReportPreviewHost {
 public:
  virtual ~TReportPreviewHost() = default;
  // The preview owns both from here on; form may be null (a loaded report file).
  virtual void ShowReportPreview(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form) = 0;
};

// The installed host; none: no preview is shown.
inline TReportPreviewHost*& ReportPreviewHost() {
  static TReportPreviewHost* host = nullptr;
  return host;
}

void ShowReportPreview(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form);

// Step 5 of every preview writer: the report title, Prepare, and the preview.
void PrepareAndShowReport(std::unique_ptr<TQRTemplate> form, const std::string& title);

}  // namespace tarnel
