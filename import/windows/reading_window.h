#pragma once
// The instrument reading window: the device parameters, the measurement list tree,
// the connect, read, stop, save and exit buttons, the status line with its progress
// bar, and the menu with the link settings and the raw save. The logic is the
// session's TImportMainModel; this window shows its state and forwards the clicks.
#include <QDialog>
#include <QPointer>

#include "import/link/windows/reading_view.h"
#include "import/link_run.h"
#include "import/reading_session.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tarnel {

class TImportMainDlg : public QDialog, public TReadingHost, public TReadingWindow, public TReadingWidgets {
 public:
  explicit TImportMainDlg(TImportMainModel& model, QWidget* parent = nullptr);
  ~TImportMainDlg() override;

  // TReadingWindow
  std::int32_t ShowModal() override;
  // TReadingHost
  void Changed() override;
  std::int32_t SelectReadCount(const std::string& ini_path, std::int32_t& count) override;
  bool ChooseDirectory(std::string& dir) override;
  std::int32_t RunLinkSettings(const std::string& ini_path) override;
  void CloseWindow(std::int32_t modal_result) override;

  TImportMainModel& Model() { return model_; }
  QAction *mniMenuExit, *MenuSetup, *mniSaveToFile, *mniMenuVornTester;

 protected:
  void reject() override;

 private:
  void SetTexts();
  TImportMainModel& model_;
  QMenuBar* menu_bar_;
  QMenu* file_menu_ = nullptr;
  TReadingView view_;
  bool refreshing_ = false;
};

// The reading sessions' windows, over the parent (the active window when none).
TReadingWindowFactory ReadingWindowFactory(QWidget* parent);

}  // namespace tarnel
