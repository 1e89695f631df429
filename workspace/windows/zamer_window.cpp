/*
 * Shows and edits a machine's measurements in a dialog. It holds a checkable list of measurements,
 * a grid of up to 14 points by three sections by three directions with a comment under it, two
 * pages of parameter fields, and groups of action buttons that the list's context menu mirrors.
 * Every user action goes to the view model: either a handler run through Run, or a field's text
 * written into model_.Fields() followed by Changed. Sync then copies the model's list, values,
 * visibility, enabled states and refused-field marks back into the widgets, and ApplyFocus puts
 * the caret where the model asks. The syncing_ flag keeps Sync's own widget updates from going
 * back to the model. The placement and splitter sizes are read from the ini file when the dialog
 * is built, and written back only when the model lets the dialog close.
 */
#include "workspace/windows/zamer_window.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"
#include "platform/files/inifile.h"
#include "workspace/windows/window_placement.h"

namespace tarnel {
namespace {

// Ini section that holds this window's placement and its two splitter sizes.
constexpr const char* kZamersSection = "Zamers";
// Fixed pixel width of every value edit in the grid, so the columns keep one width whatever the
// text.
constexpr int kValueWidth = 52;

// Text item i of language group g, converted from the program's ANSI strings.
QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

QLineEdit* NewValueEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setFixedWidth(kValueWidth);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// Writes only when the text differs, because setText moves the caret and drops the selection; an
// unchanged field keeps its caret across every Sync.
void SetTextKeep(QLineEdit* e, const std::string& ansi) {
  const QString t = AnsiToQString(ansi);
  if (e->text() != t) e->setText(t);
}

// With retain set, a hidden widget still holds its place in the layout, so the rows around it do
// not shift.
void RetainWhenHidden(QWidget* w, bool retain) {
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(retain);
  w->setSizePolicy(p);
}

// View mode shows the values as they are, readable, and takes no typing.
void SetEditable(QLineEdit* e, bool edit) {
  e->setReadOnly(!edit);
  e->setEnabled(true);
}

}  // namespace

// The hooks go into the view model, which holds all state; the widgets only mirror it.
TZamerForm::TZamerForm(TZamerViewModel::THooks hooks, QWidget* parent) : QDialog(parent), model_(std::move(hooks)) {
  setObjectName(QStringLiteral("TZamerForm"));
  setSizeGripEnabled(true);
  // The width is left to the layout, so that no button caption is cut.
  setMinimumHeight(600);
  auto* layout = new QVBoxLayout(this);
  // The horizontal splitter holds the list on the left, and a vertical splitter on the right holds
  // the values pane above the parameter pages.
  left_split_ = new QSplitter(Qt::Horizontal, this);
  list_ = new QListWidget(left_split_);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  top_split_ = new QSplitter(Qt::Vertical, left_split_);
  // The comment stays under the values, in sight however far the grid scrolls.
  values_pane_ = new QWidget(top_split_);
  auto* pane = new QVBoxLayout(values_pane_);
  pane->setContentsMargins(0, 0, 0, 0);
  grid_box_ = new QScrollArea(values_pane_);
  grid_box_->setWidget(BuildGrid());
  grid_box_->setWidgetResizable(true);
  pane->addWidget(grid_box_, 1);
  pane->addLayout(BuildComment(values_pane_));
  top_split_->addWidget(values_pane_);
  top_split_->addWidget(BuildParams());
  left_split_->addWidget(list_);
  left_split_->addWidget(top_split_);
  // Spare width goes to the values side, and the list keeps the width given to it.
  left_split_->setStretchFactor(1, 1);
  layout->addWidget(left_split_, 1);
  layout->addWidget(BuildButtons());

  // The first menu entry selects the measurement. The others repeat the button actions, except the
  // last group's two.
  popup_ = new QMenu(this);
  select_item_ = popup_->addAction(QString(), this, [this] { Run(&TZamerViewModel::SelectClick); });
  popup_->addSeparator();
  // Each action is kept with its button, so PopupAboutToShow can enable it by the same rule as the
  // button. The push order must match popup_texts in SetCaptions.
  auto item = [this](TViewButton b, void (TZamerViewModel::*h)()) {
    popup_items_.push_back({popup_->addAction(QString(), this, [this, h] { Run(h); }), b});
  };
  item(vbAdd, &TZamerViewModel::AddBtnClick);
  item(vbCmp, &TZamerViewModel::CmpBtnClick);
  item(vbDel, &TZamerViewModel::DelBtnClick);
  popup_->addSeparator();
  item(vbFund, &TZamerViewModel::FundBtnClick);
  item(vbExc, &TZamerViewModel::ExcBtnClick);
  item(vbParam, &TZamerViewModel::ParamBtnClick);
  popup_->addSeparator();
  item(vbOc, &TZamerViewModel::OcBtnClick);
  item(vbDiag, &TZamerViewModel::DiagBtnClick);
  item(vbTrend, &TZamerViewModel::TrendBtnClick);
  item(vbDiagFund, &TZamerViewModel::DiagFundBtnClick);
  connect(popup_, &QMenu::aboutToShow, this, [this] { PopupAboutToShow(); });

  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ListRowChanged(row); });
  // The syncing_ guard ignores check changes that Sync itself makes while it rewrites the items.
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (syncing_) return;
    model_.SetChecked(list_->row(it), it->checkState() == Qt::Checked);
    Sync();
  });
  connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) { ListContextMenu(p); });

  // Captions come first: they set the button widths and the row layout, and PlaceFromStore takes
  // the layout's minimum from them.
  SetCaptions();
  ReadPlacement();
}

TZamerForm::~TZamerForm() = default;

// --- building ---------------------------------------------------------------------

QWidget* TZamerForm::BuildGrid() {
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  g->setHorizontalSpacing(3);
  g->setVerticalSpacing(2);
  // Columns: 0 point numbers, 1..3 main, 4 gap, 5..7 foundation, 8 gap, 9..11 excess.
  auto column = [](int section, int dir) { return 1 + section * 4 + dir - 1; };
  for (int s = 0; s < 3; ++s) {
    section_titles_[static_cast<std::size_t>(s)] = new QLabel(w);
    // A long title wraps over its three columns instead of spreading them apart.
    section_titles_[static_cast<std::size_t>(s)]->setWordWrap(true);
    // The Ignored width keeps the title's text from widening its columns; the label takes only the
    // width the edits give it.
    section_titles_[static_cast<std::size_t>(s)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    g->addWidget(section_titles_[static_cast<std::size_t>(s)], 0, column(s, 1), 1, 3);
    for (int d = 1; d <= 3; ++d) {
      auto* t = new QLabel(w);
      t->setAlignment(Qt::AlignCenter);
      column_titles_[static_cast<std::size_t>(s * 3 + d - 1)] = t;
      g->addWidget(t, 1, column(s, d));
    }
  }
  // The gap columns stay at least 12 pixels wide, so the sections stay apart.
  g->setColumnMinimumWidth(4, 12);
  g->setColumnMinimumWidth(8, 12);
  // Rows 0 and 1 hold the titles, so point p sits in grid row p + 1.
  for (int p = 1; p <= 14; ++p) {
    auto* l = new QLabel(QString::number(p), w);
    point_labels_[static_cast<std::size_t>(p - 1)] = l;
    g->addWidget(l, p + 1, 0);
    for (int s = 0; s < 3; ++s)
      for (int d = 1; d <= 3; ++d) {
        // Flat field index, section-major and then point and direction. For example, section 0,
        // point 2, direction 3 gives 3 + 2 = 5.
        const int e = s * kSectionFields + 3 * (p - 1) + d - 1;
        QLineEdit* edit = NewValueEdit(w);
        edit->setObjectName(QStringLiteral("Value%1").arg(e));
        // The filter catches arrow keys for moving between fields and clears the selection on
        // focus.
        edit->installEventFilter(this);
        // textEdited fires only on typing, not on setText, so the values Sync writes do not come
        // back here as changes.
        connect(edit, &QLineEdit::textEdited, this, [this, e](const QString& t) {
          model_.Fields().Values[static_cast<std::size_t>(e)] = QStringToAnsi(t);
          model_.Changed();
        });
        values_[static_cast<std::size_t>(e)] = edit;
        g->addWidget(edit, p + 1, column(s, d));
      }
  }
  // The stretch row and the stretch column below and right of the grid take the spare room,
  // keeping the fields packed at the top left.
  g->setRowStretch(16, 1);
  g->setColumnStretch(12, 1);
  return w;
}

QLayout* TZamerForm::BuildComment(QWidget* parent) {
  comment_label_ = new QLabel(parent);
  comment_ = new QLineEdit(parent);
  // The comment is limited to 22 characters.
  comment_->setMaxLength(22);
  connect(comment_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_.Fields().Comment = QStringToAnsi(t);
    model_.Changed();
  });
  auto* comment_row = new QHBoxLayout;
  comment_row->setContentsMargins(4, 2, 4, 2);
  comment_row->addWidget(comment_label_);
  comment_row->addWidget(comment_);
  comment_row->addStretch();
  comment_->setMinimumWidth(200);
  return comment_row;
}

QWidget* TZamerForm::BuildParams() {
  pages_ = new QTabWidget;
  // Builds a parameter edit, names it by its field index, routes its typing into Params[f] and
  // keeps it in params_ at that index.
  auto param_edit = [this](int f, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setFixedWidth(80);
    e->setObjectName(QStringLiteral("Param%1").arg(f));
    e->installEventFilter(this);
    connect(e, &QLineEdit::textEdited, this, [this, f](const QString& t) {
      model_.Fields().Params[static_cast<std::size_t>(f)] = QStringToAnsi(t);
      model_.Changed();
    });
    params_[static_cast<std::size_t>(f)] = e;
    return e;
  };

  auto* temps = new QWidget;
  auto* tl = new QHBoxLayout(temps);
  auto* fluid = new QGridLayout;
  // The grid rows and temp_titles_ are indexed by the field's own enum value.
  for (int f = pfInletTemp; f <= pfOilTemp; ++f) {
    temp_titles_[static_cast<std::size_t>(f)] = new QLabel(temps);
    fluid->addWidget(temp_titles_[static_cast<std::size_t>(f)], f, 0);
    fluid->addWidget(param_edit(f, temps), f, 1);
  }
  fluid->setRowStretch(3, 1);
  tl->addLayout(fluid);
  auto* bearing = new QVBoxLayout;
  bearing_title_ = new QLabel(temps);
  bearing->addWidget(bearing_title_);
  auto* box2 = new QScrollArea(temps);
  auto* inner = new QWidget;
  auto* bl = new QGridLayout(inner);
  // There are 14 bearing temperature fields, pfBearing1 + 0..13. Sync hides those beyond the point
  // count.
  for (int p = 0; p < 14; ++p) {
    temp_labels_[static_cast<std::size_t>(p)] = new QLabel(QString::number(p + 1), inner);
    bl->addWidget(temp_labels_[static_cast<std::size_t>(p)], p, 0);
    bl->addWidget(param_edit(pfBearing1 + p, inner), p, 1);
  }
  bl->setRowStretch(14, 1);
  box2->setWidget(inner);
  box2->setWidgetResizable(true);
  bearing->addWidget(box2);
  tl->addLayout(bearing, 1);
  pages_->addTab(temps, QString());

  auto* process = new QScrollArea;
  auto* pin = new QWidget;
  auto* pl = new QGridLayout(pin);
  // Eight consecutive process fields from pfInletPressure. ApplyFocus opens this page for fields
  // up to pfDensity.
  for (int i = 0; i < 8; ++i) {
    const int f = pfInletPressure + i;
    process_labels_[static_cast<std::size_t>(i)] = new QLabel(pin);
    pl->addWidget(process_labels_[static_cast<std::size_t>(i)], i, 0);
    pl->addWidget(param_edit(f, pin), i, 1);
  }
  flow_unit_ = new QComboBox(pin);
  // activated fires only on a user's choice, so the setCurrentIndex in Sync does not mark the
  // measurement changed.
  connect(flow_unit_, &QComboBox::activated, this, [this](int i) {
    model_.Fields().FlowUnit = i;
    model_.Changed();
  });
  // Units right of the edits: pressures, then the flow's list, then the others.
  int unit = 0;
  // Row 2 gets the flow-unit list, so the other seven rows take unit_labels_ 0..6, in row order.
  for (int i = 0; i < 8; ++i) {
    if (i == 2) {
      pl->addWidget(flow_unit_, i, 2, Qt::AlignLeft);
      continue;
    }
    auto* u = new QLabel(pin);
    unit_labels_[static_cast<std::size_t>(unit++)] = u;
    pl->addWidget(u, i, 2);
  }
  pl->setColumnStretch(3, 1);
  pl->setRowStretch(8, 1);
  process->setWidget(pin);
  process->setWidgetResizable(true);
  pages_->addTab(process, QString());
  return pages_;
}

QWidget* TZamerForm::BuildButtons() {
  auto* w = new QWidget;
  buttons_grid_ = new QGridLayout(w);
  buttons_grid_->setContentsMargins(0, 0, 0, 0);
  struct TBtn {
    int group;
    TViewButton b;
    void (TZamerViewModel::*h)();
  };
  // Twelve buttons in four groups: group 0 holds list changes, 1 the section views, 2 the
  // analyses, 3 the rest.
  const TBtn kButtons[] = {
      {0, vbAdd, &TZamerViewModel::AddBtnClick},     {0, vbCmp, &TZamerViewModel::CmpBtnClick},
      {0, vbDel, &TZamerViewModel::DelBtnClick},     {1, vbFund, &TZamerViewModel::FundBtnClick},
      {1, vbExc, &TZamerViewModel::ExcBtnClick},     {1, vbParam, &TZamerViewModel::ParamBtnClick},
      {2, vbOc, &TZamerViewModel::OcBtnClick},       {2, vbDiag, &TZamerViewModel::DiagBtnClick},
      {2, vbTrend, &TZamerViewModel::TrendBtnClick}, {2, vbDiagFund, &TZamerViewModel::DiagFundBtnClick},
      {3, vbKPD, &TZamerViewModel::KPDBtnClick},     {3, vbOther, &TZamerViewModel::OtherBtnClick},
  };
  std::array<QHBoxLayout*, 4> inner{};
  for (int g = 0; g < 4; ++g) {
    groups_[static_cast<std::size_t>(g)] = new QGroupBox(w);
    inner[static_cast<std::size_t>(g)] = new QHBoxLayout(groups_[static_cast<std::size_t>(g)]);
  }
  for (const TBtn& b : kButtons) {
    auto* btn = new QPushButton(groups_[static_cast<std::size_t>(b.group)]);
    btn->setAutoDefault(false);
    // A caption is never cut: the row breaks in two instead (see ArrangeButtons).
    btn->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    inner[static_cast<std::size_t>(b.group)]->addWidget(btn);
    connect(btn, &QPushButton::clicked, this, [this, h = b.h] { Run(h); });
    // buttons_ is indexed by TViewButton, which Sync uses to enable each button from the model.
    buttons_[b.b] = btn;
  }
  close_ = new QPushButton(w);
  // Only Escape and the button itself close the view: Enter in a field must not store
  // a measurement half typed.
  close_->setAutoDefault(false);
  // accept ends in done, where the model may refuse to close.
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  return w;
}

// One row of button groups where the screen is wide enough for their captions, two rows where not.
void TZamerForm::ArrangeButtons() {
  // The widgets are taken out first, so the grid can be rearranged when the captions change.
  for (QGroupBox* g : groups_) buttons_grid_->removeWidget(g);
  buttons_grid_->removeWidget(close_);
  // Width of a single row: the close button plus each group's preferred width and spacing.
  int one_row = close_->sizeHint().width();
  for (QGroupBox* g : groups_) one_row += g->sizeHint().width() + buttons_grid_->horizontalSpacing();
  const QScreen* screen = this->screen();
  // Without a screen, room equals one_row, so a single row is used.
  const int room = screen ? screen->availableGeometry().width() - 40 : one_row;
  const bool two_rows = one_row > room;
  for (int g = 0; g < 4; ++g) {
    // In two rows, groups 0 and 1 fill row 0 and groups 2 and 3 fill row 1.
    const int row = two_rows ? g / 2 : 0;
    const int col = two_rows ? g % 2 : g;
    buttons_grid_->addWidget(groups_[static_cast<std::size_t>(g)], row, col);
  }
  // The column after the last group takes the spare width, and the close button sits right of it
  // on the bottom row.
  const int last = two_rows ? 2 : 4;
  buttons_grid_->setColumnStretch(last, 1);
  buttons_grid_->addWidget(close_, two_rows ? 1 : 0, last + 1, Qt::AlignRight | Qt::AlignBottom);
}

void TZamerForm::SetCaptions() {
  setWindowTitle(Txt(17, 0));
  section_titles_[0]->setText(Txt(17, 1));
  section_titles_[1]->setText(Txt(17, 2));
  section_titles_[2]->setText(Txt(17, 100));
  for (int s = 0; s < 3; ++s)
    for (int d = 0; d < 3; ++d) column_titles_[static_cast<std::size_t>(s * 3 + d)]->setText(Txt(17, 3 + d));
  comment_label_->setText(Txt(17, 6));
  const int group_texts[4] = {7, 11, 14, 19};
  for (int g = 0; g < 4; ++g) groups_[static_cast<std::size_t>(g)]->setTitle(Txt(17, group_texts[g]));
  const std::pair<TViewButton, int> kTexts[] = {{vbAdd, 8},    {vbDel, 9},       {vbCmp, 10}, {vbFund, 12},
                                                {vbExc, 101},  {vbParam, 13},    {vbOc, 15},  {vbDiag, 16},
                                                {vbTrend, 17}, {vbDiagFund, 18}, {vbKPD, 20}};
  for (const auto& [b, i] : kTexts) buttons_[b]->setText(Txt(17, i));
  // This caption is fixed text, not taken from the language texts.
  buttons_[vbOther]->setText(QStringLiteral("Y=f(X)"));
  close_->setText(Txt(2, 0));
  // Rearranged after the captions are set, because the groups' widths depend on them.
  ArrangeButtons();
  pages_->setTabText(0, Txt(17, 21));
  pages_->setTabText(1, Txt(17, 26));
  for (int f = 0; f < 3; ++f) temp_titles_[static_cast<std::size_t>(f)]->setText(Txt(17, 22 + f));
  bearing_title_->setText(Txt(17, 25));
  const int process_texts[8] = {27, 28, 29, 30, 31, 32, 33, 88};
  for (int i = 0; i < 8; ++i) process_labels_[static_cast<std::size_t>(i)]->setText(Txt(17, process_texts[i]));
  const int unit_texts[7] = {89, 90, 94, 95, 96, 97, 98};
  for (int i = 0; i < 7; ++i) unit_labels_[static_cast<std::size_t>(i)]->setText(Txt(17, unit_texts[i]));
  // Cleared first, so setting the captions again does not repeat the units.
  flow_unit_->clear();
  for (int i = 91; i <= 93; ++i) flow_unit_->addItem(Txt(17, i));
  select_item_->setText(Txt(17, 34));
  const int popup_texts[] = {35, 36, 37, 38, 102, 39, 40, 41, 42, 43};
  // Ten texts in the order the constructor added the actions: Add, Cmp, Del, Fund, Exc, Param, Oc,
  // Diag, Trend, DiagFund.
  for (std::size_t i = 0; i < popup_items_.size(); ++i) popup_items_[i].first->setText(Txt(17, popup_texts[i]));
}

// --- showing ----------------------------------------------------------------------

void TZamerForm::Prepare(TZamer& zamer, bool edit_mode, bool add_mode) {
  model_.Open(&zamer, edit_mode, add_mode);
  // Help topic 17 is used in edit mode and 16 in view mode.
  SetHelpContext(this, edit_mode ? 17 : 16);
  Sync();
  ApplyFocus();
}

void TZamerForm::Sync() {
  syncing_ = true;
  // The blocker keeps setCurrentRow and setCheckState from sending row and check signals while the
  // list is rebuilt.
  const QSignalBlocker block_list(list_);
  // Items are rebuilt only when their number changes. Their texts and check marks are rewritten on
  // every call.
  if (list_->count() != static_cast<int>(model_.Items().size())) {
    list_->clear();
    for (std::size_t i = 0; i < model_.Items().size(); ++i) {
      auto* it = new QListWidgetItem(list_);
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    }
  }
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* it = list_->item(i);
    it->setText(AnsiToQString(model_.ItemCaption(i)));
    it->setCheckState(model_.Items()[static_cast<std::size_t>(i)].Checked ? Qt::Checked : Qt::Unchecked);
  }
  list_->setCurrentRow(model_.ShownIndex());

  const bool shown = model_.ValuesShown();
  const int points = model_.PointCount();
  const bool edit = model_.EditMode();
  // Point labels show only up to the machine's point count, and only while values are shown.
  for (int p = 1; p <= 14; ++p) point_labels_[static_cast<std::size_t>(p - 1)]->setVisible(shown && p <= points);
  for (int e = 0; e < kValueFields; ++e) {
    QLineEdit* edit_field = values_[static_cast<std::size_t>(e)];
    // A foundation section keeps its row places where a point has no foundation field.
    RetainWhenHidden(edit_field, e / kSectionFields == 1 && model_.Section2Shown());
    edit_field->setVisible(model_.ValueVisible(e));
    SetEditable(edit_field, edit);
    SetTextKeep(edit_field, model_.Fields().Values[static_cast<std::size_t>(e)]);
  }
  const bool sec[3] = {shown, model_.Section2Shown(), model_.Section3Shown()};
  for (int s = 0; s < 3; ++s) {
    section_titles_[static_cast<std::size_t>(s)]->setVisible(sec[s]);
    for (int d = 0; d < 3; ++d) column_titles_[static_cast<std::size_t>(s * 3 + d)]->setVisible(sec[s]);
  }
  comment_label_->setVisible(shown);
  comment_->setVisible(shown);
  SetEditable(comment_, edit);
  SetTextKeep(comment_, model_.Fields().Comment);

  // isVisibleTo reports whether the pages were visible before this call, so the first page is
  // chosen only when they appear, not on every Sync.
  const bool was_shown = pages_->isVisibleTo(this);
  pages_->setVisible(model_.ParamsShown());
  if (model_.ParamsShown() && !was_shown) pages_->setCurrentIndex(0);
  for (int f = 0; f < pfCount; ++f) {
    QLineEdit* e = params_[static_cast<std::size_t>(f)];
    SetEditable(e, edit);
    SetTextKeep(e, model_.Fields().Params[static_cast<std::size_t>(f)]);
    if (f >= pfBearing1) {
      // For example, with 10 points, bearings 11 to 14 and their labels are hidden.
      const bool exists = f - pfBearing1 < points;
      e->setVisible(exists);
      temp_labels_[static_cast<std::size_t>(f - pfBearing1)]->setVisible(exists);
    }
  }
  // A list cannot be read-only: in view mode it keeps its look and takes no input.
  flow_unit_->setAttribute(Qt::WA_TransparentForMouseEvents, !edit);
  flow_unit_->setFocusPolicy(edit ? Qt::StrongFocus : Qt::NoFocus);
  flow_unit_->setCurrentIndex(model_.Fields().FlowUnit);

  for (int b = 0; b < vbCount; ++b) buttons_[b]->setEnabled(model_.Enabled(static_cast<TViewButton>(b)));

  // Refused fields are marked until the next store.
  for (QLineEdit* e : marked_) e->setStyleSheet(QString());
  marked_.clear();
  for (const int f : model_.BadFields()) {
    // Indices below kValueFields are grid values; the rest are parameters offset by kValueFields.
    QLineEdit* e =
        f < kValueFields ? values_[static_cast<std::size_t>(f)] : params_[static_cast<std::size_t>(f - kValueFields)];
    e->setStyleSheet(QStringLiteral("QLineEdit { background: #ffc8c8; }"));
    marked_.insert(e);
  }
  syncing_ = false;
}

void TZamerForm::ApplyFocus() {
  const TFocusRequest f = model_.TakeFocusRequest();
  QLineEdit* target = nullptr;
  if (f.Kind == TFocusRequest::Value) target = values_[static_cast<std::size_t>(f.Index)];
  if (f.Kind == TFocusRequest::Param) {
    target = params_[static_cast<std::size_t>(f.Index)];
    // The page holding the field is opened first, because a field on a hidden page is not visible
    // and would get no focus.
    pages_->setCurrentIndex(f.Index >= pfInletPressure && f.Index <= pfDensity ? 1 : 0);
  }
  // A hidden target, or no request, leaves the focus where it is.
  if (!target || !target->isVisibleTo(this)) return;
  target->setFocus();
  target->deselect();
}

// Every action runs the same way: the model acts, then the widgets are synced and the model's
// focus request is applied.
void TZamerForm::Run(void (TZamerViewModel::*handler)()) {
  (model_.*handler)();
  Sync();
  ApplyFocus();
}

void TZamerForm::ListRowChanged(int row) {
  // The guard ignores the row change that Sync's own setCurrentRow would report.
  if (syncing_) return;
  model_.SelectItem(row);
  Sync();
  ApplyFocus();
}

void TZamerForm::ListContextMenu(const QPoint& pos) {
  // Right-clicking another row first makes it the shown measurement, so the menu acts on it. A
  // click on empty space keeps the selection.
  if (QListWidgetItem* it = list_->itemAt(pos); it && list_->row(it) != model_.ShownIndex()) {
    model_.SelectItem(list_->row(it));
    Sync();
  }
  popup_->popup(list_->viewport()->mapToGlobal(pos));
}

// Enabled states are read just before the menu opens, since they follow the shown measurement.
void TZamerForm::PopupAboutToShow() {
  select_item_->setEnabled(model_.SelectEnabled());
  for (const auto& [action, b] : popup_items_) action->setEnabled(model_.Enabled(b));
}

// --- keys -------------------------------------------------------------------------

void TZamerForm::keyPressEvent(QKeyEvent* e) {
  // Insert and Delete that reach the dialog go to the model rather than to QDialog.
  if (e->key() == Qt::Key_Insert) {
    Run(&TZamerViewModel::InsertKey);
    return;
  }
  if (e->key() == Qt::Key_Delete) {
    Run(&TZamerViewModel::DeleteKey);
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TZamerForm::eventFilter(QObject* watched, QEvent* e) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && e->type() == QEvent::FocusIn) {
    // Entering a field leaves its text unselected.
    QTimer::singleShot(0, edit, [edit] { edit->deselect(); });
  }
  if (edit && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Shift with an arrow is left to the edit, for extending a selection.
    if (!(k->modifiers() & Qt::ShiftModifier)) {
      for (int i = 0; i < kValueFields; ++i)
        if (values_[static_cast<std::size_t>(i)] == edit) return GridKey(i, k->key());
      for (int f = 0; f < pfCount; ++f)
        if (params_[static_cast<std::size_t>(f)] == edit) return ParamKey(f, k->key());
    }
  }
  return QDialog::eventFilter(watched, e);
}

namespace {

// The caret column carried between fields (1 = before the first character).
int CaretColumn(const QLineEdit* e) {
  // The selection's start counts when there is one; otherwise the caret position does.
  const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  return MemoCaretColumn(start, static_cast<std::int32_t>(e->selectedText().size()), 0);
}

}  // namespace

bool TZamerForm::GridKey(int entry, int key) {
  TGridKey k;
  switch (key) {
    case Qt::Key_Left:
      k = TGridKey::Left;
      break;
    case Qt::Key_Right:
      k = TGridKey::Right;
      break;
    case Qt::Key_Up:
      k = TGridKey::Up;
      break;
    case Qt::Key_Down:
      k = TGridKey::Down;
      break;
    default:
      return false;
  }
  // Outside edit mode, or with the values hidden, arrows act inside the edit as usual.
  if (!model_.EditMode() || !model_.ValuesShown()) return false;
  QLineEdit* from = values_[static_cast<std::size_t>(entry)];
  const int b = CaretColumn(from);
  // Left leaves only from column 1, and Right only from past the last character. For example, with
  // "12.5", b must be 5.
  if (k == TGridKey::Left && b != 1) return false;
  if (k == TGridKey::Right && b != from->text().size() + 1) return false;
  // The model picks the field the arrow leads to.
  const int target = model_.GridMove(entry, k);
  QLineEdit* to = values_[static_cast<std::size_t>(target)];
  to->setFocus();
  // Left lands at the target's end and Right at its start. Up and Down keep the column, clamped:
  // from b = 4 into "7", the caret goes to position 1.
  if (k == TGridKey::Left)
    to->setCursorPosition(static_cast<int>(to->text().size()));
  else if (k == TGridKey::Right)
    to->setCursorPosition(0);
  else
    to->setCursorPosition(std::min<int>(b - 1, static_cast<int>(to->text().size())));
  ResetMemoColumn();
  return true;
}

bool TZamerForm::ParamKey(int field, int key) {
  // Parameters move only up and down; left and right stay inside the field.
  if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
  if (!model_.EditMode() || !model_.ParamsShown()) return false;
  QLineEdit* from = params_[static_cast<std::size_t>(field)];
  const int b = CaretColumn(from);
  // ParamMove takes the field and whether the move is downward.
  QLineEdit* to = params_[static_cast<std::size_t>(model_.ParamMove(field, key == Qt::Key_Down))];
  to->setFocus();
  to->setCursorPosition(std::min<int>(b - 1, static_cast<int>(to->text().size())));
  ResetMemoColumn();
  return true;
}

// --- closing ----------------------------------------------------------------------

void TZamerForm::done(int r) {
  // FormHide may refuse, for example on a field it rejects; the dialog then stays open and Sync
  // marks that field.
  if (!model_.FormHide()) {
    // A refused field keeps the window open on it.
    Sync();
    ApplyFocus();
    return;
  }
  // The placement is saved only when the dialog really closes.
  SavePlacement();
  QDialog::done(r);
}

void TZamerForm::ReadPlacement() {
  const TIniFile ini(std::filesystem::path(ProgramDir) / kIniFileName);
  TWindowPlacement p = tarnel::ReadPlacement(ini, kZamersSection);
  if (p.Valid()) {
    // A stored size is raised to at least 900 by 600. Without a valid store, the window starts at
    // 1000 by 680, which PlaceFromStore then uses.
    p.Width = std::max(p.Width, 900);
    p.Height = std::max(p.Height, 600);
  } else {
    resize(1000, 680);
  }
  // at_position is false, so the window is centred on its parent and only the stored size is kept.
  PlaceFromStore(*this, placement_, p, false);
  const int top = ReadScreenValue(ini, kZamersSection, "SplitterTop", 0);
  const int left = ReadScreenValue(ini, kZamersSection, "SplitterLeft", 0);
  // The second pane gets the rest of the window height, but at least 100. For example, height 680
  // and top 500 give {500, 180}.
  if (top > 0)
    top_split_->setSizes({top, std::max(height() - top, 100)});
  else
    top_split_->setSizes({420, 200});
  // Likewise for the list, with at least 400 for the right side.
  if (left > 0)
    left_split_->setSizes({left, std::max(width() - left, 400)});
  else
    left_split_->setSizes({220, 780});
}

void TZamerForm::SavePlacement() {
  TIniFile ini(std::filesystem::path(ProgramDir) / kIniFileName);
  tarnel::WritePlacement(ini, kZamersSection, PlacementOf(*this, placement_));
  // The values pane height and the list width are the first splitter sizes that ReadPlacement
  // reads back.
  ini.WriteInteger(kZamersSection, "SplitterTop", values_pane_->height());
  ini.WriteInteger(kZamersSection, "SplitterLeft", list_->width());
}

}  // namespace tarnel
