#pragma once
// The linear value-to-pixel mapping of one chart axis, and the nearest point of a
// series by screen x. Plain arithmetic: the charts hand their axis ranges and pixel
// spans here, so clicks and drawing over a chart can be checked without a display.
#include <vector>

namespace tarnel {

struct TAxisMapping {
  double Min = 0, Max = 1;            // the axis range
  double PixelMin = 0, PixelMax = 1;  // the pixels of Min and Max (for a left axis PixelMin is the lower edge)

  double ToPixel(double value) const;
  // The value at a pixel; Min when the range or the span is empty.
  double ToValue(double pixel) const;
  bool Contains(double value) const { return value >= Min && value <= Max; }
};

struct TChartMapping {
  TAxisMapping Bottom;
  TAxisMapping Left;
};

// The index of the entry of pixelXs (screen x of the points, in series order) nearest
// to x; the first one wins a tie; -1 for an empty list.
int NearestIndexByX(const std::vector<double>& pixelXs, double x);

}  // namespace tarnel
