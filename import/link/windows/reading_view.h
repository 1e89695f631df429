#pragma once
// The body of the two reading windows (the program's and the link library's): the
// device parameter memos, the measurement list tree with the read, stop and save
// buttons, the connect and exit buttons, and the status line with its progress
// bar; each window adds its own menus and forwards the clicks to its model.
#include <QString>
#include <map>
#include <vector>

#include "import/link/reading_model.h"

class QDialog;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

// The tree widget of a window, mirroring its model's measurement tree.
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

// A text of "link.lng" for a widget: carriage returns become line breaks.
QString LinkCaption(const std::string& text_1251);
// A hint up to its "|".
QString LinkHint(const std::string& text_1251);

// The widgets of the body, by the names of the windows' layouts.
struct TReadingWidgets {
  QTreeWidget* TreeView = nullptr;
  QPushButton *BtnTest = nullptr, *BtnExit = nullptr, *BtnLoad = nullptr, *BtnStop = nullptr, *BtnSave = nullptr;
  QPlainTextEdit *Memo = nullptr, *MemoParam = nullptr;
  QLabel *lblTitle = nullptr, *lblLabelCaption = nullptr, *lblStatus = nullptr;
  QProgressBar* pbBar = nullptr;
  QGroupBox *BoxPriborParameters = nullptr, *BoxListZamer = nullptr;
};

class TReadingView : public TReadingWidgets {
 public:
  // Lays the body out in the dialog under the menu bar and forwards the buttons
  // and the tree's selection to the model (a selection it refuses is undone);
  // the exit button closes the dialog.
  TReadingView(QDialog* dlg, QMenuBar* menu, TReadingModel& model);
  void SetTexts(const TMainFormTexts& t);
  // The state (the caption too) and the tree into the widgets.
  void Show(const TReadingState& s, const TLinkTree& tree);

 private:
  QDialog* dlg_;
  TLinkTreeView tree_view_;
  bool refreshing_ = false;  // while Show runs: the widgets' signals are the model's doing then
};

}  // namespace tarnel
