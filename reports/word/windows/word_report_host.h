#pragma once
// The desktop side of the Word reports: the progress splash, the per-user reports
// folder (the documents folder's "Tarnel reports") and the desktop's word processor,
// which opens each finished document, or the folder that holds it, through the
// desktop's opener (platform/windows/desktop_opener.h).
#include <QString>
#include <memory>

#include "reports/word/word_session.h"

class QWidget;

namespace tarnel {

class TQtWordReportHost : public TWordReportHost {
 public:
  TQtWordReportHost();
  ~TQtWordReportHost() override;
  void ShowSplash(const std::string& text) override;
  void FreeSplash() override;
  std::filesystem::path ReportsFolder() override;
  bool OpenDocument(const std::filesystem::path& path) override;
  bool OpenFolder(const std::filesystem::path& folder) override;
  QWidget* Splash() const { return splash_.get(); }

 private:
  std::unique_ptr<QWidget> splash_;
};

}  // namespace tarnel
