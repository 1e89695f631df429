#include "reports/word/windows/word_report_host.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"

namespace tarnel {

namespace {

constexpr const char* kDocxType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

bool Headless() {
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

}  // namespace

TQtWordReportHost::TQtWordReportHost() = default;
TQtWordReportHost::~TQtWordReportHost() = default;

void TQtWordReportHost::ShowSplash(const std::string& text) {
  splash_ = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(splash_.get());
  auto* label = new QLabel(AnsiToQString(text), splash_.get());
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  splash_->resize(360, splash_->sizeHint().height());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    splash_->move(screen->availableGeometry().center() - splash_->rect().center());
  splash_->show();
  QCoreApplication::processEvents();
}

void TQtWordReportHost::FreeSplash() { splash_.reset(); }

bool TQtWordReportHost::CanOpenDocuments() {
  if (Headless()) return true;
  return DesktopHasDefaultProgram(kDocxType);
}

std::filesystem::path TQtWordReportHost::ReportsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return std::filesystem::path(docs.toStdString()) / "Tarnel reports";
}

bool TQtWordReportHost::OpenDocument(const std::filesystem::path& path) {
  if (Headless()) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

bool TQtWordReportHost::OpenFolder(const std::filesystem::path& folder) {
  if (Headless()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

}  // namespace tarnel
