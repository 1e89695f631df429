/*
 * Puts the batch mode on screen. RunBatchModeWithUi hands RunBatchMode the console UI when
 * headless and a TQtBatchUi otherwise. TQtBatchUi shows a splash-screen window with a progress bar
 * between BeginProgress and EndProgress, and it processes pending events after each change so that
 * the splash can repaint between calls. ShowHelp opens a modal TCHForm that sizes itself to its
 * fixed-pitch help text, capped by the screen. ShowFailure goes through the shared message dialog.
 */
#include "reports/batch/windows/batch_windows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "plantdb/ui_host.h"
#include "plantdb/windows/terminal_font.h"

namespace tarnel {

TCHForm::TCHForm(const std::string& caption, const std::string& ok, const std::string& text, QWidget* parent)
    : QDialog(parent) {
  // The dialog deletes itself once closed, which is why ShowHelp creates it with new and never
  // frees it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AnsiToQString(caption));
  auto* layout = new QVBoxLayout(this);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  st_ = new QLabel(scroll_);
  // The help lines are aligned in columns.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // If the system's fixed font turns out to be proportional, fall back to named monospace families
  // with a typewriter hint so the columns still line up.
  if (!QFontInfo(fixed).fixedPitch()) {
    fixed.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    fixed.setStyleHint(QFont::TypeWriter);
  }
  st_->setFont(fixed);
  // Plain text, so characters that look like markup in the help show as written instead of being
  // read as rich text.
  st_->setTextFormat(Qt::PlainText);
  st_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  st_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  st_->setMargin(8);
  st_->setText(AnsiToQString(text));
  scroll_->setWidget(st_);
  layout->addWidget(scroll_);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(AnsiToQString(ok), QDialogButtonBox::AcceptRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // Wide enough for the help's columns, within the screen.
  const QMargins m = layout->contentsMargins();
  const int frame = 2 * scroll_->frameWidth();
  // A little room over the hints, so that no scroll bar shows when all fits.
  QSize want(
      st_->sizeHint().width() + frame + 2 * scroll_->verticalScrollBar()->sizeHint().width() + m.left() + m.right(),
      st_->sizeHint().height() + frame + scroll_->horizontalScrollBar()->sizeHint().height() +
          buttons->sizeHint().height() + layout->spacing() + m.top() + m.bottom());
  // Each dimension is capped at 80% of the primary screen's available area, e.g. 1920x1040 gives
  // at most 1536x832. Without a primary screen the wanted size stands.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableSize() * 0.8;
    want = want.boundedTo(room);
  }
  resize(want);
}

TQtBatchUi::TQtBatchUi() = default;
TQtBatchUi::~TQtBatchUi() = default;

void TQtBatchUi::BeginProgress(const std::string& text) {
  // Each call makes a fresh top-level splash, and assigning splash_ destroys any earlier splash
  // together with its child bar.
  splash_ = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(splash_.get());
  auto* label = new QLabel(AnsiToQString(text), splash_.get());
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  bar_ = new QProgressBar(splash_.get());
  // A range of 0..0 shows a busy indicator until Progress sets a real total.
  bar_->setRange(0, 0);
  layout->addWidget(bar_);
  // Fixed 360 px width with the layout's height, then centred on the primary screen's available
  // area.
  splash_->resize(360, splash_->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    splash_->move(screen->availableGeometry().center() - splash_->rect().center());
  splash_->show();
  // Lets the splash paint before the caller goes on.
  QApplication::processEvents();
}

void TQtBatchUi::Progress(int done, int total) {
  // Progress before BeginProgress or after EndProgress does nothing.
  if (!bar_) return;
  // The range is reset only when the total changes: Progress(3, 10) sets 0..10 once, and later
  // calls with total 10 only move the value.
  if (bar_->maximum() != total) bar_->setRange(0, total);
  bar_->setValue(done);
  QApplication::processEvents();
}

void TQtBatchUi::EndProgress() {
  // The bar is a child of the splash, so bar_ is cleared to keep Progress from touching it once
  // the splash is destroyed.
  bar_ = nullptr;
  splash_.reset();
}

void TQtBatchUi::ShowHelp(const std::string& caption, const std::string& ok, const std::string& text) {
  auto* form = new TCHForm(caption, ok, text);
  // exec blocks until the dialog closes; the form is not touched afterwards because it deletes
  // itself.
  form->exec();
}

// Shown as an information message with a single OK button.
void TQtBatchUi::ShowFailure(const std::string& text) { LangMessageDlg(text, mtInformation, mbOK, 0, 6); }

int RunBatchModeWithUi(const std::vector<std::string>& params, bool headless) {
  if (headless) {
    TConsoleBatchUi ui;
    return RunBatchMode(params, ui);
  }
  TQtBatchUi ui;
  return RunBatchMode(params, ui);
}

}  // namespace tarnel
