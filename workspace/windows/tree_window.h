#pragma once
// The plant tree window: the whole plant base as one tree with lazily built branches,
// one item set of commands per node kind copied into the tree's popup, the keys and
// clicks that reach the commands, and the commands themselves.
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workspace/tree_menus.h"
#include "workspace/windows/qt_tree_view.h"
#include "workspace/windows/tree_clicks.h"
#include "workspace/windows/tree_dialogs.h"
#include "workspace/windows/window_placement.h"

class QMenu;
class QAction;

namespace tarnel {

class TGlobalBase;
class TIniFile;
class TWorkspaceFrame;
class TChild;

// The tree widget of the window: its mouse, keys and context menu go to the window.
class TPlantTree : public QTreeWidget {
 public:
  TPlantTree(TChild* owner, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  TChild* owner_;
};

class TChild : public QMdiSubWindow {
 public:
  // main may be null (tests); dialogs: the factory of the query dialogs, or null for
  // the program's own.
  TChild(TWorkspaceFrame* main, QWidget* parent, TTreeDialogs* dialogs = nullptr);
  ~TChild() override;

  // The start-up part: the placement from the settings the start read, the plant base
  // with its reference tables and plants. False after the message when the reference
  // tables cannot be used.
  bool LoadBase(const TIniFile& settings);
  // The base, the group markers and every node go (the main window's close); at the
  // program's end a base with every plant saved is left to the process's end.
  void FreeBase(bool program_ends = false);
  // Placement into section Child of Tarnel.ini.
  void SavePlacement(TIniFile& ini);
  // Brings the window into the frame's area, moved in first and cut only where it is
  // larger (a placement stored in a larger frame would leave nodes out of reach).
  void FitIntoFrame();
  // The height the frame's height gives it: the one it is stored with follows too.
  void FollowFrameHeight(int height);

  TGlobalBase* Base() const { return base_.get(); }
  TPlantTree* Tree() const { return tree_; }
  TQtTreeView* View() const { return view_.get(); }
  // The popup, its item slots made at the first call.
  QMenu* Popup();
  const TItemSet& ItemSet(TItemSetKind kind) const { return menus_.Set(kind); }
  TItemSet& ItemSet(TItemSetKind kind) { return menus_.Set(kind); }

  void UpdateTreeMenu(TTreeNode* node);
  void ToggleTreeNode(TTreeNode* node, bool build);
  TTreeNode* SelectedNode() const;
  // The default action of the selected node (Enter, double click).
  void DefaultAction();
  // Builds and expands every branch (the screenshot tool).
  void ExpandAll();
  // Runs the item of the set as if it were chosen from the popup.
  void RunItem(TItemSetKind kind, const std::string& name);

  // Commands.
  void AddZavod(const TMenuItem* sender);
  void ClearingBasesClick(const TMenuItem* sender);
  void HelpClick(const TMenuItem* sender);
  void About(const TMenuItem* sender);
  void MainExit(const TMenuItem* sender);
  void RenameZavodClick(const TMenuItem* sender);
  void DelZavod(const TMenuItem* sender);
  void AddZeh(const TMenuItem* sender);
  void ViewRemSl(const TMenuItem* sender);
  void ViewSrZam(const TMenuItem* sender);
  void ViewSrRem(const TMenuItem* sender);
  void GetMachinesList(const TMenuItem* sender);
  void ViewATAgrs(const TMenuItem* sender);
  void GetStateOnDate(const TMenuItem* sender);
  void RenamZehClick(const TMenuItem* sender);
  void DelZeh(const TMenuItem* sender);
  void AddAgr(const TMenuItem* sender);
  void PasteClick(const TMenuItem* sender);
  void EditAgr(const TMenuItem* sender);
  void DelAgregat(const TMenuItem* sender);
  void AddZamer(const TMenuItem* sender);
  void ImpZam(const TMenuItem* sender);
  void DelArhZamers(const TMenuItem* sender);
  void NewRemont(const TMenuItem* sender);
  void ViewPasport(const TMenuItem* sender);
  void CallZamers(const TMenuItem* sender);
  void DelZamer(const TMenuItem* sender);
  void OcZamer(const TMenuItem* sender);
  void DiagClc(const TMenuItem* sender);
  void FDiagClc(const TMenuItem* sender);
  void CallViERForm(const TMenuItem* sender);
  void DelRemont(const TMenuItem* sender);
  void VRemKach(const TMenuItem* sender);

  // Tree events.
  void TreeMouseDown(const QPoint& pos);
  void TreeMouseUp(const QPoint& pos);
  void TreeDblClick(QTreeWidgetItem* hit);
  // True when the key was taken.
  bool TreeKeyDown(int key);
  void TreeContextMenu(const QPoint& global);
  // Drags of import records from the import list onto a node (null: no node).
  bool TreeViewDragOver(TTreeNode* target);
  void TreeViewEndDrag(TTreeNode* target);
  bool HandlersDetached() const { return detached_ > 0; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void SetCaptions();
  TNodeObject* SelectedData() const;
  template <class T>
  T* Selected() const {
    return dynamic_cast<T*>(SelectedData());
  }
  // Runs the item's command.
  void Run(const TMenuItem* item);
  // Runs the item the key or the default action stands for on the selected node.
  void RunKeyItem(TTreeKeyAction action);
  void UpdateAfter(bool update = true);
  bool Confirm(const std::string& question, std::int32_t help);
  void ListReport(const TMenuItem* sender, TListReportKind kind);

  TWorkspaceFrame* main_;
  TPlantTree* tree_;
  std::unique_ptr<TQtTreeView> view_;
  std::unique_ptr<TGlobalBase> base_;
  std::unique_ptr<TTreeDialogs> own_dialogs_;
  TPlacementFit placement_;
  TTreeDialogs* dialogs_;
  TTreeMenus menus_;
  // What a slot of the popup shows, kept by each menu update: the slots themselves are
  // made only when the popup is first shown or asked for, and then show the last one.
  struct TSlotShown {
    const TMenuItem* Item = nullptr;
    bool Offered = false;
    std::string Caption;
  };
  void MakePopupSlots();
  void ShowSlot(int i);

  QMenu* popup_;
  std::vector<QAction*> slots_;
  std::vector<const TMenuItem*> slot_items_;
  std::vector<TSlotShown> shown_;
  bool menu_updated_ = false;
  std::int32_t popup_help_ = 0;
  int detached_ = 0;
};

}  // namespace tarnel
