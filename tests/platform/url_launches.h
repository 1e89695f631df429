#pragma once
// A handler of URLs for QDesktopServices that notes the local paths it is given, in
// place of the launch of a program.
#include <QObject>
#include <QUrl>
#include <string>
#include <vector>

namespace tarnel::test {

class TUrlLaunches : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void Open(const QUrl& url) { urls.push_back(url.toLocalFile().toStdString()); }
  std::vector<std::string> urls;
};

}  // namespace tarnel::test
