#pragma once
// The report preview window: one prepared report, paged, zoomed, printed and saved
// as a report file (".qrp"), as code-page-866 text (".txt") or as PDF. It owns the report
// and its template and frees both when it closes. Held arrow and page keys act
// every 100 ms while they are down.
#include <QAbstractScrollArea>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <set>

#include "reports/texttable/report_pages.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/report_template.h"

class QMenu;
class QPrinter;
class QToolButton;

namespace tarnel {

class TPrintEngine;

// The page view: one page at a zoom, scrolled.
class TQRPreview : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class TZoomMode { Percent, FitPage, PageWidth };
  explicit TQRPreview(QWidget* parent = nullptr);

  void SetReport(const TQRPrinter* report);
  int PageNumber() const { return FPageNumber; }
  void SetPageNumber(int page);
  int Zoom() const { return FZoom; }
  void SetZoom(int percent);
  void ZoomToFit();
  void ZoomToWidth();
  // Fit and width modes follow the size of the view.
  void RecalcZoom();
  // The page's size in pixels at the current zoom.
  QSize PagePixels() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  double PixelsPerPoint(int zoom) const;
  void UpdateScrollBars();

  const TQRPrinter* FReport = nullptr;
  int FPageNumber = 1;
  int FZoom = 100;
  TZoomMode FMode = TZoomMode::Percent;
};

class TPreviewWnd : public QWidget {
  Q_OBJECT
 public:
  TPreviewWnd(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form, QWidget* parent = nullptr);
  ~TPreviewWnd() override;

  TQRPrinter* Report() const { return FPrinter.get(); }
  TQRPreview* Preview;
  QToolButton *sbZoomToFit, *sbZoomTo100, *sbZoomToWidth;
  QToolButton *sbFirstPage, *sbPrevPage, *sbNextPage, *sbLastPage;
  QToolButton *sbPrntSetup, *sbPrint, *sbSave;
  QMenu* PopupActionBarEx1;
  QTimer Timer1;

  void UpdateButtons();
  void sbZoomClick(int tag);
  void sbGoToClick(int tag);
  // One tick of the held-key poll.
  void Timer1Timer();
  void sbPrintSetupClick();
  void sbPrintClick();
  void sbSaveClick();
  // Prints the page range and copies of the report on a printer set up by the caller.
  bool Print(QPrinter& printer);
  // Filter 1 writes the report file, filter 2 the text, filter 3 every page as PDF; a
  // name without an extension gets ".qrp", ".txt" or ".pdf". The name written, empty
  // on failure.
  QString SaveReportAs(const QString& name, int filter_index);
  // The report file and text filters; the save dialog offers PdfFilter after them.
  static QString SaveDialogFilter();
  static QString PdfFilter();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool HandleKey(QKeyEvent* e, bool press);
  // The print module, or nullptr after a message saying why it is missing.
  TPrintEngine* PrintEngineOrMessage();
  std::unique_ptr<TQRPrinter> FPrinter;
  std::unique_ptr<TQRTemplate> FForm;
  std::set<int> FHeldKeys;
};

// Shows a new preview maximised, in front and with the focus; opened from a modal
// dialog it stays usable above the dialog and comes to the front when the dialog goes.
void ShowPreviewInFront(TPreviewWnd* w);
// Raises and activates a window (restored when minimised).
void BringToFront(QWidget* w);

// The program's ShowReportPreview: a new preview window, maximised, not modal.
class TQtReportPreviewHost : public TReportPreviewHost {
 public:
  void ShowReportPreview(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form) override;
};

// Opens a saved report file in a new preview window; nullptr when it cannot be read.
TPreviewWnd* OpenReportFile(const QString& path);

}  // namespace tarnel
