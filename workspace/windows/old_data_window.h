#pragma once
// The window of another installation's data: plant directories outside the plant
// base loaded read-only under one root, with the views, diagnoses and preview
// reports of the plant tree, deletions that trim only the loaded copy, and a cut
// whose machine units the plant tree pastes into the base. Nothing is ever written
// into those directories.
#include <QDialog>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/import_services.h"
#include "plantdb/tree_object.h"
#include "workspace/windows/qt_tree_view.h"
#include "workspace/windows/tree_clicks.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace tarnel {

class TAgregat;
class TIZavod;
class TWorkspaceFrame;
class TTreeDialogs;
class TZavod;

// The root of the old-data tree: the loaded plants in order of loading.
class TIHeadObject : public TTreeObject {
 public:
  explicit TIHeadObject(TTreeView* view);
  ~TIHeadObject() override;
  void BuildNode(TTreeNode*) override {}
  void BuildChildren() override;
  void AddBase(const std::filesystem::path& dir);
  bool RemoveBase(TZavod* plant);
  int BaseCount() const { return static_cast<int>(plants_.size()); }
  TIZavod* Base(int i) const { return plants_[static_cast<std::size_t>(i)].get(); }
  const std::vector<std::string>& Names() const { return names_; }
  TTreeNode* Node() const { return FNode; }

 private:
  std::vector<std::unique_ptr<TIZavod>> plants_;
  std::vector<std::string> names_;  // sorted; a directory loaded twice is there twice
};

class TOldDataChild;

class TOldDataTree : public QTreeWidget {
 public:
  TOldDataTree(TOldDataChild* owner, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void startDrag(Qt::DropActions actions) override;

 private:
  TOldDataChild* owner_;
};

// Node kinds of the old-data tree, each with its own commands.
enum TOldDataKind { odRoot, odZavod, odZeh, odAgregat, odZamer, odRemont, odNone };

class TOldDataChild : public QMdiSubWindow, public TDragSource {
 public:
  explicit TOldDataChild(QWidget* parent = nullptr);
  ~TOldDataChild() override;

  TOldDataTree* TV;
  TIHeadObject* Head() const { return head_.get(); }
  TQtTreeView* View() const { return view_.get(); }
  QMenu* TreeViewMenu() const { return menu_; }
  std::vector<std::unique_ptr<TAgregat>> CutList;

  void UpLoad(const std::filesystem::path& dir);
  // The popup's commands for the selected node.
  void UpdateTreeMenu();
  // Runs the command of the popup with the caption of language text g/n on the
  // selected node; false when the popup has no such enabled item.
  bool RunCommand(int group, int index);
  TOldDataKind SelectedKind() const;
  TTreeNode* SelectedNode() const;

  // Tree events.
  void TreeKeyDown(int key, Qt::KeyboardModifiers mods);
  void DefaultAction();
  TTreeClicks* Clicks() const { return clicks_; }

  static TOldDataChild* Instance();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  struct TCommand {
    int Group = -1, Index = -1;  // -1: separator
    std::function<void()> Run;
    bool Enabled = true;
    bool Default = false;
  };
  std::vector<TCommand> CommandsFor(TOldDataKind kind, TNodeObject* data);
  void DeleteSelected();
  void CutMachine(TAgregat* a);
  void PasteAll(class TZeh* zeh);
  void DeleteArchived(TAgregat* a);
  void FoundationDiagnosis(class TZamer* z);
  void Report(int kind, TNodeObject* data, int tag);
  bool Confirm(const std::string& question, std::int32_t help);

  std::unique_ptr<TQtTreeView> view_;
  TTreeClicks* clicks_ = nullptr;
  std::unique_ptr<TIHeadObject> head_;
  std::unique_ptr<TTreeDialogs> dialogs_;
  QMenu* menu_;
  std::vector<TCommand> commands_;
  int child_index_slot_ = -1;
  bool slot_pending_ = true;
  bool slot_taken_ = false;
};

// The chooser of another installation's plant directory.
class TImpOFForm : public QDialog {
 public:
  explicit TImpOFForm(QWidget* parent = nullptr);
  QLabel *Label1, *Label2, *Label3;
  QComboBox* ImpDirChars;  // the drives: the file system roots and mount points
  QTreeView* DLB;
  QLineEdit* PathEdit;  // the chosen directory, which may also be typed
  QPushButton *OKBtn, *CancelBtn;
  std::filesystem::path Directory() const;
  void SetDirectory(const std::filesystem::path& dir);

 private:
  void DirectoryChanged();
  void PathTyped(const QString& text);
  void DriveChanged();
  void OKBtnClick();
  QFileSystemModel* model_;
  bool typing_ = false;
};

// The main window's import command: the chooser, then the window (created once,
// beside the plant tree) with one more plant.
void OldDataImport(TWorkspaceFrame* main);
// The machine units cut in the old-data window; none while that window does not exist.
std::vector<std::unique_ptr<TAgregat>>* OldDataCutList();

}  // namespace tarnel
