// Printing on Qt PrintSupport: the print module's content (TarnelPrint.so).
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <type_traits>

#include "reports/texttable/windows/print_engine.h"

namespace tarnel {
namespace {

// The engine the print module exports: each call works on the QPrinter it is given, or on one of
// its own that lives only for that call.
class TQtPrintEngine : public TPrintEngine {
 public:
  bool PrintersAvailable() override { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

  // Sets a high-resolution printer up from the caller's choice and opens the dialog on it. The
  // dialog allows pages 1 to PageCount and starts with every page chosen; copies, name,
  // orientation and range are read back only when the user accepts.
  bool ChoosePrinter(QWidget* parent, TPrinterChoice& choice) override {
    QPrinter printer(QPrinter::HighResolution);
    if (!choice.PrinterName.empty()) printer.setPrinterName(QString::fromStdString(choice.PrinterName));
    printer.setPageOrientation(choice.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(choice.Copies);
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintSelection |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, choice.PageCount);
    dialog.setFromTo(1, choice.PageCount);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    // A cancelled dialog returns here, so choice keeps exactly what the caller passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    choice.Copies = printer.copyCount();
    choice.PrinterName = printer.printerName().toStdString();
    choice.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // FromPage and ToPage are written only for a page range; after All or Selection they keep
    // whatever values they had on input.
    switch (dialog.printRange()) {
      case QAbstractPrintDialog::Selection:
        choice.Range = TPrinterChoice::TRange::Selection;
        break;
      case QAbstractPrintDialog::PageRange:
        choice.Range = TPrinterChoice::TRange::Pages;
        choice.FromPage = dialog.fromPage();
        choice.ToPage = dialog.toPage();
        break;
      // Any other range the dialog reports is taken as the whole report.
      default:
        choice.Range = TPrinterChoice::TRange::All;
    }
    return true;
  }

  bool Print(QPrinter& printer, const TPrintJob& job,
             const std::function<bool(QPagedPaintDevice&, int)>& paint) override {
    // With a full page the painter's origin is the paper's corner, not the printable area's.
    printer.setFullPage(true);
    printer.setPageSize(job.Paper);
    printer.setPageOrientation(job.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(QString::fromStdString(job.Title));
    printer.setCopyCount(job.Copies);
    // A printer that makes copies itself gets one pass from paint. For example, 3 copies on a
    // printer without that support reach paint as 3, and the caller must draw them all.
    return paint(printer, printer.supportsMultipleCopies() ? 1 : job.Copies);
  }

  // The printer exists only during print, so print must finish its job before it returns.
  bool PrintOn(const std::string& printer_name, const std::function<bool(QPrinter&)>& print,
               std::string& used_name) override {
    QPrinter printer(QPrinter::HighResolution);
    if (!printer_name.empty()) printer.setPrinterName(QString::fromStdString(printer_name));
    const bool ok = print(printer);
    // The name is read after print has run, so it reports any printer that print chose in the
    // meantime.
    used_name = printer.printerName().toStdString();
    return ok;
  }
};

}  // namespace
}  // namespace tarnel

// C linkage and default visibility keep this symbol findable by the unmangled name in
// kPrintEngineExport. The engine is created on the first call and the same one is returned each
// time.
extern "C" __attribute__((visibility("default"))) tarnel::TPrintEngine* TarnelPrintEngine() {
  static tarnel::TQtPrintEngine engine;
  return &engine;
}

// Fails the build if this export stops matching TPrintEngineFn, the type the loader casts the
// symbol to.
static_assert(std::is_same_v<decltype(&TarnelPrintEngine), tarnel::TPrintEngineFn>);
