/*
 * Shows a machine's measurements as trend charts in a modal dialog. There is one chart frame per
 * point on each of kTrendSheets sheets, and a strip below holds the series switches, the
 * measurement list, a day scroll bar, a coloured time bar, a scale bar and pages of values. The
 * constructor builds the charts, then the strip, then restores stored sizes, then fills everything
 * in FormShow. Days count from first_date_ and are shared by four pieces of state: sel_day_ (the
 * red marker), day_pos_ (how far every frame is scrolled), scale_ (chart width is view width times
 * scale_ + 1) and zoomed_. ResizeEnd copies one frame's size to all the others, and while filling_
 * is set the list, scale and resize handlers do nothing.
 */
#include "workspace/windows/trend_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/norm_grade.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zamer.h"
#include "platform/files/inifile.h"
#include "widgets/chart.h"
#include "workspace/windows/window_placement.h"

namespace tarnel {

namespace {

// Index j is shared: swatch and switch j in BuildBottom, series j, and on first-sheet charts also
// series j + 4.
const QColor kSeriesColors[4] = {QColor(0, 128, 0), QColor(0, 0, 255), QColor(128, 0, 128), QColor(128, 0, 0)};
// Chart frame size used when the settings hold no usable one.
constexpr TFrameSize kDesignFrame{262, 170};
constexpr int kValueWidth = 44;

// A language text by group and index, as a QString.
QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

std::filesystem::path IniPath() { return std::filesystem::path(ProgramDir) / kIniFileName; }

// Appends every point to the chart series with index series.
void AddSeries(TChart& c, const TSeriesPoints& points, int series) {
  for (const TXY& p : points) c.AddPoint(series, p.X, p.Y);
}

}  // namespace

// The time-range bar under the measurement list.
class TTrendBar : public QWidget {
 public:
  // Starts tall enough for two text rows; FitBar grows it when the placed texts need more rows.
  TTrendBar(TTrendForm* form, QWidget* parent) : QWidget(parent), form_(form) { setFixedHeight(HeightFor(2)); }
  // The bar above its rows of texts.
  int HeightFor(int rows) const { return kBarTextTop + rows * fontMetrics().height() + 2; }
  // Texts start below the bar, which PaintBar draws from y 0 to 12. With a font height of 13 and
  // two rows, HeightFor gives 14 + 26 + 2 = 42.
  static constexpr int kBarTextTop = 14;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->PaintBar(p, width(), height());
  }
  // The text layout depends on the width, so a new width may need a different number of rows.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    form_->FitBar();
  }

 private:
  TTrendForm* form_;
};

// The order matters: sheets_ must exist before the layout takes it, RestoreSizes needs the frames,
// and FormShow needs every widget from BuildBottom.
TTrendForm::TTrendForm(std::unique_ptr<TTrendData> data, QWidget* parent) : QDialog(parent), data_(std::move(data)) {
  setObjectName(QStringLiteral("TTrendForm"));
  setWindowTitle(Txt(19, 0));
  setSizeGripEnabled(true);
  setMinimumSize(600, 370);
  SetHelpContext(this, kTrendHelp);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BuildCharts();
  layout->addWidget(sheets_, 1);
  // Narrower than its panels need, the strip under the charts scrolls instead of
  // laying them over each other.
  auto* strip = new QScrollArea(this);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setWidgetResizable(true);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setWidget(BuildBottom());
  // This is the fixed 210 set at the end of BuildBottom.
  const int strip_height = strip->widget()->height();
  strip->setFixedHeight(strip_height);
  // When the strip gets a horizontal scroll bar (max > 0) it grows by that bar's height, so the
  // bar does not cover the panels.
  connect(strip->horizontalScrollBar(), &QScrollBar::rangeChanged, strip, [strip, strip_height](int, int max) {
    strip->setFixedHeight(strip_height + (max > 0 ? strip->horizontalScrollBar()->sizeHint().height() : 0));
  });
  layout->addWidget(strip);
  RestoreSizes();
  FormShow();
}

TTrendForm::~TTrendForm() = default;

TChart* TTrendForm::Chart(int sheet, int point) const { return Frame(sheet, point)->Chart(); }
QWidget* TTrendForm::Bar() const { return bar_; }
// Zero without a machine; otherwise the machine's count limited to 0..kMaxPoints.
int TTrendForm::PointCount() const {
  return data_->Machine ? std::clamp(data_->Machine->PointCount(), 0, kMaxPoints) : 0;
}

// --- building ---------------------------------------------------------------------

void TTrendForm::BuildCharts() {
  sheets_ = new QTabWidget(this);
  for (int s = 0; s < kTrendSheets; ++s) {
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* box = new QScrollArea(page);
    box->setFrameShape(QFrame::NoFrame);
    // The grid has no layout. LayoutGrid moves the frames and resizes the grid to their extent,
    // and the area scrolls over that.
    box->setWidgetResizable(false);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new QWidget;
    for (int p = 1; p <= kMaxPoints; ++p) {
      auto* f = new TChartFrame(grid);
      // Press starts a frame drag and move resizes the frame; a left release ends it, and
      // ResizeEnd then gives every frame the dragged size.
      f->MousePress = [this](TChartFrame& fr, QMouseEvent& e) { DragPress(fr, e); };
      f->MouseMove = [this](TChartFrame& fr, QMouseEvent& e) { DragMove(fr, e); };
      f->MouseRelease = [this](TChartFrame&, QMouseEvent& e) {
        if (e.button() == Qt::LeftButton && drag_frame_) ResizeEnd(*drag_frame_);
      };
      // Sheet-major flat index into frames_; Tag is this plus 1.
      const int index = s * kMaxPoints + p - 1;
      frames_[std::size_t(index)] = f;
      SetupChart(*f->Chart(), index);
    }
    box->setWidget(grid);
    // The filter sees the viewport's resizes and lays the grid out again (eventFilter).
    box->viewport()->installEventFilter(this);
    pl->addWidget(box);
    boxes_[std::size_t(s)] = box;
    grids_[std::size_t(s)] = grid;
    sheets_->addTab(page, Txt(19, 25 + s));
  }
  connect(sheets_, &QTabWidget::currentChanged, this, [this] { SheetChanged(); });
}

// The title uses the highlight colours; a click on it toggles the zoom through ClickChart.
void TTrendForm::SetupChart(TChart& c, int index) {
  const QPalette pal = palette();
  TChartTitleStyle title;
  title.Back = pal.color(QPalette::Active, QPalette::Highlight);
  title.Text = pal.color(QPalette::Active, QPalette::HighlightedText);
  title.Frame = title.Back;
  title.FrameVisible = true;
  title.FrameWidth = 1;
  c.SetTitleStyle(title);
  // The title numbers only the point, 1..kMaxPoints, so the same point has the same title on every
  // sheet.
  c.SetTitle(Txt(19, 1) + QString::number(index % kMaxPoints + 1));
  c.SetAxisGridVisible(TChartAxis::Bottom, false);
  c.SetAxisMinorTicksVisible(TChartAxis::Bottom, false);
  c.SetAxisMinorTicksVisible(TChartAxis::Left, false);
  // Tag % kMaxPoints gives the point number, except for the last point, where it gives 0.
  c.Tag = index + 1;
  const bool first = index < kMaxPoints;
  // First-sheet charts get four measured series, then four more for the trend series that FormShow
  // adds at k + 3. Other sheets get three series.
  for (int j = 0; j < (first ? 4 : 3); ++j) c.AddLineSeries(kSeriesColors[j]);
  if (first)
    for (int j = 0; j < 4; ++j) c.AddLineSeries(kSeriesColors[j]);
  // A click anywhere on the chart goes to ClickChart; AfterDraw adds the markers and lines of
  // DrawOver.
  c.MouseDown = [this](TChart& ch, Qt::MouseButton, const QPoint& pos) { ClickChart(ch, pos); };
  c.AfterDraw = [this](TChart& ch, QPainter& p) { DrawOver(ch, p); };
}

QWidget* TTrendForm::BuildBottom() {
  auto* bottom = new QWidget(this);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(0, 0, 0, 0);

  auto* shows = new QGroupBox(Txt(19, 2), bottom);
  auto* sl = new QGridLayout(shows);
  sl->setVerticalSpacing(1);
  for (int j = 0; j < 4; ++j) {
    auto* swatch = new QFrame(shows);
    swatch->setFixedSize(14, 10);
    swatch->setAutoFillBackground(true);
    QPalette sp = swatch->palette();
    sp.setColor(QPalette::Window, kSeriesColors[j]);
    swatch->setPalette(sp);
    // Colour switch j controls series j; switches 4 and 5 below gate the measured and the trend
    // series (SwitchesChanged).
    switches_[std::size_t(j)] = new QCheckBox(Txt(19, 5 + j), shows);
    sl->addWidget(swatch, j, 0);
    sl->addWidget(switches_[std::size_t(j)], j, 1);
  }
  switches_[4] = new QCheckBox(Txt(19, 3), shows);
  switches_[5] = new QCheckBox(Txt(19, 4), shows);
  sl->addWidget(switches_[4], 4, 0, 1, 2);
  sl->addWidget(switches_[5], 5, 0, 1, 2);
  // Everything starts shown; each toggle reapplies every series' visibility.
  for (QCheckBox* c : switches_) {
    c->setChecked(true);
    connect(c, &QCheckBox::toggled, this, [this] { SwitchesChanged(); });
  }
  row->addWidget(shows);

  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  middle->addWidget(new QLabel(Txt(19, 10), bottom));
  list_ = new QListWidget(bottom);
  middle->addWidget(list_, 1);
  middle->addWidget(new QLabel(Txt(19, 9), bottom));
  day_scroll_ = new QScrollBar(Qt::Horizontal, bottom);
  day_scroll_->setRange(0, 0);
  middle->addWidget(day_scroll_);
  bar_ = new TTrendBar(this, bottom);
  bar_->setMinimumWidth(170);
  middle->addWidget(bar_);
  row->addLayout(middle, 1);
  // Row changes made while filling are ignored; later ones move the selected day.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
    if (!filling_) ListClick(r);
  });
  connect(day_scroll_, &QScrollBar::valueChanged, this, [this](int v) { DayScrolled(v); });

  auto* scale = new QGroupBox(Txt(19, 20), bottom);
  auto* gl = new QGridLayout(scale);
  scale_bar_ = new QScrollBar(Qt::Horizontal, scale);
  // Position n stretches each chart to n + 1 views wide; the label shows "x" and n + 1.
  scale_bar_->setRange(0, kMaxScale);
  scale_bar_->setPageStep(1);
  scale_bar_->setMinimumWidth(80);
  scale_label_ = new QLabel(QStringLiteral("x1"), scale);
  gl->addWidget(new QLabel(Txt(19, 18), scale), 0, 0);
  gl->addWidget(new QLabel(Txt(19, 19), scale), 0, 2, Qt::AlignRight);
  gl->addWidget(scale_bar_, 1, 0, 1, 3);
  gl->addWidget(scale_label_, 2, 1, Qt::AlignHCenter);
  connect(scale_bar_, &QScrollBar::valueChanged, this, [this](int v) {
    if (!filling_) ScaleChanged(v);
  });
  auto* right = new QVBoxLayout;
  right->addWidget(scale);
  right->addStretch(1);
  auto* close = new QPushButton(Txt(2, 0), bottom);
  close->setDefault(true);
  // Accept goes through done, which stores the sizes.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(close, 0, Qt::AlignRight);

  auto* pages = new QTabWidget(bottom);
  // Language text indexes of the three value pages' captions.
  const int page_text[kTrendSheets] = {11, 21, 22};
  for (int page = 0; page < kTrendSheets; ++page) {
    auto* area = new QScrollArea;
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(2, 2, 2, 2);
    g->setSpacing(1);
    for (int d = 1; d <= 3; ++d) g->addWidget(new QLabel(Txt(19, 11 + d), grid), 0, d, Qt::AlignHCenter);
    for (int p = 1; p <= kMaxPoints; ++p) {
      auto* label = new QLabel(QString::number(p), grid);
      point_labels_[std::size_t(page * kMaxPoints + p - 1)] = label;
      g->addWidget(label, p, 0);
      for (int d = 1; d <= 3; ++d) {
        auto* e = new QLineEdit(grid);
        e->setFixedWidth(kValueWidth);
        e->setAlignment(Qt::AlignRight);
        // Disabled, so the edits only display values.
        e->setEnabled(false);
        // Three edits per point, one per direction d; FormShow reaches the same edits as 3 * frame
        // index + k.
        edits_[std::size_t(42 * page + 3 * (p - 1) + d - 1)] = e;
        g->addWidget(e, p, d);
      }
    }
    g->setRowStretch(kMaxPoints + 1, 1);
    area->setWidget(grid);
    area->setWidgetResizable(true);
    pages->addTab(area, Txt(19, page_text[page]));
  }
  pages->setFixedWidth(224);
  row->addWidget(pages);
  row->addLayout(right);
  // The constructor reads this height to size the strip.
  bottom->setFixedHeight(210);
  return bottom;
}

// --- sizes and settings ----------------------------------------------------------

void TTrendForm::RestoreSizes() {
  const TIniFile ini(IniPath());
  const TWindowPlacement p = ReadPlacement(ini, kTrendSection);
  // Default size for the first run or an unusable stored placement, before the stored one is
  // applied.
  if (!p.Valid()) resize(815, 596);
  PlaceFromStore(*this, placement_, p, parent() == nullptr);
  const int w = ReadScreenValue(ini, kTrendSection, "ChartWidth", kDesignFrame.Width);
  const int h = ReadScreenValue(ini, kTrendSection, "ChartHeight", kDesignFrame.Height);
  // A stored size that no drag could have made is no size.
  Frame(0, 1)->resize(w > kChartMargin ? w : kDesignFrame.Width, h > kChartMargin ? h : kDesignFrame.Height);
  // Copies Frame(0,1)'s restored size to every frame and lays the sheets out.
  ResizeEnd(*Frame(0, 1));
}

void TTrendForm::SaveSizes() {
  TIniFile ini(IniPath());
  tarnel::WritePlacement(ini, kTrendSection, PlacementOf(*this, placement_));
  // While one chart fills the sheet the others keep the common size.
  const TChartFrame* f = zoomed_ && zoomed_chart_ && zoomed_chart_->Tag % kMaxPoints == 1 ? Frame(0, 2) : Frame(0, 1);
  ini.WriteInteger(kTrendSection, "ChartWidth", f->width());
  ini.WriteInteger(kTrendSection, "ChartHeight", f->height());
}

// Accept, reject and Escape all end here, so the sizes are stored on every close.
void TTrendForm::done(int r) {
  SaveSizes();
  QDialog::done(r);
}

// --- filling ---------------------------------------------------------------------

void TTrendForm::FormShow() {
  // Blocks ListClick, ScaleChanged from the bar and eventFilter's layout until the widgets hold
  // the new data.
  filling_ = true;
  const TTrendData& d = *data_;
  const int n = d.Count();
  const int pc = PointCount();
  list_->clear();
  for (int i = 0; i < n; ++i) list_->addItem(AnsiToQString(TrendListItem(d, i)));
  // Day 0 of every chart, the bar and the list is this zamer's date. The selection starts on the
  // day of the zamer at the front.
  first_date_ = d.Zamers.back()->GetDate();
  // Selects the last row; while filling_ is set this does not reach ListClick.
  list_->setCurrentRow(n - 1);
  const TZamer& newest = *d.Zamers.front();
  sel_day_ = DateStrDaysBetween(newest.GetDate(), first_date_);
  for (int i = 0; i < kTrendSheets * kMaxPoints; ++i) {
    // i % kMaxPoints is the point index minus one, so points past the machine's count are hidden
    // on every sheet.
    const bool shown = i % kMaxPoints < pc;
    frames_[std::size_t(i)]->setHidden(!shown);
    point_labels_[std::size_t(i)]->setHidden(!shown);
    for (int k = 0; k < 3; ++k) edits_[std::size_t(3 * i + k)]->setHidden(!shown);
  }
  FillValues(newest);

  days_ = ForecastDays(d, pc);
  for (int p = 1; p <= pc; ++p) {
    TChart& c = *Chart(0, p);
    // Every chart shares the left range 0..kTrendTop and the bottom range 0..DayRange. PickDay,
    // DrawOver and the bar all map days with this one range.
    c.SetAxisManual(TChartAxis::Left, 0, kTrendTop);
    c.SetAxisManual(TChartAxis::Bottom, 0, days_.DayRange);
    const auto measured = MeasuredSeries(d, p, d.Machine->GetPointNorm(p));
    for (int j = 0; j < 4; ++j) AddSeries(c, measured[std::size_t(j)], j);
    for (int k = 1; k <= kTrendParams; ++k) AddSeries(c, TrendSeries(d, days_, p, k), k + 3);
    // Section 2 and section 3 data go to sheets 1 and 2.
    for (int s = 2; s <= 3; ++s) {
      const auto section = SectionSeries(d, p, s);
      for (int j = 0; j < 3; ++j) AddSeries(*Chart(s - 1, p), section[std::size_t(j)], j);
    }
  }
  // A section sheet whose first chart has at most one measured point is hidden instead of shown
  // empty.
  boxes_[1]->setHidden(Chart(1, 1)->PointCount(0) <= 1);
  boxes_[2]->setHidden(Chart(2, 1)->PointCount(0) <= 1);

  sheets_->setCurrentIndex(0);
  SheetChanged();
  SwitchesChanged();
  for (QScrollArea* b : boxes_) {
    b->horizontalScrollBar()->setValue(0);
    b->verticalScrollBar()->setValue(0);
  }
  // Cleared before the calls below so they take effect.
  filling_ = false;
  day_scroll_->setValue(0);
  // Setting scale_ to the bar's position first keeps ScaleChanged from rescaling the widths; it
  // only sets the day bar's range and the label.
  scale_ = scale_bar_->value();
  ScaleChanged(scale_);
  // Every single text of the bar fits its width.
  int widest = 0;
  for (const TBarText& t : LayOutBar(bar_->fontMetrics(), bar_->width()).Wanted) widest = std::max(widest, t.Width);
  // At least 170, and wide enough that any single bar text fits.
  bar_->setMinimumWidth(std::max(170, widest + 2));
  FitBar();
}

void TTrendForm::FillValues(const TZamer& z) {
  const int pc = PointCount();
  for (int page = 0; page < kTrendSheets; ++page) {
    // Pages of missing sections show zeros; values of hidden points are not written.
    const bool has = page == 0 || (page == 1 ? z.HasSection2() : z.HasSection3());
    const TZamerRec& rec = page == 0 ? z.Section1() : page == 1 ? z.Section2() : z.Section3();
    for (int p = 1; p <= pc; ++p)
      for (int dir = 1; dir <= 3; ++dir) {
        const Extended v = has ? Real48ToExtended(rec.Value(p, dir)) : 0;
        ValueEdit(page, p, dir)->setText(AnsiToQString(RealToStr1(0, v)));
      }
  }
}

void TTrendForm::ListClick(int row) {
  // Rows without a zamer, and rows on the already selected day, change nothing.
  const TZamer* z = TrendZamerOfItem(*data_, row);
  if (!z) return;
  const std::int32_t d = DateStrDaysBetween(z->GetDate(), first_date_);
  if (d == sel_day_) return;
  sel_day_ = d;
  FillValues(*z);
  RepaintAll();
}

void TTrendForm::SwitchesChanged() {
  for (int i = 0; i < kTrendSheets * kMaxPoints; ++i) {
    // Hidden frames keep the visibility they had.
    if (frames_[std::size_t(i)]->isHidden()) continue;
    TChart& c = *frames_[std::size_t(i)]->Chart();
    const bool first = i < kMaxPoints;
    for (int j = 0; j < (first ? 4 : 3); ++j) {
      // Example: unchecking switch 1 hides series 1, and on the first sheet series 5 too.
      c.SetSeriesVisible(j, switches_[std::size_t(j)]->isChecked() && switches_[4]->isChecked());
      if (first) c.SetSeriesVisible(j + 4, switches_[std::size_t(j)]->isChecked() && switches_[5]->isChecked());
    }
    c.Repaint();
  }
}

void TTrendForm::SheetChanged() {
  const bool first = sheets_->currentIndex() == 0;
  // The trend switch works only on the first sheet and with at least three measurements; DrawOver
  // also needs three for its dates. Disabling leaves the check state as it is.
  switches_[5]->setEnabled(data_->Count() >= 3 && first);
  // Only the first sheet has a fourth series.
  switches_[3]->setEnabled(first);
}

// --- layout ----------------------------------------------------------------------

void TTrendForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  LayoutGrid();
}

// The grid follows the client area of the sheets, which the layout sizes after the form.
bool TTrendForm::eventFilter(QObject* o, QEvent* e) {
  // Only the scroll areas' viewports trigger a layout, and not while filling.
  if (e->type() == QEvent::Resize && !filling_)
    for (QScrollArea* b : boxes_)
      if (b && o == b->viewport()) {
        LayoutGrid();
        break;
      }
  return QDialog::eventFilter(o, e);
}

void TTrendForm::LayoutGrid() {
  // The size every unzoomed frame shares, taken from Frame(0,1).
  const TFrameSize common{Frame(0, 1)->width(), Frame(0, 1)->height()};
  for (int s = 0; s < kTrendSheets; ++s) {
    QScrollArea* box = boxes_[std::size_t(s)];
    const QSize client = box->viewport()->size();
    int right = 0, bottom = 0;
    for (int p = 1; p <= kMaxPoints; ++p) {
      TChartFrame* f = Frame(s, p);
      if (f->isHidden()) continue;
      if (zoomed_) {
        // The zoomed frame fills the viewport; the others are hidden and skipped.
        f->setGeometry(0, 0, client.width(), client.height());
      } else {
        const TGridPos pos = GridPosition(p - 1, client.width(), common);
        f->move(pos.Left, pos.Top);
      }
      right = std::max(right, f->geometry().right() + 1);
      bottom = std::max(bottom, f->geometry().bottom() + 1);
    }
    // Resizes the grid to the extent of its visible frames, or to zero when none is visible, so
    // the area scrolls just that far.
    grids_[std::size_t(s)]->resize(right, bottom);
    // Scrolls back to the first frame after each layout.
    box->ensureWidgetVisible(Frame(s, 1), 0, 0);
  }
}

void TTrendForm::DragPress(TChartFrame& f, QMouseEvent& e) {
  // Frames cannot be dragged while one chart is zoomed.
  if (e.button() != Qt::LeftButton || zoomed_) return;
  drag_frame_ = &f;
  drag_pos_ = e.pos();
}

void TTrendForm::DragMove(TChartFrame& f, QMouseEvent& e) {
  // A move on another frame, or without the left button held, ends the drag.
  if (&f != drag_frame_ || !(e.buttons() & Qt::LeftButton)) {
    drag_frame_ = nullptr;
    return;
  }
  // The frame's parent is the grid and the grid's parent is the scroll area's viewport, so the new
  // size is limited against the visible area.
  const QSize client = static_cast<QWidget*>(f.parentWidget()->parentWidget())->size();
  const int w = DraggedSide(f.width(), e.pos().x() - drag_pos_.x(), client.width());
  const int h = DraggedSide(f.height(), e.pos().y() - drag_pos_.y(), client.height());
  f.resize(w, h);
  // The next move is measured from here, so each step adds only its own change.
  drag_pos_ = e.pos();
}

void TTrendForm::ResizeEnd(TChartFrame& model) {
  // Scrolls the frames back to day position 0 first. The bar is then reset with its signals
  // blocked, so DayScrolled does not scroll them a second time.
  ScrollFramesBy(day_pos_);
  day_pos_ = 0;
  {
    const QSignalBlocker block(day_scroll_);
    day_scroll_->setValue(0);
  }
  for (TChartFrame* f : frames_) {
    // Every frame, hidden ones too, takes the model's size, and each chart is sized for the
    // current scale inside its frame.
    if (f != &model) f->resize(model.size());
    const TFrameSize chart = ChartSizeOf({f->width(), f->height()}, scale_);
    f->Chart()->setGeometry(f->ChartLeft(), 0, chart.Width, chart.Height);
  }
  LayoutGrid();
  // The bar still holds scale_, so this only updates the day bar's range and page for the new view
  // width.
  ScaleChanged(scale_bar_->value());
  drag_frame_ = nullptr;
}

void TTrendForm::ToggleZoom(TChart& chart) {
  const TChart* was = zoomed_chart_;
  zoomed_ = !zoomed_;
  const int pc = PointCount();
  for (int i = 0; i < kTrendSheets * kMaxPoints; ++i) {
    TChartFrame* f = frames_[std::size_t(i)];
    if (zoomed_) {
      // The same point's frame on every sheet fills that sheet's viewport, and its chart becomes
      // scale_ + 1 views wide.
      if (f->Chart()->Tag % kMaxPoints == chart.Tag % kMaxPoints) {
        const QSize client = boxes_[std::size_t(i / kMaxPoints)]->viewport()->size();
        f->setGeometry(0, 0, client.width(), client.height());
        f->Chart()->resize((f->width() - kChartMargin) * (scale_ + 1), f->height() - kChartMargin);
      } else {
        f->hide();
      }
    } else if (i % kMaxPoints < pc) {
      f->show();
    }
    // Every frame scrolls back by the current day offset, which then restarts at 0.
    f->ScrollBy(day_pos_);
  }
  day_pos_ = 0;
  {
    const QSignalBlocker block(day_scroll_);
    day_scroll_->setValue(0);
  }
  if (zoomed_) {
    zoomed_chart_ = &chart;
    LayoutGrid();
    ScaleChanged(scale_bar_->value());
  } else {
    // If point 1 was zoomed, its stretched Frame(0,1) cannot serve as the model, so Frame(0,2)
    // restores the common size. zoomed_chart_ is cleared first so ScaleChanged measures
    // Frame(0,1).
    TChartFrame* model = was && was->Tag % kMaxPoints == 1 ? Frame(0, 2) : Frame(0, 1);
    zoomed_chart_ = nullptr;
    ResizeEnd(*model);
  }
}

TChartFrame* TTrendForm::ReferenceFrame() const {
  // Tag - 1 is the zoomed chart's own index in frames_.
  if (zoomed_ && zoomed_chart_) return frames_[std::size_t(zoomed_chart_->Tag - 1)];
  return Frame(0, 1);
}

void TTrendForm::SetScale(int position) { scale_bar_->setValue(position); }

void TTrendForm::ScaleChanged(int position) {
  const TChartFrame* ref = ReferenceFrame();
  // The view width is measured under the old scale_ before the charts are rescaled from scale_ to
  // position.
  const int view = ViewWidth(ref->width(), ref->Chart()->width(), scale_);
  for (TChartFrame* f : frames_) {
    if (f->isHidden()) continue;
    TChart* c = f->Chart();
    c->resize(RescaledChartWidth(f->width(), c->width(), scale_, position), c->height());
    c->Repaint();
  }
  scale_ = position;
  // Limits the day offset to the new range. Example: view 240, offset 500, new position 1 gives a
  // limit of 240, so the frames scroll back by 260.
  if (day_pos_ > view * scale_) {
    ScrollFramesBy(day_pos_ - view * scale_);
    day_pos_ = view * scale_;
  }
  // Blocked so that setting the range and value below does not call DayScrolled.
  const QSignalBlocker block(day_scroll_);
  day_scroll_->setPageStep(std::max(view, 1));
  day_scroll_->setSingleStep(1);
  // The bar's range ends where the last view begins.
  day_scroll_->setRange(0, std::max(view * scale_, 0));
  day_scroll_->setValue(day_pos_);
  scale_label_->setText(QStringLiteral("x") + QString::number(scale_ + 1));
}

void TTrendForm::DayScrolled(int position) {
  // Example: moving from 0 to 100 scrolls every frame by −100. Positive values scroll back toward
  // day 0.
  ScrollFramesBy(day_pos_ - position);
  day_pos_ = position;
}

void TTrendForm::ScrollFramesBy(int dx) {
  // Only existing points' frames are scrolled, on every sheet.
  if (dx == 0) return;
  const int pc = PointCount();
  for (int s = 0; s < kTrendSheets; ++s)
    for (int p = 1; p <= pc; ++p) Frame(s, p)->ScrollBy(dx);
}

// --- clicks and drawing ------------------------------------------------------------

void TTrendForm::ClickChart(TChart& chart, const QPoint& pos) {
  if (chart.TitleHit(pos))
    ToggleZoom(chart);
  else
    PickDay(chart, pos.x());
}

void TTrendForm::PickDay(TChart& chart, int x) {
  // Maps x onto the days between the pixels of day 0 and day DayRange.
  const std::int32_t day = PickedDay(x, chart.XToPixel(0), chart.XToPixel(days_.DayRange), days_.DayRange);
  if (day == sel_day_) return;
  for (int i = 0; i < data_->Count(); ++i)
    if (DateStrDaysBetween(TrendZamerOfItem(*data_, i)->GetDate(), first_date_) == day) {
      list_->setCurrentRow(i);
      break;
    }
  sel_day_ = day;
  RepaintAll();
}

void TTrendForm::RepaintAll() {
  for (TChartFrame* f : frames_)
    if (!f->isHidden()) f->Chart()->Repaint();
  // The chosen day's text on the bar changes, so its layout is redone.
  FitBar();
  bar_->update();
}

std::string TTrendForm::DateAfter(std::int32_t days) const {
  // Clamped because the day count is passed as int16; 40000, for example, becomes 32767.
  const auto n = std::int16_t(std::clamp<std::int32_t>(days, std::numeric_limits<std::int16_t>::min(),
                                                       std::numeric_limits<std::int16_t>::max()));
  return StoredDateToDisplay(DateStrAddDays(first_date_, n));
}

void TTrendForm::DrawOver(TChart& c, QPainter& p) {
  const TChartMapping m = c.Mapping();
  // The red marker covers the plot's full height, and only when the selected day lies inside the
  // bottom axis range.
  if (sel_day_ >= 0 && m.Bottom.Contains(sel_day_)) {
    p.setPen(QPen(Qt::red, 1));
    const double x = m.Bottom.ToPixel(sel_day_);
    p.drawLine(QPointF(x, m.Left.ToPixel(m.Left.Max)), QPointF(x, m.Left.ToPixel(m.Left.Min)));
  }
  // Charts with tags of 15 and up get only the marker.
  if (c.Tag >= 15) return;
  const double x0 = m.Bottom.ToPixel(0), x1 = m.Bottom.ToPixel(days_.DayRange);
  p.setPen(QPen(Qt::yellow, 1));
  // Yellow line at kAcceptableShare and red line at 1.0, from day 0 to DayRange.
  p.drawLine(QPointF(x0, m.Left.ToPixel(kAcceptableShare)), QPointF(x1, m.Left.ToPixel(kAcceptableShare)));
  p.setPen(QPen(Qt::red, 1));
  p.drawLine(QPointF(x0, m.Left.ToPixel(1.0)), QPointF(x1, m.Left.ToPixel(1.0)));
  // Without a fit there is no expected crossing to date.
  if (data_->Count() < 3) return;
  QString text;
  const QRect r = NormDateRect(c, &text);
  p.setFont(frames_[std::size_t(c.Tag - 1)]->font());
  p.setPen(Qt::black);
  p.drawText(r, Qt::AlignLeft | Qt::AlignBottom, text);
}

QRect TTrendForm::NormDateRect(TChart& c, QString* text) const {
  // Tag % kMaxPoints is 0 for the last point, so kMaxPoints is used instead; NormDay is indexed by
  // the 1-based point.
  const int point = c.Tag % kMaxPoints == 0 ? kMaxPoints : c.Tag % kMaxPoints;
  const std::int32_t day = days_.NormDay[std::size_t(point)];
  const QString date = AnsiToQString(DateAfter(day));
  if (text) *text = date;
  const QFontMetrics fm(frames_[std::size_t(c.Tag - 1)]->font());
  // On the plot's bottom edge, over the day and clear of the axes' labels; near the
  // right edge the date ends there instead of running past it.
  const QRect plot = c.PlotRect();
  const int w = fm.horizontalAdvance(date);
  // Example: plot 40..300, text width 60, day at pixel 280 gives min(280, 240) = 240, so the date
  // ends at the right edge.
  const int x =
      std::max(plot.left() + 1, std::min(int(std::lround(c.Mapping().Bottom.ToPixel(day))), plot.right() - w));
  return QRect(x, plot.bottom() - fm.height(), w, fm.height());
}

// The dates under the range's ends and the chosen day's text share the first row
// under the bar, the expected crossings' dates the row above it; a text that would
// meet another takes a row further down (see PlaceBarTexts).
TTrendForm::TBarLayout TTrendForm::LayOutBar(const QFontMetrics& fm, int w) const {
  TBarLayout l;
  const auto add = [&](const QString& text, int x, TBarAnchor anchor, int row) {
    l.Texts.push_back(text);
    l.Wanted.push_back({fm.horizontalAdvance(text), x, anchor, row});
  };
  // Range start anchored left at 0, range end anchored right at w, and the chosen day centred; all
  // three go on row 1.
  add(AnsiToQString(DateAfter(0)), 0, TBarAnchor::Left, 1);
  add(AnsiToQString(DateAfter(days_.DayRange)), w, TBarAnchor::Right, 1);
  add(Txt(19, 17) + AnsiToQString(DateAfter(sel_day_)), w / 2, TBarAnchor::Center, 1);
  const TBarMarks marks = BarMarks(w, data_->Count(), days_, PointCount());
  // The crossing dates appear only when the bar is coloured and the norm day is positive; the
  // warning date also needs a positive warning day.
  if (marks.Colored && marks.NormDay > 0) {
    add(AnsiToQString(DateAfter(marks.NormDay) + days_.FirstReachText), marks.NormX, TBarAnchor::Left, 0);
    if (marks.WarnDay > 0) add(AnsiToQString(DateAfter(marks.WarnDay)), marks.WarnX, TBarAnchor::Left, 0);
  }
  // Places[i] belongs to Wanted[i] and Texts[i].
  l.Places = PlaceBarTexts(l.Wanted, w);
  return l;
}

std::vector<QRect> TTrendForm::BarTextRects() const {
  const QFontMetrics fm = bar_->fontMetrics();
  const TBarLayout l = LayOutBar(fm, bar_->width());
  std::vector<QRect> out;
  for (std::size_t i = 0; i < l.Places.size(); ++i)
    out.emplace_back(l.Places[i].Left, TTrendBar::kBarTextTop + l.Places[i].Row * fm.height(), l.Wanted[i].Width,
                     fm.height());
  return out;
}

void TTrendForm::FitBar() {
  // Can run from the bar's resize before the form is filled; without data there is nothing to lay
  // out.
  if (!bar_ || !data_ || data_->Count() == 0) return;
  const int rows = std::max(2, BarRows(LayOutBar(bar_->fontMetrics(), bar_->width()).Places));
  // Sets the height only when it changes, since setting it resizes the bar and calls FitBar again.
  if (bar_->height() != bar_->HeightFor(rows)) bar_->setFixedHeight(bar_->HeightFor(rows));
}

void TTrendForm::PaintBar(QPainter& p, int w, int) {
  const int th = p.fontMetrics().height();
  const QColor face = palette().color(QPalette::Button);
  // Example: w 300 gives a bar from x 12 up to 287.
  const int left = 12, top = 1, right = w - 13, bottom = 12;  // the bar, right and bottom exclusive
  const int text_top = TTrendBar::kBarTextTop;
  p.setPen(Qt::black);
  p.setBrush(face);
  p.drawRect(QRect(QPoint(left - 1, top - 1), QPoint(right, bottom)));
  // Ticks run from the bar's ends down to the first text row.
  p.drawLine(left - 1, bottom, left - 1, text_top + th - 2);
  p.drawLine(right, bottom, right, text_top + th - 2);
  const TBarMarks marks = BarMarks(w, data_->Count(), days_, PointCount());
  if (!marks.Colored) {
    p.setPen(face);
    // An uncoloured bar has its bottom edge painted over in the face colour.
    p.drawLine(left, bottom, right - 1, bottom);
  } else {
    // Red over the whole bar, yellow up to NormX, green up to WarnX, each painted from the left
    // edge over the previous one.
    p.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), Qt::red);
    if (marks.NormDay > 0) {
      p.fillRect(QRect(QPoint(left, top), QPoint(marks.NormX - 1, bottom - 1)), Qt::yellow);
      if (marks.WarnDay > 0)
        p.fillRect(QRect(QPoint(left, top), QPoint(marks.WarnX - 1, bottom - 1)), QColor(0, 128, 0));
    }
  }
  p.setPen(Qt::black);
  const TBarLayout l = LayOutBar(p.fontMetrics(), w);
  for (std::size_t i = 0; i < l.Texts.size(); ++i)
    p.drawText(QPoint(l.Places[i].Left, text_top + l.Places[i].Row * th + p.fontMetrics().ascent()), l.Texts[i]);
}

void ShowTrendView(TAgregat& machine, QWidget* parent) {
  TIniFile ini(IniPath());
  const TTrendWeights weights = ReadTrendWeights(ini);
  std::unique_ptr<TTrendData> data = PrepareTrend(machine, weights);
  // No form is shown when PrepareTrend returns no data.
  if (!data) return;
  TTrendForm form(std::move(data), parent);
  // Modal: the form lives on the stack and stores its sizes in done when it closes.
  form.exec();
}

}  // namespace tarnel
