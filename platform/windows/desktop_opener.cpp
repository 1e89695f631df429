#include "platform/windows/desktop_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tarnel {

namespace {

bool Headless() {
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

QUrl FileUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

bool Open(const QUrl& url, const char* mime_type) {
  if (!DesktopHasDefaultProgram(mime_type)) return false;
  if (Headless()) return true;
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool DesktopHasOpener() { return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty(); }

bool DesktopHasDefaultProgram(const char* mime_type) {
  if (!DesktopHasOpener()) return false;
  const QString xdg_mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xdg_mime.isEmpty()) return true;
  QProcess query;
  query.start(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(mime_type)});
  if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit) return true;
  return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopOpenDocument(const std::filesystem::path& file, const char* mime_type) {
  return Open(FileUrl(file), mime_type);
}

bool DesktopOpenFolder(const std::filesystem::path& folder) {
  if (!DesktopHasOpener() || Headless()) return false;
  return QDesktopServices::openUrl(FileUrl(folder));
}

bool DesktopOpenUrl(const std::string& url, const char* mime_type) {
  return Open(QUrl::fromEncoded(QByteArray::fromStdString(url)), mime_type);
}

std::filesystem::path DesktopDocumentsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return std::filesystem::path(docs.toStdString());
}

}  // namespace tarnel
