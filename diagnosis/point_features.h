#pragma once
// The numeric stage of the defect diagnosis of a machine type with two or more
// points: per point magnitudes, spreads, the order of the directions, the course of
// each level along the row of points and the vertical-to-horizontal flags across
// couplings; and the worst ratio of level to norm.
#include <array>
#include <string>

#include "diagnosis/diag_scheme.h"

namespace tarnel {

// Measured levels in mm/s, [point 1..14][direction 1..3] (V, P, O); 0 not measured.
using TDiagLevels = std::array<std::array<Extended, kDirections + 1>, kMaxPoints + 1>;

struct TPointFeatures {
  template <class T>
  using PerPoint = std::array<T, kMaxPoints + 1>;

  PerPoint<Extended> Magnitude{}, MaxLevel{}, MinLevel{};  // 48-bit values
  PerPoint<int> MeasuredDirs{};
  PerPoint<Extended> SpreadMaxMin{}, SpreadVP{}, RatioVP{};
  PerPoint<int> MaxDir{};
  PerPoint<std::array<int, 3>> DirOrder{};  // largest, middle, smallest direction
  PerPoint<int> TrendV{}, TrendP{}, TrendO{}, TrendMag{};
  PerPoint<Extended> RelMagnitude{};
  PerPoint<int> VPAbnormal{}, VPHigh{}, CoupledVPSame{}, ChainVPAbnormal{}, ChainVPHigh{}, OHigh{};
  Extended WorstRatio = 0;

  int MiddleDir(int p) const { return DirOrder[p][1]; }
  int MinDir(int p) const { return DirOrder[p][2]; }
  int Trend(int p, int e) const { return e == 1 ? TrendV[p] : e == 2 ? TrendP[p] : TrendO[p]; }
};

// The levels of a main section, as the diagnosis reads them.
TDiagLevels LevelsOf(const TZamerRec& section);

// The course code of cur between prev and next: 1 rising, 2 falling, 3 peak, 0 else.
int CourseCode(Extended prev, Extended cur, Extended next);

void CalcPointFeatures(const TDiagLevels& levels, const TDiagScheme& s, TPointFeatures& f);

}  // namespace tarnel
