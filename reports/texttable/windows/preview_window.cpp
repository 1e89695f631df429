/*
 * Shows a prepared report in a window. TQRPreview is a scroll area that paints one page at a zoom,
 * either a fixed percentage or recomputed from the viewport to fit the page or its width.
 * TPreviewWnd owns the prepared pages and the template, and its toolbar drives zoom, paging,
 * printer set-up, printing and saving. Arrow and page keys, whether pressed on the window or on
 * the preview, are recorded as held. A 100 ms timer then takes one scroll or page step per tick.
 * ShowPreviewInFront and TFrontAfterModal let a preview opened from a modal dialog take input and
 * come to the front when the dialog goes.
 */
#include "reports/texttable/windows/preview_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "platform/windows/desktop_opener.h"
#include "reports/texttable/windows/page_painter.h"
#include "reports/texttable/windows/print_engine.h"

namespace tarnel {

namespace {
constexpr int kPageMargin = 10;  // pixels of grey around the page
constexpr int kHelpContext = 32;

QString LangQ(int g, int i) { return AnsiToQString(LangText(g, i)); }
}  // namespace

// ---- TQRPreview

TQRPreview::TQRPreview(QWidget* parent) : QAbstractScrollArea(parent) {
  // The preview keeps keyboard focus, and the window filters its keys.
  setFocusPolicy(Qt::StrongFocus);
  // The dark background is what shows around and beside the white page.
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  // The step, in pixels, that each timer tick moves while an arrow key is held.
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

// Always returns to page 1. A null report leaves the view empty, because paintEvent draws nothing
// then.
void TQRPreview::SetReport(const TQRPrinter* report) {
  FReport = report;
  FPageNumber = 1;
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::SetPageNumber(int page) {
  if (!FReport) return;
  // With 3 pages, page 5 becomes 3 and page 0 becomes 1; with no pages it stays 1. Each new page
  // is shown from its top.
  FPageNumber = std::clamp(page, 1, std::max(1, FReport->PageCount()));
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

// Example: zoom 100 at 96 dpi gives 1.333 pixels per point.
double TQRPreview::PixelsPerPoint(int zoom) const { return zoom / 100.0 * logicalDpiY() / 72.0; }

QSize TQRPreview::PagePixels() const {
  if (!FReport) return {};
  const double s = PixelsPerPoint(FZoom);
  return {qRound(FReport->Page.PaperWidth() * s), qRound(FReport->Page.PaperHeight() * s)};
}

// Percent mode stops resizes from changing the zoom, and the zoom is never below 1.
void TQRPreview::SetZoom(int percent) {
  FMode = TZoomMode::Percent;
  FZoom = std::max(1, percent);
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::ZoomToFit() {
  FMode = TZoomMode::FitPage;
  RecalcZoom();
}

void TQRPreview::ZoomToWidth() {
  FMode = TZoomMode::PageWidth;
  RecalcZoom();
}

// In the fit modes the zoom comes from the viewport less a margin on each side. Page-width mode
// uses the width alone, and fit-page mode takes the smaller of the width and height ratios.
// Example: a page 595 points wide at 96 dpi is 793.3 pixels at 100%; a viewport 820 pixels wide
// leaves 800, so the zoom becomes 100. The ratio is truncated, so the page never overflows.
void TQRPreview::RecalcZoom() {
  if (FReport && FMode != TZoomMode::Percent) {
    const double w100 = FReport->Page.PaperWidth() * PixelsPerPoint(100);
    const double h100 = FReport->Page.PaperHeight() * PixelsPerPoint(100);
    const double vw = std::max(1, viewport()->width() - 2 * kPageMargin);
    const double vh = std::max(1, viewport()->height() - 2 * kPageMargin);
    double z = vw / w100;
    if (FMode == TZoomMode::FitPage) z = std::min(z, vh / h100);
    FZoom = std::max(1, static_cast<int>(z * 100));
  }
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::UpdateScrollBars() {
  const QSize page = PagePixels();
  // The scrollable area is the page plus the grey margin on both sides; when that fits in the
  // viewport, the range is 0.
  const int w = page.width() + 2 * kPageMargin;
  const int h = page.height() + 2 * kPageMargin;
  horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
}

void TQRPreview::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // Lets fit-page and page-width zoom follow the window size.
  RecalcZoom();
}

void TQRPreview::paintEvent(QPaintEvent*) {
  if (!FReport || FReport->Pages.empty()) return;
  QPainter p(viewport());
  const QSize page = PagePixels();
  // A page narrower than the viewport is centred; a wider one starts at the margin and moves with
  // the horizontal scroll bar.
  const int x = std::max(kPageMargin, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
  const int y = kPageMargin - verticalScrollBar()->value();
  // The shadow, offset by 3 pixels, is painted first, and the page is painted over it.
  p.fillRect(QRect(x + 3, y + 3, page.width(), page.height()), Qt::black);
  p.fillRect(QRect(x, y, page.width(), page.height()), Qt::white);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.translate(x, y);
  const double s = PixelsPerPoint(FZoom);
  // Translating before scaling keeps the page's offset in pixels while PaintReportPage's points
  // are scaled by the zoom.
  p.scale(s, s);
  PaintReportPage(p, FReport->Pages[FPageNumber - 1], FReport->Page);
}

// ---- TPreviewWnd

TPreviewWnd::TPreviewWnd(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form, QWidget* parent)
    : QWidget(parent, Qt::Window), FPrinter(std::move(printer)), FForm(std::move(form)) {
  // Closing the window deletes it, and with it the prepared pages and the template it owns.
  setAttribute(Qt::WA_DeleteOnClose);
  SetHelpContext(this, kHelpContext);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* speed_bar = new QWidget(this);
  speed_bar->setObjectName(QStringLiteral("SpeedBar"));
  auto* bar = new QHBoxLayout(speed_bar);
  bar->setContentsMargins(2, 2, 2, 2);
  bar->setSpacing(1);
  // Each tooltip is language text of group 6. NoFocus keeps focus on the preview, so keys still
  // reach the filter after a click.
  auto button = [&](const char* name, QStyle::StandardPixmap icon, const QString& text, int hint_index) {
    auto* b = new QToolButton(speed_bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setIcon(style()->standardIcon(icon));
    b->setText(text);
    b->setToolTip(LangQ(6, hint_index));
    b->setFocusPolicy(Qt::NoFocus);
    SetHelpContext(b, kHelpContext);
    bar->addWidget(b);
    return b;
  };
  sbZoomToFit = button("sbZoomToFit", QStyle::SP_TitleBarNormalButton, QStringLiteral("[ ]"), 0);
  sbZoomTo100 = button("sbZoomTo100", QStyle::SP_FileDialogContentsView, QStringLiteral("1:1"), 1);
  sbZoomToWidth = button("sbZoomToWidth", QStyle::SP_FileDialogDetailedView, QStringLiteral("<->"), 2);
  // The three zoom buttons are checkable, and sbZoomClick keeps exactly one of them checked.
  for (QToolButton* b : {sbZoomToFit, sbZoomTo100, sbZoomToWidth}) b->setCheckable(true);
  sbZoomTo100->setChecked(true);
  bar->addSpacing(8);
  sbFirstPage = button("sbFirstPage", QStyle::SP_MediaSkipBackward, QStringLiteral("|<"), 7);
  sbPrevPage = button("sbPrevPage", QStyle::SP_MediaSeekBackward, QStringLiteral("<"), 3);
  sbNextPage = button("sbNextPage", QStyle::SP_MediaSeekForward, QStringLiteral(">"), 4);
  sbLastPage = button("sbLastPage", QStyle::SP_MediaSkipForward, QStringLiteral(">|"), 8);
  bar->addSpacing(8);
  sbPrntSetup = button("sbPrntSetup", QStyle::SP_FileDialogInfoView, QString(), 5);
  sbPrint = button("sbPrint", QStyle::SP_DialogApplyButton, QString(), 6);
  sbSave = button("sbSave", QStyle::SP_DialogSaveButton, QString(), 10);
  bar->addStretch(1);
  layout->addWidget(speed_bar);

  Preview = new TQRPreview(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->installEventFilter(this);
  layout->addWidget(Preview, 1);

  // The preview's context menu offers two actions: minimise and close.
  PopupActionBarEx1 = new QMenu(this);
  QAction* n4 = PopupActionBarEx1->addAction(LangQ(3, 49));
  n4->setObjectName(QStringLiteral("N4"));
  connect(n4, &QAction::triggered, this, &QWidget::showMinimized);
  QAction* n3 = PopupActionBarEx1->addAction(LangQ(2, 0));
  n3->setObjectName(QStringLiteral("N3"));
  connect(n3, &QAction::triggered, this, &QWidget::close);
  Preview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Preview, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupActionBarEx1->popup(Preview->mapToGlobal(pos)); });

  connect(sbZoomToFit, &QToolButton::clicked, this, [this] { sbZoomClick(0); });
  connect(sbZoomTo100, &QToolButton::clicked, this, [this] { sbZoomClick(1); });
  connect(sbZoomToWidth, &QToolButton::clicked, this, [this] { sbZoomClick(2); });
  connect(sbFirstPage, &QToolButton::clicked, this, [this] { sbGoToClick(0); });
  connect(sbPrevPage, &QToolButton::clicked, this, [this] { sbGoToClick(1); });
  connect(sbNextPage, &QToolButton::clicked, this, [this] { sbGoToClick(2); });
  connect(sbLastPage, &QToolButton::clicked, this, [this] { sbGoToClick(3); });
  connect(sbPrntSetup, &QToolButton::clicked, this, &TPreviewWnd::sbPrintSetupClick);
  connect(sbPrint, &QToolButton::clicked, this, &TPreviewWnd::sbPrintClick);
  connect(sbSave, &QToolButton::clicked, this, &TPreviewWnd::sbSaveClick);

  // Each tick acts once for the held key, so the speed of scrolling does not depend on the
  // keyboard's repeat rate.
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, &TPreviewWnd::Timer1Timer);
  Timer1.start();

  // FPrinter may be null; UpdateButtons then disables every button that needs pages.
  Preview->SetReport(FPrinter.get());
  if (FPrinter) setWindowTitle(AnsiToQString(FPrinter->Title));
  UpdateButtons();
  Preview->setFocus();
}

// The preview is a child widget and outlives this window's members, including the pages it points
// to, so it lets go of them first.
TPreviewWnd::~TPreviewWnd() { Preview->SetReport(nullptr); }

void TPreviewWnd::UpdateButtons() {
  const bool on = FPrinter != nullptr;
  const int page = Preview->PageNumber();
  // With one page or none, all four paging buttons are off.
  const int count = on ? FPrinter->PageCount() : 0;
  sbFirstPage->setEnabled(on && page > 1);
  sbPrevPage->setEnabled(on && page > 1);
  sbNextPage->setEnabled(on && page < count);
  sbLastPage->setEnabled(on && page < count);
  // Without the print module the buttons stay, and a click says what is missing.
  TPrintEngine* engine = on ? ProgramPrintEngine() : nullptr;
  const bool printers = on && (!engine || engine->PrintersAvailable());
  sbPrntSetup->setEnabled(printers);
  sbPrint->setEnabled(printers);
  sbSave->setEnabled(on);
}

// Tag 0 fits the page, tag 1 sets 100% and tag 2 fits the width; only the button of that tag stays
// checked.
void TPreviewWnd::sbZoomClick(int tag) {
  if (!FPrinter) return;
  if (tag == 0) Preview->ZoomToFit();
  if (tag == 1) Preview->SetZoom(100);
  if (tag == 2) Preview->ZoomToWidth();
  QToolButton* group[] = {sbZoomToFit, sbZoomTo100, sbZoomToWidth};
  for (int i = 0; i < 3; ++i) group[i]->setChecked(i == tag);
}

// Tags 0 to 3 go to the first, previous, next and last page. SetPageNumber clamps the number, so
// previous on page 1 stays on page 1.
void TPreviewWnd::sbGoToClick(int tag) {
  if (!FPrinter) return;
  const int page = Preview->PageNumber();
  if (tag == 0) Preview->SetPageNumber(1);
  if (tag == 1) Preview->SetPageNumber(page - 1);
  if (tag == 2) Preview->SetPageNumber(page + 1);
  if (tag == 3) Preview->SetPageNumber(FPrinter->PageCount());
  UpdateButtons();
}

void TPreviewWnd::Timer1Timer() {
  // The last held key in this order wins.
  static constexpr int kOrder[] = {Qt::Key_Up,    Qt::Key_Down,     Qt::Key_Left,
                                   Qt::Key_Right, Qt::Key_PageDown, Qt::Key_PageUp};
  // For example, with Down and PageUp both held, PageUp acts.
  int key = 0;
  for (int k : kOrder)
    if (FHeldKeys.count(k)) key = k;
  if (!key) return;
  QScrollBar* v = Preview->verticalScrollBar();
  QScrollBar* h = Preview->horizontalScrollBar();
  switch (key) {
    case Qt::Key_PageDown:
      if (sbNextPage->isEnabled()) sbGoToClick(2);
      break;
    case Qt::Key_PageUp:
      if (sbPrevPage->isEnabled()) sbGoToClick(1);
      break;
    case Qt::Key_Down:
      if (v->value() < v->maximum())
        v->setValue(std::min(v->value() + v->singleStep(), v->maximum()));
      else if (sbNextPage->isEnabled())
        sbGoToClick(2);
      break;
    case Qt::Key_Up:
      if (v->value() <= 0 && sbPrevPage->isEnabled()) {
        sbGoToClick(1);
        // Going back with Up lands at the bottom of the previous page, so reading carries on
        // upward; all pages share one size and so one maximum.
        v->setValue(v->maximum());
      } else if (v->value() > 0) {
        v->setValue(std::max(v->value() - v->singleStep(), 0));
      }
      break;
    case Qt::Key_Left:
      if (h->value() > 0) h->setValue(std::max(h->value() - h->singleStep(), 0));
      break;
    case Qt::Key_Right:
      if (h->value() < h->maximum()) h->setValue(std::min(h->value() + h->singleStep(), h->maximum()));
      break;
  }
}

// Returns true when the key was handled here. The six navigation keys are always taken, on both
// press and release, so the scroll area never scrolls by them as well. Ctrl+F4 or a bare Esc
// closes the window. Keypad plus and minus zoom in steps of 10, and minus does nothing at 10 or
// below.
bool TPreviewWnd::HandleKey(QKeyEvent* e, bool press) {
  const int key = e->key();
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
      key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
    // The poll acts on held keys; the keyboard's own repeats change nothing.
    if (!e->isAutoRepeat()) {
      if (press)
        FHeldKeys.insert(key);
      else
        FHeldKeys.erase(key);
    }
    return true;
  }
  // Any other key release is passed on to the base class.
  if (!press) return false;
  if ((key == Qt::Key_F4 && (e->modifiers() & Qt::ControlModifier)) ||
      (key == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)) {
    close();
    return true;
  }
  if (e->modifiers() & Qt::KeypadModifier) {
    if (key == Qt::Key_Plus) {
      Preview->SetZoom(Preview->Zoom() + 10);
      return true;
    }
    if (key == Qt::Key_Minus) {
      if (Preview->Zoom() > 10) Preview->SetZoom(Preview->Zoom() - 10);
      return true;
    }
  }
  return false;
}

void TPreviewWnd::keyPressEvent(QKeyEvent* e) {
  if (!HandleKey(e, true)) QWidget::keyPressEvent(e);
}

void TPreviewWnd::keyReleaseEvent(QKeyEvent* e) {
  if (!HandleKey(e, false)) QWidget::keyReleaseEvent(e);
}

bool TPreviewWnd::eventFilter(QObject* watched, QEvent* e) {
  // Keys go here because focus sits on the preview rather than on this window.
  if (watched == Preview && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
    return HandleKey(static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
  // A key released after focus has left never arrives here, so the held set is emptied.
  if (watched == Preview && e->type() == QEvent::FocusOut) FHeldKeys.clear();
  return QWidget::eventFilter(watched, e);
}

void TPreviewWnd::changeEvent(QEvent* e) {
  // A key released in another window never reaches this one.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) FHeldKeys.clear();
  QWidget::changeEvent(e);
}

void TPreviewWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Preview->RecalcZoom();
}

// The dialog starts from the report's printer, orientation and copies, and a cancel changes
// nothing. A selection prints the current page only, a page range uses the chosen limits, and any
// other choice prints every page. PrintReport clamps these limits when it prints.
void TPreviewWnd::sbPrintSetupClick() {
  if (!sbPrntSetup->isEnabled() || !FPrinter) return;
  TPrintEngine* engine = PrintEngineOrMessage();
  if (!engine) return;
  TPrinterChoice choice;
  choice.PrinterName = FPrinter->PrinterName;
  choice.Landscape = FPrinter->Landscape;
  choice.Copies = FPrinter->Copies;
  choice.PageCount = FPrinter->PageCount();
  if (!engine->ChoosePrinter(this, choice)) return;
  FPrinter->Copies = choice.Copies;
  FPrinter->PrinterName = choice.PrinterName;
  FPrinter->Landscape = choice.Landscape;
  switch (choice.Range) {
    case TPrinterChoice::TRange::Selection:
      FPrinter->FirstPage = FPrinter->LastPage = Preview->PageNumber();
      break;
    case TPrinterChoice::TRange::Pages:
      FPrinter->FirstPage = choice.FromPage;
      FPrinter->LastPage = choice.ToPage;
      break;
    default:
      FPrinter->FirstPage = 1;
      FPrinter->LastPage = FPrinter->PageCount();
  }
  Preview->RecalcZoom();
}

bool TPreviewWnd::Print(QPrinter& printer) { return FPrinter && PrintReport(*FPrinter, printer); }

void TPreviewWnd::sbPrintClick() {
  if (!FPrinter) return;
  TPrintEngine* engine = PrintEngineOrMessage();
  if (!engine) return;
  std::string used;
  const auto print = [this](QPrinter& printer) { return Print(printer); };
  // The engine prints on the named printer and puts the name of the printer it used into used, for
  // the message.
  if (!engine->PrintOn(FPrinter->PrinterName, print, used))
    QMessageBox::critical(this, windowTitle(),
                          tr("The report could not be printed on %1.").arg(QString::fromStdString(used)));
}

// The engine lookup gives the reason it failed, and that reason is shown as it is.
TPrintEngine* TPreviewWnd::PrintEngineOrMessage() {
  std::string why;
  TPrintEngine* engine = ProgramPrintEngine(&why);
  if (!engine) QMessageBox::critical(this, windowTitle(), QString::fromStdString(why));
  return engine;
}

QString TPreviewWnd::SaveDialogFilter() {
  // The report file comes first and text second, so their 1-based filter indexes are 1 and 2; PDF
  // is appended as 3.
  return AnsiToQString(FileFilterEntry(LangText(6, 11), "*.qrp") + ";;" + FileFilterEntry(LangText(6, 12), "*.txt"));
}

QString TPreviewWnd::PdfFilter() { return QStringLiteral("PDF (*.pdf)"); }

// filter_index is 1-based, and any value other than 2 or 3, including 0 for a filter that was not
// found, saves a report file. An extension is added only when the name has none: "report" with
// filter 2 becomes "report.txt". Returns the path written, or an empty string on failure.
QString TPreviewWnd::SaveReportAs(const QString& name, int filter_index) {
  if (!FPrinter || name.isEmpty()) return {};
  QString path = name;
  static const QString kExtensions[] = {QStringLiteral(".qrp"), QStringLiteral(".txt"), QStringLiteral(".pdf")};
  const int kind = filter_index == 2 || filter_index == 3 ? filter_index : 1;
  if (QFileInfo(path).suffix().isEmpty()) path += kExtensions[kind - 1];
  const std::filesystem::path file(path.toStdString());
  bool ok = false;
  if (kind == 1) ok = FPrinter->SaveToFile(file);
  if (kind == 2) ok = FPrinter->ExportToTextFile(file);
  if (kind == 3) ok = SaveReportPdf(*FPrinter, file);
  return ok ? path : QString();
}

void TPreviewWnd::sbSaveClick() {
  if (!FPrinter) return;
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The user's documents, not the program directory, which may not be the user's to write.
  dialog.setDirectory(QString::fromStdString(DesktopDocumentsFolder().string()));
  // PDF beside the report engine's own formats: paper without a printer of one's own.
  dialog.setNameFilters(SaveDialogFilter().split(QStringLiteral(";;")) << PdfFilter());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // indexOf gives -1 for an unknown filter, which becomes 0 here and so selects the report format.
  const int filter = dialog.nameFilters().indexOf(dialog.selectedNameFilter()) + 1;
  const QString chosen = dialog.selectedFiles().front();
  if (SaveReportAs(chosen, filter).isEmpty())
    QMessageBox::critical(this, windowTitle(), tr("The file %1 could not be written.").arg(chosen));
}

namespace {

// Brings the preview to the front once the modal dialog it was opened from goes: the
// dialog hands the activation back to its own parent, which would cover the preview.
class TFrontAfterModal : public QObject {
 public:
  // A child of the preview, so it is destroyed with it. The QPointer becomes null if the dialog is
  // destroyed first.
  TFrontAfterModal(TPreviewWnd* preview, QWidget* modal) : QObject(preview), preview_(preview), modal_(modal) {
    modal->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The preview stops being transient to the dialog and is raised on a later turn of the event
    // loop, after the dialog has handed activation back to its parent. Returning false lets the
    // dialog hide as usual.
    if (watched == modal_ && e->type() == QEvent::Hide) {
      modal_->removeEventFilter(this);
      if (QWindow* h = preview_->windowHandle()) h->setTransientParent(nullptr);
      QTimer::singleShot(0, preview_, [p = preview_] { BringToFront(p); });
      deleteLater();
    }
    return false;
  }

 private:
  TPreviewWnd* preview_;
  QPointer<QWidget> modal_;
};

}  // namespace

void BringToFront(QWidget* w) {
  // A minimised window comes back maximised.
  if (w->isMinimized()) w->showMaximized();
  w->raise();
  w->activateWindow();
}

void ShowPreviewInFront(TPreviewWnd* w) {
  // Opened from a modal dialog, the preview stands above it and takes input while it
  // runs: a window whose transient parent is the modal one is not blocked by it.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // winId creates the native window, so windowHandle is not null before the transient parent is
    // set.
    w->winId();
    if (QWindow* h = w->windowHandle()) h->setTransientParent(modal->window()->windowHandle());
    new TFrontAfterModal(w, modal->window());
  }
  w->showMaximized();
  BringToFront(w);
}

void TQtReportPreviewHost::ShowReportPreview(std::unique_ptr<TQRPrinter> printer, std::unique_ptr<TQRTemplate> form) {
  // The window deletes itself on close, so nothing here keeps it.
  ShowPreviewInFront(new TPreviewWnd(std::move(printer), std::move(form)));
}

// Returns null when the file cannot be loaded. The window gets no template and deletes itself when
// closed.
TPreviewWnd* OpenReportFile(const QString& path) {
  std::optional<TQRPrinter> loaded = TQRPrinter::LoadFromFile(std::filesystem::path(path.toStdString()));
  if (!loaded) return nullptr;
  auto* w = new TPreviewWnd(std::make_unique<TQRPrinter>(std::move(*loaded)), nullptr);
  ShowPreviewInFront(w);
  return w;
}

}  // namespace tarnel
