#pragma once
// Drawing of prepared report pages: the preview's page view and the printer (and
// PDF) share it. Painting is in points; the caller's transform maps them to the device.
#include <QFont>
#include <filesystem>

#include "reports/texttable/report_pages.h"

class QPainter;
class QPaintDevice;
class QPrinter;

namespace tarnel {

// The font of a template font for a painter whose world unit is one point.
QFont ReportPageFont(TPageFont font, const QPaintDevice* device);
void PaintReportPage(QPainter& painter, const TReportPage& page, const TPageSetup& setup);

// Prints the report's page range and copies on a printer already set up; false
// when the printer cannot start.
bool PrintReport(const TQRPrinter& report, QPrinter& printer);
// Every page once, as a PDF file; false when it cannot be written.
bool SaveReportPdf(const TQRPrinter& report, const std::filesystem::path& path);

}  // namespace tarnel
