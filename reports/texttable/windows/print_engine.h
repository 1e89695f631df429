#pragma once
// What the preview prints with: Qt's printing (QPrinter, the print dialog, the list of
// printers) in the print module TarnelPrint.so, which the program opens when a preview
// first asks for a printer, so that Qt PrintSupport is not loaded at every start. The
// pages are painted by the caller on the printer the module sets up.
#include <QPageSize>
#include <functional>
#include <string>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace tarnel {

// The printer set-up dialog's fields, in and out.
struct TPrinterChoice {
  std::string PrinterName;  // empty: the default printer
  bool Landscape = false;
  int Copies = 1;
  int PageCount = 1;  // in: the range the dialog offers
  enum class TRange { All, Selection, Pages };
  TRange Range = TRange::All;  // out, with the pages of a Pages range
  int FromPage = 0, ToPage = 0;
};

// The paper and title of a print job.
struct TPrintJob {
  QPageSize Paper;
  bool Landscape = false;
  std::string Title;  // UTF-8
  int Copies = 1;
};

class TPrintEngine {
 public:
  virtual ~TPrintEngine() = default;

  virtual bool PrintersAvailable() = 0;
  // The print dialog over parent; false when it was cancelled.
  virtual bool ChoosePrinter(QWidget* parent, TPrinterChoice& choice) = 0;
  // Sets the printer up for the job on full pages and has paint draw on it the copies
  // the printer does not make itself (one when it makes them all); paint's answer.
  virtual bool Print(QPrinter& printer, const TPrintJob& job,
                     const std::function<bool(QPagedPaintDevice& device, int copies)>& paint) = 0;
  // A high-resolution printer of that name (the default when empty) for print; the
  // name of the printer used, and print's answer.
  virtual bool PrintOn(const std::string& printer_name, const std::function<bool(QPrinter&)>& print,
                       std::string& used_name) = 0;
};

// The print module's one export: its engine, which lives as long as the module.
using TPrintEngineFn = TPrintEngine* (*)();
inline constexpr const char* kPrintEngineExport = "TarnelPrintEngine";
inline constexpr const char* kPrintModuleFileName = "TarnelPrint.so";

// The print module beside the running program, opened with the first call and kept for
// the rest of the run; nullptr when it cannot be loaded, and why (when given) then says
// what is missing.
TPrintEngine* ProgramPrintEngine(std::string* why = nullptr);

}  // namespace tarnel
