/*
 * Puts the plant tree into an MDI subwindow. TPlantTree, a QTreeWidget, sends its mouse, key, drag
 * and context-menu events to its TChild, which turns them into selection changes, ToggleTreeNode
 * calls and menu commands. TChild owns the TQtTreeView over the tree and the program base opened
 * in LoadBase. LoadBase also sets GlobalBase and creates the measurement and repair groups that
 * FreeBase deletes. TChild also keeps a popup of 26 fixed actions, refilled from the item set of
 * the selected node's data when the selection changes. Commands reach Run, which dispatches the
 * item's Command through a table of member functions. Each handler checks the selected object's
 * type, and most end with UpdateAfter.
 */
#include "workspace/windows/tree_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <functional>

#include "diagnosis/fund_diag.h"
#include "import/import_services.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"
#include "reports/report_kinds.h"
#include "workspace/main_settings.h"
#include "workspace/program_start.h"
#include "workspace/program_state.h"
#include "workspace/record_drop.h"
#include "workspace/tree_nodes.h"
#include "workspace/window_services.h"
#include "workspace/windows/workspace_frame.h"

namespace tarnel {

namespace {

// The popup has exactly this many actions; UpdateTreeMenu fills only this many, so further items
// in a set are not shown.
constexpr int kPopupSlots = 26;

constexpr const char* kFrameHeightKey = "FrameHeight";

// The hit zone is the strip one indentation wide just left of the row rect, where the expand sign
// is drawn. item_out is set even on a miss, so the double click can pass the row on.
bool IsBranchHit(QTreeWidget* tree, const QPoint& pos, QTreeWidgetItem** item_out) {
  QTreeWidgetItem* item = tree->itemAt(pos);
  *item_out = item;
  if (!item) return false;
  const QRect r = tree->visualItemRect(item);
  return pos.x() < r.left() && pos.x() >= r.left() - tree->indentation();
}

}  // namespace

// --- the tree widget --------------------------------------------------------------

TPlantTree::TPlantTree(TChild* owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {
  setHeaderHidden(true);
  setColumnCount(1);
  setItemsExpandable(false);  // expanding goes through the window's toggling
  setExpandsOnDoubleClick(false);
  // This width is also the width of the branch hit strip that IsBranchHit tests.
  setIndentation(27);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setUniformRowHeights(true);
  setAcceptDrops(true);
  // Drops only. dragEnterEvent admits them only from an import list.
  setDragDropMode(QAbstractItemView::DropOnly);
}

void TPlantTree::mousePressEvent(QMouseEvent* e) {
  // The base handler is never called, so Qt's own selection and drag start never run;
  // TreeMouseDown does the selecting.
  e->accept();
  if (owner_->HandlersDetached()) return;
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = e->position().toPoint();
  owner_->TreeMouseDown(pos);
  QTreeWidgetItem* item = nullptr;
  if (e->button() == Qt::LeftButton && IsBranchHit(this, pos, &item) && TreeClickAllowed())
    owner_->ToggleTreeNode(NodeOf(item), true);
}

void TPlantTree::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (owner_->HandlersDetached()) return;
  // Moving with either button held keeps the row under the pointer selected.
  if (e->buttons() & (Qt::LeftButton | Qt::RightButton)) owner_->TreeMouseDown(e->position().toPoint());
  // In web style the hand cursor marks rows and the arrow marks empty space.
  if (InWebStyle) viewport()->setCursor(itemAt(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TPlantTree::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (owner_->HandlersDetached() || e->button() != Qt::LeftButton) return;
  owner_->TreeMouseUp(e->position().toPoint());
}

void TPlantTree::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  if (owner_->HandlersDetached() || e->button() != Qt::LeftButton) return;
  QTreeWidgetItem* item = nullptr;
  // A double click in the branch strip toggles. Elsewhere the row under the pointer, possibly
  // null, goes to TreeDblClick.
  if (IsBranchHit(this, e->position().toPoint(), &item)) {
    if (TreeClickAllowed()) owner_->ToggleTreeNode(NodeOf(item), true);
    return;
  }
  owner_->TreeDblClick(item);
}

void TPlantTree::keyPressEvent(QKeyEvent* e) {
  if (owner_->HandlersDetached()) {
    e->accept();
    return;
  }
  if (owner_->TreeKeyDown(e->key())) {
    e->accept();
    return;
  }
  // Kept from the incremental search.
  const QString t = e->text();
  // These keys reach this point only when TreeKeyDown declines, for instance with nothing selected
  // or while closing.
  if (t == QLatin1String(".") || t == QLatin1String("-") || t == QLatin1String("\r") || t == QLatin1String(" ")) {
    e->accept();
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

void TPlantTree::dragEnterEvent(QDragEnterEvent* e) {
  if (DragSourceForm() && DragSourceForm()->AsImportList())
    e->acceptProposedAction();
  else
    e->ignore();
}

void TPlantTree::dragMoveEvent(QDragMoveEvent* e) {
  QTreeWidgetItem* item = itemAt(e->position().toPoint());
  // Accepted per position: the owner decides whether the node under the pointer takes the records.
  if (owner_->TreeViewDragOver(item ? NodeOf(item) : nullptr))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TPlantTree::dropEvent(QDropEvent* e) {
  QTreeWidgetItem* item = itemAt(e->position().toPoint());
  // Always accepted; TreeViewEndDrag decides whether anything is stored.
  e->acceptProposedAction();
  owner_->TreeViewEndDrag(item ? NodeOf(item) : nullptr);
}

void TPlantTree::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  if (owner_->HandlersDetached()) return;
  owner_->TreeContextMenu(e->globalPos());
}

// --- the window -------------------------------------------------------------------

TChild::TChild(TWorkspaceFrame* main, QWidget* parent, TTreeDialogs* dialogs)
    : QMdiSubWindow(parent), main_(main), dialogs_(dialogs) {
  setObjectName(QStringLiteral("TChild"));
  // The window object outlives a close, which closeEvent only allows while the program ends.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(80, 80);
  std::vector<QIcon> images = NodeImages();
  // The icon is taken before images is moved into the view below.
  setWindowIcon(images[14]);
  tree_ = new TPlantTree(this, this);
  setWidget(tree_);
  view_ = std::make_unique<TQtTreeView>(tree_, std::move(images));
  // A branch that the plant tree opens by itself (the root with plants at start)
  // shows its children as one the user opens does.
  view_->OnExpanding = [](TQtTreeNode* node) {
    if (auto* obj = dynamic_cast<TTreeObject*>(node->Data())) obj->BuildChildren();
  };
  if (!dialogs_) {
    // Without injected dialogs the window builds its own, parented to the frame widget when there
    // is one. own_dialogs_ keeps them alive, and dialogs_ is the one always used.
    own_dialogs_ = std::make_unique<TQtTreeDialogs>(main ? main->FrameWidget() : this);
    dialogs_ = own_dialogs_.get();
  }
  popup_ = new QMenu(this);
  // Sized up front so UpdateTreeMenu can fill them before MakePopupSlots creates the actions.
  slot_items_.assign(kPopupSlots, nullptr);
  shown_.resize(kPopupSlots);
  SetCaptions();
  // Every selection change refills the popup for the new node, except while closing.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (!Closing) UpdateTreeMenu(NodeOf(current));
  });
}

TChild::~TChild() { FreeBase(); }

void TChild::SetCaptions() {
  setWindowTitle(QString());
  SetHelpContext(this, 3);
}

bool TChild::LoadBase(const TIniFile& settings) {
  TBusyCursor busy;
  {
    const TWindowPlacement p = ReadPlacement(settings, kChildSection);
    // The stored geometry is applied only when it is valid, and maximizing comes after it.
    if (p.Valid()) setGeometry(p.Left, p.Top, p.Width, p.Height);
    if (p.Maximized) setWindowState(Qt::WindowMaximized);
    // Without it the height is the one for the frame's normal size.
    const int frame = ReadScreenValue(settings, kChildSection, kFrameHeightKey, 0);
    // The frame height is applied only with a valid placement and a stored height above zero.
    if (p.Valid() && frame > 0 && main_) main_->SetChildrenFrameHeight(frame);
  }
  view_->SetHotTrack(InWebStyle);
  SetCaptions();
  // Loading runs inside BeginUpdate; the failure path ends the update too, so the two stay paired.
  view_->BeginUpdate();
  base_ = OpenProgramBase(view_.get());
  if (!base_) {
    view_->EndUpdate();
    return false;
  }
  // GlobalBase and the two groups are set only after the base opened. FreeBase clears them.
  GlobalBase = base_.get();
  MeasurementsGroup = new TMeasurementsGroup;
  RepairsGroup = new TRepairsGroup;
  base_->LoadZavods();
  view_->EndUpdate();
  // Selecting the root after EndUpdate fires currentItemChanged, which fills the popup for it.
  if (TTreeNode* root = base_->GetRootNode()) root->Select();
  return true;
}

void TChild::FreeBase(bool program_ends) {
  // The nodes go after their objects: no selection change may reach them.
  const QSignalBlocker blocker(tree_);
  // When the program ends, the base goes to TGlobalBase::EndWithProgram; otherwise it is destroyed
  // here.
  if (program_ends)
    TGlobalBase::EndWithProgram(std::move(base_));
  else
    base_.reset();
  // GlobalBase is cleared only once base_ has ended up empty.
  if (GlobalBase && !base_) GlobalBase = nullptr;
  // Deleting a null pointer does nothing, so these lines also hold when LoadBase never created the
  // groups.
  delete MeasurementsGroup;
  MeasurementsGroup = nullptr;
  delete RepairsGroup;
  RepairsGroup = nullptr;
}

void TChild::SavePlacement(TIniFile& ini) {
  TWindowPlacement p = PlacementOf(*this, placement_);
  // A stored height is never below the window's minimum.
  if (p.Height < minimumHeight()) p.Height = minimumHeight();
  WritePlacement(ini, kChildSection, p);
  // Kept as shown, with the frame height it was shown in: a height taken back to the
  // frame's normal size could fall below the minimum and come back wrong.
  if (main_) ini.WriteInteger(kChildSection, kFrameHeightKey, main_->FrameWidget()->height());
}

void TChild::FitIntoFrame() {
  QMdiArea* area = mdiArea();
  // Only a normal window is fitted, and only into a viewport that has a size.
  if (!area || isMaximized() || isMinimized()) return;
  const QRect room(QPoint(0, 0), area->viewport()->size());
  if (room.isEmpty()) return;
  const QRect g = placement_.Fit(geometry(), room, minimumSize());
  // Set only when it differs, so no needless resize reaches resizeEvent and the frame's
  // ApplyMdiHeights.
  if (g != geometry()) setGeometry(g);
}

void TChild::FollowFrameHeight(int h) {
  // The difference is taken before the resize. Example: height 300 and h 350 give
  // FollowHeight(50).
  placement_.FollowHeight(h - height());
  resize(width(), h);
}

void TChild::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  // A normal-state resize lets the frame rework the heights of its MDI windows.
  if (main_ && !isMinimized() && !isMaximized()) main_->ApplyMdiHeights();
}

void TChild::closeEvent(QCloseEvent* e) {
  // The tree window lives as long as the program; closing the frame closes it.
  if (!Closing)
    e->ignore();
  else
    QMdiSubWindow::closeEvent(e);
}

TTreeNode* TChild::SelectedNode() const { return view_->Selected(); }

TNodeObject* TChild::SelectedData() const {
  TTreeNode* n = SelectedNode();
  return n ? n->Data() : nullptr;
}

void TChild::Run(const TMenuItem* item) {
  using C = TChild;
  using THandler = void (TChild::*)(const TMenuItem*);
  // Built once on first use. Commands without a handler stay null and are ignored, as is a null
  // item. item->Command must lie in 0..tcCount-1 for the lookup.
  static const std::array<THandler, tcCount> kHandlers = [] {
    std::array<THandler, tcCount> h{};
    h[tcAddZavod] = &C::AddZavod;
    h[tcClearingBases] = &C::ClearingBasesClick;
    h[tcHelp] = &C::HelpClick;
    h[tcAbout] = &C::About;
    h[tcExit] = &C::MainExit;
    h[tcRenameZavod] = &C::RenameZavodClick;
    h[tcDeleteZavod] = &C::DelZavod;
    h[tcAddZeh] = &C::AddZeh;
    h[tcRepairServices] = &C::ViewRemSl;
    h[tcZamerDeadlines] = &C::ViewSrZam;
    h[tcRemontDeadlines] = &C::ViewSrRem;
    h[tcMachineList] = &C::GetMachinesList;
    h[tcMachineStates] = &C::ViewATAgrs;
    h[tcStateOnDate] = &C::GetStateOnDate;
    h[tcRenameZeh] = &C::RenamZehClick;
    h[tcDeleteZeh] = &C::DelZeh;
    h[tcAddAgregat] = &C::AddAgr;
    h[tcPaste] = &C::PasteClick;
    h[tcEditAgregat] = &C::EditAgr;
    h[tcDeleteAgregat] = &C::DelAgregat;
    h[tcAddZamer] = &C::AddZamer;
    h[tcImport] = &C::ImpZam;
    h[tcDeleteArchive] = &C::DelArhZamers;
    h[tcNewRemont] = &C::NewRemont;
    h[tcPassport] = &C::ViewPasport;
    h[tcShowZamer] = &C::CallZamers;
    h[tcDeleteZamer] = &C::DelZamer;
    h[tcAssessZamer] = &C::OcZamer;
    h[tcDefectDiagnosis] = &C::DiagClc;
    h[tcFoundationDiagnosis] = &C::FDiagClc;
    h[tcShowRemont] = &C::CallViERForm;
    h[tcDeleteRemont] = &C::DelRemont;
    h[tcRemontQuality] = &C::VRemKach;
    return h;
  }();
  if (item && kHandlers[item->Command]) (this->*kHandlers[item->Command])(item);
}

void TChild::ExpandAll() {
  // Builds each node's children before recursing, so newly built children are visited too. Only
  // nodes that then have children are expanded.
  std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* item) {
    TQtTreeNode* node = NodeOf(item);
    if (!node) return;
    if (auto* obj = dynamic_cast<TTreeObject*>(node->Data())) obj->BuildChildren();
    if (node->Count() > 0) view_->SetItemExpanded(node, true);
    for (int i = 0; i < item->childCount(); ++i) expand(item->child(i));
  };
  // One guard for the whole walk, so the view updates once.
  TTreeUpdateGuard guard(view_.get());
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) expand(tree_->topLevelItem(i));
}

void TChild::RunItem(TItemSetKind kind, const std::string& name) { Run(menus_.Item(kind, name)); }

// --- the popup --------------------------------------------------------------------

QMenu* TChild::Popup() {
  MakePopupSlots();
  return popup_;
}

void TChild::MakePopupSlots() {
  // The actions are made once. Their names run tvm01..tvm26, from i + 1 padded to two digits.
  if (!slots_.empty()) return;
  for (int i = 0; i < kPopupSlots; ++i) {
    QAction* a = popup_->addAction(QString());
    a->setObjectName(QStringLiteral("tvm%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    a->setVisible(false);
    // The lambda reads slot_items_ when triggered, so an action runs whatever item its slot holds
    // at that moment.
    connect(a, &QAction::triggered, this, [this, i] { Run(slot_items_[static_cast<std::size_t>(i)]); });
    slots_.push_back(a);
  }
  // A menu filled before the actions existed is shown now.
  if (menu_updated_)
    for (int i = 0; i < kPopupSlots; ++i) ShowSlot(i);
}

void TChild::UpdateTreeMenu(TTreeNode* node) {
  // data is null when no node is selected or the tree is empty.
  TNodeObject* data = node && tree_->topLevelItemCount() > 0 ? node->Data() : nullptr;
  const TItemSet* set = menus_.UpdateFor(data);
  // A null set leaves the previous menu as it was.
  if (!set) return;
  popup_help_ = set->HelpContext;
  SetHelpContext(popup_, set->HelpContext);
  menu_updated_ = true;
  for (int i = 0; i < kPopupSlots; ++i) {
    const TMenuItem* item =
        i < static_cast<int>(set->Items.size()) ? &set->Items[static_cast<std::size_t>(i)] : nullptr;
    slot_items_[static_cast<std::size_t>(i)] = item;
    TSlotShown& s = shown_[static_cast<std::size_t>(i)];
    s.Item = item;
    // Offered is taken now and kept in shown_, so ShowSlot shows this state even when it runs
    // later.
    s.Offered = item && ItemOffered(*item);
    s.Caption = item ? item->Caption() : std::string();
    if (!slots_.empty()) ShowSlot(i);
  }
}

void TChild::ShowSlot(int i) {
  const TSlotShown& s = shown_[static_cast<std::size_t>(i)];
  QAction* a = slots_[static_cast<std::size_t>(i)];
  QFont f = a->font();
  // Bold is reset first, so a slot that last showed the default item does not stay bold.
  f.setBold(false);
  a->setFont(f);
  if (s.Item) {
    const TMenuItem& item = *s.Item;
    a->setSeparator(item.Separator());
    a->setText(AnsiToQString(s.Caption));
    a->setEnabled(s.Offered);
    a->setData(item.Tag);
    a->setIcon(MenuImage(item.Image));
    a->setVisible(item.Visible);
    f.setBold(item.Default);
    a->setFont(f);
  } else {
    // An empty slot is hidden and loses any separator look.
    a->setSeparator(false);
    a->setVisible(false);
  }
}

void TChild::UpdateAfter(bool update) {
  if (update && !Closing) UpdateTreeMenu(SelectedNode());
}

void TChild::TreeContextMenu(const QPoint& global) {
  if (Closing) return;
  // The old-data window's cut list may have changed since the node was selected.
  MakePopupSlots();
  UpdateTreeMenu(SelectedNode());
  popup_->exec(global);
}

// --- expanding, mouse and keys ----------------------------------------------------

void TChild::ToggleTreeNode(TTreeNode* node, bool build) {
  if (!node) return;
  // detached_ is raised for the duration of the toggle; the node is used as its Qt item.
  tarnel::ToggleTreeNode(tree_, view_.get(), static_cast<TQtTreeNode*>(node), build, &detached_);
}

void TChild::TreeMouseDown(const QPoint& pos) {
  if (!TreeClickAllowed()) return;
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item && item != tree_->currentItem()) tree_->setCurrentItem(item);
}

void TChild::TreeMouseUp(const QPoint& pos) {
  // Only web style acts on release; the release first selects the row under the pointer.
  if (!InWebStyle) return;
  TreeMouseDown(pos);
  TTreeNode* node = SelectedNode();
  if (!node) return;
  if (node->HasChildren()) {
    // A branch toggles only when the release lies on its text. A node without children runs its
    // default action when it has data.
    if (InItemText(tree_, static_cast<TQtTreeNode*>(node), pos) && TreeClickAllowed()) ToggleTreeNode(node, true);
    return;
  }
  if (TreeClickAllowed() && node->Data()) DefaultAction();
}

void TChild::TreeDblClick(QTreeWidgetItem* hit) {
  // Works on the selected node, which the press has already set. hit is the row under the pointer
  // and may be null, in which case a built branch does nothing.
  TTreeNode* node = SelectedNode();
  if (!TreeClickAllowed() || !node) return;
  // A branch whose nodes are built opens and closes under the pointer; one never opened acts.
  if (node->Count() == 0) {
    if (node->Data()) DefaultAction();
  } else if (hit == static_cast<TQtTreeNode*>(node)) {
    ToggleTreeNode(node, true);
  }
}

void TChild::DefaultAction() {
  if (Closing) return;
  RunKeyItem(kaDefault);
}

void TChild::RunKeyItem(TTreeKeyAction action) {
  // The command runs whether or not its item is enabled; it checks what it needs.
  Run(menus_.KeyItem(NodeKind(SelectedData()), action));
}

bool TChild::TreeKeyDown(int key) {
  // true means the key is consumed; false lets keyPressEvent continue.
  TTreeNode* node = SelectedNode();
  if (!node || Closing) return false;
  auto* item = static_cast<TQtTreeNode*>(node);
  switch (key) {
    case Qt::Key_Delete:
      RunKeyItem(kaDelete);
      return true;
    case Qt::Key_Insert:
      RunKeyItem(kaInsert);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      DefaultAction();
      return true;
    case Qt::Key_Space:
      // Space is consumed even on a leaf.
      if (node->HasChildren() || node->Count() > 0) ToggleTreeNode(node, true);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
      switch (TreeArrowKey(tree_, item, key)) {
        case TTreeKeyMove::Toggle:
          ToggleTreeNode(node, true);
          return true;
        case TTreeKeyMove::Moved:
          return true;
        case TTreeKeyMove::None:
          // Right and Left with no move fall through to QTreeWidget's own handling.
          return key == Qt::Key_Plus || key == Qt::Key_Minus;  // kept from the incremental search
      }
      return true;
    case Qt::Key_Menu: {
      // The menu key opens the popup at the selected row's top-left corner, mapped from viewport
      // to screen coordinates.
      const QRect r = tree_->visualItemRect(item);
      TreeContextMenu(tree_->viewport()->mapToGlobal(r.topLeft()));
      return true;
    }
    default:
      return false;
  }
}

// --- commands ---------------------------------------------------------------------

bool TChild::Confirm(const std::string& question, std::int32_t help) {
  // With confirmation switched off every question counts as answered yes.
  if (!ConfirmOnDelete) return true;
  return LangMessageDlg(question, mtConfirmation, mbYes | mbNo | mbHelp, help) == mrYes;
}

void TChild::AddZavod(const TMenuItem*) {
  // Acts only with the base node selected. A cancelled query or a refused name only refreshes the
  // menu.
  if (!Selected<TGlobalBase>()) return;
  std::string name;
  // Trimmed as a rename trims it.
  if (dialogs_->QueryName(nqNewZavod, {}, name) && PlantNameAllowed(name) &&
      !base_->NewZavod(SelectedNode(), TrimToWidth(name, 0)))
    LangMessageDlg(LangText(1, 8), mtError, mbOK | mbHelp, 39);
  UpdateAfter();
}

void TChild::ClearingBasesClick(const TMenuItem*) {
  if (!Selected<TGlobalBase>()) return;
  if (WorkspaceWindows().ClearingBases) WorkspaceWindows().ClearingBases();
  UpdateAfter();
}

void TChild::HelpClick(const TMenuItem*) {
  if (main_) main_->HelpItemForUserClick();
  UpdateAfter();
}

void TChild::About(const TMenuItem*) {
  if (WorkspaceWindows().ShowAboutBox) WorkspaceWindows().ShowAboutBox();
  UpdateAfter();
}

void TChild::MainExit(const TMenuItem*) {
  // Closing the frame ends the program; no menu refresh follows.
  if (main_) main_->FrameWidget()->close();
}

void TChild::RenameZavodClick(const TMenuItem*) {
  auto* z = Selected<TZavod>();
  if (!z) return;
  std::string name;
  if (dialogs_->QueryName(nqRenameZavod, z->GetName(), name) && PlantNameAllowed(name) &&
      !z->Rename(TrimToWidth(name, 0)))
    LangMessageDlg(LangText(1, 61), mtError, mbOK | mbHelp, 70);
  UpdateAfter();
}

void TChild::DelZavod(const TMenuItem*) {
  auto* z = Selected<TZavod>();
  if (!z) return;
  if (Confirm(LangText(1, 0) + z->GetName() + "?", 65) && !base_->RemoveZavod(z))
    LangMessageDlg(LangText(1, 6), mtError, mbOK | mbHelp, 41);
  UpdateAfter();
}

void TChild::AddZeh(const TMenuItem*) {
  auto* z = Selected<TZavod>();
  if (!z) return;
  std::string name;
  // A workshop name goes to NewZeh as entered, without the plant-name check or trimming.
  if (dialogs_->QueryName(nqNewZeh, {}, name) && !z->NewZeh(name))
    LangMessageDlg(LangText(1, 9), mtError, mbOK | mbHelp, 39);
  UpdateAfter();
}

void TChild::ViewRemSl(const TMenuItem*) {
  auto* z = Selected<TZavod>();
  if (!z) return;
  // The dialog opens only when the plant has repair services; otherwise an error is shown.
  if (!z->GetRepairServices().empty()) {
    dialogs_->ShowRepairServices(*z);
  } else {
    LangMessageDlg(LangText(1, 46), mtError, mbOK, 42);
  }
  UpdateAfter();
}

void TChild::ListReport(const TMenuItem* sender, TListReportKind kind) {
  TNodeMachines machines;
  // With no machines under the selected node the report is skipped without refreshing the menu.
  if (!MachinesOfNode(SelectedData(), machines)) return;
  const int mode = sender ? sender->Tag : 0;
  // sender's Tag picks the report mode; machine states need a mode from 1 to 3.
  if (kind == lrMachineStates && (mode < 1 || mode > 3)) return;
  StartListReport(kind, mode, std::move(machines), *dialogs_, ReportsInWord);
  UpdateAfter(kind != lrStateOnDate);
}

void TChild::ViewSrZam(const TMenuItem* sender) { ListReport(sender, lrZamerDeadlines); }
void TChild::ViewSrRem(const TMenuItem* sender) { ListReport(sender, lrRemontDeadlines); }
void TChild::ViewATAgrs(const TMenuItem* sender) { ListReport(sender, lrMachineStates); }
void TChild::GetStateOnDate(const TMenuItem* sender) { ListReport(sender, lrStateOnDate); }
void TChild::GetMachinesList(const TMenuItem* sender) { ListReport(sender, lrMachineList); }

void TChild::RenamZehClick(const TMenuItem*) {
  auto* zh = Selected<TZeh>();
  if (!zh) return;
  std::string name;
  if (dialogs_->QueryName(nqRenameZeh, zh->GetName(), name) && !zh->Rename(name))
    LangMessageDlg(LangText(1, 61), mtError, mbOK | mbHelp, 70);
  UpdateAfter();
}

void TChild::DelZeh(const TMenuItem*) {
  auto* zh = Selected<TZeh>();
  if (!zh) return;
  if (Confirm(LangText(1, 1) + zh->GetName() + "?", 65)) zh->GetZavod()->RemoveZeh(zh);
  UpdateAfter();
}

void TChild::AddAgr(const TMenuItem*) {
  auto* zh = Selected<TZeh>();
  if (!zh) return;
  // The machine is added only when MachineDialogs() returns something.
  if (MachineDialogs()) zh->NewAgregat();
  UpdateAfter();
}

void TChild::PasteClick(const TMenuItem*) {
  auto* zh = Selected<TZeh>();
  if (!zh) return;
  // Pastes the machines of the cut list, when there is one, into the selected workshop.
  if (auto* cut = WorkspaceWindows().CutList ? WorkspaceWindows().CutList() : nullptr) PasteCutMachines(*cut, zh);
  UpdateAfter();
}

// --- drops of import records --------------------------------------------------------

namespace {

TImportList* DraggedImportList() {
  TDragSource* s = DragSourceForm();
  return s ? s->AsImportList() : nullptr;
}

}  // namespace

bool TChild::TreeViewDragOver(TTreeNode* target) {
  TImportList* list = DraggedImportList();
  // Accepted only while an import list is the drag source, over a node whose data
  // RecordDropAccepted allows.
  return list && target && RecordDropAccepted(*list, target->Data());
}

void TChild::TreeViewEndDrag(TTreeNode* target) {
  TImportList* list = DraggedImportList();
  // The menu is refreshed only when DropRecords reports that records were stored.
  if (list && target && DropRecords(*list, target->Data(), view_.get())) UpdateAfter();
}

void TChild::EditAgr(const TMenuItem*) {
  auto* a = Selected<TAgregat>();
  if (!a) return;
  if (MachineDialogs()) a->EditPassport();
  UpdateAfter();
}

void TChild::DelAgregat(const TMenuItem*) {
  auto* a = Selected<TAgregat>();
  if (!a) return;
  if (Confirm(LangText(1, 2) + a->GetAgrName() + "\r\n" + a->GetTechIndex() + "?", 65)) a->GetZeh()->RemoveAgregat(a);
  UpdateAfter();
}

void TChild::AddZamer(const TMenuItem*) {
  // The machine is found from the selected node with isMeasurementGroup, not by the node's type
  // alone as Selected<TAgregat> does.
  TAgregat* a = MachineOfNode(SelectedNode(), isMeasurementGroup);
  if (!a) return;
  if (MachineDialogs()) a->NewZamerDialog();
  UpdateAfter();
}

void TChild::ImpZam(const TMenuItem* sender) {
  auto* a = Selected<TAgregat>();
  if (!a) return;
  TImportServices* imp = ImportServices();
  if (!imp) return;
  std::unique_ptr<TImportCollector> collector = imp->CreateCollector();
  bool ok = false;
  if (collector) {
    // sender's Tag picks the import source; a null sender or an unknown tag gives no import. The
    // link-device import counts as done only when it returns 1.
    switch (sender ? sender->Tag : -1) {
      case 3:
        ok = imp->ImportFromDrassoQuenby(*collector);
        break;
      case 2:
        ok = imp->ImportFromLinkDevices(".\\", *collector) == 1;
        break;
      case 4:
        ok = imp->ImportFromBelvar(".\\", *collector);
        break;
      case 0:
        ok = imp->ShowCollector(*collector);
        break;
      default:
        ok = false;
    }
  }
  if (!ok) {
    UpdateAfter();
    return;
  }
  QMdiArea* area = main_ ? main_->MdiArea() : mdiArea();
  if (area)
    for (QMdiSubWindow* w : area->subWindowList()) w->showNormal();
  // Pending events run, so the showNormal changes take effect before the list is sized against
  // this window.
  QCoreApplication::processEvents();
  std::vector<std::string> lines;
  // The lines are read from the records before the collector is moved into the import list.
  for (const TImportRecord& r : collector->Records) lines.push_back(ImportListLine(r));
  QWidget* list = imp->CreateImportList(area, std::move(collector), lines);
  if (list) {
    list->resize(550, height());
    // With exactly two subwindows, this one and the list, the list goes 6 pixels to the right of
    // this window. Example: a right edge at 399 gives x = 406.
    if (area && area->subWindowList().size() == 2) list->move(geometry().right() + 1 + 6, geometry().top());
  }
  UpdateAfter();
}

void TChild::DelArhZamers(const TMenuItem*) {
  auto* a = Selected<TAgregat>();
  if (!a) return;
  if (!ConfirmOnDelete || LangMessageDlg(LangText(1, 5), mtConfirmation, mbYes | mbNo | mbHelp, 43) == mrYes)
    PurgeArchive(*a, arBeforeNewestRepair, view_.get());
  UpdateAfter();
}

void TChild::NewRemont(const TMenuItem*) {
  TAgregat* a = MachineOfNode(SelectedNode(), isRepairGroup);
  if (!a) return;
  if (WorkspaceWindows().NewRemontDialog) {
    TNewRemontAnswer answer;
    if (WorkspaceWindows().NewRemontDialog(*a, answer))
      a->NewRemont(answer.Lines, ShortStr(TrimToWidth(answer.Service, 10)), DisplayTextToDate(answer.DateText));
  }
  UpdateAfter();
}

void TChild::ViewPasport(const TMenuItem*) {
  auto* a = Selected<TAgregat>();
  if (!a) return;
  StartReport(TReportStarter::ViewPasport, TPassportArgs{a}, ReportsInWord);
  UpdateAfter();
}

void TChild::CallZamers(const TMenuItem* sender) {
  auto* z = Selected<TZamer>();
  if (!z || !sender) return;
  // Only a measurement whose machine is a TAgregat is shown. sender's Default flag is passed on.
  if (auto* a = dynamic_cast<TAgregat*>(z->GetMachine()); a && MachineDialogs()) a->ShowZamer(z, sender->Default);
  UpdateAfter();
}

void TChild::DelZamer(const TMenuItem*) {
  auto* z = Selected<TZamer>();
  if (!z) return;
  if (Confirm(LangText(1, 3) + StoredDateToShort(z->GetDate()) + "?", 65)) z->GetMachine()->RemoveZamer(z);
  UpdateAfter();
}

void TChild::OcZamer(const TMenuItem*) {
  auto* z = Selected<TZamer>();
  if (!z) return;
  StartReport(TReportStarter::OcZamer, TZamerAssessArgs{z}, ReportsInWord);
  UpdateAfter();
}

void TChild::DiagClc(const TMenuItem*) {
  auto* z = Selected<TZamer>();
  if (!z) return;
  if (WorkspaceWindows().DefectDiagnosis) WorkspaceWindows().DefectDiagnosis(*z);
  UpdateAfter();
}

void TChild::FDiagClc(const TMenuItem*) {
  auto* z = Selected<TZamer>();
  if (!z) return;
  // Without a foundation window, or without a diagnosis result, it returns without refreshing the
  // menu.
  if (!WorkspaceWindows().FoundationWindow) return;
  std::unique_ptr<TFundDiagResult> result = CheckAndDiagnoseFund(*z);
  if (!result) return;
  WorkspaceWindows().FoundationWindow(*z, std::move(result));
  UpdateAfter();
}

void TChild::CallViERForm(const TMenuItem* sender) {
  auto* r = Selected<TRemont>();
  if (!r || !sender) return;
  // The repair window gets the opposite of sender's Default flag.
  if (WorkspaceWindows().ShowRepair) WorkspaceWindows().ShowRepair(*r, !sender->Default);
  UpdateAfter();
}

void TChild::DelRemont(const TMenuItem*) {
  auto* r = Selected<TRemont>();
  if (!r) return;
  if (Confirm(LangText(1, 4) + StoredDateToShort(r->GetDate()) + "?", 65)) r->GetMachine()->RemoveRemont(r);
  UpdateAfter();
}

void TChild::VRemKach(const TMenuItem*) {
  auto* r = Selected<TRemont>();
  if (!r) return;
  // The quality report needs a measurement both before and after the repair; otherwise only the
  // menu is refreshed.
  if (r->ZamerBefore() && r->ZamerAfter())
    StartReport(TReportStarter::VRemKach, TRemontQualityArgs{r->ZamerBefore(), r->ZamerAfter(), r}, ReportsInWord);
  UpdateAfter();
}

}  // namespace tarnel
