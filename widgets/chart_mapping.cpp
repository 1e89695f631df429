/*
 * Converts between axis values and pixels by linear interpolation, and finds the point nearest a
 * screen x by scanning every entry once.
 */
#include "widgets/chart_mapping.h"

#include <cmath>

namespace tarnel {

double TAxisMapping::ToPixel(double value) const {
  if (Max == Min) return PixelMin;
  // Example: range 0..10 on pixels 100..300 puts 2.5 at 100 + 2.5 * 200 / 10 = 150.
  return PixelMin + (value - Min) * (PixelMax - PixelMin) / (Max - Min);
}

double TAxisMapping::ToValue(double pixel) const {
  if (PixelMax == PixelMin || Max == Min) return Min;
  return Min + (pixel - PixelMin) * (Max - Min) / (PixelMax - PixelMin);
}

int NearestIndexByX(const std::vector<double>& pixelXs, double x) {
  int best = -1;
  double bestDist = 0;
  for (int i = 0; i < int(pixelXs.size()); ++i) {
    const double d = std::fabs(pixelXs[i] - x);
    if (best < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

}  // namespace tarnel
