/*
 * Builds the two machine dialogs and the functions that run them. TAPForm lays out passport fields
 * above a scrollable table of point rows and element choices; SetData stores the passport and
 * calls FormShow, which turns it into widget states through PassportToControls. The signals wired
 * in its constructor go back through ReadControls into PassportOkEnabled, and OK hands the read
 * values to AcceptPassport. The showing_ flag keeps those reactions quiet while code fills the
 * controls. TSelShForm shows a type tree, filled by the opener through TypeView, beside a preview
 * of the selected or hovered type; its OK builds a new passport from the type and its parent
 * group. Both dialogs restore their placement from the ini file when built and write it back when
 * destroyed.
 */
#include "workspace/windows/machine_windows.h"
#include "workspace/windows/tree_clicks.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/inifile.h"
#include "workspace/main_settings.h"
#include "workspace/windows/main_window.h"
#include "workspace/windows/qt_tree_view.h"

namespace tarnel {
namespace {

// Text i of language group g, converted from the ANSI code page.
QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

std::filesystem::path IniPath() { return std::filesystem::path(ProgramDir) / kIniFileName; }

constexpr const char* kPassportSection = "AgrParamWnd";
constexpr const char* kSelShemeSection = "SelSheme";

// A fresh ini is read each time; a stored placement that is not valid leaves the window at the
// size its constructor gave it.
void RestorePlacement(QWidget* w, TPlacementFit& fit, const char* section) {
  const TWindowPlacement p = ReadPlacement(TIniFile(IniPath()), section);
  if (p.Valid()) PlaceFromStore(*w, fit, p, true);
}

void SavePlacement(const QWidget* w, const TPlacementFit& fit, const char* section) {
  TIniFile ini(IniPath());
  WritePlacement(ini, section, PlacementOf(*w, fit));
}

// Without the explicit maximum a QSpinBox would stop at 99; the minimum is the caller's.
QSpinBox* NewSpin(QWidget* parent, int min) {
  auto* s = new QSpinBox(parent);
  s->setRange(min, std::numeric_limits<int>::max());
  return s;
}

// Only Cancel is wired here (to reject); the caller connects OK itself and gets Cancel through the
// out parameter. OK is the default button, so Enter presses it.
QPushButton* AddOkCancel(QDialog* d, QBoxLayout* layout, QPushButton** cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(d);
  ok->setDefault(true);
  *cancel = new QPushButton(d);
  row->addWidget(ok);
  row->addWidget(*cancel);
  layout->addLayout(row);
  QObject::connect(*cancel, &QPushButton::clicked, d, &QDialog::reject);
  return ok;
}

}  // namespace

// --- TStrComboBox -------------------------------------------------------------------

TStrComboBox::TStrComboBox(QWidget* parent) : QComboBox(parent) {}

// The code travels as the item's byte-array data, so its bytes come back unchanged; the return
// value is the new item's index.
int TStrComboBox::AddItem(const std::string& text, const std::string& code) {
  addItem(AnsiToQString(text), QByteArray::fromStdString(code));
  return count() - 1;
}

std::string TStrComboBox::GetSelectedCode() const { return GetCode(currentIndex()); }

std::string TStrComboBox::GetCode(int index) const {
  // Covers -1, which is what currentIndex gives with no selection, so GetSelectedCode is then
  // empty.
  if (index < 0 || index >= count()) return {};
  return itemData(index).toByteArray().toStdString();
}

void TStrComboBox::SelectByCode(const std::string& code) {
  for (int i = 0; i < count(); ++i)
    if (GetCode(i) == code) {
      setCurrentIndex(i);
      return;
    }
  // With no match the selection is cleared rather than left on the previous item.
  setCurrentIndex(-1);
}

// --- TAPForm ------------------------------------------------------------------------

TAPForm::TAPForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TAPForm"));
  setMinimumSize(500, 380);
  resize(560, 620);
  auto* layout = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  edit1_ = new QLineEdit(this);
  edit1_->setMaxLength(19);
  edit2_ = new QLineEdit(this);
  edit2_->setMaxLength(19);
  // Only this spin box accepts negative values; the others start at 0.
  edit12_ = NewSpin(this, std::numeric_limits<int>::min());
  edit3_ = NewSpin(this, 0);
  edit4_ = NewSpin(this, 0);
  edit5_ = NewSpin(this, 0);
  combo1_ = new QComboBox(this);
  combo36_ = new QComboBox(this);
  // This order must match label_texts in SetCaptions; index 7 is combo36_, which is why labels_[7]
  // becomes label26_ and hides along with it.
  QWidget* fields[] = {edit1_, edit2_, edit12_, edit3_, edit4_, edit5_, combo1_, combo36_};
  for (int i = 0; i < 8; ++i) {
    labels_[i] = new QLabel(this);
    head->addWidget(labels_[i], i, 0);
    head->addWidget(fields[i], i, 1);
  }
  label26_ = labels_[7];
  layout->addLayout(head);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  table_ = new QWidget(scroll_);
  auto* grid = new QGridLayout(table_);
  for (int c = 0; c < 5; ++c) {
    titles_[c] = new QLabel(table_);
    grid->addWidget(titles_[c], 0, c);
  }
  QStringList norms;
  for (int k = 0; k < kNormEntries; ++k)
    norms << AnsiToQString(TrimBlanks(RealToStr1(0, NormClassLimit(static_cast<char>('0' + ClassOfNormEntry(k)))), 3));
  for (auto& r : rows_) {
    r.Number = new QLabel(table_);
    r.Number->setAlignment(Qt::AlignCenter);
    r.Kind = new QComboBox(table_);
    r.Norm = new QComboBox(table_);
    r.Norm->addItems(norms);
    connect(r.Kind, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
    connect(r.Norm, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
  }
  for (auto& e : elements_) {
    e.Combo = new TStrComboBox(table_);
    e.Mark = new QLineEdit(table_);
    e.Mark->setMaxLength(15);
    // Without a global base the element combos stay empty.
    if (GlobalBase)
      for (const auto& n : GlobalBase->Tables().Naim)
        e.Combo->AddItem(OemToAnsiStr(n->Rec.Name.Get()), std::string(1, n->Rec.CodeChar()));
    // Sorting by display text keeps each item's code with it, so SelectByCode still finds the
    // right item.
    e.Combo->model()->sort(0);
    connect(e.Combo, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
  }
  // Columns: 0 element, 1 mark, 2 point number, 3 kind, 4 norm; the number column gets no stretch.
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 2);
  grid->setColumnStretch(4, 1);
  // The empty row below the last point row (rows 1..kMaxPoints) takes the spare height and keeps
  // the table at the top.
  grid->setRowStretch(kMaxPoints + 1, 1);
  scroll_->setWidget(table_);
  layout->addWidget(scroll_, 1);
  ok_ = AddOkCancel(this, layout, &cancel_);
  connect(ok_, &QPushButton::clicked, this, [this] { OkBtnClick(); });

  connect(edit1_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(edit2_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  // Power and foundation changes recompute the default norms, not just the OK state.
  connect(edit3_, &QSpinBox::valueChanged, this, [this] { PowerOrFoundationChange(); });
  connect(edit4_, &QSpinBox::valueChanged, this, [this] { UpdateOk(); });
  connect(edit5_, &QSpinBox::valueChanged, this, [this] { UpdateOk(); });
  connect(combo1_, &QComboBox::currentIndexChanged, this, [this] { PowerOrFoundationChange(); });
  connect(combo36_, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
  // SetCaptions also appends the combo items, so it runs once here; a second call would duplicate
  // them.
  SetCaptions();
  // Restored after the default resize, so a stored size overrides 560 by 620.
  RestorePlacement(this, placement_, kPassportSection);
}

// Written on every close, cancelled ones included.
TAPForm::~TAPForm() { SavePlacement(this, placement_, kPassportSection); }

void TAPForm::SetCaptions() {
  setWindowTitle(Txt(16, 0));
  const int label_texts[] = {1, 2, 12, 3, 4, 5, 6, 7};
  for (int i = 0; i < 8; ++i) labels_[i]->setText(Txt(16, label_texts[i]));
  titles_[0]->setText(Txt(16, 9));
  titles_[1]->setText(Txt(16, 8));
  titles_[2]->setText(QStringLiteral("№"));
  titles_[3]->setText(Txt(16, 10));
  titles_[4]->setText(Txt(16, 11));
  for (auto& r : rows_) r.Kind->addItems({Txt(16, 15), Txt(16, 16)});
  combo1_->addItems({Txt(16, 17), Txt(16, 18), Txt(16, 19)});
  combo36_->addItems({Txt(16, 20), Txt(16, 21)});
  ok_->setText(Txt(2, 2));
  cancel_->setText(Txt(2, 1));
}

// FormShow fills the controls at once, so SetData has to come before exec.
void TAPForm::SetData(const TPassportData& data, TZavod* zavod, bool add_mode) {
  data_ = data;
  zavod_ = zavod;
  add_mode_ = add_mode;
  FormShow();
}

void TAPForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  edit1_->setFocus();
  edit1_->selectAll();
}

// Takes every row and element widget out of the grid, then puts the point rows back in rows
// 1..kMaxPoints; elements are re-added by FormShow at their own rows. A repeated FormShow
// therefore never stacks widgets in the same cell. Removal does not delete them, as they stay
// children of table_.
void TAPForm::PlaceTable() {
  auto* grid = static_cast<QGridLayout*>(table_->layout());
  for (auto& r : rows_)
    for (QWidget* w : {static_cast<QWidget*>(r.Number), static_cast<QWidget*>(r.Kind), static_cast<QWidget*>(r.Norm)})
      grid->removeWidget(w);
  for (auto& e : elements_) {
    grid->removeWidget(e.Combo);
    grid->removeWidget(e.Mark);
  }
  for (int r = 0; r < kMaxPoints; ++r) {
    grid->addWidget(rows_[static_cast<std::size_t>(r)].Number, r + 1, 2);
    grid->addWidget(rows_[static_cast<std::size_t>(r)].Kind, r + 1, 3);
    grid->addWidget(rows_[static_cast<std::size_t>(r)].Norm, r + 1, 4);
  }
}

void TAPForm::FormShow() {
  // The setValue and setCurrentIndex calls below emit the signals wired in the constructor;
  // showing_ makes UpdateOk and PowerOrFoundationChange ignore them.
  showing_ = true;
  const TPassportControls c =
      GlobalBase ? PassportToControls(data_, GlobalBase->Tables(), add_mode_) : TPassportControls{};
  // Kept for ReadControls and OkBtnClick, which read them back unchanged.
  norm_params_ = c.NormParams;
  shown_tech_index_ = c.TechIndex;
  scroll_->verticalScrollBar()->setValue(0);
  PlaceTable();
  auto* grid = static_cast<QGridLayout*>(table_->layout());
  for (int e = 0; e < kMaxElements; ++e) {
    auto& w = elements_[static_cast<std::size_t>(e)];
    const auto& ce = c.Elements[static_cast<std::size_t>(e)];
    const int first = c.ElementFirstRow[static_cast<std::size_t>(e)];
    w.Combo->setVisible(ce.Shown);
    w.Mark->setVisible(ce.Shown);
    if (!ce.Shown) continue;
    // A negative first row is clamped to grid row 1, the first below the titles.
    grid->addWidget(w.Combo, std::max(first, 0) + 1, 0);
    grid->addWidget(w.Mark, std::max(first, 0) + 1, 1);
    w.Combo->SelectByCode(ce.Code);
    w.Mark->setText(AnsiToQString(ce.Mark));
  }
  combo36_->setVisible(c.ShaftShown);
  label26_->setVisible(c.ShaftShown);
  if (c.ShaftShown) combo36_->setCurrentIndex(c.ShaftEntry);
  edit1_->setText(AnsiToQString(c.Name));
  edit2_->setText(AnsiToQString(c.TechIndex));
  edit3_->setValue(c.Power);
  edit4_->setValue(c.EngineSpeed);
  edit5_->setValue(c.MechSpeed);
  edit12_->setValue(c.PassportInt);
  combo1_->setCurrentIndex(c.Foundation);
  for (int r = 0; r < kMaxPoints; ++r) {
    auto& w = rows_[static_cast<std::size_t>(r)];
    // Rows past c.Rows are hidden with Point 0, which ReadControls uses to skip them.
    const bool shown = r < static_cast<int>(c.Rows.size());
    w.Number->setVisible(shown);
    w.Kind->setVisible(shown);
    w.Norm->setVisible(shown);
    w.Point = shown ? c.Rows[static_cast<std::size_t>(r)].Point : 0;
    if (!shown) continue;
    const auto& row = c.Rows[static_cast<std::size_t>(r)];
    w.Number->setText(QString::number(row.Point));
    w.Kind->setCurrentIndex(row.KindEntry);
    w.Norm->setCurrentIndex(row.NormEntry);
  }
  // Help topic 12 when adding, 13 when editing.
  SetHelpContext(this, add_mode_ ? 12 : 13);
  showing_ = false;
  // One evaluation for the final state, after showing_ is cleared.
  UpdateOk();
  edit1_->selectAll();
}

TPassportControls TAPForm::ReadControls() const {
  TPassportControls c;
  c.Name = QStringToAnsi(edit1_->text());
  c.TechIndex = QStringToAnsi(edit2_->text());
  c.PassportInt = edit12_->value();
  c.Power = edit3_->value();
  c.EngineSpeed = edit4_->value();
  c.MechSpeed = edit5_->value();
  c.Foundation = combo1_->currentIndex();
  // Taken from the passport, not from the combo's visibility.
  c.ShaftShown = data_.Shaft != 0;
  c.ShaftEntry = combo36_->currentIndex();
  c.NormParams = norm_params_;
  for (const auto& r : rows_)
    if (r.Point > 0) c.Rows.push_back({r.Point, r.Kind->currentIndex(), r.Norm->currentIndex()});
  for (int e = 0; e < kMaxElements; ++e) {
    const auto& w = elements_[static_cast<std::size_t>(e)];
    auto& ce = c.Elements[static_cast<std::size_t>(e)];
    // Whether an element counts comes from data_.ElementCount, not from the widgets.
    ce.Shown = e < data_.ElementCount;
    ce.Code = w.Combo->GetSelectedCode();
    ce.Mark = QStringToAnsi(w.Mark->text());
  }
  return c;
}

void TAPForm::UpdateOk() {
  if (!showing_) ok_->setEnabled(PassportOkEnabled(ReadControls()));
}

void TAPForm::PowerOrFoundationChange() {
  if (showing_) return;
  TPassportControls c = ReadControls();
  // The write-back below assumes ApplyDefaultNorms keeps the row count and order: i walks c.Rows
  // while the loop visits only rows with Point > 0, as ReadControls did.
  ApplyDefaultNorms(c);
  // Suppresses one UpdateOk per changed norm combo; a single one follows at the end.
  showing_ = true;
  std::size_t i = 0;
  for (auto& r : rows_)
    if (r.Point > 0) r.Norm->setCurrentIndex(c.Rows[i++].NormEntry);
  showing_ = false;
  UpdateOk();
}

void TAPForm::OkBtnClick() {
  TIniFile ini(IniPath());
  // On false the dialog stays open with the user's entries.
  if (AcceptPassport(ReadControls(), data_, zavod_, shown_tech_index_, add_mode_, ini)) accept();
}

// --- TSelShForm ---------------------------------------------------------------------

TSelShForm::TSelShForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TSelShForm"));
  setMinimumSize(670, 470);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  auto* layout = new QVBoxLayout(this);
  splitter_ = new QSplitter(this);
  tree_ = new QTreeWidget(splitter_);
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setIconSize(QSize(20, 20));
  // A name wider than the tree ends in "…"; the name under the mouse shows whole as a
  // tooltip.
  // The column follows the viewport's width (see eventFilter): a hidden header would
  // not stretch it.
  tree_->header()->setStretchLastSection(false);
  // Lets the single column shrink to a narrow viewport; together with the disabled scroll bar,
  // long names are elided rather than scrolled.
  tree_->header()->setMinimumSectionSize(0);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree_->setTextElideMode(Qt::ElideRight);
  QFont f = tree_->font();
  f.setPointSize(11);
  tree_->setFont(f);
  view_ = std::make_unique<TQtTreeView>(
      tree_, std::vector<QIcon>{style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)});
  pages_ = new QTabWidget(splitter_);
  // Created without a parent; addTab takes it over. The terminal font keeps the scheme's columns
  // aligned.
  memo_ = new QPlainTextEdit;
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setFont(CreateTerminalFont());
  pages_->addTab(memo_, QString());
  auto* page2 = new QWidget;
  auto* p2 = new QVBoxLayout(page2);
  auto* label2 = new QLabel(Txt(16, 24), page2);
  edit1_ = new QLineEdit(page2);
  edit1_->setReadOnly(true);
  auto* label3 = new QLabel(Txt(16, 25), page2);
  grid_ = new QTableWidget(0, 2, page2);
  grid_->setHorizontalHeaderLabels({Txt(16, 26), Txt(16, 27)});
  grid_->setColumnWidth(0, 151);
  grid_->setColumnWidth(1, 214);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (QWidget* w : {static_cast<QWidget*>(label2), static_cast<QWidget*>(edit1_), static_cast<QWidget*>(label3),
                     static_cast<QWidget*>(grid_)})
    p2->addWidget(w);
  pages_->addTab(page2, QString());
  splitter_->setStretchFactor(1, 1);
  layout->addWidget(splitter_, 1);
  QPushButton* cancel = nullptr;
  ok_ = AddOkCancel(this, layout, &cancel);
  connect(ok_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  setWindowTitle(Txt(16, 14));
  pages_->setTabText(0, Txt(16, 22));
  pages_->setTabText(1, Txt(16, 23));
  ok_->setText(Txt(2, 2));
  cancel->setText(Txt(2, 1));
  SetHelpContext(this, 12);
  // Enabled only once a current item has a parent, i.e. is a type rather than a group.
  ok_->setEnabled(false);

  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowTypePreview(item); });
  // In web style a single click on a type previews it and then confirms it, as a double click does.
  TTreeClicks::TActions clicks;
  clicks.Build = false;
  clicks.HotTrack = [this] { return view_->HotTrack(); };
  clicks.DoubleClick = [this](QTreeWidgetItem*) {
    if (ok_->isEnabled()) ok_->click();
  };
  clicks.Click = [this](QTreeWidgetItem* item) {
    ShowTypePreview(item);
    if (ok_->isEnabled()) ok_->click();
  };
  new TTreeClicks(tree_, view_.get(), std::move(clicks));
  // Needed for MouseMove to reach the viewport filter with no button held, which the hover preview
  // uses.
  tree_->setMouseTracking(true);
  tree_->viewport()->installEventFilter(this);
  // Resized before the restore, so a stored placement wins.
  resize(760, 500);
  RestorePlacement(this, placement_, kSelShemeSection);
  const int left = ReadScreenValue(TIniFile(IniPath()), kSelShemeSection, "SplitterLeft", 230);
  // Each pane keeps a minimum: a stored 230 in a 760 wide window gives 230 and 530; a stored 10
  // gives 40 and 750.
  splitter_->setSizes({std::max(left, 40), std::max(width() - left, 200)});
}

TSelShForm::~TSelShForm() {
  SavePlacement(this, placement_, kSelShemeSection);
  TIniFile ini(IniPath());
  // The tree's width is the left pane's, read back as SplitterLeft next time.
  ini.WriteInteger(kSelShemeSection, "SplitterLeft", tree_->width());
  view_->Clear();
}

void TSelShForm::SetTarget(TZavod* zavod, TZeh* zeh, bool use_previous) {
  zavod_ = zavod;
  zeh_ = zeh;
  use_previous_ = use_previous;
}

void TSelShForm::ShowTypePreview(QTreeWidgetItem* item) {
  const bool type = item && item->parent();
  ok_->setEnabled(type);
  // An item already previewed, by click or by hover, is not previewed again.
  if (type && item != previewed_) Preview(item, false);
}

void TSelShForm::Preview(QTreeWidgetItem* item, bool hover) {
  const TQtTreeNode* node = NodeOf(item);
  const TQtTreeNode* group_node = item->parent() ? NodeOf(item->parent()) : nullptr;
  const auto* type = node ? dynamic_cast<const TNssArray*>(node->Data()) : nullptr;
  const auto* group = group_node ? dynamic_cast<const TGroupItem*>(group_node->Data()) : nullptr;
  // Any link that does not resolve leaves the previous preview on screen.
  if (!type || !group || !GlobalBase) return;
  const TTypePreview p = TypePreview(*type, group->Rec, GlobalBase->Tables(), hover);
  QString text;
  for (const auto& line : p.Scheme) text += OemToQString(line) + QLatin1Char('\n');
  // Removes the newline after the last scheme line.
  if (!text.isEmpty()) text.chop(1);
  memo_->setPlainText(text);
  edit1_->setText(QString::fromStdString(p.Period));
  // Rows shrink or grow to the element count; setItem replaces the items of rows already there.
  grid_->setRowCount(static_cast<int>(p.Elements.size()));
  for (int i = 0; i < static_cast<int>(p.Elements.size()); ++i) {
    grid_->setItem(i, 0, new QTableWidgetItem(AnsiToQString(p.Elements[static_cast<std::size_t>(i)].Name)));
    grid_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(p.Elements[static_cast<std::size_t>(i)].Points)));
  }
  previewed_ = item;
}

bool TSelShForm::eventFilter(QObject* watched, QEvent* e) {
  // In web style the type under the mouse is previewed as it passes.
  if (watched == tree_->viewport() && e->type() == QEvent::MouseMove && view_->HotTrack()) {
    const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    QTreeWidgetItem* item = tree_->itemAt(pos);
    // Only a type leaf, not the one shown, and only when the pointer is over its text rather than
    // the blank part of its row.
    if (item && item->parent() && item->childCount() == 0 && item != previewed_ && InItemText(tree_, item, pos))
      Preview(item, true);
  }
  if (watched == tree_->viewport() && e->type() == QEvent::Resize)
    tree_->header()->resizeSection(0, static_cast<QResizeEvent*>(e)->size().width());
  if (watched == tree_->viewport() && e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    if (QTreeWidgetItem* item = tree_->itemAt(help->pos()))
      QToolTip::showText(help->globalPos(), item->text(0), tree_->viewport());
    else
      QToolTip::hideText();
    // Consumed so the view shows no tooltip of its own; over blank space any tooltip is hidden.
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TSelShForm::OKBtnClick() {
  // Uses the current item, not previewed_, so a hover preview never changes what OK confirms.
  QTreeWidgetItem* item = tree_->currentItem();
  const TQtTreeNode* node = item ? NodeOf(item) : nullptr;
  const TQtTreeNode* group_node = item && item->parent() ? NodeOf(item->parent()) : nullptr;
  const auto* type = node ? dynamic_cast<const TNssArray*>(node->Data()) : nullptr;
  const auto* group = group_node ? dynamic_cast<const TGroupItem*>(group_node->Data()) : nullptr;
  if (!type || !group || !GlobalBase) return;
  const TIniFile ini(IniPath());
  // Without a plant the key is "000"; the ini goes in only when the previous passport's values
  // should prefill the new one.
  data_ = NewMachinePassport(*type, group->Rec, GlobalBase->Tables(), zavod_ ? zavod_->NewAgregatKey() : "000",
                             zeh_ ? zeh_->GetName() : std::string(), use_previous_ ? &ini : nullptr);
  accept();
}

// --- the dialogs' roads -------------------------------------------------------------

bool RunAddMachineDialog(QWidget* parent, TZeh& zeh, TPassportData& data) {
  // Without a global base there is no type tree to choose from, so nothing opens.
  if (!GlobalBase) return false;
  const auto* main = dynamic_cast<const TTarnelMainForm*>(parent);
  // The main window's switch when it is the parent, otherwise the stored setting.
  const bool use_previous =
      main ? main->UsePrevDataAction()->isChecked() : ReadMainSettings(TIniFile(IniPath())).OnAdditionUsePrevData;
  TSelShForm form(parent);
  form.SetTarget(zeh.GetZavod(), &zeh, use_previous);
  // Filled after SetTarget and before exec, so the tree is complete when the dialog shows.
  GlobalBase->FillTypeTree(form.TypeView());
  if (form.exec() != QDialog::Accepted) return false;
  // Only an accepted dialog touches data; a cancel leaves it as it was.
  data = form.Data();
  return true;
}

bool RunPassportDialog(QWidget* parent, TPassportData& data, TZavod* zavod, bool new_machine) {
  TAPForm form(parent);
  // SetData fills the controls, so it comes before exec.
  form.SetData(data, zavod, new_machine);
  if (form.exec() != QDialog::Accepted) return false;
  data = form.Data();
  return true;
}

}  // namespace tarnel
