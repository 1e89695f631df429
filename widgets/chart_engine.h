#pragma once
// What TChart draws with: an engine on QCustomPlot in the plot module (TarnelPlot.so),
// which the program opens when its first chart is made, so that QCustomPlot is not
// loaded at every start. TChart forwards to it; the engine places its plot inside the
// chart and calls the chart's hooks.
#include <QString>
#include <functional>
#include <vector>

#include "widgets/chart.h"

namespace tarnel {

class TChartEngine {
 public:
  virtual ~TChartEngine() = default;

  virtual int AddLineSeries(const QColor& color) = 0;
  virtual int SeriesCount() const = 0;
  virtual void RemoveAllSeries() = 0;
  virtual void AddPoint(int series, double x, double y) = 0;
  virtual int PointCount(int series) const = 0;
  virtual double XValue(int series, int index) const = 0;
  virtual double YValue(int series, int index) const = 0;
  virtual void SetSeriesVisible(int series, bool visible) = 0;
  virtual bool SeriesVisible(int series) const = 0;
  virtual void SetLineVisible(int series, bool visible) = 0;
  virtual void SetPointStyle(int series, TPointStyle style, int size) = 0;

  virtual void SetAxisManual(TChartAxis axis, double min, double max) = 0;
  virtual void SetAxisAutomatic(TChartAxis axis) = 0;
  virtual double AxisMin(TChartAxis axis) const = 0;
  virtual double AxisMax(TChartAxis axis) const = 0;
  virtual void SetAxisTitle(TChartAxis axis, const QString& title) = 0;
  virtual void SetAxisGridVisible(TChartAxis axis, bool visible) = 0;
  virtual void SetAxisMinorTicksVisible(TChartAxis axis, bool visible) = 0;
  virtual void SetAxisDateValues(TChartAxis axis, bool dates, std::function<QString(double)> format) = 0;
  virtual std::vector<TChart::TTickLabel> AxisTickLabels(TChartAxis axis) const = 0;

  virtual void SetTitle(const QString& text) = 0;
  virtual void SetTitleStyle(const TChartTitleStyle& style) = 0;
  virtual bool TitleHit(const QPoint& pos) const = 0;

  virtual void Redraw() = 0;
  virtual void Repaint() = 0;
  // The chart was resized, or shown.
  virtual void Resized() = 0;
  virtual void Shown() = 0;

  virtual TChartMapping Mapping() const = 0;
  virtual double XToPixel(double x) const = 0;
  virtual double YToPixel(double y) const = 0;
  virtual QRect PlotRect() const = 0;
};

// The plot module's one export: a new engine drawing inside owner.
using TNewChartEngineFn = TChartEngine* (*)(TChart& owner);
inline constexpr const char* kNewChartEngineExport = "TarnelNewChartEngine";
inline constexpr const char* kPlotModuleFileName = "TarnelPlot.so";

}  // namespace tarnel
