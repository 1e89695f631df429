/*
 * Implements the Qt desktop host for Word reports. It shows an always-on-top splash window while a
 * report is built, and it names the reports folder under the user's documents. It opens a finished
 * .docx, or its folder, through the desktop opener. The splash is owned by splash_, so FreeSplash
 * or a second ShowSplash destroys the one before.
 */
#include "reports/word/windows/word_report_host.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "plantdb/windows/terminal_font.h"
#include "platform/windows/desktop_opener.h"

namespace tarnel {

namespace {

// The MIME type of a .docx, handed to the desktop opener with each document path.
constexpr const char* kDocxType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

}  // namespace

TQtWordReportHost::TQtWordReportHost() = default;
TQtWordReportHost::~TQtWordReportHost() = default;

void TQtWordReportHost::ShowSplash(const std::string& text) {
  splash_ = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(splash_.get());
  auto* label = new QLabel(AnsiToQString(text), splash_.get());
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  // The width is fixed at 360 and the height follows the label's size hint.
  splash_->resize(360, splash_->sizeHint().height());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    splash_->move(screen->availableGeometry().center() - splash_->rect().center());
  splash_->show();
  // Events are processed once here so the new window gets painted before control returns to the
  // caller.
  QCoreApplication::processEvents();
}

void TQtWordReportHost::FreeSplash() { splash_.reset(); }

std::filesystem::path TQtWordReportHost::ReportsFolder() { return DesktopDocumentsFolder() / "Tarnel reports"; }

bool TQtWordReportHost::OpenDocument(const std::filesystem::path& path) { return DesktopOpenDocument(path, kDocxType); }

bool TQtWordReportHost::OpenFolder(const std::filesystem::path& folder) { return DesktopOpenFolder(folder); }

}  // namespace tarnel
