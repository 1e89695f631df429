#pragma once
// The instrument reading window: the device parameters, the measurement list tree,
// the connect, read, stop, save and exit buttons, the status line with its progress
// bar, and the menu with the link settings and the raw save. The logic is the
// session's TImportMainModel; this window shows its state and forwards the clicks.
#include <QDialog>
#include <QPointer>
#include <map>

#include "link_run.h"
#include "reading_session.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

// The tree widget of the window, mirroring the session's measurement tree.
class TLinkTreeView {
 public:
  explicit TLinkTreeView(QTreeWidget* tree) : tree_(tree) {}
  // Rebuilds the widget when the tree's shape changed, else refreshes the texts.
  void Show(const TLinkTree& tree);
  TLinkNode* NodeOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(const TLinkNode* node) const;

 private:
  QTreeWidget* tree_;
  std::map<QTreeWidgetItem*, TLinkNode*> nodes_;
  std::vector<TLinkNode*> shown_;
};

class TImportMainDlg : public QDialog, public TReadingHost, public TReadingWindow {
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
  QTreeWidget* TreeView = nullptr;
  QPushButton *BtnTest, *BtnExit, *BtnLoad, *BtnStop, *BtnSave;
  QPlainTextEdit *Memo, *MemoParam;
  QLabel *lblTitle, *lblLabelCaption, *lblStatus;
  QProgressBar* pbBar;
  QAction *mniMenuExit, *MenuSetup, *mniSaveToFile, *mniMenuVornTester;
  QGroupBox *BoxPriborParameters, *BoxListZamer;

 protected:
  void reject() override;

 private:
  void SetTexts();
  TImportMainModel& model_;
  TLinkTreeView tree_view_;
  bool refreshing_ = false;
  bool closing_ok_ = false;
};

// Installs the window factory of the reading sessions (and takes it out on null).
void InstallReadingWindows(QWidget* parent);

}  // namespace tarnel
