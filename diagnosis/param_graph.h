#pragma once
// The parameter graphs: for the measurements of one machine unit, one value against
// another (any pair of parameter codes), or the two efficiency graphs of a pump unit
// (efficiency and head over the volume flow) with their least-squares parabola.
//
// A graph collects and merges its points and describes what its chart shows (title,
// axis titles, series, the crosshair of the selected point); the chart itself is the
// window's, reached through TGraphChart.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/real48.h"

namespace tarnel {

class TMachine;
class TZamer;

enum class TGraphAxis { X, Y };

// A pair (X code, Y code). (1, 0) and (1, 1) are the efficiency and the head graph,
// (-1, -1) a graph without parameters yet.
using TGraphCodes = std::pair<std::int32_t, std::int32_t>;
constexpr TGraphCodes kEfficiencyGraph{1, 0};
constexpr TGraphCodes kHeadGraph{1, 1};
constexpr TGraphCodes kBlankGraph{-1, -1};

// A graph that cannot be drawn: the message and its help context.
class TGraphError : public std::runtime_error {
 public:
  TGraphError(const std::string& message, std::int32_t help_context)
      : std::runtime_error(message), help_context_(help_context) {}
  std::int32_t HelpContext() const { return help_context_; }

 private:
  std::int32_t help_context_;
};

enum class TSeriesColor { Blue, Green };

struct TGraphSeries {
  TSeriesColor Color = TSeriesColor::Blue;
  bool Line = true;      // the points joined
  bool Crosses = false;  // each point a 3 x 3 diagonal cross
  bool XDates = false;   // date values (days since 30 December 1899)
  bool YDates = false;
  std::vector<double> X, Y;
};

// What a chart shows. Axis titles stay until a draw sets them anew.
struct TGraphPicture {
  std::string Title;  // Windows-1251, as every text here
  std::string BottomTitle, LeftTitle;
  std::vector<TGraphSeries> Series;
};

struct TAxisRange {
  double Min = 0, Max = 0;
};

// The red lines through the selected point, each only where it lies on the chart.
struct TCrosshair {
  bool Horizontal = false;
  double Y = 0;
  bool Vertical = false;
  double X = 0;
};

// The chart a graph draws on.
class TGraphChart {
 public:
  virtual ~TGraphChart() = default;
  // Draws the picture anew.
  virtual void ShowPicture(const TGraphPicture& picture) = 0;
  // The selected point moved: the crosshair is drawn again.
  virtual void Repaint() = 0;
};

// Axis title and unit of the fixed parameters 1..11 (texts of group 20); 0 outside.
int FixedParamTitleText(int n);
int FixedParamUnitText(int n);

class TMyGraphic {
 public:
  // A click on a point: the graph and the measurement behind the point, or none.
  using TPointClick = std::function<void(TMyGraphic&, TZamer*)>;

  // The chart may be none (nothing is shown). The list and the machine are not owned.
  TMyGraphic(TGraphChart* chart, TGraphCodes codes, const std::vector<TZamer*>* zamers, TMachine* machine);
  virtual ~TMyGraphic() = default;
  TMyGraphic(const TMyGraphic&) = delete;
  TMyGraphic& operator=(const TMyGraphic&) = delete;

  virtual bool IsEfficiency() const { return false; }

  // Collects the points of the pair; nothing while the no-data flag is set.
  // TGraphError (help context 55) with fewer than two points.
  virtual void LoadData(TGraphCodes codes);
  // Draw on the graph's own chart.
  void Redraw();
  virtual void Draw(TGraphPicture& chart) const;
  virtual void DrawExtras(TGraphPicture& chart) const;
  virtual std::string GetTitle() const;
  // Marks the point at the measurement's X; none when it is not in the list.
  void SelectPoint(const TZamer* zamer);

  // 0 stands for no value.
  Extended GetParamValue(int index, TGraphAxis axis) const;
  int PointCount() const;

  // The crosshair for the chart's axis ranges after it has drawn itself.
  TCrosshair ChartAfterDraw(TAxisRange bottom, TAxisRange left) const;
  // A click on value index of series (only the first series counts); screen_x gives
  // a point's x on the screen, mouse_x the mouse's.
  void ChartClickSeries(int series, int index, double mouse_x, const std::function<double(int)>& screen_x);
  void NearestClickedPoint(int index, double mouse_x, const std::function<double(int)>& screen_x);
  // The measurement behind the selected point: of a merged point the first one of
  // the list; none without selection.
  TZamer* SelectedMeasurement() const;

  void SetPointClick(TPointClick f) { FPointClick = std::move(f); }
  bool NoData() const { return FNoData; }
  void SetNoData(bool on) { FNoData = on; }
  TGraphCodes Codes() const { return {FXCode, FYCode}; }
  int Selected() const { return FSelected; }
  const std::vector<Extended>& XValues() const { return FX; }
  const std::vector<Extended>& YValues() const { return FY; }
  // What the graph's chart shows now.
  const TGraphPicture& Picture() const { return FPicture; }
  TGraphChart* Chart() const { return FChart; }

 protected:
  bool IsAgregat() const;
  void Repaint();

  TGraphChart* FChart;
  TGraphPicture FPicture;
  TPointClick FPointClick;
  bool FNoData = true;
  std::vector<Extended> FX, FY;       // 48-bit values
  std::vector<TZamer*> FPointZamers;  // the measurement behind each point
  TMachine* FMachine;
  const std::vector<TZamer*>* FZamers;
  std::int32_t FXCode, FYCode;
  int FSelected = -1;
};

class TMyKPDGraphic : public TMyGraphic {
 public:
  TMyKPDGraphic(TGraphChart* chart, TGraphCodes codes, const std::vector<TZamer*>* zamers, TMachine* machine);

  bool IsEfficiency() const override { return true; }
  // The points and then the parabola through them; its TMathError sets the no-data
  // flag and passes on.
  void LoadData(TGraphCodes codes) override;
  void Draw(TGraphPicture& chart) const override;
  void DrawExtras(TGraphPicture& chart) const override;
  std::string GetTitle() const override;

  // y = c0 + c1 x + c2 x^2 (48-bit values).
  Extended C0() const { return FC0; }
  Extended C1() const { return FC1; }
  Extended C2() const { return FC2; }

 private:
  Extended FC2 = 0, FC1 = 0, FC0 = 0;
};

}  // namespace tarnel
