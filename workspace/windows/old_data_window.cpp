/*
 * Shows the bases of other installations in a window of its own, separate from the program's tree.
 * OldDataImport runs the TImpOFForm chooser, creates the single TOldDataChild when none is open,
 * and UpLoad adds the chosen directory through TIHeadObject, which owns one TIZavod per base and
 * keeps their names sorted. Keys, clicks and the context menu all go through CommandsFor, which
 * builds the command list for the selected node's kind: UpdateTreeMenu turns that list into the
 * popup, and RunCommand finds one entry by its text group and index and runs it. Machines cut here
 * wait in CutList, which OldDataCutList hands to other code.
 */
#include "workspace/windows/old_data_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "diagnosis/fund_diag.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"
#include "reports/report_kinds.h"
#include "workspace/program_state.h"
#include "workspace/tree_nodes.h"
#include "workspace/window_services.h"
#include "workspace/windows/tree_dialogs.h"
#include "workspace/windows/tree_window.h"
#include "workspace/windows/workspace_frame.h"

namespace tarnel {

namespace fs = std::filesystem;

namespace {

// The one open window: the constructor sets it, and the destructor clears it only if it still
// points to that window.
TOldDataChild* g_window = nullptr;

// Names and language texts are kept in code page 1251; Qt gets them through UTF-8.
QString Q(const std::string& text_1251) { return QString::fromStdString(Cp1251ToUtf8(text_1251)); }

std::string DirName(const fs::path& dir) {
  // A path that ends in a separator has an empty filename, so its parent is used:
  // "C:/Bases/Plant/" gives "C:/Bases/Plant".
  const fs::path p = dir.has_filename() ? dir : dir.parent_path();
  return ZavodNameFromDir(p);
}

}  // namespace

// ---- the root -------------------------------------------------------------------

TIHeadObject::TIHeadObject(TTreeView* view) : TTreeObject(view) {
  // The root node has image 14 and is built at once; AddBase hangs the bases under it.
  FNode = view->AddTopLevel("Tarnel-Import", this);
  FNode->SetImageIndex(14);
  FNode->SetSelectedIndex(14);
  FNodeBuilt = true;
}

TIHeadObject::~TIHeadObject() {
  // Each plant's node is removed before the plants themselves are destroyed, and the root's own
  // node goes last.
  for (auto& p : plants_) p->DeleteNode();
  plants_.clear();
  DeleteNode();
}

void TIHeadObject::AddBase(const fs::path& dir) {
  TBusyCursor busy;
  TTreeUpdateGuard guard(FTreeView);
  auto plant = std::make_unique<TIZavod>(dir, FTreeView);
  const std::string name = DirName(dir);
  // upper_bound keeps names_ sorted; an equal name goes after the ones already there, so a
  // directory added twice is listed twice.
  names_.insert(std::upper_bound(names_.begin(), names_.end(), name), name);
  TIZavod* p = plant.get();
  plants_.push_back(std::move(plant));
  // The base is loaded before its node is built, so the node shows the loaded data.
  p->Load();
  p->BuildNode(FNode);
  // The root is marked as having children so it can be expanded before BuildChildren has run.
  FNode->SetHasChildren(true);
}

void TIHeadObject::BuildChildren() {
  // Runs once per root and builds nodes only for plants that have none yet.
  if (FChildrenBuilt) return;
  for (auto& p : plants_)
    if (!p->NodeBuilt()) p->BuildNode(FNode);
  FChildrenBuilt = true;
}

bool TIHeadObject::RemoveBase(TZavod* plant) {
  auto it = std::find_if(plants_.begin(), plants_.end(), [plant](const auto& p) { return p.get() == plant; });
  // False when the plant is not one of this root's bases; nothing changes then.
  if (it == plants_.end()) return false;
  (*it)->DeleteFiles();  // the loaded copy only: nothing on disk
  const std::string name = DirName((*it)->GetPath());
  // Only the first equal name is erased, so each removal drops one entry even when names repeat.
  if (auto n = std::find(names_.begin(), names_.end(), name); n != names_.end()) names_.erase(n);
  (*it)->DeleteNode();
  plants_.erase(it);
  // The root loses its expand mark once the last base is gone.
  FNode->SetHasChildren(!plants_.empty());
  return true;
}

// ---- the tree -------------------------------------------------------------------

TOldDataTree::TOldDataTree(TOldDataChild* owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  // Items can be dragged out of this tree, but nothing can be dropped into it.
  setDragDropMode(QAbstractItemView::DragOnly);
  setIndentation(23);
  QFont f = font();
  f.setPixelSize(18);
  setFont(f);
}

void TOldDataTree::keyPressEvent(QKeyEvent* e) {
  // The owner sees every key first; the keys listed below never reach QTreeWidget's own handling,
  // and TreeKeyDown acts only on Delete and Return/Enter.
  owner_->TreeKeyDown(e->key(), e->modifiers());
  switch (e->key()) {
    case Qt::Key_Period:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Delete:
      return;
    default:
      QTreeWidget::keyPressEvent(e);
  }
}

void TOldDataTree::contextMenuEvent(QContextMenuEvent* e) {
  // A right-click first selects the item under the cursor, so the menu is built for that item;
  // itemAt expects viewport coordinates, hence the mapping.
  if (QTreeWidgetItem* item = itemAt(viewport()->mapFrom(this, e->pos()))) setCurrentItem(item);
  owner_->UpdateTreeMenu();
  owner_->TreeViewMenu()->exec(e->globalPos());
}

void TOldDataTree::startDrag(Qt::DropActions actions) {
  // The window registers itself as the drag source before the drag starts, so a drop target can
  // tell where the items come from.
  SetDragSourceForm(owner_);
  QTreeWidget::startDrag(actions);
}

// ---- the window -----------------------------------------------------------------

TOldDataChild* TOldDataChild::Instance() { return g_window; }

TOldDataChild::TOldDataChild(QWidget* parent) : QMdiSubWindow(parent) {
  setObjectName(QStringLiteral("OldDataChild"));
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(80, 80);
  SetHelpContext(this, 28);
  setWindowIcon(NodeImages()[14]);
  TV = new TOldDataTree(this, this);
  TV->setObjectName(QStringLiteral("TV"));
  setWidget(TV);
  view_ = std::make_unique<TQtTreeView>(TV, NodeImages());
  view_->SetHotTrack(InWebStyle);
  TTreeClicks::TActions clicks;
  clicks.HotTrack = [this] { return view_->HotTrack(); };
  // Both a click and a double-click run the default action, but only on a node that carries an
  // object.
  auto act = [this](QTreeWidgetItem* item) {
    const TTreeNode* node = NodeOf(item);
    if (node && node->Data()) DefaultAction();
  };
  clicks.Click = act;
  clicks.DoubleClick = act;
  clicks_ = new TTreeClicks(TV, view_.get(), std::move(clicks));
  head_ = std::make_unique<TIHeadObject>(view_.get());
  dialogs_ = std::make_unique<TQtTreeDialogs>(this);
  menu_ = new QMenu(this);
  // From here on, Instance returns this window.
  g_window = this;
  connect(TV, &QTreeWidget::currentItemChanged, this, [this] {
    // Skipped while Closing, so the menu is not rebuilt during the close.
    if (!Closing) UpdateTreeMenu();
  });
  connect(TV, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // An expansion made by the view itself builds nothing; an expansion by the user builds that
    // node's children on demand.
    if (view_->Expanding()) return;
    if (auto* obj = dynamic_cast<TTreeObject*>(NodeOf(item) ? NodeOf(item)->Data() : nullptr)) obj->BuildChildren();
  });
}

TOldDataChild::~TOldDataChild() {
  // Gives back the height slot that resizeEvent inserted, if one was taken and its index is still
  // in range.
  if (slot_taken_ && child_index_slot_ >= 0 && child_index_slot_ < static_cast<int>(MDIHeightDeltas.size()))
    MDIHeightDeltas.erase(MDIHeightDeltas.begin() + child_index_slot_);
  // The cut machines are freed, then the root and its nodes, before the instance pointer is
  // cleared.
  CutList.clear();
  head_.reset();
  if (g_window == this) g_window = nullptr;
}

void TOldDataChild::UpLoad(const fs::path& dir) {
  head_->AddBase(dir);
  auto* root = static_cast<TQtTreeNode*>(head_->Node());
  // The root is expanded after each addition so that the new base is visible.
  if (!root->isExpanded()) view_->SetItemExpanded(root, true);
}

void TOldDataChild::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  // Runs once: the first resize that sees a pending slot inserts a zero delta at this window's
  // creation-order position, clamped to the end (index 3 with 2 deltas inserts at 2), and the flag
  // is then cleared whether or not a slot was taken.
  if (!slot_pending_) return;
  QMdiArea* area = mdiArea();
  const int i = area ? static_cast<int>(area->subWindowList(QMdiArea::CreationOrder).indexOf(this)) : -1;
  if (i >= 0) {
    MDIHeightDeltas.insert(
        MDIHeightDeltas.begin() + std::min<std::size_t>(static_cast<std::size_t>(i), MDIHeightDeltas.size()), 0);
    child_index_slot_ = i;
    slot_taken_ = true;
  }
  slot_pending_ = false;
}

void TOldDataChild::closeEvent(QCloseEvent* e) {
  if (isMaximized()) showNormal();
  QMdiSubWindow::closeEvent(e);
}

TTreeNode* TOldDataChild::SelectedNode() const { return NodeOf(TV->currentItem()); }

TOldDataKind TOldDataChild::SelectedKind() const {
  TTreeNode* n = SelectedNode();
  TNodeObject* d = n ? n->Data() : nullptr;
  if (!d) return odNone;
  // The root is recognised by its pointer; every other node by its NodeKind, and an unknown kind
  // gives odNone.
  if (d == head_.get()) return odRoot;
  switch (NodeKind(d)) {
    case isZavod:
      return odZavod;
    case isZeh:
      return odZeh;
    case isAgregat:
      return odAgregat;
    case isZamer:
      return odZamer;
    case isRemont:
      return odRemont;
    default:
      return odNone;
  }
}

bool TOldDataChild::Confirm(const std::string& question, std::int32_t help) {
  // Yes/No/Help; only Yes confirms, and help is the help context of the Help button.
  return LangMessageDlg(question, mtConfirmation, mbYes | mbNo | mbHelp, help) == mrYes;
}

void TOldDataChild::Report(int kind, TNodeObject* data, int tag) {
  TNodeMachines machines;
  // No report when the node yields no machines.
  if (!MachinesOfNode(data, machines)) return;
  // The reports of this window always go to the preview.
  const TListReportKind report = kind == 0 ? lrZamerDeadlines : kind == 1 ? lrRemontDeadlines : lrMachineStates;
  StartListReport(report, tag, std::move(machines), *dialogs_, false);
}

void TOldDataChild::CutMachine(TAgregat* a) {
  std::unique_ptr<TAgregat> cut = a->Detach();
  // Detach hands over ownership; a null result leaves the list unchanged.
  if (cut) CutList.push_back(std::move(cut));
}

void TOldDataChild::PasteAll(TZeh* zeh) { PasteCutMachines(CutList, zeh); }

void TOldDataChild::DeleteArchived(TAgregat* a) {
  if (Confirm(LangText(1, 5), 43)) PurgeArchive(*a, arMarkedArchived, view_.get());
}

void TOldDataChild::FoundationDiagnosis(TZamer* z) {
  // Nothing happens without an installed foundation window, and no window opens when the diagnosis
  // gives no result.
  if (!WorkspaceWindows().FoundationWindow) return;
  std::unique_ptr<TFundDiagResult> result = CheckAndDiagnoseFund(*z);
  if (result) WorkspaceWindows().FoundationWindow(*z, std::move(result));
}

std::vector<TOldDataChild::TCommand> TOldDataChild::CommandsFor(TOldDataKind kind, TNodeObject* data) {
  // sep, the default TCommand, marks a separator; UpdateTreeMenu draws any entry with a negative
  // Group as one.
  const TCommand sep{};
  std::vector<TCommand> c;
  switch (kind) {
    case odRoot:
      // The root offers only closing the window.
      c = {{27, 2, [this] { close(); }}};
      break;
    case odZavod: {
      auto* z = static_cast<TZavod*>(data);
      c = {{3, 5,
            [this, z] {
              // Removing a base here drops only the loaded copy (see RemoveBase).
              if (Confirm(LangText(1, 0) + z->GetName() + "?", 65)) head_->RemoveBase(z);
            }},
           sep,
           {3, 7,
            [this, z] {
              // The command is also disabled when the plant has no repair services, so RunCommand
              // refuses it; the error message covers a run from the popup.
              if (!z->GetRepairServices().empty())
                dialogs_->ShowRepairServices(*z);
              else
                LangMessageDlg(LangText(1, 46), mtError, mbOK, 42);
            },
            !z->GetRepairServices().empty()},
           sep,
           {3, 8, [this, z] { Report(0, z, 0); }},
           {3, 9, [this, z] { Report(1, z, 0); }},
           sep};
      // Tags 1 to 3 use texts 10 to 12: tag 2 shows text 11 and runs state report variant 2.
      for (int tag = 1; tag <= 3; ++tag) c.push_back({3, 9 + tag, [this, z, tag] { Report(2, z, tag); }});
      break;
    }
    case odZeh: {
      auto* zh = static_cast<TZeh*>(data);
      c = {{3, 14,
            [this, zh] {
              if (Confirm(LangText(1, 1) + zh->GetName() + "?", 65)) zh->GetZavod()->RemoveZeh(zh);
            }},
           sep,
           {3, 16, [this, zh] { Report(0, zh, 0); }},
           {3, 17, [this, zh] { Report(1, zh, 0); }},
           sep};
      // As for a plant, but with texts 18 to 20.
      for (int tag = 1; tag <= 3; ++tag) c.push_back({3, 17 + tag, [this, zh, tag] { Report(2, zh, tag); }});
      c.push_back(sep);
      // Paste is enabled only while cut machines are waiting.
      c.push_back({27, 3, [this, zh] { PasteAll(zh); }, !CutList.empty()});
      break;
    }
    case odAgregat: {
      auto* a = static_cast<TAgregat*>(data);
      // The purge command is enabled only when the archive has something to purge.
      const bool archived = ArchivePurgeOffered(*a, arMarkedArchived);
      c = {{3, 22,
            [a] {
              if (MachineDialogs()) a->EditPassport();
            }},
           {3, 23,
            [this, a] {
              // The question shows the machine's name and its tech index on two lines.
              if (Confirm(LangText(1, 2) + a->GetAgrName() + "\r\n" + a->GetTechIndex() + "?", 65))
                a->GetZeh()->RemoveAgregat(a);
            }},
           {3, 26, [this, a] { DeleteArchived(a); }, archived},
           sep,
           {3, 27, [a] { StartReport(TReportStarter::ViewPasport, TPassportArgs{a}, false); }},
           sep,
           {27, 4, [this, a] { CutMachine(a); }}};
      break;
    }
    case odZamer: {
      auto* z = static_cast<TZamer*>(data);
      c = {{3, 29,
            [z] {
              // Opens only when the measurement's machine is a TAgregat and machine dialogs are
              // installed; the two flags below make this command enabled and bold, as the default.
              if (auto* a = dynamic_cast<TAgregat*>(z->GetMachine()); a && MachineDialogs()) a->ShowZamer(z, true);
            },
            true, true},
           {3, 31,
            [this, z] {
              if (Confirm(LangText(1, 3) + StoredDateToDisplay(z->GetDate()) + "?", 65))
                z->GetMachine()->RemoveZamer(z);
            }},
           sep,
           {3, 32, [z] { StartReport(TReportStarter::OcZamer, TZamerAssessArgs{z}, false); }},
           {3, 33,
            [z] {
              if (WorkspaceWindows().DefectDiagnosis) WorkspaceWindows().DefectDiagnosis(*z);
            }},
           {3, 34, [this, z] { FoundationDiagnosis(z); }, z->HasSection2()}};
      break;
    }
    case odRemont: {
      auto* r = static_cast<TRemont*>(data);
      c = {{3, 35,
            [r] {
              if (WorkspaceWindows().ShowRepair) WorkspaceWindows().ShowRepair(*r, false);
            },
            true, true},
           {3, 37,
            [this, r] {
              if (Confirm(LangText(1, 4) + StoredDateToDisplay(r->GetDate()) + "?", 65))
                r->GetMachine()->RemoveRemont(r);
            }},
           sep,
           {3, 38,
            [r] {
              // The quality report needs both the measurement before and the one after the repair;
              // without either, the command is disabled.
              StartReport(TReportStarter::VRemKach, TRemontQualityArgs{r->ZamerBefore(), r->ZamerAfter(), r}, false);
            },
            r->ZamerBefore() && r->ZamerAfter()}};
      break;
    }
    case odNone:
      break;
  }
  return c;
}

void TOldDataChild::UpdateTreeMenu() {
  const TOldDataKind kind = SelectedKind();
  if (kind == odNone) return;  // the popup stays as it was
  // One help context for each kind other than odNone, indexed by the kind's value.
  static constexpr int kHelp[] = {4, 5, 6, 7, 8, 9};
  SetHelpContext(menu_, kHelp[kind]);
  // commands_ keeps the list that the menu's actions index into.
  commands_ = CommandsFor(kind, SelectedNode()->Data());
  menu_->clear();
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    const TCommand& cmd = commands_[i];
    if (cmd.Group < 0) {
      menu_->addSeparator();
      continue;
    }
    QAction* a = menu_->addAction(Q(LangText(cmd.Group, cmd.Index)));
    a->setEnabled(cmd.Enabled);
    if (cmd.Default) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    // The command runs on a copy: it may change the selection and the menu.
    connect(a, &QAction::triggered, this, [this, i] {
      // commands_ may have been rebuilt shorter since this action was created, so a stale index
      // does nothing.
      if (i >= commands_.size()) return;
      const std::function<void()> run = commands_[i].Run;
      run();
    });
  }
}

bool TOldDataChild::RunCommand(int group, int index) {
  // The popup is rebuilt first so that commands_ and its help context match the current selection;
  // a fresh list is then searched, the first match runs, and a disabled or missing command gives
  // false.
  UpdateTreeMenu();
  for (const TCommand& c : CommandsFor(SelectedKind(), SelectedNode() ? SelectedNode()->Data() : nullptr))
    if (c.Group == group && c.Index == index) {
      if (!c.Enabled) return false;
      c.Run();
      return true;
    }
  return false;
}

void TOldDataChild::DeleteSelected() {
  switch (SelectedKind()) {
    case odZavod:
      RunCommand(3, 5);
      break;
    case odZeh:
      RunCommand(3, 14);
      break;
    case odAgregat:
      RunCommand(3, 23);
      break;
    case odZamer:
      RunCommand(3, 31);
      break;
    case odRemont:
      RunCommand(3, 37);
      break;
    default:
      break;
  }
}

void TOldDataChild::DefaultAction() {
  // Only measurements and repairs have a default command; other kinds do nothing.
  if (SelectedKind() == odZamer) RunCommand(3, 29);
  if (SelectedKind() == odRemont) RunCommand(3, 35);
}

void TOldDataChild::TreeKeyDown(int key, Qt::KeyboardModifiers mods) {
  TTreeNode* node = SelectedNode();
  // Keys are ignored when nothing is selected and while the window closes.
  if (!node || Closing) return;
  if (key == Qt::Key_Delete) {
    // Shift+Delete on a machine cuts it instead of deleting it; Delete on the root does nothing.
    if ((mods & Qt::ShiftModifier) && SelectedKind() == odAgregat)
      RunCommand(27, 4);
    else
      DeleteSelected();
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    DefaultAction();
  }
}

// ---- the chooser ----------------------------------------------------------------

namespace {
// The last drive that could be opened.
QString g_last_drive;
}  // namespace

TImpOFForm::TImpOFForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImpOFForm"));
  setWindowTitle(Q(LangText(27, 7)));
  SetHelpContext(this, 29);
  Label1 = new QLabel(Q(LangText(27, 8)), this);
  Label1->setWordWrap(true);
  Label2 = new QLabel(Q(LangText(27, 9)), this);
  Label3 = new QLabel(Q(LangText(27, 10)), this);
  ImpDirChars = new QComboBox(this);
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
    if (s.isValid() && s.isReady()) ImpDirChars->addItem(s.rootPath());
  model_ = new QFileSystemModel(this);
  // Only directories are listed, without "." and "..".
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath(QStringLiteral("/"));
  DLB = new QTreeView(this);
  DLB->setModel(model_);
  // Only the name column stays visible.
  for (int c = 1; c < model_->columnCount(); ++c) DLB->hideColumn(c);
  DLB->header()->hide();
  // The directory can also be typed or pasted.
  PathEdit = new QLineEdit(this);
  PathEdit->setObjectName(QStringLiteral("PathEdit"));
  OKBtn = new QPushButton(Q(LangText(2, 2)), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(Q(LangText(2, 1)), this);
  auto* drive = new QHBoxLayout;
  drive->addWidget(Label2);
  drive->addWidget(ImpDirChars, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addLayout(drive);
  v->addWidget(Label3);
  v->addWidget(PathEdit);
  v->addWidget(DLB, 1);
  v->addLayout(buttons);
  resize(460, 420);
  connect(DLB->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    // Skipped while the path is being typed, so the field keeps the user's text.
    if (!typing_) DirectoryChanged();
  });
  connect(ImpDirChars, &QComboBox::activated, this, [this] { DriveChanged(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PathEdit, &QLineEdit::textEdited, this, [this](const QString& t) { PathTyped(t); });
  // Another installation's data are the user's own files, not the program's.
  SetDirectory(fs::path(QDir::homePath().toStdString()));
}

fs::path TImpOFForm::Directory() const {
  const QModelIndex i = DLB->currentIndex();
  // An empty path when the tree has no current item.
  return i.isValid() ? fs::path(model_->filePath(i).toStdString()) : fs::path();
}

void TImpOFForm::SetDirectory(const fs::path& dir) {
  const QModelIndex i = model_->index(QString::fromStdString(dir.string()));
  DLB->setCurrentIndex(i);
  DLB->scrollTo(i);
  const QString drive = QStorageInfo(QString::fromStdString(dir.string())).rootPath();
  // The drive box follows the directory's volume when that volume is listed, and the volume is
  // remembered as the last drive that worked.
  if (const int k = ImpDirChars->findText(drive); k >= 0) {
    ImpDirChars->setCurrentIndex(k);
    g_last_drive = drive;
  }
  DirectoryChanged();
}

void TImpOFForm::PathTyped(const QString& text) {
  const QFileInfo typed(QDir::cleanPath(text.trimmed()));
  // Empty text or a path that is not a directory disables OK and leaves the tree's selection as it
  // was.
  if (text.trimmed().isEmpty() || !typed.isDir()) {
    OKBtn->setEnabled(false);
    return;
  }
  const QModelIndex i = model_->index(typed.absoluteFilePath());
  // The field stays as typed: rewriting it would drop a "/" just typed after a folder.
  typing_ = true;
  DLB->setCurrentIndex(i);
  DLB->scrollTo(i);
  DirectoryChanged();
  typing_ = false;
}

void TImpOFForm::DirectoryChanged() {
  const fs::path dir = Directory();
  if (!typing_) PathEdit->setText(QString::fromStdString(dir.string()));
  bool ok = false;
  // An empty path is refused, and so is one without a parent part.
  if (!dir.empty() && dir.has_parent_path()) {
    // Only read, never written: a base on read-only media will do.
    ok = CheckZavodDir(dir, false).Flags == kZavodDirIsPlant;
  }
  OKBtn->setEnabled(ok);
}

void TImpOFForm::DriveChanged() {
  TBusyCursor busy;
  const QString drive = ImpDirChars->currentText();
  // A readable drive becomes current; otherwise an error is shown and the chooser goes back to the
  // last drive that worked, if there is one.
  if (QDir(drive).isReadable()) {
    g_last_drive = drive;
    SetDirectory(fs::path(drive.toStdString()));
    return;
  }
  LangMessageDlg(LangText(27, 5), mtError, mbOK | mbHelp, 72);
  if (!g_last_drive.isEmpty()) SetDirectory(fs::path(g_last_drive.toStdString()));
}

void TImpOFForm::OKBtnClick() {
  const fs::path dir = Directory();
  // Only a directory for which IsOutsideBase holds is accepted; otherwise the error shows the path
  // in code page 1251 and the chooser stays open.
  if (IsOutsideBase(dir)) {
    accept();
    return;
  }
  LangMessageDlg(LangText(1, 55) + Utf8ToCp1251(dir.string()), mtError, mbOK | mbHelp, 33);
}

// ---- the command ----------------------------------------------------------------

void OldDataImport(TWorkspaceFrame* main) {
  // The chooser is parented to the frame's widget when a frame is given.
  TImpOFForm chooser(main ? main->FrameWidget() : nullptr);
  if (chooser.exec() != QDialog::Accepted) return;
  TOldDataChild* w = TOldDataChild::Instance();
  if (!w) {
    w = new TOldDataChild;
    if (main && main->MdiArea()) main->MdiArea()->addSubWindow(w);
    w->show();
    // The new window goes 5 px to the right of the tree window, at its top and with its size: a
    // tree at x 0 and 300 px wide has right() 299, so the new window starts at x 305.
    if (TChild* tree = main ? main->Child() : nullptr)
      w->setGeometry(tree->geometry().right() + 1 + 5, tree->geometry().top(), tree->width(), tree->height());
  }
  // Each accepted directory is added, to a new or an already open window.
  w->UpLoad(chooser.Directory());
}

std::vector<std::unique_ptr<TAgregat>>* OldDataCutList() {
  TOldDataChild* w = TOldDataChild::Instance();
  // Null when no import window is open.
  return w ? &w->CutList : nullptr;
}

}  // namespace tarnel
