#include "platform/windows/desktop_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/windows/app_display.h"

namespace tarnel {

namespace {

constexpr int kDesktopQueryWaitMs = 5000;

QUrl FileUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// Asked before anything is handed over: xdg-open is only started, so a URL that no
// program takes would count as opened. Without a display a document counts as
// taken and a folder as not shown.
bool Open(const QUrl& url, const char* mime_type, bool headless_answer) {
  if (!DesktopHasDefaultProgram(mime_type)) return false;
  if (AppWithoutDisplay()) return headless_answer;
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
  // A desktop that gives no answer in time names no program: counted as one, the
  // document would count as opened while nothing opens it, and nobody is told.
  if (!query.waitForFinished(kDesktopQueryWaitMs)) {
    query.kill();
    query.waitForFinished();
    return false;
  }
  if (query.exitStatus() != QProcess::NormalExit) return false;
  return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopOpenDocument(const std::filesystem::path& file, const char* mime_type) {
  return Open(FileUrl(file), mime_type, true);
}

bool DesktopOpenFolder(const std::filesystem::path& folder) { return Open(FileUrl(folder), "inode/directory", false); }

bool DesktopOpenUrl(const std::string& url, const char* mime_type) {
  return Open(QUrl::fromEncoded(QByteArray::fromStdString(url)), mime_type, true);
}

std::filesystem::path DesktopDocumentsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return std::filesystem::path(docs.toStdString());
}

}  // namespace tarnel
