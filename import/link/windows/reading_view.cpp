/*
 * Lays out the body of a reading dialog with Qt widgets and keeps it in step with a reading model.
 * TReadingView's constructor builds and names the widgets and wires the button clicks and tree
 * selection to the model. SetTexts fills captions and tooltips, and Show copies a TReadingState
 * and a TLinkTree into the widgets. TLinkTreeView mirrors the link tree in a QTreeWidget and keeps
 * a map from items to nodes, so selections can be translated both ways. While Show runs,
 * refreshing_ makes the selection handler ignore widget signals, so the model hears only about
 * selections the user makes.
 */
#include "import/link/windows/reading_view.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "import/link/windows/link_dialogs.h"

namespace tarnel {

// --- tree ---------------------------------------------------------------------

namespace {

// Maps a node's image code to a standard style icon. The listed codes share icons, and any other
// value falls back to the plain file icon.
QIcon KindIcon(int image) {
  QStyle* s = QApplication::style();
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

// Adds one item under item for each child of node, in the children's order, and recurses. The map
// ends up covering the whole subtree below item but not item itself, which the caller records.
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
  // A differing list of node pointers (a node added, removed or reordered) rebuilds the widget
  // from scratch. Otherwise only texts that changed are rewritten in place, so the existing items
  // keep their expansion and scroll state.
  if (nodes != shown_) {
    // Blocking signals keeps clearing and refilling from firing currentItemChanged, which would
    // otherwise reach the model's SelectNode.
    const QSignalBlocker block(tree_);
    tree_->clear();
    nodes_.clear();
    // shown_ is stored before the root check, so an empty tree is remembered as well, and a later
    // empty tree does not rebuild again.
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
    // The map is keyed by item pointer, so the visiting order is arbitrary. Only texts are
    // compared, so icons are not refreshed on this path.
    for (auto& [item, node] : nodes_) {
      const QString t = LinkQ(node->Text);
      if (item->text(0) != t) item->setText(0, t);
    }
  }
  // The model's selection is pushed to the widget after either branch. A null selection, or one
  // not in the map, leaves the current item as it is. The blocker keeps the change from echoing
  // back to the model.
  if (QTreeWidgetItem* sel = ItemOf(tree.Selected()); sel && tree_->currentItem() != sel) {
    const QSignalBlocker block(tree_);
    tree_->setCurrentItem(sel);
  }
}

TLinkNode* TLinkTreeView::NodeOf(QTreeWidgetItem* item) const {
  auto it = nodes_.find(item);
  // An unknown or null item gives null, which the selection handler passes on to SelectNode.
  return it == nodes_.end() ? nullptr : it->second;
}

// This is a linear scan, because the map is keyed by item rather than by node.
QTreeWidgetItem* TLinkTreeView::ItemOf(const TLinkNode* node) const {
  for (auto& [item, n] : nodes_)
    if (n == node) return item;
  return nullptr;
}

// --- body ---------------------------------------------------------------------

QString LinkCaption(const std::string& s) {
  QString r = LinkQ(s);
  // Each carriage return becomes a newline, so "A\r\nB" turns into "A\n\nB": a CR LF pair gives
  // two line breaks.
  r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return r;
}

QString LinkHint(const std::string& s) {
  QString r = LinkCaption(s);
  // Only the part before the first '|' is kept, so "Load|Reads the list" gives "Load". Text
  // without a bar is returned whole.
  const int bar = r.indexOf(QLatin1Char('|'));
  return bar >= 0 ? r.left(bar) : r;
}

TReadingView::TReadingView(QDialog* dlg, QMenuBar* menu, TReadingModel& model) : dlg_(dlg), tree_view_(nullptr) {
  // Leaves only the title, system menu and close button, plus the fixed-size hint.
  dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
  // Each widget is parented to the dialog or a group box, so Qt deletes it with the dialog. The
  // view keeps raw pointers only.
  BoxPriborParameters = new QGroupBox(dlg);
  Memo = new QPlainTextEdit(BoxPriborParameters);
  MemoParam = new QPlainTextEdit(BoxPriborParameters);
  for (QPlainTextEdit* m : {Memo, MemoParam}) {
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height fits six text lines plus 12 pixels. With a line spacing of 16, that is 6*16+12 =
    // 108 pixels. With the scroll bar off, lines past the sixth are out of view.
    m->setFixedHeight(6 * m->fontMetrics().lineSpacing() + 12);
  }
  Memo->setMinimumWidth(230);
  auto* params = new QHBoxLayout(BoxPriborParameters);
  params->addWidget(Memo);
  params->addWidget(MemoParam);

  BoxListZamer = new QGroupBox(dlg);
  TreeView = new QTreeWidget(BoxListZamer);
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setMinimumSize(420, 260);
  // tree_view_ was built with a null widget because TreeView did not exist yet. It is replaced
  // here, before any signal is connected.
  tree_view_ = TLinkTreeView(TreeView);
  BtnLoad = new QPushButton(BoxListZamer);
  BtnStop = new QPushButton(BoxListZamer);
  BtnSave = new QPushButton(BoxListZamer);
  auto* list = new QHBoxLayout(BoxListZamer);
  // Stretch factor 1 gives the tree all the spare width, while the button column keeps its size.
  list->addWidget(TreeView, 1);
  auto* list_buttons = new QVBoxLayout;
  for (QPushButton* b : {BtnLoad, BtnStop, BtnSave}) {
    b->setMinimumHeight(44);
    list_buttons->addWidget(b);
  }
  list_buttons->addStretch();
  list->addLayout(list_buttons);

  BtnTest = new QPushButton(dlg);
  BtnTest->setDefault(true);
  BtnExit = new QPushButton(dlg);
  for (QPushButton* b : {BtnTest, BtnExit}) b->setMinimumHeight(44);
  auto* status = new QFrame(dlg);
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

  auto* grid = new QGridLayout(dlg);
  grid->setMenuBar(menu);
  grid->addWidget(BoxPriborParameters, 0, 0);
  auto* main_buttons = new QVBoxLayout;
  main_buttons->addWidget(BtnTest);
  main_buttons->addWidget(BtnExit);
  main_buttons->addStretch();
  grid->addLayout(main_buttons, 0, 1);
  grid->addWidget(BoxListZamer, 1, 0, 1, 2);
  grid->addWidget(status, 2, 0, 1, 2);
  // Names for hosts that find the window's buttons from outside.
  TreeView->setObjectName(QStringLiteral("TreeView"));
  BtnTest->setObjectName(QStringLiteral("BtnTest"));
  BtnExit->setObjectName(QStringLiteral("BtnExit"));
  BtnLoad->setObjectName(QStringLiteral("BtnLoad"));
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  BtnSave->setObjectName(QStringLiteral("BtnSave"));
  MemoParam->setObjectName(QStringLiteral("MemoParam"));

  // The lambdas hold the model's address and this, so both must outlive the dialog. Using dlg as
  // the connection context drops the connections when the dialog is destroyed.
  TReadingModel* const m = &model;
  QObject::connect(BtnTest, &QPushButton::clicked, dlg, [m] { m->BtnTestClick(); });
  QObject::connect(BtnLoad, &QPushButton::clicked, dlg, [m] { m->BtnLoadClick(); });
  QObject::connect(BtnStop, &QPushButton::clicked, dlg, [m] { m->BtnStopClick(); });
  QObject::connect(BtnSave, &QPushButton::clicked, dlg, [m] { m->BtnSaveClick(); });
  QObject::connect(BtnExit, &QPushButton::clicked, dlg, [dlg] { dlg->close(); });
  QObject::connect(TreeView, &QTreeWidget::currentItemChanged, dlg,
                   [this, m](QTreeWidgetItem* cur, QTreeWidgetItem* prev) {
                     // Changes made by Show are the model's own doing, so they are not reported
                     // back to it.
                     if (refreshing_) return;
                     // When SelectNode returns false, including for a null node from an unmapped
                     // item, the previous item is restored. The blocker keeps that restore from
                     // calling SelectNode a second time.
                     if (!m->SelectNode(tree_view_.NodeOf(cur))) {
                       // A route cannot be selected: back to where the selection was.
                       const QSignalBlocker block(TreeView);
                       TreeView->setCurrentItem(prev);
                     }
                   });
}

// Captions go through LinkCaption and tooltips through LinkHint. Only the five buttons and
// MemoParam get tooltips.
void TReadingView::SetTexts(const TMainFormTexts& t) {
  BoxPriborParameters->setTitle(LinkCaption(t.BoxPriborParameters));
  BoxListZamer->setTitle(LinkCaption(t.BoxListZamerCaption));
  BtnTest->setText(LinkCaption(t.BtnTest));
  BtnExit->setText(LinkCaption(t.BtnExit));
  BtnLoad->setText(LinkCaption(t.BtnLoad));
  BtnStop->setText(LinkCaption(t.BtnStop));
  BtnSave->setText(LinkCaption(t.BtnSave));
  BtnLoad->setToolTip(LinkHint(t.BtnLoadHint));
  BtnStop->setToolTip(LinkHint(t.BtnStopHint));
  BtnSave->setToolTip(LinkHint(t.BtnSaveHint));
  BtnTest->setToolTip(LinkHint(t.BtnTestHint));
  BtnExit->setToolTip(LinkHint(t.BtnExitHint));
  MemoParam->setToolTip(LinkHint(t.MemoParamHint));
}

void TReadingView::Show(const TReadingState& s, const TLinkTree& tree) {
  refreshing_ = true;
  dlg_->setWindowTitle(LinkQ(s.Caption));
  QStringList caps, vals;
  for (const std::string& c : s.MemoCaptions) caps << LinkQ(c);
  for (const std::string& v : s.MemoValues) vals << LinkQ(v);
  // Each memo is rewritten only when its text would change, which avoids resetting its cursor and
  // scroll position. Memo holds one caption per line, and MemoParam holds the values in the same
  // line order.
  if (Memo->toPlainText() != caps.join('\n')) Memo->setPlainText(caps.join('\n'));
  if (MemoParam->toPlainText() != vals.join('\n')) {
    MemoParam->setPlainText(vals.join('\n'));
    // Every value line is centred after the text is set. This runs only when the text was
    // replaced, since setPlainText starts a fresh document without the earlier block formats.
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
  // The maximum is raised to at least the minimum, and the position is clamped into that range.
  // For example, BarMin 10, BarMax 5 and BarPos 7 give the range 10..10 and the value 10.
  pbBar->setRange(s.BarMin, std::max(s.BarMax, s.BarMin));
  pbBar->setValue(std::clamp(s.BarPos, s.BarMin, std::max(s.BarMax, s.BarMin)));
  BtnTest->setEnabled(s.TestEnabled);
  BtnExit->setEnabled(s.ExitEnabled);
  BtnStop->setEnabled(s.StopEnabled);
  BtnLoad->setEnabled(s.Buttons.LoadEnabled);
  BtnSave->setEnabled(s.Buttons.SaveEnabled);
  // Save's visibility is set separately from its enabled state, so it can be hidden altogether.
  BtnSave->setVisible(s.Buttons.SaveVisible);
  // The tree is shown while refreshing_ is still set, so selection changes caused by a rebuild are
  // ignored.
  tree_view_.Show(tree);
  refreshing_ = false;
}

}  // namespace tarnel
