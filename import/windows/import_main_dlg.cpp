/*
 * Builds the reading window over a TImportMainModel, draws the model's state and forwards the
 * user's clicks to it. The model calls back through this window as its host: Changed, ShowModal,
 * the dialogs and CloseWindow. TLinkTreeView mirrors the model's TLinkTree in a QTreeWidget
 * through a map from items to nodes. It rebuilds only when the node list changes and otherwise
 * refreshes the texts. Changed copies all of the state S into the widgets, and refreshing_ blocks
 * re-entry and the selection signals raised while redrawing. The window registers itself as host
 * in the constructor and unregisters in the destructor, so the model must outlive it.
 * InstallReadingWindows sets the factory that makes such a window for a model.
 */
#include "import_main_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QTextBlock>
#include <QTextCursor>

#include "help_hook.h"
#include "link_dialogs.h"
#include "link_util.h"
#include "ui_host.h"

namespace tarnel {

// --- tree ---------------------------------------------------------------------

namespace {

QIcon KindIcon(int image) {
  QStyle* s = QApplication::style();
  // Image numbers not listed here get the plain file icon.
  switch (image) {
    case 16:
      return s->standardIcon(QStyle::SP_DriveHDIcon);
    case 4:
    case 8:
    case 9:
      return s->standardIcon(QStyle::SP_DirIcon);
    case 5:
      return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    default:
      return s->standardIcon(QStyle::SP_FileIcon);
  }
}

// Depth first, recording every created item in the map so clicks can be traced back to nodes.
void AddItems(QTreeWidgetItem* item, TLinkNode* node, std::map<QTreeWidgetItem*, TLinkNode*>& map) {
  for (auto& c : node->Children) {
    auto* child = new QTreeWidgetItem(item);
    child->setText(0, LinkQ(c->Text));
    child->setIcon(0, KindIcon(c->Image));
    map[child] = c.get();
    AddItems(child, c.get(), map);
  }
}

}  // namespace

void TLinkTreeView::Show(const TLinkTree& tree) {
  const std::vector<TLinkNode*> nodes = tree.Nodes();
  // The vectors compare by node pointer, so adding, removing or reordering a node rebuilds the
  // tree, while a changed text alone does not.
  if (nodes != shown_) {
    // Keeps clear() and the new items from firing currentItemChanged into the model.
    const QSignalBlocker block(tree_);
    tree_->clear();
    nodes_.clear();
    shown_ = nodes;
    if (TLinkNode* root = tree.Root()) {
      auto* item = new QTreeWidgetItem(tree_);
      item->setText(0, LinkQ(root->Text));
      item->setIcon(0, KindIcon(root->Image));
      nodes_[item] = root;
      AddItems(item, root, nodes_);
      tree_->expandAll();
    }
  } else {
    // Same nodes: only the texts are updated, so expansion and scroll position stay.
    for (auto& [item, node] : nodes_) {
      const QString t = LinkQ(node->Text);
      if (item->text(0) != t) item->setText(0, t);
    }
  }
  // The model's selection is pushed to the tree with signals blocked, so it does not come back as
  // a SelectNode call. A null or unknown selection leaves the tree's current item as it is.
  if (QTreeWidgetItem* sel = ItemOf(tree.Selected()); sel && tree_->currentItem() != sel) {
    const QSignalBlocker block(tree_);
    tree_->setCurrentItem(sel);
  }
}

TLinkNode* TLinkTreeView::NodeOf(QTreeWidgetItem* item) const {
  auto it = nodes_.find(item);
  // Null for an item not in the map, including a null item.
  return it == nodes_.end() ? nullptr : it->second;
}

QTreeWidgetItem* TLinkTreeView::ItemOf(const TLinkNode* node) const {
  // A linear search over the map; the first item holding the node wins.
  for (auto& [item, n] : nodes_)
    if (n == node) return item;
  return nullptr;
}

// --- window -------------------------------------------------------------------

TImportMainDlg::TImportMainDlg(TImportMainModel& model, QWidget* parent)
    : QDialog(parent), model_(model), tree_view_(nullptr) {
  setObjectName(QStringLiteral("ImportMainDlg"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetHelpContext(this, 1);
  auto* menu = new QMenuBar(this);
  // Only this menu title is fixed; the other action texts come from SetTexts.
  QMenu* file = menu->addMenu(QStringLiteral("&Файл"));
  mniSaveToFile = file->addAction(QString());
  MenuSetup = file->addAction(QString());
  mniMenuVornTester = file->addAction(QStringLiteral("Отчет по прибору Vorn-Tester"));
  mniMenuVornTester->setVisible(false);
  file->addSeparator();
  mniMenuExit = file->addAction(QString());

  BoxPriborParameters = new QGroupBox(this);
  Memo = new QPlainTextEdit(BoxPriborParameters);
  MemoParam = new QPlainTextEdit(BoxPriborParameters);
  for (QPlainTextEdit* m : {Memo, MemoParam}) {
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for six lines plus a margin, with no scroll bar.
    m->setFixedHeight(6 * m->fontMetrics().lineSpacing() + 12);
  }
  Memo->setMinimumWidth(230);
  auto* params = new QHBoxLayout(BoxPriborParameters);
  params->addWidget(Memo);
  params->addWidget(MemoParam);

  BoxListZamer = new QGroupBox(this);
  TreeView = new QTreeWidget(BoxListZamer);
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setMinimumSize(420, 260);
  // Built with a null tree in the initializer list and bound here once the widget exists.
  tree_view_ = TLinkTreeView(TreeView);
  BtnLoad = new QPushButton(BoxListZamer);
  BtnStop = new QPushButton(BoxListZamer);
  BtnSave = new QPushButton(BoxListZamer);
  auto* list = new QHBoxLayout(BoxListZamer);
  list->addWidget(TreeView, 1);
  auto* list_buttons = new QVBoxLayout;
  for (QPushButton* b : {BtnLoad, BtnStop, BtnSave}) {
    b->setMinimumHeight(44);
    list_buttons->addWidget(b);
  }
  list_buttons->addStretch();
  list->addLayout(list_buttons);

  BtnTest = new QPushButton(this);
  BtnTest->setDefault(true);
  BtnExit = new QPushButton(this);
  for (QPushButton* b : {BtnTest, BtnExit}) b->setMinimumHeight(44);
  auto* status = new QFrame(this);
  status->setObjectName(QStringLiteral("pnlStatus"));
  status->setFrameShape(QFrame::StyledPanel);
  lblTitle = new QLabel(status);
  lblLabelCaption = new QLabel(status);
  lblStatus = new QLabel(status);
  pbBar = new QProgressBar(status);
  pbBar->setTextVisible(false);
  auto* st = new QGridLayout(status);
  st->addWidget(lblTitle, 0, 0);
  st->addWidget(lblStatus, 0, 1, Qt::AlignRight);
  st->addWidget(lblLabelCaption, 1, 0);
  st->addWidget(pbBar, 1, 1);

  auto* grid = new QGridLayout(this);
  grid->setMenuBar(menu);
  grid->addWidget(BoxPriborParameters, 0, 0);
  auto* main_buttons = new QVBoxLayout;
  main_buttons->addWidget(BtnTest);
  main_buttons->addWidget(BtnExit);
  main_buttons->addStretch();
  grid->addLayout(main_buttons, 0, 1);
  grid->addWidget(BoxListZamer, 1, 0, 1, 2);
  grid->addWidget(status, 2, 0, 1, 2);

  connect(BtnTest, &QPushButton::clicked, this, [this] { model_.BtnTestClick(); });
  connect(BtnLoad, &QPushButton::clicked, this, [this] { model_.BtnLoadClick(); });
  connect(BtnStop, &QPushButton::clicked, this, [this] { model_.BtnStopClick(); });
  connect(BtnSave, &QPushButton::clicked, this, [this] { model_.BtnSaveClick(); });
  connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
  connect(mniMenuExit, &QAction::triggered, this, [this] { close(); });
  connect(MenuSetup, &QAction::triggered, this, [this] { model_.InterfaceSetupClick(); });
  connect(mniSaveToFile, &QAction::triggered, this, [this] { model_.SaveToFileClick(); });
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) {
    // Current-item changes caused by Changed's own redraw must not reach the model.
    if (refreshing_) return;
    if (!model_.SelectNode(tree_view_.NodeOf(cur))) {
      // A route cannot be selected: back to where the selection was.
      const QSignalBlocker block(TreeView);
      TreeView->setCurrentItem(prev);
    }
  });
  // The model can call back only once it knows its host; Changed then draws the first state.
  model_.SetHost(this);
  SetTexts();
  Changed();
}

TImportMainDlg::~TImportMainDlg() { model_.SetHost(nullptr); }

void TImportMainDlg::SetTexts() {
  const TMainFormTexts& t = model_.Texts;
  auto q = [](const std::string& s) {
    QString r = LinkQ(s);
    // Turns each CR into a line feed, so "A\rB" shows on two lines.
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
  };
  auto hint = [&](const std::string& s) {
    QString r = q(s);
    const int bar = r.indexOf(QLatin1Char('|'));
    // Keeps the text before the first bar: "Load|Loads the list" becomes "Load".
    return bar >= 0 ? r.left(bar) : r;
  };
  mniMenuExit->setText(q(t.ItemExit));
  MenuSetup->setText(q(t.ItemInterfaceSetup));
  mniSaveToFile->setText(q(t.SaveToFile));
  BoxPriborParameters->setTitle(q(t.BoxPriborParameters));
  BoxListZamer->setTitle(q(t.BoxListZamerCaption));
  BtnTest->setText(q(t.BtnTest));
  BtnExit->setText(q(t.BtnExit));
  BtnLoad->setText(q(t.BtnLoad));
  BtnStop->setText(q(t.BtnStop));
  BtnSave->setText(q(t.BtnSave));
  BtnLoad->setToolTip(hint(t.BtnLoadHint));
  BtnStop->setToolTip(hint(t.BtnStopHint));
  BtnSave->setToolTip(hint(t.BtnSaveHint));
  BtnTest->setToolTip(hint(t.BtnTestHint));
  BtnExit->setToolTip(hint(t.BtnExitHint));
  MemoParam->setToolTip(hint(t.MemoParamHint));
}

void TImportMainDlg::Changed() {
  // Guards against Changed being reached again from a callback while it is still drawing.
  if (refreshing_) return;
  refreshing_ = true;
  const TReadingState& s = model_.S;
  SetTexts();
  setWindowTitle(LinkQ(s.Caption));
  QStringList caps, vals;
  for (const std::string& c : s.MemoCaptions) caps << LinkQ(c);
  for (const std::string& v : s.MemoValues) vals << LinkQ(v);
  // A text is replaced only when it differs, which avoids resetting the scroll position and
  // redoing the centring on every call.
  if (Memo->toPlainText() != caps.join('\n')) Memo->setPlainText(caps.join('\n'));
  if (MemoParam->toPlainText() != vals.join('\n')) {
    MemoParam->setPlainText(vals.join('\n'));
    // setPlainText resets the formatting, so every line is centred again afterwards.
    for (QTextBlock b = MemoParam->document()->begin(); b.isValid(); b = b.next()) {
      QTextCursor c(b);
      QTextBlockFormat f = b.blockFormat();
      f.setAlignment(Qt::AlignHCenter);
      c.setBlockFormat(f);
    }
  }
  lblTitle->setText(LinkQ(s.Title));
  lblLabelCaption->setText(LinkQ(s.Label));
  lblStatus->setText(LinkQ(s.Status));
  // The maximum is never below the minimum, and the position is clamped: with 0..100, a BarPos of
  // 150 shows as 100, and min 0 with max -1 gives the range 0..0.
  pbBar->setRange(s.BarMin, std::max(s.BarMax, s.BarMin));
  pbBar->setValue(std::clamp(s.BarPos, s.BarMin, std::max(s.BarMax, s.BarMin)));
  BtnTest->setEnabled(s.TestEnabled);
  BtnExit->setEnabled(s.ExitEnabled);
  BtnStop->setEnabled(s.StopEnabled);
  BtnLoad->setEnabled(s.Buttons.LoadEnabled);
  BtnSave->setEnabled(s.Buttons.SaveEnabled);
  BtnSave->setVisible(s.Buttons.SaveVisible);
  mniSaveToFile->setEnabled(s.SaveToFileEnabled);
  // Still inside the guard, so the selection set by Show is ignored by the tree handler.
  tree_view_.Show(model_.Tree);
  refreshing_ = false;
}

// The model sees only mrOk or mrCancel.
std::int32_t TImportMainDlg::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

std::int32_t TImportMainDlg::SelectReadCount(const std::string& ini_path, std::int32_t& count) {
  return tarnel::SelectReadCount(ini_path, count, this);
}

bool TImportMainDlg::ChooseDirectory(std::string& dir) {
  const QString d = QFileDialog::getExistingDirectory(this, LinkQ(model_.Texts.SaveToFile), QStringLiteral("."));
  if (d.isEmpty()) return false;
  dir = d.toStdString();
  return true;
}

std::int32_t TImportMainDlg::RunLinkSettings(const std::string& ini_path) {
  // At most 255 characters of the path are kept in a zeroed buffer, so it always ends in a
  // terminator.
  char buf[256] = {};
  ini_path.copy(buf, sizeof buf - 1);
  return tarnel::RunLinkSettings(buf, -1, -1);
}

void TImportMainDlg::CloseWindow(std::int32_t modal_result) {
  if (modal_result == mrOk) {
    // Marks the close as settled before accept().
    closing_ok_ = true;
    accept();
  } else {
    reject();
  }
}

void TImportMainDlg::reject() {
  if (!model_.S.ExitEnabled) return;  // Escape during a transfer
  // The model decides; a false answer keeps the window open.
  if (model_.CloseQuery(mrCancel)) {
    closing_ok_ = true;  // asked once
    QDialog::reject();
  }
}

void InstallReadingWindows(QWidget* parent) {
  // The guarded pointer becomes null if the parent is deleted, and the factory then falls back to
  // the active window.
  QPointer<QWidget> owner(parent);
  SetReadingWindowFactory([owner](TImportMainModel& m) -> std::unique_ptr<TReadingWindow> {
    auto w = std::make_unique<TImportMainDlg>(m, owner ? owner.data() : QApplication::activeWindow());
    return w;
  });
}

}  // namespace tarnel
