#include "widgets/chart.h"

#include <qcustomplot.h>

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace tarnel {

namespace {

// Day numbers of the date axis count from this day, as the stored date values do.
const QDate kDayZero(1899, 12, 30);

class TTitleElement : public QCPTextElement {
 public:
  explicit TTitleElement(QCustomPlot* plot) : QCPTextElement(plot) {}
  TChartTitleStyle style;

 protected:
  void draw(QCPPainter* p) override {
    p->fillRect(mOuterRect, style.Back);
    if (style.FrameVisible && style.FrameWidth > 0) {
      QPen pen(style.Frame);
      pen.setWidth(style.FrameWidth);
      pen.setJoinStyle(Qt::MiterJoin);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      const int half = style.FrameWidth / 2;
      p->drawRect(mOuterRect.adjusted(half, half, -half - 1, -half - 1));
    }
    QCPTextElement::draw(p);
  }
};

// Dates as tick labels, whole days apart and never closer than a label's width
// (height on a vertical axis), so that no two labels overprint at any chart size.
class TDateTicker : public QCPAxisTicker {
 public:
  std::function<QString(double)> format;
  QCPAxis* axis = nullptr;

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override { return Label(tick); }
  double getTickStep(const QCPRange& range) override {
    // The ticks are made before the plot is laid out anew: the plot's present size
    // less what the last layout gave to the margins and the title above.
    int length = 0;
    if (axis) {
      const QRect now = axis->parentPlot()->viewport();
      const QRect outer = axis->axisRect()->outerRect(), inner = axis->axisRect()->rect();
      length = axis->orientation() == Qt::Horizontal
                   ? now.width() - outer.left() - (outer.width() - inner.width())
                   : now.height() - outer.top() - (outer.height() - inner.height());
    }
    if (length <= 0 || range.size() <= 0) return QCPAxisTicker::getTickStep(range);
    const QFontMetrics fm(axis->tickLabelFont());
    const int room = axis->orientation() == Qt::Horizontal
                         ? std::max(fm.horizontalAdvance(Label(range.lower)), fm.horizontalAdvance(Label(range.upper))) +
                               fm.horizontalAdvance(QStringLiteral("  "))
                         : fm.height() * 3 / 2;
    const double fits = std::max(1.0, std::floor(double(length) / room));
    return DateStep(range.size() / fits);
  }
  int getSubTickCount(double) override { return 0; }
  // A span too long for a second label still shows its middle day.
  QVector<double> createTickVector(double step, const QCPRange& range) override {
    QVector<double> ticks = QCPAxisTicker::createTickVector(step, range);
    for (double t : ticks)
      if (range.contains(t)) return ticks;
    return {std::floor(range.center())};
  }

 private:
  QString Label(double tick) const {
    if (format) return format(tick);
    return kDayZero.addDays(qint64(std::floor(tick))).toString(QStringLiteral("dd.MM.yyyy"));
  }
  // The smallest step of whole days, weeks, months or years not below the wanted one.
  static double DateStep(double wanted) {
    static const double kSteps[] = {1, 2, 5, 7, 14, 30, 61, 91, 183, 365};
    for (double step : kSteps)
      if (step >= wanted) return step;
    for (double years = 2;; years *= 10)
      for (double k : {1.0, 2.5, 5.0})
        if (years * k * 365 >= wanted) return years * k * 365;
  }
};

// The layer drawn last: hands the painter to the chart's after-draw hook.
class TOverlay : public QCPLayerable {
 public:
  TOverlay(QCustomPlot* plot, TChart* chart) : QCPLayerable(plot, QStringLiteral("afterdraw")), chart_(chart) {}

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* p) const override { applyAntialiasingHint(p, false, QCP::aeNone); }
  void draw(QCPPainter* p) override {
    if (!chart_->AfterDraw) return;
    p->save();
    chart_->AfterDraw(*chart_, *p);
    p->restore();
  }

 private:
  TChart* chart_;
};

QCPScatterStyle::ScatterShape Shape(TPointStyle s) {
  switch (s) {
    case TPointStyle::None: return QCPScatterStyle::ssNone;
    case TPointStyle::Cross: return QCPScatterStyle::ssPlus;
    case TPointStyle::DiagCross: return QCPScatterStyle::ssCross;
    case TPointStyle::Circle: return QCPScatterStyle::ssCircle;
    case TPointStyle::Square: return QCPScatterStyle::ssSquare;
  }
  return QCPScatterStyle::ssNone;
}

}  // namespace

struct TChart::TImpl {
  QCustomPlot* plot = nullptr;
  TTitleElement* title = nullptr;
  QString titleText;
  std::vector<QCPGraph*> series;
  bool autoAxis[2] = {true, true};
  bool dateAxis[2] = {false, false};
  bool pending = false;  // a repaint asked for while hidden

  QCPAxis* Axis(TChartAxis a) const { return a == TChartAxis::Bottom ? plot->xAxis : plot->yAxis; }
  QCPGraph* Series(int s) const { return series.at(std::size_t(s)); }
};

TChart::TChart(QWidget* parent) : QWidget(parent), d_(std::make_unique<TImpl>()) {
  d_->plot = new QCustomPlot(this);
  QCustomPlot* p = d_->plot;
  p->setBackground(Qt::white);
  p->axisRect()->setBackground(Qt::white);
  p->setNoAntialiasingOnDrag(true);
  p->addLayer(QStringLiteral("afterdraw"), p->layer(QStringLiteral("axes")), QCustomPlot::limAbove);
  new TOverlay(p, this);
  p->plotLayout()->insertRow(0);
  d_->title = new TTitleElement(p);
  d_->title->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
  d_->title->setMargins(QMargins(4, 2, 4, 2));
  d_->title->setText(QStringLiteral(" "));
  p->plotLayout()->addElement(0, 0, d_->title);
  p->plotLayout()->setRowSpacing(0);
  p->xAxis2->setVisible(false);
  p->yAxis2->setVisible(false);
  QObject::connect(p, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { Pressed(e); });
}

TChart::~TChart() = default;

int TChart::AddLineSeries(const QColor& color) {
  QCPGraph* g = d_->plot->addGraph();
  g->setPen(QPen(color));
  g->setAdaptiveSampling(false);
  d_->series.push_back(g);
  return int(d_->series.size()) - 1;
}

int TChart::SeriesCount() const { return int(d_->series.size()); }

void TChart::RemoveAllSeries() {
  d_->plot->clearGraphs();
  d_->series.clear();
}

void TChart::AddPoint(int s, double x, double y) {
  // The line joins the points in the order of their x (equal x: as added).
  d_->Series(s)->addData(x, y);
}

int TChart::PointCount(int s) const { return d_->Series(s)->data()->size(); }
double TChart::XValue(int s, int i) const { return d_->Series(s)->data()->at(i)->key; }
double TChart::YValue(int s, int i) const { return d_->Series(s)->data()->at(i)->value; }
void TChart::SetSeriesVisible(int s, bool visible) { d_->Series(s)->setVisible(visible); }
bool TChart::SeriesVisible(int s) const { return d_->Series(s)->visible(); }

void TChart::SetLineVisible(int s, bool visible) {
  d_->Series(s)->setLineStyle(visible ? QCPGraph::lsLine : QCPGraph::lsNone);
}

void TChart::SetPointStyle(int s, TPointStyle style, int size) {
  QCPGraph* g = d_->Series(s);
  g->setScatterStyle(QCPScatterStyle(Shape(style), g->pen().color(), size));
}

void TChart::SetAxisManual(TChartAxis a, double min, double max) {
  d_->autoAxis[int(a)] = false;
  d_->Axis(a)->setRange(min, max);
}

void TChart::SetAxisAutomatic(TChartAxis a) { d_->autoAxis[int(a)] = true; }
double TChart::AxisMin(TChartAxis a) const { return d_->Axis(a)->range().lower; }
double TChart::AxisMax(TChartAxis a) const { return d_->Axis(a)->range().upper; }
void TChart::SetAxisTitle(TChartAxis a, const QString& title) { d_->Axis(a)->setLabel(title); }
QString TChart::AxisTitle(TChartAxis a) const { return d_->Axis(a)->label(); }
void TChart::SetAxisGridVisible(TChartAxis a, bool visible) { d_->Axis(a)->grid()->setVisible(visible); }
void TChart::SetAxisMinorTicksVisible(TChartAxis a, bool visible) { d_->Axis(a)->setSubTicks(visible); }

void TChart::SetAxisDateValues(TChartAxis a, bool dates, std::function<QString(double)> format) {
  d_->dateAxis[int(a)] = dates;
  if (dates) {
    auto ticker = QSharedPointer<TDateTicker>::create();
    ticker->format = std::move(format);
    ticker->axis = d_->Axis(a);
    d_->Axis(a)->setTicker(ticker);
  } else {
    d_->Axis(a)->setTicker(QSharedPointer<QCPAxisTicker>::create());
  }
}

std::vector<TChart::TTickLabel> TChart::AxisTickLabels(TChartAxis a) const {
  const QCPAxis* axis = d_->Axis(a);
  const QVector<double> ticks = axis->tickVector();
  const QVector<QString> labels = axis->tickVectorLabels();
  std::vector<TTickLabel> out;
  for (int i = 0; i < ticks.size() && i < labels.size(); ++i)
    if (axis->range().contains(ticks[i])) out.push_back({axis->coordToPixel(ticks[i]), labels[i]});
  return out;
}

void TChart::SetTitle(const QString& text) {
  d_->titleText = text;
  d_->title->setText(text.isEmpty() ? QStringLiteral(" ") : text);
}

QString TChart::Title() const { return d_->titleText; }

void TChart::SetTitleStyle(const TChartTitleStyle& style) {
  d_->title->style = style;
  d_->title->setTextColor(style.Text);
}

bool TChart::TitleHit(const QPoint& pos) const { return d_->title->outerRect().contains(pos); }

void TChart::FitAutomaticAxes() {
  for (TChartAxis a : {TChartAxis::Bottom, TChartAxis::Left}) {
    if (!d_->autoAxis[int(a)]) continue;
    bool any = false;
    for (QCPGraph* g : d_->series) any = any || (g->visible() && !g->data()->isEmpty());
    if (any) d_->Axis(a)->rescale(true);
  }
}

void TChart::Redraw() {
  d_->pending = false;
  // A hidden chart gets no resize events: lay the plot out on its current size.
  if (d_->plot->geometry() != rect()) {
    d_->plot->setGeometry(rect());
    d_->plot->setViewport(d_->plot->rect());
  }
  FitAutomaticAxes();
  const QRect before = d_->plot->axisRect()->rect();
  d_->plot->replot(QCustomPlot::rpQueuedRefresh);
  // Date ticks follow the room the layout gives them: once more when it changed.
  if ((d_->dateAxis[0] || d_->dateAxis[1]) && d_->plot->axisRect()->rect() != before)
    d_->plot->replot(QCustomPlot::rpQueuedRefresh);
}

void TChart::Repaint() {
  if (!isVisible()) {
    d_->pending = true;
    return;
  }
  FitAutomaticAxes();
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
}

void TChart::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  d_->plot->setGeometry(rect());
}

void TChart::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (d_->pending) Redraw();
}

TChartMapping TChart::Mapping() const {
  TChartMapping m;
  const QCPAxis* x = d_->plot->xAxis;
  const QCPAxis* y = d_->plot->yAxis;
  m.Bottom = {x->range().lower, x->range().upper, x->coordToPixel(x->range().lower), x->coordToPixel(x->range().upper)};
  m.Left = {y->range().lower, y->range().upper, y->coordToPixel(y->range().lower), y->coordToPixel(y->range().upper)};
  return m;
}

double TChart::XToPixel(double x) const { return d_->plot->xAxis->coordToPixel(x); }
double TChart::YToPixel(double y) const { return d_->plot->yAxis->coordToPixel(y); }
QRect TChart::PlotRect() const { return d_->plot->axisRect()->rect(); }

void TChart::Pressed(QMouseEvent* e) {
  const QPoint pos = e->pos();
  if (MouseDown) MouseDown(*this, e->button(), pos);
  if (!ClickSeries || TitleHit(pos)) return;
  for (int s = 0; s < SeriesCount(); ++s) {
    QCPGraph* g = d_->Series(s);
    if (!g->visible() || g->data()->isEmpty()) continue;
    const double dist = g->selectTest(QPointF(pos), false);
    if (dist < 0 || dist > d_->plot->selectionTolerance()) continue;
    std::vector<double> xs;
    xs.reserve(std::size_t(g->data()->size()));
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) xs.push_back(XToPixel(it->key));
    ClickSeries(*this, s, NearestIndexByX(xs, pos.x()), pos);
    return;
  }
}

TChartFrame::TChartFrame(QWidget* parent) : QWidget(parent), chart_(new TChart(this)) {
  setCursor(Qt::SizeAllCursor);
  chart_->setCursor(Qt::ArrowCursor);
}

void TChartFrame::ScrollBy(int dx) { chart_->move(chart_->x() + dx, chart_->y()); }
int TChartFrame::ChartLeft() const { return chart_->x(); }

void TChartFrame::mousePressEvent(QMouseEvent* e) {
  if (MousePress) MousePress(*this, *e);
}

void TChartFrame::mouseMoveEvent(QMouseEvent* e) {
  if (MouseMove) MouseMove(*this, *e);
}

void TChartFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (MouseRelease) MouseRelease(*this, *e);
}

}  // namespace tarnel
