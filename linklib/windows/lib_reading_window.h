#pragma once
// The library's reading window: the body of the program's reading window with the
// library's menus (the hidden tester report, the link settings, the hidden help),
// over the library's reading logic. One window exists at most, between
// OpenReadingWindow and CloseReadingWindow, which RunLinkFlash calls around
// showing it modally.
#include <QDialog>
#include <cstdint>
#include <string>

#include "import/link/windows/reading_view.h"
#include "linklib/lib_params.h"
#include "linklib/lib_reading.h"

class QAction;
class QMenu;
class QMenuBar;

namespace tarnel::linklib {

class T_ImportDlg final : public QDialog, public TReadingHost, public TReadingWidgets {
 public:
  explicit T_ImportDlg(QWidget* parent = nullptr);
  ~T_ImportDlg() override;

  TLibReadingModel& Model() { return model_; }
  bool TestPribor() { return model_.TestPribor(); }
  // The node into a file of the work folder, the name cut to max_length.
  std::int32_t DownloadCurrentNode(TLinkNode* node, std::string& file_name, std::int32_t max_length, bool skip_read);
  // Shows it modally; mrOk or mrCancel.
  std::int32_t ShowModal();

  void ItemVornTesterReportClick();
  void ItemInterfaceSetupClick() { model_.InterfaceSetupClick(); }
  void ItemContenstClick();
  void ItemHelpWorkClick();

  // TReadingHost
  void Changed() override;
  std::int32_t SelectReadCount(const std::string& ini_path, std::int32_t& count) override;
  bool ChooseDirectory(std::string&) override { return false; }
  std::int32_t RunLinkSettings(const std::string& ini_path) override;
  void CloseWindow(std::int32_t modal_result) override;

  QMenu *MenuFile, *MenuSetup, *MenuHelp;
  QAction *ItemVornTesterReport, *ItemN1, *ItemExit, *ItemInterfaceSetup, *ItemContenst, *ItemHelpWork;

 protected:
  void reject() override;

 private:
  void SetTexts();
  TLibReadingModel model_;
  QMenuBar* menu_bar_;
  TReadingView view_;
  bool refreshing_ = false;
};

// As the program's session opener over the library: 2 when a window exists, -66
// without the settings file, -200 when the window could not be made, otherwise
// CreateLinkObj's answer (1 created, 2 it existed).
std::int32_t OpenReadingWindow(const std::string& settings_path, const std::string& work_dir,
                               const TLinkTypeEntry* pairs, std::int32_t count);
// Frees the window and drops the reference the open took (answers 1 and 2).
void CloseReadingWindow(std::int32_t answer);
T_ImportDlg* ReadingWindow();

// RunLinkFlash on a settings file that exists: opens, shows modally and closes
// the window; the modal result, or the opener's failure. Without a display and
// without the host's Qt application nothing is shown and the answer is Cancel.
std::int32_t RunReadingWindow(const std::string& settings_path, const std::string& work_dir,
                              const TLinkTypeEntry* pairs, std::int32_t count);

}  // namespace tarnel::linklib
