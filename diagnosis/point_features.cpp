/*
 * Computes the per-point features used by the defect diagnosis from the measured levels and the
 * machine's scheme. CalcPointFeatures clears its output and then runs eight stages in order, each
 * using the results of earlier ones. Magnitudes and extremes feed the spreads, front and rear
 * means stand in as neighbours at the two ends of the course codes, and the vertical-to-horizontal
 * flags feed the coupling checks. Only points 1..s.PointCount are filled; index 0 and the points
 * after the count stay zero.
 */
#include "diagnosis/point_features.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

TDiagLevels LevelsOf(const TZamerRec& section) {
  TDiagLevels l{};
  for (int p = 1; p <= kMaxPoints; ++p)
    for (int e = 1; e <= kDirections; ++e) l[p][e] = Real48ToExtended(section.Value(p, e));
  return l;
}

// Examples: (1, 2, 3) gives 1, (3, 2, 1) gives 2, (1, 3, 2) gives 3. A valley such as (3, 1, 2),
// or any tie, gives 0.
int CourseCode(Extended prev, Extended cur, Extended next) {
  if (prev < cur && cur < next) return 1;
  if (prev > cur && cur > next) return 2;
  if (cur > prev && cur > next) return 3;
  return 0;
}

void CalcPointFeatures(const TDiagLevels& lv, const TDiagScheme& s, TPointFeatures& f) {
  f = TPointFeatures{};
  const int n = s.PointCount;
  // The offset k moves both vertical-to-horizontal bounds of stage 6 up by 0.15 when the second
  // character of ShaftAxis is 'Y'.
  const Extended k = s.ShaftAxis[1] == 'Y' ? 0.15L : 0.0L;

  // 1. Magnitudes, extremes, the worst ratio.
  for (int p = 1; p <= n; ++p) {
    const Extended v = lv[p][1], pp = lv[p][2], o = lv[p][3];
    f.Magnitude[p] = RoundToReal48(std::sqrt(v * v + pp * pp + o * o));
    f.MaxLevel[p] = RealMax(RealMax(v, pp), o);
    f.MinLevel[p] = RealMin(RealMin(v, pp), o);
    f.MeasuredDirs[p] = (v > 0) + (pp > 0) + (o > 0);
    // Points without a positive norm do not count toward the worst ratio.
    if (s.PointNorm[p] > 0) f.WorstRatio = RealMax(f.WorstRatio, f.MaxLevel[p] / s.PointNorm[p]);
  }

  // 2. Front and rear means, the neighbours of the first and the last point.
  const int front_end = std::min(4, n);
  // The means take the first and last up to four points. Example: n = 6 gives front 1..4 and rear
  // 3..6; n = 2 gives 1..2 for both.
  const int rear_start = std::max(1, n - 3);
  std::array<Extended, 4> front{}, rear{};  // directions 1..3, magnitude at 0
  for (int p = 1; p <= front_end; ++p) {
    for (int e = 1; e <= 3; ++e) front[e] += lv[p][e];
    front[0] += f.Magnitude[p];
  }
  for (int p = rear_start; p <= n; ++p) {
    for (int e = 1; e <= 3; ++e) rear[e] += lv[p][e];
    rear[0] += f.Magnitude[p];
  }
  for (int e = 0; e <= 3; ++e) {
    front[e] = RoundToReal48(front[e] / front_end);
    rear[e] = RoundToReal48(rear[e] / (n - rear_start + 1));
  }

  // 3. Spreads, ratios and the order of the directions.
  for (int p = 1; p <= n; ++p) {
    const Extended v = lv[p][1], pp = lv[p][2];
    // A zero minimum, meaning an unmeasured direction, gives a spread of 0.
    f.SpreadMaxMin[p] = f.MinLevel[p] != 0 ? RoundToReal48(f.MaxLevel[p] / f.MinLevel[p]) : 0;
    f.SpreadVP[p] = v != 0 && pp != 0 ? RoundToReal48(std::max(v, pp) / std::min(v, pp)) : 0;
    f.RatioVP[p] = pp != 0 ? RoundToReal48(v / pp) : 0;
    // On ties the last equal direction wins. Example: levels 2, 2, 1 give max 2, min 3 and middle
    // 1.
    int max_dir = 0, min_dir = 0, mid_dir = 1;
    for (int e = 1; e <= 3; ++e) {
      if (lv[p][e] == f.MaxLevel[p]) max_dir = e;
      if (lv[p][e] == f.MinLevel[p]) min_dir = e;
    }
    for (int e = 1; e <= 3; ++e)
      if (e != max_dir && e != min_dir) mid_dir = e;
    f.MaxDir[p] = max_dir;
    f.DirOrder[p] = {max_dir, mid_dir, min_dir};
  }

  // 4. Course codes along the row of points.
  auto course = [&](int p, auto value, Extended first_prev, Extended last_next) {
    // The first point's previous neighbour is the front mean, and the last point's next neighbour
    // is the rear mean.
    const Extended prev = p == 1 ? first_prev : value(p - 1);
    const Extended next = p == n ? last_next : value(p + 1);
    return CourseCode(prev, value(p), next);
  };
  for (int p = 1; p <= n; ++p) {
    f.TrendV[p] = course(
        p, [&](int q) { return lv[q][1]; }, front[1], rear[1]);
    f.TrendP[p] = course(
        p, [&](int q) { return lv[q][2]; }, front[2], rear[2]);
    f.TrendO[p] = course(
        p, [&](int q) { return lv[q][3]; }, front[3], rear[3]);
    f.TrendMag[p] = course(
        p, [&](int q) { return f.Magnitude[q]; }, front[0], rear[0]);
  }

  // 5. Magnitude relative to the largest one.
  Extended largest = 0;
  for (int p = 1; p <= n; ++p) largest = RealMax(largest, f.Magnitude[p]);
  for (int p = 1; p <= n; ++p) f.RelMagnitude[p] = largest != 0 ? RoundToReal48(f.Magnitude[p] / largest) : 0;

  // 6. The vertical against the horizontal level.
  for (int p = 1; p <= n; ++p) {
    // Points without a positive P level keep both flags 0.
    if (!(lv[p][2] > 0)) continue;
    const Extended r = lv[p][1] / lv[p][2];
    // Example with k = 0: r = 1.2 sets both flags, while r = 0.6 is abnormal but not high. With k
    // = 0.15 the bounds are 1.15 and 0.85.
    f.VPAbnormal[p] = r > 1 + k || r < 0.7L + k;
    f.VPHigh[p] = r > 1 + k;
  }

  // 7. Across couplings.
  for (int p = 1; p <= n; ++p) {
    if (s.Coupling[p] == 0) continue;
    // Coupling holds the offset to the coupled point.
    const int q = p + s.Coupling[p];
    f.CoupledVPSame[p] =
        f.MeasuredDirs[p] > 0 && f.MeasuredDirs[q] > 0 && f.VPAbnormal[q] == 1 && f.VPHigh[p] == f.VPHigh[q];
    int a = 0, b = 0;
    for (int m = 1; m <= 4; ++m) {
      const int member = s.CouplingChain[p][m];
      if (member == 0) continue;
      a += f.VPAbnormal[member];
      b += f.VPHigh[member];
    }
    f.ChainVPAbnormal[p] = a >= 3;
    // Over the chain's members, at most one high gives -1, three or more give 1, and two give 0.
    f.ChainVPHigh[p] = b <= 1 ? -1 : b >= 3 ? 1 : 0;
  }

  // 8. A dominant axial level.
  for (int p = 1; p <= n; ++p) f.OHigh[p] = lv[p][3] > 0.6L * f.Magnitude[p];
}

}  // namespace tarnel
