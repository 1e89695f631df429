#pragma once
// The program's chart layer, on QCustomPlot (drawn by the plot module, which the first
// chart made opens: chart_engine.h). It offers what the windows draw with:
// - line series with a colour, a point style, a visible line or points only, and
//   visibility (a hidden series draws nothing and leaves the automatic axes alone);
// - a bottom and a left axis, each manual (a fixed range) or automatic (fitted to
//   the visible series at every redraw), hideable, with a title, grid and minor ticks
//   switchable, and values shown as dates (day numbers counted from 30 Dec 1899);
// - a title with its colours and frame, and a hit test of the title;
// - the value-to-pixel mapping of both axes (Mapping, XToPixel, YToPixel) and the
//   axis ranges, valid once the chart is laid out (after Redraw or a paint);
// - hooks: MouseDown (any press on the chart), ClickSeries (a press on or near a
//   visible series, with the index of its point nearest by screen x) and AfterDraw
//   (drawing over the finished chart with the mapping at hand);
// - TChartFrame, a borderless frame whose chart may be wider than the frame and is
//   scrolled sideways inside it (horizontal magnification).
// Top and right axes, legend and zooming do not exist here.
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/chart_mapping.h"

class QMouseEvent;
class QPainter;

namespace tarnel {

class TChartEngine;

enum class TPointStyle { None, Cross, DiagCross, Circle, Square };
enum class TChartAxis { Bottom, Left };

struct TChartTitleStyle {
  QColor Back = Qt::white;
  QColor Text = Qt::black;
  QColor Frame = Qt::black;
  bool FrameVisible = false;
  int FrameWidth = 1;
};

class TChart : public QWidget {
 public:
  explicit TChart(QWidget* parent = nullptr);
  ~TChart() override;
  TChart(const TChart&) = delete;
  TChart& operator=(const TChart&) = delete;

  // Series, numbered from 0 in the order they were added.
  int AddLineSeries(const QColor& color);
  int SeriesCount() const;
  void RemoveAllSeries();
  void AddPoint(int series, double x, double y);
  int PointCount(int series) const;
  double XValue(int series, int index) const;
  double YValue(int series, int index) const;
  void SetSeriesVisible(int series, bool visible);
  bool SeriesVisible(int series) const;
  // Without its line a series shows only its points (give it a point style).
  void SetLineVisible(int series, bool visible);
  void SetPointStyle(int series, TPointStyle style, int size);

  // Axes.
  void SetAxisManual(TChartAxis axis, double min, double max);
  void SetAxisAutomatic(TChartAxis axis);
  double AxisMin(TChartAxis axis) const;
  double AxisMax(TChartAxis axis) const;
  void SetAxisTitle(TChartAxis axis, const QString& title);
  void SetAxisGridVisible(TChartAxis axis, bool visible);
  void SetAxisMinorTicksVisible(TChartAxis axis, bool visible);
  // Tick labels as dates; format (optional) turns a day number into its text,
  // the default is dd.MM.yyyy.
  void SetAxisDateValues(TChartAxis axis, bool dates, std::function<QString(double)> format = {});
  // The tick labels of the last drawing: each one's pixel along the axis and its text.
  struct TTickLabel {
    double Pixel;
    QString Text;
  };
  std::vector<TTickLabel> AxisTickLabels(TChartAxis axis) const;

  // Title over the plot; an empty text still takes one line.
  void SetTitle(const QString& text);
  void SetTitleStyle(const TChartTitleStyle& style);
  bool TitleHit(const QPoint& pos) const;

  // Lays the chart out and draws it now.
  void Redraw();
  // Draws the chart again when control returns to the event loop; while the chart
  // is hidden, when it is shown.
  void Repaint();

  TChartMapping Mapping() const;
  double XToPixel(double x) const;
  double YToPixel(double y) const;
  // The rectangle of the plot area inside the chart.
  QRect PlotRect() const;

  std::function<void(TChart&, Qt::MouseButton, const QPoint&)> MouseDown;
  std::function<void(TChart&, int series, int index, const QPoint&)> ClickSeries;
  std::function<void(TChart&, QPainter&)> AfterDraw;

  int Tag = 0;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  std::unique_ptr<TChartEngine> d_;
};

// A borderless frame holding one chart, which the owner sizes; a chart wider than
// the frame is scrolled sideways with ScrollBy. Presses, moves and releases on the
// frame's own area (outside its chart) go to the hooks.
class TChartFrame : public QWidget {
 public:
  explicit TChartFrame(QWidget* parent = nullptr);
  TChart* Chart() const { return chart_; }
  // Moves the chart dx pixels to the right.
  void ScrollBy(int dx);
  int ChartLeft() const;

  std::function<void(TChartFrame&, QMouseEvent&)> MousePress, MouseMove, MouseRelease;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TChart* chart_;
};

}  // namespace tarnel
