/*
 * Builds the two diagnosis dialogs. TShowDiagForm creates its fixed widgets in the constructor:
 * one indicator per possible point, the row legends, the table head, the foot and the buttons. On
 * first show, FormShow runs DiagnoseZamer, sizes the table to the listed defects and fills it for
 * point 1. Clicking an indicator changes the selected point, and FillSelectedPoint rewrites the
 * cell texts and measured levels for it. TOutFDForm receives a ready foundation result and on
 * first show feeds its display data to a TFundDiagGr; each lamp selection then refreshes the
 * defect text. Both report buttons call their DiagReportServices entry, and only when that entry
 * is set.
 */
#include "diagnosis/windows/diag_result_windows.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "diagnosis/defect_diag.h"
#include "diagnosis/fund_diag.h"
#include "diagnosis/windows/diag_windows.h"
#include "diagnosis/windows/fund_graph.h"
#include "diagnosis/windows/state_lamps.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"

namespace tarnel {
namespace {

QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

// A fixed-size window with a single border and only the system menu.
void DialogFrame(QDialog* d) {
  // CustomizeWindowHint with only these flags leaves the title, system menu and close button, with
  // no minimize or maximize buttons.
  d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowCloseButtonHint);
}

QLabel* HeadPanel(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, h);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameStyle(QFrame::Panel | QFrame::Raised);
  l->setWordWrap(true);
  return l;
}

// The cast yields null when the measurement's owner is not a TAgregat; both forms treat that as no
// machine and no type.
const TAgregat* MachineOf(const TZamer& z) { return dynamic_cast<const TAgregat*>(z.GetMachine()); }

// Layout of the defect diagnosis window, in pixels.
constexpr int kIndicatorLeft = 124, kIndicatorTop = 30, kIndicatorWidth = 46, kIndicatorHeight = 80;
constexpr int kIndicatorPitch = 50;
// The right edge of the last indicator plus a 10-pixel margin; for example with 14 points, 124 +
// 13·50 + 46 + 10 = 830.
constexpr int kClientWidth = kIndicatorLeft + (kMaxPoints - 1) * kIndicatorPitch + kIndicatorWidth + 10;
constexpr int kHeadTop = 134, kHeadRow = 22;
constexpr int kTableLeft = 12;
// Their sum, 768, is the width of the head, the table and the foot alike; the last three columns
// sit under one shared head panel.
constexpr std::array<int, 5> kColumns{260, 238, 90, 90, 90};  // Panel1, Panel2, Panel4, Panel5, Panel6
// The table starts right under the two-row head: 134 + 2·22 = 178.
constexpr int kTableTop = kHeadTop + 2 * kHeadRow;
constexpr int kFootHeight = 24;
constexpr int kButtonWidth = 110, kButtonHeight = 28;

}  // namespace

// --- TShowDiagForm ------------------------------------------------------------------

TShowDiagForm::TShowDiagForm(TZamer& zamer, QWidget* parent) : QDialog(parent), zamer_(zamer) {
  DialogFrame(this);
  // ShowDefectDiagnosis creates the form on the stack, so it must not delete itself on close.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(Txt(9, 0));
  SetHelpContext(this, 18);

  auto* title = new QLabel(Txt(9, 1), this);  // Label18
  title->move(8, 8);
  title->adjustSize();

  // The bevels of the form mark where the indicators go.
  for (int i = 0; i < kMaxPoints; ++i) {
    auto* ind = new TVPOPoint(this);
    ind->setGeometry(kIndicatorLeft + i * kIndicatorPitch, kIndicatorTop, kIndicatorWidth, kIndicatorHeight);
    // The click hands the indicator itself to PointSelect, which finds its position in
    // indicators_.
    ind->OnClick = [this](TVPOPoint* s) { PointSelect(s); };
    indicators_[static_cast<std::size_t>(i)] = ind;
    auto* number = new QLabel(QString::number(i + 1), this);  // Label19 .. Label32
    number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    number->setGeometry(ind->x(), kIndicatorTop + kIndicatorHeight + 2, kIndicatorWidth, 18);
    numbers_[static_cast<std::size_t>(i)] = number;
  }
  // Label15, Label16, Label17: the legends of the three lamp rows.
  const TVPOLayout l = VPOLayout(kIndicatorWidth, kIndicatorHeight, {0, 0, 0});
  const auto rows = LampEllipses(l.Lamps[0].Width(), l.Lamps[0].Height(), TLampBevels::None);
  for (int r = 0; r < 3; ++r) {
    auto* legend = new QLabel(Txt(9, 2 + r), this);
    const TRect& e = rows[static_cast<std::size_t>(r)];
    // Each legend is centred on its lamp row: indicator top + lamp top within the indicator +
    // ellipse centre within the lamp.
    const int mid = kIndicatorTop + l.Lamps[0].Top + (e.Top + e.Bottom) / 2;
    legend->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    legend->setGeometry(4, mid - 9, kIndicatorLeft - 10, 18);
  }

  // The head of the defect table.
  int x = kTableLeft;
  HeadPanel(this, Txt(9, 41), x, kHeadTop, kColumns[0], 2 * kHeadRow);  // Panel1
  x += kColumns[0];
  HeadPanel(this, Txt(9, 45), x, kHeadTop, kColumns[1], 2 * kHeadRow);  // Panel2
  x += kColumns[1];
  // Panel3 spans the last three columns in the upper head row; x is not advanced here, so the loop
  // below places its three sub-panels under it, starting at the same x.
  HeadPanel(this, Txt(9, 47), x, kHeadTop, kColumns[2] + kColumns[3] + kColumns[4], kHeadRow);  // Panel3
  for (int e = 0; e < 3; ++e) {
    HeadPanel(this, Txt(9, 42 + e), x, kHeadTop + kHeadRow, kColumns[static_cast<std::size_t>(2 + e)], kHeadRow);
    x += kColumns[static_cast<std::size_t>(2 + e)];
  }

  // Column 0 holds the defect name; columns 1 to 4 hold the four strings DefectCells gives per
  // point.
  grid_ = new QTableWidget(0, 5, this);  // SDGrid
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setFocusPolicy(Qt::NoFocus);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->verticalHeader()->setMinimumSectionSize(1);
  // The row height includes the grid line, matching the per-row pitch that DefectWindowHeights
  // sizes the table with.
  grid_->verticalHeader()->setDefaultSectionSize(kDefectRowHeight + kGridLineWidth);
  int table_width = 0;
  for (int c = 0; c < 5; ++c) {
    // The last column is one pixel narrower and the table one pixel wider: 260+238+90+90+89 = 767,
    // plus 1 gives 768, the head's width.
    const int w = kColumns[static_cast<std::size_t>(c)] - (c == 4 ? 1 : 0);
    grid_->setColumnWidth(c, w);
    table_width += w;
  }
  // Height 0 until FormShow knows how many defect rows there are.
  grid_->setGeometry(kTableLeft, kTableTop, table_width + 1, 0);

  panel7_ = new QWidget(this);
  // The foot starts at the table's top and is moved below the table in FormShow once the table
  // height is known.
  panel7_->setGeometry(kTableLeft, kTableTop, kColumns[0] + kColumns[1] + kColumns[2] * 3, kFootHeight);
  HeadPanel(panel7_, Txt(9, 46), 0, 0, kColumns[0] + kColumns[1], kFootHeight);  // Panel8
  for (int e = 0; e < 3; ++e) {
    // Panels 9 to 11 lie under the three shared columns and are filled by FillSelectedPoint.
    measured_[static_cast<std::size_t>(e)] =
        HeadPanel(panel7_, QString(), kColumns[0] + kColumns[1] + e * kColumns[2], 0, kColumns[2], kFootHeight);
  }

  otch_ = new QPushButton(Txt(2, 3), this);
  close_ = new QPushButton(Txt(2, 0), this);
  close_->setDefault(true);
  otch_->setAutoDefault(false);
  // The button is enabled only when a DefectDiag service is installed at construction;
  // OtchBtnClick checks again before calling it.
  otch_->setEnabled(bool(DiagReportServices().DefectDiag));
  connect(otch_, &QPushButton::clicked, this, [this] { OtchBtnClick(); });
  // done(1) ends exec() with result 1.
  connect(close_, &QPushButton::clicked, this, [this] { done(1); });
  // A provisional size; FormShow sets the final fixed size from the row count.
  resize(kClientWidth, kTableTop + kFootHeight + kButtonHeight + 14);
}

TShowDiagForm::~TShowDiagForm() = default;

void TShowDiagForm::showEvent(QShowEvent* e) {
  // The guard keeps FormShow to the first showing, so a re-shown dialog is not diagnosed again and
  // its title is not extended twice.
  if (!shown_) FormShow();
  QDialog::showEvent(e);
}

void TShowDiagForm::FormShow() {
  shown_ = true;
  machine_ = MachineOf(zamer_);
  type_ = machine_ ? machine_->GetNss() : nullptr;
  // Points are clamped to 0..kMaxPoints; with no machine or no type the count is 0 and every
  // indicator is hidden.
  const int points = type_ ? std::clamp(type_->PointCount(), 0, kMaxPoints) : 0;
  const TZamerValues values = zamer_.GetValues();
  // When the diagnosis fails and has not produced a result, an empty one with the point count is
  // made, so the rest of the form always has a result to read.
  if (!DiagnoseZamer(zamer_, result_)) {
    if (!result_) {
      result_ = std::make_unique<TDiagResult>();
      result_->PointCount = static_cast<std::uint8_t>(points);
    }
    FillNoDiagnosis(*result_, values, points);
  }
  // Appends a separator text and the measurement's date to the title set in the constructor.
  setWindowTitle(windowTitle() + ' ' + Txt(9, 5) + ' ' + AnsiToQString(StoredDateToDisplay(zamer_.GetDate())));

  for (int i = 0; i < kMaxPoints; ++i) {
    TVPOPoint* ind = indicators_[static_cast<std::size_t>(i)];
    // Indicators 0..points-1 stand for points 1..points; for example, with 5 points indicators 6
    // to 14 are hidden. machine_ is non-null here, since a count above 0 needs a type, which needs
    // a machine.
    const bool exists = i + 1 <= points;
    ind->setVisible(exists);
    numbers_[static_cast<std::size_t>(i)]->setVisible(exists);
    if (!exists) continue;
    // The three lamp states of the 1-based point, from the measured values and that point's norm,
    // are applied in the order V, P, O.
    const auto s = PointLampStates(values, i + 1, machine_->GetPointNorm(i + 1));
    ind->SetVState(s[0]);
    ind->SetPState(s[1]);
    ind->SetOState(s[2]);
  }
  selected_ = 0;
  // Point 1 starts selected and is shown pressed in; PointSelect raises it again when another
  // point is chosen.
  indicators_[0]->SetBevelOuter(TBevel::Lowered);

  defects_ = ListedDefects(*result_);
  const int rows = static_cast<int>(defects_.size());
  grid_->setRowCount(rows);
  // The heights derive from the row count; the foot and buttons are placed from FootTop, and the
  // window is fixed to ClientHeight.
  const TDefectWindowHeights h = DefectWindowHeights(rows, kTableTop, kFootHeight, kButtonHeight);
  grid_->setFixedHeight(h.TableHeight);
  grid_->setVisible(rows > 0);
  panel7_->move(panel7_->x(), h.FootTop);
  const int button_top = h.FootTop + kFootHeight + 7;
  close_->setGeometry(kClientWidth - 10 - kButtonWidth, button_top, kButtonWidth, kButtonHeight);
  // The close button keeps a 10-pixel right margin, and the report button sits 8 pixels to its
  // left.
  otch_->setGeometry(close_->x() - 8 - kButtonWidth, button_top, kButtonWidth, kButtonHeight);
  setFixedSize(kClientWidth, h.ClientHeight);
  // Every cell item is created once here; FillSelectedPoint only sets texts and relies on these
  // items existing.
  for (int r = 0; r < rows; ++r) {
    auto* name = new QTableWidgetItem(AnsiToQString(DefectName(defects_[static_cast<std::size_t>(r)])));
    grid_->setItem(r, 0, name);
    for (int c = 1; c < 5; ++c) {
      auto* item = new QTableWidgetItem;
      if (c > 1) item->setTextAlignment(Qt::AlignCenter);
      grid_->setItem(r, c, item);
    }
  }
  FillSelectedPoint();
}

void TShowDiagForm::PointSelect(QWidget* sender) {
  // A sender that is not one of this form's indicators is lowered but changes nothing else.
  auto* ind = dynamic_cast<TVPOPoint*>(sender);
  if (!ind) return;
  ind->SetBevelOuter(TBevel::Lowered);
  const auto it = std::find(indicators_.begin(), indicators_.end(), ind);
  if (it == indicators_.end()) return;
  const int pos = static_cast<int>(it - indicators_.begin());
  // Clicking the already selected point leaves it lowered and does not refill.
  if (pos == selected_) return;
  indicators_[static_cast<std::size_t>(selected_)]->SetBevelOuter(TBevel::Raised);
  selected_ = pos;
  FillSelectedPoint();
}

void TShowDiagForm::FillSelectedPoint() {
  // result_ is null only before FormShow has run.
  if (!result_) return;
  const int p = selected_ + 1;
  for (std::size_t r = 0; r < defects_.size(); ++r) {
    // The four strings fill columns 1 to 4, for the 1-based selected point.
    const auto cells = DefectCells(*result_, defects_[r], p);
    for (int c = 1; c < 5; ++c)
      grid_->item(static_cast<int>(r), c)->setText(AnsiToQString(cells[static_cast<std::size_t>(c - 1)]));
  }
  const TZamerValues values = zamer_.GetValues();
  for (int e = 0; e < 3; ++e)
    measured_[static_cast<std::size_t>(e)]->setText(AnsiToQString(MeasuredLevelText(MainLevel(values, p, e + 1))));
}

void TShowDiagForm::OtchBtnClick() {
  // The service is checked again because it may have been removed after the button was enabled.
  if (result_ && DiagReportServices().DefectDiag) DiagReportServices().DefectDiag(*result_, zamer_);
}

// --- TOutFDForm ----------------------------------------------------------------------

TOutFDForm::TOutFDForm(TZamer& zamer, std::unique_ptr<TFundDiagResult> result, QWidget* parent)
    : QDialog(parent), zamer_(zamer), result_(std::move(result)) {
  DialogFrame(this);
  QFont f = font();
  // Segoe UI is preferred, and the form's current family is the fallback when it is missing.
  f.setFamilies({QStringLiteral("Segoe UI"), f.family()});
  f.setPixelSize(14);
  setFont(f);
  // The buttons at y 496, 31 pixels high, end at 527, inside the 530-pixel height.
  setFixedSize(738, 530);
  setWindowTitle(Txt(15, 0));
  SetHelpContext(this, 19);
  otch_ = new QPushButton(Txt(2, 3), this);
  otch_->setGeometry(473, 496, 129, 31);
  otch_->setAutoDefault(false);
  otch_->setEnabled(bool(DiagReportServices().FundDiag));
  close_ = new QPushButton(Txt(2, 0), this);
  close_->setGeometry(608, 496, 129, 31);
  close_->setDefault(true);
  connect(otch_, &QPushButton::clicked, this, [this] { OtchBtnClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { done(1); });
  // The graph takes the form's width and its height minus the button height and 8 pixels: 530 − 31
  // − 8 = 491.
  graph_ = new TFundDiagGr(this, close_->height());
  graph_->OnSelect = [this](TFundDiagGr*) { FDiagSelect(); };
}

TOutFDForm::~TOutFDForm() = default;

void TOutFDForm::showEvent(QShowEvent* e) {
  if (!shown_) FormShow();
  QDialog::showEvent(e);
  // A 530-pixel window cannot fit a 480-pixel screen when centred, so it is moved to the top edge.
  if (const QScreen* s = screen(); s && s->geometry().height() == 480) move(x(), 0);
}

void TOutFDForm::FormShow() {
  shown_ = true;
  const TAgregat* machine = MachineOf(zamer_);
  const TNssArray* type = machine ? machine->GetNss() : nullptr;
  // Without a result or a machine type the graph stays empty and nothing is selected.
  if (!result_ || !type) return;
  display_ = FundDisplay(*result_, *machine, *type, zamer_.GetValues(), zamer_.GetValues2());
  graph_->SetCaption(LangText(15, display_.CaptionText));
  graph_->SetRazv(display_.Razv);
  graph_->AssignData(display_.Series1, display_.Series2, display_.States);
  // Selects the first lamp; with no lamps, index 1 exceeds Count, so it is ignored. FDiagSelect
  // then shows the defect text for whatever index is current.
  graph_->SetCurrentIndex(1);
  FDiagSelect();
}

void TOutFDForm::FDiagSelect() {
  // When FundDefectStr gives no string, the previous defect text stays on the graph.
  if (const auto s = FundDefectStr(display_, graph_->CurrentIndex())) graph_->SetDefectStr(*s);
}

void TOutFDForm::OtchBtnClick() {
  if (result_ && DiagReportServices().FundDiag) DiagReportServices().FundDiag(*result_, zamer_);
}

}  // namespace tarnel
