#pragma once
// The trend view's rules without widgets: the weights of section "Trend", the
// opening checks and the fit, the list texts, the forecast days, the series of every
// chart and the arithmetic of the chart grid, the magnification, the day pick and
// the time-range bar. Every x value is a number of days after the oldest chosen
// measurement.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/trend.h"

namespace tarnel {

class TAgregat;
class TIniFile;
class TZamer;

inline constexpr const char* kTrendSection = "Trend";
inline constexpr double kTrendTop = 1.3;  // the first sheet's level axis ends here
inline constexpr int kTrendHelp = 20;
inline constexpr int kChartMargin = 9;  // a chart fills its frame less this
inline constexpr int kMaxScale = 9;     // magnification x1 .. x10
inline constexpr int kFramesPerSheet = kMaxPoints;

using TTrendWeights = std::array<Extended, kTrendMaxZamers>;

// The six weights of section "Trend"; with none set the built-in ones are written back.
TTrendWeights ReadTrendWeights(TIniFile& ini);

// What the view draws from: the machine unit, the chosen measurements (newest first)
// and the fit, with the nominal period it was made with.
struct TTrendData {
  TAgregat* Machine = nullptr;
  std::vector<TZamer*> Zamers;
  TTrendFit Fit;
  std::int32_t Period = 0;  // days
  int Count() const { return int(Zamers.size()); }
};

// The trend button: the checks with their messages, the choice of measurements and
// the fit. None when the view is not to open.
std::unique_ptr<TTrendData> PrepareTrend(TAgregat& machine, const TTrendWeights& weights);

// Item i (0 = oldest) of the measurement list.
std::string TrendListItem(const TTrendData& d, int i);
// The measurement of list item i.
TZamer* TrendZamerOfItem(const TTrendData& d, int i);

struct TTrendDays {
  std::int32_t DayRange = 0;
  std::array<std::int32_t, kMaxPoints + 1> NormDay{}, WarnDay{};  // [1..14]
  Extended FirstT = 0;
  int FirstPoint = 0, FirstParam = 0;  // the point and parameter to reach the norm first
  std::string FirstReachText;
};
TTrendDays ForecastDays(const TTrendData& d, int point_count);

// The points of one series.
struct TXY {
  double X, Y;
  bool operator==(const TXY&) const = default;
};
using TSeriesPoints = std::vector<TXY>;

// Sheet 1: the measured V, P, O over the point's norm and the vector over 1.58 norms.
std::array<TSeriesPoints, 4> MeasuredSeries(const TTrendData& d, int point, Extended norm);
// Sheet 1: the fitted level of parameter k (1..4) day by day up to the range, cut
// before the first day above 1.3. Empty with fewer than three measurements.
TSeriesPoints TrendSeries(const TTrendData& d, const TTrendDays& days, int point, int k);
// Sheets 2 and 3: the raw V, P, O of that section of the measurements that have it.
std::array<TSeriesPoints, 3> SectionSeries(const TTrendData& d, int point, int section);

// --- layout --------------------------------------------------------------------

struct TFrameSize {
  int Width, Height;
  bool operator==(const TFrameSize&) const = default;
};
// The chart in a frame at magnification scale (0..9).
TFrameSize ChartSizeOf(TFrameSize frame, int scale);
struct TGridPos {
  int Left, Top;
  bool operator==(const TGridPos&) const = default;
};
// Top left of frame index i (i mod 14 = point - 1) in the grid of a sheet.
TGridPos GridPosition(int index, int box_width, TFrameSize frame);
// A frame side dragged by delta: it grows only while below the client side of its
// sheet and shrinks only while at least 100 pixels.
int DraggedSide(int side, int delta, int client_side);
// The visible stretch of a chart: its frame less the margin at x1, else its width
// over the magnification.
int ViewWidth(int frame_width, int chart_width, int scale);
// The chart width after the magnification changed from old_scale to new_scale.
int RescaledChartWidth(int frame_width, int chart_width, int old_scale, int new_scale);

// The day of a click at screen x, x0 and x_end the screen x of day 0 and of the
// last day; 0..day_range.
std::int32_t PickedDay(double x, double x0, double x_end, std::int32_t day_range);

// The time-range bar of a paint box of that width: the crossing days shown and
// their pixels. Zero days stand for no mark; no marks at all with fewer than three
// measurements (Colored false).
struct TBarMarks {
  bool Colored = false;
  std::int32_t NormDay = 0, WarnDay = 0;
  int NormX = 0, WarnX = 0;
};
TBarMarks BarMarks(int width, int count, const TTrendDays& days, int point_count);

// The texts of the time-range bar laid out in rows so that none overlaps another or
// runs past the bar, whatever its width. Each text has a wanted place: its left edge,
// its centre or its right edge at X, in its home row; it keeps that row while it meets
// no text placed before it, and otherwise takes the first row below where it meets none.
// A text is moved sideways only to stay within 0..width.
enum class TBarAnchor { Left, Center, Right };
struct TBarText {
  int Width = 0;
  int X = 0;
  TBarAnchor Anchor = TBarAnchor::Left;
  int Row = 0;
};
struct TBarPlace {
  int Left = 0, Row = 0;
  bool operator==(const TBarPlace&) const = default;
};
inline constexpr int kBarTextGap = 6;  // pixels kept free between two texts of a row
std::vector<TBarPlace> PlaceBarTexts(const std::vector<TBarText>& texts, int width);
// The rows that the placed texts take (the highest row plus one; 0 without texts).
int BarRows(const std::vector<TBarPlace>& places);

}  // namespace tarnel
