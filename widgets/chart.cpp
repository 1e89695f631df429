/*
 * Puts a widget face on a chart engine from a plot module loaded at run time. Each TChart method
 * forwards to the engine it owns, and resize and show events reach the engine after Qt's own
 * handling. TChartFrame holds one chart and passes mouse presses, moves and releases on its own
 * area to optional hooks.
 */
#include "widgets/chart.h"

#include <stdexcept>
#include <string>

#include "platform/dynlib.h"
#include "widgets/chart_engine.h"

namespace tarnel {

namespace {

// The plot module beside the running program, opened when the first chart is made and
// kept for the rest of the run.
TNewChartEngineFn NewChartEngine() {
  // The statics are set up once. If loading fails, fn stays null and every later chart creation
  // throws again with the same reason.
  static std::string why;
  static const auto fn =
      reinterpret_cast<TNewChartEngineFn>(ProgramModuleExport(kPlotModuleFileName, kNewChartEngineExport, why));
  if (!fn) throw std::runtime_error("the charts need " + why);
  return fn;
}

}  // namespace

// The engine is made from the reference to this widget while the constructor is still running, and
// the widget owns it through d_.
TChart::TChart(QWidget* parent) : QWidget(parent), d_(NewChartEngine()(*this)) {}

// Defined here, where TChartEngine is a complete type, so that unique_ptr can delete it.
TChart::~TChart() = default;

int TChart::AddLineSeries(const QColor& color) { return d_->AddLineSeries(color); }
int TChart::SeriesCount() const { return d_->SeriesCount(); }
void TChart::RemoveAllSeries() { d_->RemoveAllSeries(); }
void TChart::AddPoint(int s, double x, double y) { d_->AddPoint(s, x, y); }
int TChart::PointCount(int s) const { return d_->PointCount(s); }
double TChart::XValue(int s, int i) const { return d_->XValue(s, i); }
double TChart::YValue(int s, int i) const { return d_->YValue(s, i); }
void TChart::SetSeriesVisible(int s, bool visible) { d_->SetSeriesVisible(s, visible); }
bool TChart::SeriesVisible(int s) const { return d_->SeriesVisible(s); }
void TChart::SetLineVisible(int s, bool visible) { d_->SetLineVisible(s, visible); }
void TChart::SetPointStyle(int s, TPointStyle style, int size) { d_->SetPointStyle(s, style, size); }

void TChart::SetAxisManual(TChartAxis a, double min, double max) { d_->SetAxisManual(a, min, max); }
void TChart::SetAxisAutomatic(TChartAxis a) { d_->SetAxisAutomatic(a); }
double TChart::AxisMin(TChartAxis a) const { return d_->AxisMin(a); }
double TChart::AxisMax(TChartAxis a) const { return d_->AxisMax(a); }
void TChart::SetAxisTitle(TChartAxis a, const QString& title) { d_->SetAxisTitle(a, title); }
void TChart::SetAxisGridVisible(TChartAxis a, bool visible) { d_->SetAxisGridVisible(a, visible); }
void TChart::SetAxisMinorTicksVisible(TChartAxis a, bool visible) { d_->SetAxisMinorTicksVisible(a, visible); }
void TChart::SetAxisDateValues(TChartAxis a, bool dates, std::function<QString(double)> format) {
  d_->SetAxisDateValues(a, dates, std::move(format));
}
std::vector<TChart::TTickLabel> TChart::AxisTickLabels(TChartAxis a) const { return d_->AxisTickLabels(a); }

void TChart::SetTitle(const QString& text) { d_->SetTitle(text); }
void TChart::SetTitleStyle(const TChartTitleStyle& style) { d_->SetTitleStyle(style); }
bool TChart::TitleHit(const QPoint& pos) const { return d_->TitleHit(pos); }

void TChart::Redraw() { d_->Redraw(); }
void TChart::Repaint() { d_->Repaint(); }

// Qt's handling runs first, so the engine sees the new size when it lays the chart out again.
void TChart::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  d_->Resized();
}

void TChart::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  d_->Shown();
}

TChartMapping TChart::Mapping() const { return d_->Mapping(); }
double TChart::XToPixel(double x) const { return d_->XToPixel(x); }
double TChart::YToPixel(double y) const { return d_->YToPixel(y); }
QRect TChart::PlotRect() const { return d_->PlotRect(); }

TChartFrame::TChartFrame(QWidget* parent) : QWidget(parent), chart_(new TChart(this)) {
  // The frame area shows a move cursor and the chart an arrow, marking where a press reaches the
  // frame's hooks.
  setCursor(Qt::SizeAllCursor);
  chart_->setCursor(Qt::ArrowCursor);
}

// Positive dx moves the chart right and negative dx moves it left; the position is not limited to
// the frame.
void TChartFrame::ScrollBy(int dx) { chart_->move(chart_->x() + dx, chart_->y()); }
int TChartFrame::ChartLeft() const { return chart_->x(); }

void TChartFrame::mousePressEvent(QMouseEvent* e) {
  // With no hook set, the press is ignored and not passed on to QWidget.
  if (MousePress) MousePress(*this, *e);
}

void TChartFrame::mouseMoveEvent(QMouseEvent* e) {
  if (MouseMove) MouseMove(*this, *e);
}

void TChartFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (MouseRelease) MouseRelease(*this, *e);
}

}  // namespace tarnel
