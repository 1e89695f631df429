// The chart engine on QCustomPlot: the plot module's content (TarnelPlot.so).
#include <qcustomplot.h>

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <type_traits>

#include "widgets/chart_engine.h"

namespace tarnel {

namespace {

// Day numbers of the date axis count from this day, as the stored date values do.
const QDate kDayZero(1899, 12, 30);

// Title element drawn in the chart's title style: background first, then the optional frame, then
// the usual text on top.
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
      // The pen is centred on the rectangle's edge, so moving in by half its width keeps the frame
      // inside the element, and the extra 1 covers the right and bottom pixel; width 3 moves in by
      // 1 at left and top and by 2 at right and bottom.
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
  // Used for the labels when set; otherwise ticks are day numbers counted from kDayZero.
  std::function<QString(double)> format;
  QCPAxis* axis = nullptr;

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override { return Label(tick); }
  double getTickStep(const QCPRange& range) override {
    // The ticks are made before the plot is laid out anew: the plot's present size
    // less what the last layout gave to the margins and the title above.
    int length = 0;
    // Horizontal: the viewport width, less the axis rect's left offset and the margins it had;
    // vertical likewise with height and top.
    if (axis) {
      const QRect now = axis->parentPlot()->viewport();
      const QRect outer = axis->axisRect()->outerRect(), inner = axis->axisRect()->rect();
      length = axis->orientation() == Qt::Horizontal ? now.width() - outer.left() - (outer.width() - inner.width())
                                                     : now.height() - outer.top() - (outer.height() - inner.height());
    }
    // No axis, no room or an empty range: the library's own step.
    if (length <= 0 || range.size() <= 0) return QCPAxisTicker::getTickStep(range);
    const QFontMetrics fm(axis->tickLabelFont());
    // Room for one label: the wider end label plus two spaces across, or one and a half lines
    // upright.
    const int room = axis->orientation() == Qt::Horizontal ? std::max(fm.horizontalAdvance(Label(range.lower)),
                                                                      fm.horizontalAdvance(Label(range.upper))) +
                                                                 fm.horizontalAdvance(QStringLiteral("  "))
                                                           : fm.height() * 3 / 2;
    // Example: 600 pixels at 100 per label fit 6 labels; a 365-day range then wants 60.8 days a
    // step, and DateStep gives 61.
    const double fits = std::max(1.0, std::floor(double(length) / room));
    return DateStep(range.size() / fits);
  }
  int getSubTickCount(double) override { return 0; }
  // A span too long for a second label still shows its middle day.
  QVector<double> createTickVector(double step, const QCPRange& range) override {
    QVector<double> ticks = QCPAxisTicker::createTickVector(step, range);
    for (double t : ticks)
      if (range.contains(t)) return ticks;
    // Floored so the lone tick sits on a whole day, as the steps do.
    return {std::floor(range.center())};
  }

 private:
  // Fractional day numbers are floored, so every moment of a day gets that day's label.
  QString Label(double tick) const {
    if (format) return format(tick);
    return kDayZero.addDays(qint64(std::floor(tick))).toString(QStringLiteral("dd.MM.yyyy"));
  }
  // The smallest step of whole days, weeks, months or years not below the wanted one.
  static double DateStep(double wanted) {
    static const double kSteps[] = {1, 2, 5, 7, 14, 30, 61, 91, 183, 365};
    for (double step : kSteps)
      if (step >= wanted) return step;
    // Past the table the candidates are 730, 1825 and 3650 days, then ten times these, and so on;
    // for 1000 days wanted, 730 is too small and 1825 is taken.
    for (double years = 2;; years *= 10)
      for (double k : {1.0, 2.5, 5.0})
        if (years * k * 365 >= wanted) return years * k * 365;
  }
};

// The layer drawn last: hands the painter to the chart's after-draw hook.
class TOverlay : public QCPLayerable {
 public:
  // Registered on the afterdraw layer that the engine adds above the axes, so the hook paints over
  // the graphs and axes.
  TOverlay(QCustomPlot* plot, TChart* chart) : QCPLayerable(plot, QStringLiteral("afterdraw")), chart_(chart) {}

 protected:
  // The hook's painter starts without antialiasing; the save and restore below keep whatever the
  // hook changes from reaching later drawing.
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

// Cross is the upright plus and DiagCross the diagonal cross; any other value draws no points.
QCPScatterStyle::ScatterShape Shape(TPointStyle s) {
  switch (s) {
    case TPointStyle::None:
      return QCPScatterStyle::ssNone;
    case TPointStyle::Cross:
      return QCPScatterStyle::ssPlus;
    case TPointStyle::DiagCross:
      return QCPScatterStyle::ssCross;
    case TPointStyle::Circle:
      return QCPScatterStyle::ssCircle;
    case TPointStyle::Square:
      return QCPScatterStyle::ssSquare;
  }
  return QCPScatterStyle::ssNone;
}

// The engine: a QCustomPlot filling the chart, its title element above the plot and
// the after-draw layer over the axes.
class TQcpChartEngine final : public TChartEngine {
 public:
  explicit TQcpChartEngine(TChart& owner) : owner_(owner) {
    plot = new QCustomPlot(&owner);
    QCustomPlot* p = plot;
    p->setBackground(Qt::white);
    p->axisRect()->setBackground(Qt::white);
    p->setNoAntialiasingOnDrag(true);
    // The afterdraw layer must exist before TOverlay names it in its constructor.
    p->addLayer(QStringLiteral("afterdraw"), p->layer(QStringLiteral("axes")), QCustomPlot::limAbove);
    new TOverlay(p, &owner);
    // A new first layout row holds the title, with no spacing to the axis rect below it.
    p->plotLayout()->insertRow(0);
    title = new TTitleElement(p);
    title->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    title->setMargins(QMargins(4, 2, 4, 2));
    title->setText(QStringLiteral(" "));
    p->plotLayout()->addElement(0, 0, title);
    p->plotLayout()->setRowSpacing(0);
    // Only the bottom and left axes are in use; Axis() maps every TChartAxis onto these two.
    p->xAxis2->setVisible(false);
    p->yAxis2->setVisible(false);
    // The chart is the connection's context, so the handler is dropped together with the chart.
    QObject::connect(p, &QCustomPlot::mousePress, &owner, [this](QMouseEvent* e) { Pressed(e); });
  }

  int AddLineSeries(const QColor& color) override {
    QCPGraph* g = plot->addGraph();
    g->setPen(QPen(color));
    // Adaptive sampling off: each point is drawn, none thinned out on dense data.
    g->setAdaptiveSampling(false);
    series.push_back(g);
    // The index is the position in series; RemoveAllSeries makes the numbering start again at 0.
    return int(series.size()) - 1;
  }

  int SeriesCount() const override { return int(series.size()); }

  void RemoveAllSeries() override {
    plot->clearGraphs();
    series.clear();
  }

  void AddPoint(int s, double x, double y) override {
    // The line joins the points in the order of their x (equal x: as added).
    Series(s)->addData(x, y);
  }

  // The data is kept in x order, so index i is the i-th point by x, not the i-th added; Pressed
  // counts the same way.
  int PointCount(int s) const override { return Series(s)->data()->size(); }
  double XValue(int s, int i) const override { return Series(s)->data()->at(i)->key; }
  double YValue(int s, int i) const override { return Series(s)->data()->at(i)->value; }
  void SetSeriesVisible(int s, bool visible) override { Series(s)->setVisible(visible); }
  bool SeriesVisible(int s) const override { return Series(s)->visible(); }

  void SetLineVisible(int s, bool visible) override {
    Series(s)->setLineStyle(visible ? QCPGraph::lsLine : QCPGraph::lsNone);
  }

  void SetPointStyle(int s, TPointStyle style, int size) override {
    QCPGraph* g = Series(s);
    // The points take the colour of the series' line pen.
    g->setScatterStyle(QCPScatterStyle(Shape(style), g->pen().color(), size));
  }

  void SetAxisManual(TChartAxis a, double min, double max) override {
    // Cleared so that FitAutomaticAxes leaves this range alone on later draws.
    autoAxis[int(a)] = false;
    Axis(a)->setRange(min, max);
  }

  void SetAxisAutomatic(TChartAxis a) override { autoAxis[int(a)] = true; }
  double AxisMin(TChartAxis a) const override { return Axis(a)->range().lower; }
  double AxisMax(TChartAxis a) const override { return Axis(a)->range().upper; }
  void SetAxisTitle(TChartAxis a, const QString& text) override { Axis(a)->setLabel(text); }
  void SetAxisGridVisible(TChartAxis a, bool visible) override { Axis(a)->grid()->setVisible(visible); }
  void SetAxisMinorTicksVisible(TChartAxis a, bool visible) override { Axis(a)->setSubTicks(visible); }

  void SetAxisDateValues(TChartAxis a, bool dates, std::function<QString(double)> format) override {
    // Redraw replots a second time while either axis shows dates.
    dateAxis[int(a)] = dates;
    if (dates) {
      auto ticker = QSharedPointer<TDateTicker>::create();
      ticker->format = std::move(format);
      // The ticker measures this axis' room for its labels.
      ticker->axis = Axis(a);
      Axis(a)->setTicker(ticker);
    } else {
      Axis(a)->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
  }

  std::vector<TChart::TTickLabel> AxisTickLabels(TChartAxis a) const override {
    const QCPAxis* axis = Axis(a);
    // The ticks of the last replot; ticks and labels are paired by index, and only those inside
    // the range are returned, with their pixel positions.
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    std::vector<TChart::TTickLabel> out;
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i)
      if (axis->range().contains(ticks[i])) out.push_back({axis->coordToPixel(ticks[i]), labels[i]});
    return out;
  }

  void SetTitle(const QString& text) override { title->setText(text.isEmpty() ? QStringLiteral(" ") : text); }

  void SetTitleStyle(const TChartTitleStyle& style) override {
    title->style = style;
    title->setTextColor(style.Text);
  }

  // The outer rect is in plot coordinates, and the plot covers the chart from its top left corner,
  // so pos is read in the chart's coordinates.
  bool TitleHit(const QPoint& pos) const override { return title->outerRect().contains(pos); }

  void Redraw() override {
    // Cleared first: this call is the repaint that was pending.
    pending = false;
    // A hidden chart gets no resize events: lay the plot out on its current size.
    if (plot->geometry() != owner_.rect()) {
      plot->setGeometry(owner_.rect());
      plot->setViewport(plot->rect());
    }
    FitAutomaticAxes();
    // The axis rect before the layout, to see whether the replot moved it.
    const QRect before = plot->axisRect()->rect();
    plot->replot(QCustomPlot::rpQueuedRefresh);
    // Date ticks follow the room the layout gives them: once more when it changed.
    if ((dateAxis[0] || dateAxis[1]) && plot->axisRect()->rect() != before) plot->replot(QCustomPlot::rpQueuedRefresh);
  }

  void Repaint() override {
    // Hidden: only remembered; Shown then runs a full Redraw.
    if (!owner_.isVisible()) {
      pending = true;
      return;
    }
    FitAutomaticAxes();
    plot->replot(QCustomPlot::rpQueuedReplot);
  }

  void Resized() override { plot->setGeometry(owner_.rect()); }

  void Shown() override {
    if (pending) Redraw();
  }

  TChartMapping Mapping() const override {
    TChartMapping m;
    const QCPAxis* x = plot->xAxis;
    const QCPAxis* y = plot->yAxis;
    // Range ends paired with their pixels; on the left axis the lower end gets the larger pixel y,
    // at the bottom edge.
    m.Bottom = {x->range().lower, x->range().upper, x->coordToPixel(x->range().lower),
                x->coordToPixel(x->range().upper)};
    m.Left = {y->range().lower, y->range().upper, y->coordToPixel(y->range().lower), y->coordToPixel(y->range().upper)};
    return m;
  }

  double XToPixel(double x) const override { return plot->xAxis->coordToPixel(x); }
  double YToPixel(double y) const override { return plot->yAxis->coordToPixel(y); }
  QRect PlotRect() const override { return plot->axisRect()->rect(); }

 private:
  // autoAxis and dateAxis are indexed by int(a), so the two axes need the values 0 and 1.
  QCPAxis* Axis(TChartAxis a) const { return a == TChartAxis::Bottom ? plot->xAxis : plot->yAxis; }
  // at() throws std::out_of_range for a series index outside the list.
  QCPGraph* Series(int s) const { return series.at(std::size_t(s)); }

  void FitAutomaticAxes() {
    for (TChartAxis a : {TChartAxis::Bottom, TChartAxis::Left}) {
      if (!autoAxis[int(a)]) continue;
      bool any = false;
      // Rescaling needs a visible series with data; otherwise the axis keeps its last range.
      for (QCPGraph* g : series) any = any || (g->visible() && !g->data()->isEmpty());
      if (any) Axis(a)->rescale(true);
    }
  }

  void Pressed(QMouseEvent* e) {
    const QPoint pos = e->pos();
    // MouseDown hears every press, title included, before any series test.
    if (owner_.MouseDown) owner_.MouseDown(owner_, e->button(), pos);
    if (!owner_.ClickSeries || TitleHit(pos)) return;
    // Series are tried in list order; the first within the plot's selection tolerance takes the
    // click.
    for (int s = 0; s < SeriesCount(); ++s) {
      QCPGraph* g = Series(s);
      if (!g->visible() || g->data()->isEmpty()) continue;
      const double dist = g->selectTest(QPointF(pos), false);
      if (dist < 0 || dist > plot->selectionTolerance()) continue;
      std::vector<double> xs;
      xs.reserve(std::size_t(g->data()->size()));
      // Pixel x of each point in key order, so the found index matches XValue and YValue.
      for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) xs.push_back(XToPixel(it->key));
      owner_.ClickSeries(owner_, s, NearestIndexByX(xs, pos.x()), pos);
      return;
    }
  }

  TChart& owner_;
  QCustomPlot* plot = nullptr;  // a child of the chart, which deletes it
  TTitleElement* title = nullptr;
  std::vector<QCPGraph*> series;
  bool autoAxis[2] = {true, true};
  bool dateAxis[2] = {false, false};
  bool pending = false;  // a repaint asked for while hidden
};

}  // namespace

}  // namespace tarnel

// C linkage and default visibility keep the symbol under the name kNewChartEngineExport looks up
// in the module; the engine is heap-allocated and the caller gets its only pointer.
extern "C" __attribute__((visibility("default"))) tarnel::TChartEngine* TarnelNewChartEngine(tarnel::TChart& owner) {
  return new tarnel::TQcpChartEngine(owner);
}
// Checks that the export's type is TNewChartEngineFn, the type its address is used as after
// lookup.
static_assert(std::is_same_v<decltype(&TarnelNewChartEngine), tarnel::TNewChartEngineFn>);
