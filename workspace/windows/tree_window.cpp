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
#include <chrono>
#include <functional>

#include "plantdb/agregat.h"
#include "diagnosis/fund_diag.h"
#include "plantdb/global_base.h"
#include "plantdb/windows/help_hook.h"
#include "import/import_services.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "workspace/main_settings.h"
#include "workspace/windows/main_window.h"
#include "workspace/new_zamer.h"
#include "workspace/program_state.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "reports/report_kinds.h"
#include "plantdb/windows/terminal_font.h"
#include "platform/text/codepage.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "workspace/window_services.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"

namespace tarnel {

std::string TMenuItem::Caption() const {
  if (!Literal.empty()) return Utf8ToCp1251(Literal);
  if (Group >= 0) return LangText(Group, Index);
  return {};
}

TMenuItem* TItemSet::Find(const std::string& name) {
  for (auto& i : Items)
    if (i.Name == name) return &i;
  return nullptr;
}

namespace {

constexpr int kPopupSlots = 26;

TMenuItem MakeItem(std::string name, int g, int i, TTreeCommand h, int image = -1, bool def = false, int tag = 0) {
  TMenuItem m;
  m.Name = std::move(name);
  m.Group = g;
  m.Index = i;
  m.Handler = h;
  m.Image = image;
  m.Default = def;
  m.Tag = tag;
  return m;
}

TMenuItem Separator(std::string name) {
  TMenuItem m;
  m.Name = std::move(name);
  return m;
}

TMenuItem Literal(std::string name, std::string text, TTreeCommand h, bool def) {
  TMenuItem m;
  m.Name = std::move(name);
  m.Literal = std::move(text);
  m.Handler = h;
  m.Default = def;
  return m;
}

// Whether the window or service behind a command is there.
bool Available(const TMenuItem& item) {
  const TTreeCommand h = item.Handler;
  const TWorkspaceWindows& w = WorkspaceWindows();
  if (h == &TChild::ClearingBasesClick) return bool(w.ClearingBases);
  if (h == &TChild::About) return bool(w.ShowAboutBox);
  if (h == &TChild::AddAgr || h == &TChild::EditAgr)
    return MachineDialogs() != nullptr && MachineDialogs()->HasPassportDialogs();
  if (h == &TChild::AddZamer || h == &TChild::CallZamers) return MachineDialogs() != nullptr;
  if (h == &TChild::ImpZam) return ImportServices() != nullptr && ImportServices()->Offers(item.Tag);
  if (h == &TChild::NewRemont) return bool(w.NewRemontDialog);
  if (h == &TChild::CallViERForm) return bool(w.ShowRepair);
  if (h == &TChild::DiagClc) return bool(w.DefectDiagnosis);
  if (h == &TChild::FDiagClc) return bool(w.FoundationWindow);
  return true;
}

// A plant's name is its directory's name: a character that no directory name can
// hold is told as such, not as a directory that already exists.
constexpr const char* kFrameHeightKey = "FrameHeight";

bool PlantNameAllowed(const std::string& name) {
  if (name.find('/') == std::string::npos) return true;
  LangMessageDlg(LangText(1, 26) + "\"/\".", mtError, mbOK | mbHelp, 39);
  return false;
}

TAgregat* MachineOf(const TDatedClass* d) { return d ? dynamic_cast<TAgregat*>(d->GetMachine()) : nullptr; }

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
  setIndentation(27);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setUniformRowHeights(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void TPlantTree::mousePressEvent(QMouseEvent* e) {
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
  if (e->buttons() & (Qt::LeftButton | Qt::RightButton)) owner_->TreeMouseDown(e->position().toPoint());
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
  if (IsBranchHit(this, e->position().toPoint(), &item)) {
    if (TreeClickAllowed()) owner_->ToggleTreeNode(NodeOf(item), true);
    return;
  }
  owner_->TreeDblClick();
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
  if (owner_->TreeViewDragOver(item ? NodeOf(item) : nullptr))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TPlantTree::dropEvent(QDropEvent* e) {
  QTreeWidgetItem* item = itemAt(e->position().toPoint());
  e->acceptProposedAction();
  owner_->TreeViewEndDrag(item ? NodeOf(item) : nullptr);
}

void TPlantTree::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  if (owner_->HandlersDetached()) return;
  owner_->TreeContextMenu(e->globalPos());
}

// --- the window -------------------------------------------------------------------

TChild::TChild(TTarnelMainForm* main, QWidget* parent, TTreeDialogs* dialogs)
    : QMdiSubWindow(parent), main_(main), dialogs_(dialogs) {
  setObjectName(QStringLiteral("TChild"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(80, 80);
  setWindowIcon(NodeImages()[14]);
  tree_ = new TPlantTree(this, this);
  setWidget(tree_);
  view_ = std::make_unique<TQtTreeView>(tree_, NodeImages());
  // A branch that the plant tree opens by itself (the root with plants at start)
  // shows its children as one the user opens does.
  view_->OnExpanding = [](TQtTreeNode* node) {
    if (auto* obj = dynamic_cast<TTreeObject*>(node->Data())) obj->BuildChildren();
  };
  if (!dialogs_) {
    own_dialogs_ = std::make_unique<TQtTreeDialogs>(main ? static_cast<QWidget*>(main) : this);
    dialogs_ = own_dialogs_.get();
  }
  popup_ = new QMenu(this);
  for (int i = 0; i < kPopupSlots; ++i) {
    QAction* a = popup_->addAction(QString());
    a->setObjectName(QStringLiteral("tvm%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, i] {
      const TMenuItem* item = slot_items_[static_cast<std::size_t>(i)];
      if (item && item->Handler) (this->*(item->Handler))(item);
    });
    slots_.push_back(a);
  }
  slot_items_.assign(kPopupSlots, nullptr);
  BuildItemSets();
  SetCaptions();
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (!Closing) UpdateTreeMenu(NodeOf(current));
  });
}

TChild::~TChild() { FreeBase(); }

void TChild::BuildItemSets() {
  using C = TChild;
  sets_[isRoot] = {
      "MainMenu",
      4,
      {MakeItem("n01", 3, 0, &C::AddZavod, 10, true), MakeItem("n07", 3, 4, &C::ClearingBasesClick, 11),
       Literal("N10", "Настройка методов", nullptr, false), Separator("n02"), MakeItem("n03", 3, 1, &C::HelpClick, 7),
       MakeItem("n04", 3, 2, &C::About, 8), Separator("n05"), MakeItem("n06", 3, 3, &C::MainExit, 4)}};
  sets_[isRoot].Find("N10")->Visible = false;
  sets_[isZavod] = {
      "ZavodMenu",
      5,
      {MakeItem("n113", 3, 13, &C::RenameZavodClick, 9), MakeItem("n11", 3, 5, &C::DelZavod, 11), Separator("n12"),
       MakeItem("n13", 3, 6, &C::AddZeh, 10, true), Separator("n14"), MakeItem("n15", 3, 7, &C::ViewRemSl),
       Separator("n16"), MakeItem("n17", 3, 8, &C::ViewSrZam), MakeItem("n18", 3, 9, &C::ViewSrRem), Separator("n19"),
       MakeItem("GetEntListItem", 3, 52, &C::GetMachinesList), MakeItem("n110", 3, 10, &C::ViewATAgrs, -1, false, 1),
       MakeItem("n111", 3, 11, &C::ViewATAgrs, -1, false, 2), MakeItem("n112", 3, 12, &C::ViewATAgrs, -1, false, 3),
       MakeItem("n114", 32, 28, &C::GetStateOnDate)}};
  sets_[isZeh] = {
      "ZechMenu",
      6,
      {MakeItem("n211", 3, 21, &C::RenamZehClick, 9), MakeItem("n21", 3, 14, &C::DelZeh, 11), Separator("n22"),
       MakeItem("n23", 3, 15, &C::AddAgr, 10, true), Separator("n24"), MakeItem("n25", 3, 16, &C::ViewSrZam),
       MakeItem("n26", 3, 17, &C::ViewSrRem), Separator("n27"), MakeItem("GetDepListItem", 3, 52, &C::GetMachinesList),
       MakeItem("n28", 3, 18, &C::ViewATAgrs, -1, false, 1), MakeItem("n29", 3, 19, &C::ViewATAgrs, -1, false, 2),
       MakeItem("n210", 3, 20, &C::ViewATAgrs, -1, false, 3), MakeItem("n214", 32, 29, &C::GetStateOnDate),
       Separator("n212"), MakeItem("n213", 27, 3, &C::PasteClick)}};
  sets_[isAgregat] = {
      "AgregatMenu",
      7,
      {MakeItem("n31", 3, 22, &C::EditAgr, 9), MakeItem("n32", 3, 23, &C::DelAgregat, 11), Separator("n33"),
       MakeItem("n34", 3, 24, &C::AddZamer, 10, true), MakeItem("n35", 3, 25, &C::ImpZam, -1, false, 0),
       MakeItem("n312", 3, 55, &C::ImpZam, -1, false, 3), MakeItem("n311", 3, 54, &C::ImpZam, -1, false, 2),
       MakeItem("NImportBelvar", 3, 56, &C::ImpZam, -1, false, 4), MakeItem("n36", 3, 26, &C::DelArhZamers, 11),
       Separator("n37"), MakeItem("n310", 3, 28, &C::NewRemont, 10), Separator("n39"),
       MakeItem("n38", 3, 27, &C::ViewPasport)}};
  sets_[isZamer] = {"ZamerMenu",
                    8,
                    {MakeItem("n41", 3, 29, &C::CallZamers, 16, true), MakeItem("n42", 3, 30, &C::CallZamers, 9),
                     MakeItem("n43", 3, 31, &C::DelZamer, 11), Separator("n44"), MakeItem("n45", 3, 32, &C::OcZamer),
                     MakeItem("n46", 3, 33, &C::DiagClc, 15), MakeItem("n47", 3, 34, &C::FDiagClc, 15)}};
  sets_[isRemont] = {
      "RemontMenu",
      9,
      {MakeItem("n51", 3, 35, &C::CallViERForm, 12, true), MakeItem("n52", 3, 36, &C::CallViERForm, 9),
       MakeItem("n53", 3, 37, &C::DelRemont, 11), Separator("n55"), MakeItem("n54", 3, 38, &C::VRemKach)}};
  sets_[isRepairGroup] = {"RepairGroupMenu", 0, {Literal("N57", "Добавить ремонт", &C::NewRemont, true)}};
  // The measurements group node offers the new measurement of its machine.
  sets_[isMeasurementGroup] = {"MeasurementGroupMenu", 7, {MakeItem("N56", 3, 24, &C::AddZamer, 10, true)}};
}

void TChild::SetCaptions() {
  setWindowTitle(QString());
  SetHelpContext(this, 3);
}

bool TChild::LoadBase() {
  TBusyCursor busy;
  {
    const TIniFile ini(std::filesystem::path(ProgramDir) / kIniFileName, TIniRead::Once);
    const TWindowPlacement p = ReadPlacement(ini, kChildSection);
    if (p.Valid()) setGeometry(p.Left, p.Top, p.Width, p.Height);
    if (p.Maximized) setWindowState(Qt::WindowMaximized);
    // Without it the height is the one for the frame's normal size.
    const int frame = ini.ReadInteger(kChildSection, kFrameHeightKey, 0);
    if (p.Valid() && frame > 0 && main_) main_->SetChildrenFrameHeight(frame);
  }
  view_->SetHotTrack(InWebStyle);
  SetCaptions();
  view_->BeginUpdate();
  try {
    base_ = std::make_unique<TGlobalBase>(ProgramDir, view_.get());
  } catch (const std::exception&) {
    view_->EndUpdate();
    ConfirmOnExit = false;
    LangMessageDlg(LangText(1, 7), mtError, mbOK | mbHelp, 34);
    return false;
  }
  GlobalBase = base_.get();
  MeasurementsGroup = new TMeasurementsGroup;
  RepairsGroup = new TRepairsGroup;
  base_->LoadZavods();
  view_->EndUpdate();
  if (TTreeNode* root = base_->GetRootNode()) root->Select();
  return true;
}

void TChild::FreeBase() {
  // The nodes go after their objects: no selection change may reach them.
  const QSignalBlocker blocker(tree_);
  base_.reset();
  if (GlobalBase && !base_) GlobalBase = nullptr;
  delete MeasurementsGroup;
  MeasurementsGroup = nullptr;
  delete RepairsGroup;
  RepairsGroup = nullptr;
}

void TChild::SavePlacement(TIniFile& ini) {
  TWindowPlacement p;
  const QRect g = isMaximized() ? normalGeometry() : geometry();
  p.Left = g.left();
  p.Top = g.top();
  p.Width = g.width();
  p.Height = g.height();
  p.Maximized = isMaximized();
  if (p.Height < minimumHeight()) p.Height = minimumHeight();
  WritePlacement(ini, kChildSection, p);
  // Kept as shown, with the frame height it was shown in: a height taken back to the
  // frame's normal size could fall below the minimum and come back wrong.
  if (main_) ini.WriteInteger(kChildSection, kFrameHeightKey, main_->height());
}

void TChild::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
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

const TMenuItem* TChild::Item(TItemSetKind kind, const std::string& name) const {
  for (const auto& i : sets_[kind].Items)
    if (i.Name == name) return &i;
  return nullptr;
}

void TChild::ExpandAll() {
  std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* item) {
    TQtTreeNode* node = NodeOf(item);
    if (!node) return;
    if (auto* obj = dynamic_cast<TTreeObject*>(node->Data())) obj->BuildChildren();
    if (node->Count() > 0) view_->SetItemExpanded(node, true);
    for (int i = 0; i < item->childCount(); ++i) expand(item->child(i));
  };
  TTreeUpdateGuard guard(view_.get());
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) expand(tree_->topLevelItem(i));
}

void TChild::RunItem(TItemSetKind kind, const std::string& name) {
  const TMenuItem* item = Item(kind, name);
  if (item && item->Handler) (this->*(item->Handler))(item);
}

// --- the popup --------------------------------------------------------------------

void TChild::UpdateTreeMenu(TTreeNode* node) {
  TNodeObject* data = node && tree_->topLevelItemCount() > 0 ? node->Data() : nullptr;
  TItemSet* set = nullptr;
  if (dynamic_cast<TGlobalBase*>(data)) {
    set = &sets_[isRoot];
    set->Find("N10")->Visible = false;  // only for a node other than the root: never
  } else if (auto* z = dynamic_cast<TZavod*>(data)) {
    set = &sets_[isZavod];
    set->Find("n15")->Visible = true;
    set->Find("n16")->Visible = true;
    set->Find("n15")->Enabled = !z->GetRepairServices().empty();
  } else if (dynamic_cast<TZeh*>(data)) {
    set = &sets_[isZeh];
    // Units cut in the old-data window are pasted here: offered while that window is
    // open, enabled while it holds cut units.
    const auto* cut = WorkspaceWindows().CutList ? WorkspaceWindows().CutList() : nullptr;
    set->Find("n212")->Visible = cut != nullptr;
    set->Find("n213")->Visible = cut != nullptr;
    set->Find("n213")->Enabled = cut && !cut->empty();
  } else if (auto* a = dynamic_cast<TAgregat*>(data)) {
    set = &sets_[isAgregat];
    bool enabled = a->RemontCount() > 1;
    if (a->RemontCount() == 1 && a->ZamerCount() > 0)
      enabled = a->GetRemontObj(0)->GetDateValue() > a->GetZamerObj(0)->GetDateValue();
    set->Find("n36")->Enabled = enabled;
  } else if (auto* zm = dynamic_cast<TZamer*>(data)) {
    set = &sets_[isZamer];
    set->Find("n47")->Enabled = zm->HasSection2();
  } else if (auto* r = dynamic_cast<TRemont*>(data)) {
    set = &sets_[isRemont];
    set->Find("n54")->Enabled = r->ZamerBefore() && r->ZamerAfter();
  } else if (dynamic_cast<TRepairsGroup*>(data)) {
    set = &sets_[isRepairGroup];
  } else if (dynamic_cast<TMeasurementsGroup*>(data)) {
    set = &sets_[isMeasurementGroup];
  } else {
    return;
  }
  popup_help_ = set->HelpContext;
  SetHelpContext(popup_, set->HelpContext);
  for (int i = 0; i < kPopupSlots; ++i) {
    QAction* a = slots_[static_cast<std::size_t>(i)];
    QFont f = a->font();
    f.setBold(false);
    a->setFont(f);
    if (i < static_cast<int>(set->Items.size())) {
      const TMenuItem& item = set->Items[static_cast<std::size_t>(i)];
      slot_items_[static_cast<std::size_t>(i)] = &item;
      a->setSeparator(item.Separator());
      a->setText(AnsiToQString(item.Caption()));
      a->setEnabled(item.Enabled && (!item.Handler || Available(item)));
      a->setData(item.Tag);
      a->setIcon(MenuImage(item.Image));
      a->setVisible(item.Visible);
      f.setBold(item.Default);
      a->setFont(f);
    } else {
      slot_items_[static_cast<std::size_t>(i)] = nullptr;
      a->setSeparator(false);
      a->setVisible(false);
    }
  }
}

void TChild::UpdateAfter(bool update) {
  if (update && !Closing) UpdateTreeMenu(SelectedNode());
}

void TChild::TreeContextMenu(const QPoint& global) {
  if (Closing) return;
  // The old-data window's cut list may have changed since the node was selected.
  UpdateTreeMenu(SelectedNode());
  popup_->exec(global);
}

// --- expanding, mouse and keys ----------------------------------------------------

void TChild::ToggleTreeNode(TTreeNode* node, bool build) {
  if (!node) return;
  tarnel::ToggleTreeNode(tree_, view_.get(), static_cast<TQtTreeNode*>(node), build, &detached_);
}

void TChild::TreeMouseDown(const QPoint& pos) {
  if (!TreeClickAllowed()) return;
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item && item != tree_->currentItem()) tree_->setCurrentItem(item);
}

void TChild::TreeMouseUp(const QPoint& pos) {
  if (!InWebStyle) return;
  TreeMouseDown(pos);
  TTreeNode* node = SelectedNode();
  if (!node) return;
  if (node->HasChildren()) {
    if (InItemText(tree_, static_cast<TQtTreeNode*>(node), pos) && TreeClickAllowed()) ToggleTreeNode(node, true);
    return;
  }
  if (TreeClickAllowed() && node->Data()) DefaultAction();
}

void TChild::TreeDblClick() {
  TTreeNode* node = SelectedNode();
  if (!TreeClickAllowed() || !node || !node->Data() || node->Count() > 0) return;
  DefaultAction();
}

void TChild::DefaultAction() {
  TNodeObject* data = SelectedData();
  if (!data || Closing) return;
  if (dynamic_cast<TGlobalBase*>(data))
    AddZavod(nullptr);
  else if (dynamic_cast<TZavod*>(data))
    AddZeh(nullptr);
  else if (dynamic_cast<TZeh*>(data))
    AddAgr(nullptr);
  else if (dynamic_cast<TAgregat*>(data) || dynamic_cast<TMeasurementsGroup*>(data))
    AddZamer(nullptr);
  else if (dynamic_cast<TRepairsGroup*>(data))
    NewRemont(nullptr);
  else if (dynamic_cast<TZamer*>(data))
    CallZamers(Item(isZamer, "n41"));
  else if (dynamic_cast<TRemont*>(data))
    CallViERForm(Item(isRemont, "n51"));
}

void TChild::DeleteSelected() {
  TNodeObject* data = SelectedData();
  if (dynamic_cast<TZavod*>(data))
    DelZavod(nullptr);
  else if (dynamic_cast<TZeh*>(data))
    DelZeh(nullptr);
  else if (dynamic_cast<TAgregat*>(data))
    DelAgregat(nullptr);
  else if (dynamic_cast<TZamer*>(data))
    DelZamer(nullptr);
  else if (dynamic_cast<TRemont*>(data))
    DelRemont(nullptr);
}

void TChild::InsertChild() {
  TNodeObject* data = SelectedData();
  if (dynamic_cast<TGlobalBase*>(data))
    AddZavod(nullptr);
  else if (dynamic_cast<TZavod*>(data))
    AddZeh(nullptr);
  else if (dynamic_cast<TZeh*>(data))
    AddAgr(nullptr);
  else if (dynamic_cast<TAgregat*>(data) || dynamic_cast<TMeasurementsGroup*>(data))
    AddZamer(nullptr);
  else if (dynamic_cast<TRepairsGroup*>(data))
    NewRemont(nullptr);
}

bool TChild::TreeKeyDown(int key) {
  TTreeNode* node = SelectedNode();
  if (!node || Closing) return false;
  auto* item = static_cast<TQtTreeNode*>(node);
  switch (key) {
    case Qt::Key_Delete:
      DeleteSelected();
      return true;
    case Qt::Key_Insert:
      InsertChild();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      DefaultAction();
      return true;
    case Qt::Key_Space:
      if (node->HasChildren() || node->Count() > 0) ToggleTreeNode(node, true);
      return true;
    case Qt::Key_Right:
    case Qt::Key_Plus:
      if ((node->HasChildren() || node->Count() > 0) && !item->isExpanded()) {
        ToggleTreeNode(node, true);
        return true;
      }
      return key == Qt::Key_Plus;
    case Qt::Key_Left:
      if (item->isExpanded()) {
        ToggleTreeNode(node, true);
        return true;
      }
      return false;
    case Qt::Key_Menu: {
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
  if (!ConfirmOnDelete) return true;
  return LangMessageDlg(question, mtConfirmation, mbYes | mbNo | mbHelp, help) == mrYes;
}

void TChild::AddZavod(const TMenuItem*) {
  if (!dynamic_cast<TGlobalBase*>(SelectedData())) return;
  std::string name;
  if (dialogs_->QueryName(nqNewZavod, {}, name) && PlantNameAllowed(name) && !base_->NewZavod(SelectedNode(), name))
    LangMessageDlg(LangText(1, 8), mtError, mbOK | mbHelp, 39);
  UpdateAfter();
}

void TChild::ClearingBasesClick(const TMenuItem*) {
  if (!dynamic_cast<TGlobalBase*>(SelectedData())) return;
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
  if (main_) main_->close();
}

void TChild::RenameZavodClick(const TMenuItem*) {
  auto* z = dynamic_cast<TZavod*>(SelectedData());
  if (!z) return;
  std::string name;
  if (dialogs_->QueryName(nqRenameZavod, z->GetName(), name) && PlantNameAllowed(name) &&
      !z->Rename(TrimToWidth(name, 0)))
    LangMessageDlg(LangText(1, 61), mtError, mbOK | mbHelp, 70);
  UpdateAfter();
}

void TChild::DelZavod(const TMenuItem*) {
  auto* z = dynamic_cast<TZavod*>(SelectedData());
  if (!z) return;
  if (Confirm(LangText(1, 0) + z->GetName() + "?", 65) && !base_->RemoveZavod(z))
    LangMessageDlg(LangText(1, 6), mtError, mbOK | mbHelp, 41);
  UpdateAfter();
}

void TChild::AddZeh(const TMenuItem*) {
  auto* z = dynamic_cast<TZavod*>(SelectedData());
  if (!z) return;
  std::string name;
  if (dialogs_->QueryName(nqNewZeh, {}, name) && !z->NewZeh(name))
    LangMessageDlg(LangText(1, 9), mtError, mbOK | mbHelp, 39);
  UpdateAfter();
}

void TChild::ViewRemSl(const TMenuItem*) {
  auto* z = dynamic_cast<TZavod*>(SelectedData());
  if (!z) return;
  if (!z->GetRepairServices().empty()) {
    dialogs_->ShowRepairServices(*z);
  } else {
    LangMessageDlg(LangText(1, 46), mtError, mbOK, 42);
  }
  UpdateAfter();
}

namespace {

// The machine units of a plant or a workshop node; false for any other node.
bool MachinesOf(TNodeObject* data, std::vector<TAgregat*>& list, bool& is_workshop) {
  if (auto* z = dynamic_cast<TZavod*>(data)) {
    list = z->GetAllAgregats();
    is_workshop = false;
    return true;
  }
  if (auto* zh = dynamic_cast<TZeh*>(data)) {
    list = zh->GetAgregatList();
    is_workshop = true;
    return true;
  }
  return false;
}

}  // namespace

void TChild::ListReport(const TMenuItem* sender, int kind) {
  std::vector<TAgregat*> list;
  bool is_workshop = false;
  if (!MachinesOf(SelectedData(), list, is_workshop)) return;
  bool update = true;
  switch (kind) {
    case 0:
    case 1: {  // measurement and repair deadlines
      TDateValue limit = 0;
      const bool zamers = kind == 0;
      if (!dialogs_->QueryDateLimit(zamers, zamers ? LangText(17, 68) : LangText(8, 13), limit)) break;
      if (zamers)
        StartReport(TReportStarter::ViewSrZam, TZamerDeadlinesArgs{std::move(list), is_workshop, limit}, ReportsInWord);
      else
        StartReport(TReportStarter::ViewSrRem, TRemontDeadlinesArgs{std::move(list), is_workshop, limit},
                    ReportsInWord);
      break;
    }
    case 2: {  // machine states over a range
      const int mode = sender ? sender->Tag : 0;
      if (mode < 1 || mode > 3) return;
      TDateValue from = 0, to = 0;
      if (dialogs_->QueryDateRange(from, to))
        StartReport(TReportStarter::ViewATAgrs, TMachineStatesArgs{mode, std::move(list), is_workshop, from, to, 0},
                    ReportsInWord);
      break;
    }
    case 3: {  // machine states on a date
      TDateValue date = 0;
      if (dialogs_->QueryStateDate(date))
        StartReport(TReportStarter::GetStateOnDate, TMachineStatesArgs{0, std::move(list), is_workshop, 0, 0, date},
                    ReportsInWord);
      update = false;
      break;
    }
    case 4: {  // machine list
      TDateValue from = 0, to = 0;
      if (dialogs_->QueryDateRange(from, to))
        StartReport(TReportStarter::GetMachinesList, TMachineListArgs{std::move(list), is_workshop, from, to},
                    ReportsInWord);
      break;
    }
  }
  UpdateAfter(update);
}

void TChild::ViewSrZam(const TMenuItem* sender) { ListReport(sender, 0); }
void TChild::ViewSrRem(const TMenuItem* sender) { ListReport(sender, 1); }
void TChild::ViewATAgrs(const TMenuItem* sender) { ListReport(sender, 2); }
void TChild::GetStateOnDate(const TMenuItem* sender) { ListReport(sender, 3); }
void TChild::GetMachinesList(const TMenuItem* sender) { ListReport(sender, 4); }

void TChild::RenamZehClick(const TMenuItem*) {
  auto* zh = dynamic_cast<TZeh*>(SelectedData());
  if (!zh) return;
  std::string name;
  if (dialogs_->QueryName(nqRenameZeh, zh->GetName(), name) && !zh->Rename(name))
    LangMessageDlg(LangText(1, 61), mtError, mbOK | mbHelp, 70);
  UpdateAfter();
}

void TChild::DelZeh(const TMenuItem*) {
  auto* zh = dynamic_cast<TZeh*>(SelectedData());
  if (!zh) return;
  if (Confirm(LangText(1, 1) + zh->GetName() + "?", 65)) zh->GetZavod()->RemoveZeh(zh);
  UpdateAfter();
}

void TChild::AddAgr(const TMenuItem*) {
  auto* zh = dynamic_cast<TZeh*>(SelectedData());
  if (!zh) return;
  if (MachineDialogs()) zh->NewAgregat();
  UpdateAfter();
}

void TChild::PasteClick(const TMenuItem*) {
  auto* zh = dynamic_cast<TZeh*>(SelectedData());
  if (!zh) return;
  if (auto* cut = WorkspaceWindows().CutList ? WorkspaceWindows().CutList() : nullptr) PasteCutMachines(*cut, zh);
  UpdateAfter();
}

// --- drops of import records --------------------------------------------------------

namespace {

TImportList* DraggedImportList() {
  TDragSource* s = DragSourceForm();
  return s ? s->AsImportList() : nullptr;
}

TZamerValues TenthsToValues(const std::array<std::int16_t, kImportValues>& tenths) {
  TZamerValues v{};
  for (std::size_t k = 0; k < v.size() && k < tenths.size(); ++k)
    v[k] = ExtendedToReal48(static_cast<Extended>(static_cast<std::uint16_t>(tenths[k])) / 10);
  return v;
}

// The record's date for the questions: the stored year (98 is 1998).
std::string RecordDateShort(const TImportRecord& r) { return StoredDateToShort(ImportDateText(r)); }

bool AskPercent(const std::string& from, const std::string& to, int& percent) {
  const auto& ask = WorkspaceWindows().PercentDialog;
  return ask && ask(from, to, percent);
}

}  // namespace

bool TChild::TreeViewDragOver(TTreeNode* target) {
  TImportList* list = DraggedImportList();
  if (!list || !target || !target->Data() || list->LineCount() < 1) return false;
  const std::vector<int> selected = list->SelectedLines();
  if (auto* z = dynamic_cast<TZamer*>(target->Data())) return !z->HasSection2() && selected.size() == 1;
  auto* a = dynamic_cast<TAgregat*>(target->Data());
  if (!a) return false;
  if (selected.size() > 1) return true;
  if (selected.empty()) return false;
  const TImportRecord& r = list->Record(selected[0]);
  return a->FindDateIndex(true, ParseDateKey(ImportDateText(r))) != -1;
}

void TChild::TreeViewEndDrag(TTreeNode* target) {
  TImportList* list = DraggedImportList();
  if (!list || !target || !target->Data()) return;
  if (auto* z = dynamic_cast<TZamer*>(target->Data())) {
    // The one selected line, not the focused one.
    const std::vector<int> selected = list->SelectedLines();
    if (selected.size() != 1 || z->HasSection2()) return;
    const TImportRecord r = list->Record(selected[0]);
    const std::string q = LangText(1, 58) + RecordDateShort(r) + LangText(1, 59) + StoredDateToDisplay(z->GetDate()) +
                          LangText(1, 60);
    if (LangMessageDlg(q, mtConfirmation, mbYes | mbNo | mbHelp, 44) != mrYes) return;
    TAgregat* a = MachineOf(z);
    z->AddSection2();
    z->Update(a, z->GetValues(), TenthsToValues(r.Values), z->GetValues3(), z->GetExtra(), z->GetComment(), false);
    UpdateAfter();
    return;
  }
  auto* a = dynamic_cast<TAgregat*>(target->Data());
  if (!a) return;
  for (int line : list->SelectedLines()) {
    const TImportRecord r = list->Record(line);
    const std::string date = ImportDateText(r);
    const int pos = a->FindDateIndex(true, ParseDateKey(date));
    if (pos == -1) {
      const std::string text = LangText(1, 14);
      const std::string d = RecordDateShort(r);
      LangMessageDlg(!text.empty() && text[0] == ' ' ? d + text + "!" : text + d + "!", mtError, mbOK | mbHelp, 39);
      continue;
    }
    if (a->ZamerCount() == 0 && a->GetRepairEndDate2Text() == kBlankDate) a->AskRepairEndDate(date);
    const TProcentPeriod period =
        ProcentPeriod(pos == 0 ? a->GetRepairEndDate2Text() : a->FindZamerDateBefore(date), date);
    int percent = 100;
    if (!AskPercent(period.Start, period.End, percent)) continue;
    TNewZamerHeader h;
    h.Key.Set(a->GetKey());
    h.Date.Set(date);
    h.HasSec2 = 0;
    h.HasSec3 = r.HasKurtosis ? 1 : 0;
    h.CallerData = pos;
    h.OnPercent = percent;
    a->SetLoaded(false);
    std::unique_ptr<TZamer> z = TZamer::CreateNew(view_.get(), h, a->GetNode(), a);
    const TZamerValues v1 = TenthsToValues(r.Values);
    z->Update(a, v1, v1, TenthsToValues(r.Kurtosis), z->GetExtra(), AnsiToOemStr(r.Name.Get()), false);
    a->SetLoaded(true);
    std::unique_ptr<TMeasurement> m = std::move(z);
    if (a->AddZamer(m)) list->DeselectLine(line);
  }
  UpdateAfter();
}

void TChild::EditAgr(const TMenuItem*) {
  auto* a = dynamic_cast<TAgregat*>(SelectedData());
  if (!a) return;
  if (MachineDialogs()) a->EditPassport();
  UpdateAfter();
}

void TChild::DelAgregat(const TMenuItem*) {
  auto* a = dynamic_cast<TAgregat*>(SelectedData());
  if (!a) return;
  if (Confirm(LangText(1, 2) + a->GetAgrName() + "\r\n" + a->GetTechIndex() + "?", 65)) a->GetZeh()->RemoveAgregat(a);
  UpdateAfter();
}

void TChild::AddZamer(const TMenuItem*) {
  TAgregat* a = nullptr;
  try {
    TTreeNode* node = SelectedNode();
    TNodeObject* data = node ? node->Data() : nullptr;
    if (dynamic_cast<TMeasurementsGroup*>(data) && node->Parent()) data = node->Parent()->Data();
    a = dynamic_cast<TAgregat*>(data);
  } catch (...) {
    a = nullptr;
  }
  if (!a) return;
  if (MachineDialogs()) a->NewZamerDialog();
  UpdateAfter();
}

void TChild::ImpZam(const TMenuItem* sender) {
  auto* a = dynamic_cast<TAgregat*>(SelectedData());
  if (!a) return;
  TImportServices* imp = ImportServices();
  if (!imp) return;
  std::unique_ptr<TImportCollector> collector = imp->CreateCollector();
  bool ok = false;
  if (collector) {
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
  QCoreApplication::processEvents();
  std::vector<std::string> lines;
  for (const TImportRecord& r : collector->Records) lines.push_back(ImportListLine(r));
  QWidget* list = imp->CreateImportList(area, std::move(collector), lines);
  if (list) {
    list->resize(550, height());
    if (area && area->subWindowList().size() == 2) list->move(geometry().right() + 1 + 6, geometry().top());
  }
  UpdateAfter();
}

void TChild::DelArhZamers(const TMenuItem*) {
  auto* a = dynamic_cast<TAgregat*>(SelectedData());
  if (!a) return;
  if (ConfirmOnDelete && LangMessageDlg(LangText(1, 5), mtConfirmation, mbYes | mbNo | mbHelp, 43) != mrYes) {
    UpdateAfter();
    return;
  }
  if (a->RemontCount() > 0) {
    TTreeUpdateGuard guard(view_.get());
    a->SetLoaded(false);  // no archiving during the removals
    const TDateValue newest_repair = a->GetRemontObj(a->RemontCount() - 1)->GetDateValue();
    while (a->ZamerCount() > 0 && a->GetZamerObj(0)->GetDateValue() < newest_repair) a->RemoveZamer(a->GetZamerObj(0));
    while (a->RemontCount() > 1) a->RemoveRemont(a->GetRemontObj(0));
    a->SetLoaded(true);
    a->RecalcState();
  }
  UpdateAfter();
}

void TChild::NewRemont(const TMenuItem*) {
  TTreeNode* node = SelectedNode();
  TNodeObject* data = node ? node->Data() : nullptr;
  if (dynamic_cast<TRepairsGroup*>(data) && node->Parent()) data = node->Parent()->Data();
  auto* a = dynamic_cast<TAgregat*>(data);
  if (!a) return;
  if (WorkspaceWindows().NewRemontDialog) {
    TNewRemontAnswer answer;
    if (WorkspaceWindows().NewRemontDialog(*a, answer))
      a->NewRemont(answer.Lines, ShortStr(TrimToWidth(answer.Service, 10)), DisplayTextToDate(answer.DateText));
  }
  UpdateAfter();
}

void TChild::ViewPasport(const TMenuItem*) {
  auto* a = dynamic_cast<TAgregat*>(SelectedData());
  if (!a) return;
  StartReport(TReportStarter::ViewPasport, TPassportArgs{a}, ReportsInWord);
  UpdateAfter();
}

void TChild::CallZamers(const TMenuItem* sender) {
  auto* z = dynamic_cast<TZamer*>(SelectedData());
  if (!z || !sender) return;
  if (TAgregat* a = MachineOf(z); a && MachineDialogs()) a->ShowZamer(z, sender->Default);
  UpdateAfter();
}

void TChild::DelZamer(const TMenuItem*) {
  auto* z = dynamic_cast<TZamer*>(SelectedData());
  if (!z) return;
  if (Confirm(LangText(1, 3) + StoredDateToShort(z->GetDate()) + "?", 65)) z->GetMachine()->RemoveZamer(z);
  UpdateAfter();
}

void TChild::OcZamer(const TMenuItem*) {
  auto* z = dynamic_cast<TZamer*>(SelectedData());
  if (!z) return;
  StartReport(TReportStarter::OcZamer, TZamerAssessArgs{z}, ReportsInWord);
  UpdateAfter();
}

void TChild::DiagClc(const TMenuItem*) {
  auto* z = dynamic_cast<TZamer*>(SelectedData());
  if (!z) return;
  if (WorkspaceWindows().DefectDiagnosis) WorkspaceWindows().DefectDiagnosis(*z);
  UpdateAfter();
}

void TChild::FDiagClc(const TMenuItem*) {
  auto* z = dynamic_cast<TZamer*>(SelectedData());
  if (!z) return;
  if (!WorkspaceWindows().FoundationWindow) return;
  std::unique_ptr<TFundDiagResult> result = CheckAndDiagnoseFund(*z);
  if (!result) return;
  WorkspaceWindows().FoundationWindow(*z, std::move(result));
  UpdateAfter();
}

void TChild::CallViERForm(const TMenuItem* sender) {
  auto* r = dynamic_cast<TRemont*>(SelectedData());
  if (!r || !sender) return;
  if (WorkspaceWindows().ShowRepair) WorkspaceWindows().ShowRepair(*r, !sender->Default);
  UpdateAfter();
}

void TChild::DelRemont(const TMenuItem*) {
  auto* r = dynamic_cast<TRemont*>(SelectedData());
  if (!r) return;
  if (Confirm(LangText(1, 4) + StoredDateToShort(r->GetDate()) + "?", 65)) r->GetMachine()->RemoveRemont(r);
  UpdateAfter();
}

void TChild::VRemKach(const TMenuItem*) {
  auto* r = dynamic_cast<TRemont*>(SelectedData());
  if (!r) return;
  if (r->ZamerBefore() && r->ZamerAfter())
    StartReport(TReportStarter::VRemKach, TRemontQualityArgs{r->ZamerBefore(), r->ZamerAfter(), r}, ReportsInWord);
  UpdateAfter();
}

}  // namespace tarnel
