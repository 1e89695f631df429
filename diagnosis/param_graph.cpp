/*
 * Builds what a parameter graph of one machine's measurements shows. LoadData reads each
 * measurement's X and Y through GetParamValue, drops points with a zero on either axis, sorts them
 * by X and merges equal X into one point with the mean Y, remembering one measurement per point in
 * FPointZamers. Draw turns FX and FY into a blue series, and SelectPoint or a click sets
 * FSelected, which ChartAfterDraw turns into a crosshair. TMyKPDGraphic runs the base LoadData,
 * fits a parabola to its points and draws it as a second, green series. FNoData starts true and
 * blocks LoadData, so the caller must clear it with SetNoData(false) before the first load.
 */
#include "diagnosis/param_graph.h"

#include <algorithm>
#include <cmath>

#include "diagnosis/param_codes.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"

namespace tarnel {
namespace {

// Every collected value is rounded to 48-bit precision, so X values from different measurements
// compare equal when LoadData merges them and SelectPoint searches them.
Extended R48(Extended x) { return RoundToReal48(x); }
Extended V(const TReal48& r) { return Real48ToExtended(r); }

// Section value of point n, direction d; 0 outside the block.
Extended SectionValue(const TZamerRec& sec, int n, int d) {
  // n is the point and d the direction, both 1-based as the section stores them.
  if (n < 1 || n > kMaxPoints || d < 1 || d > kDirections) return 0;
  return V(sec.Value(n, d));
}

// The flow in the volume unit of the graphs: per hour (unit 1) and mass per hour
// (unit 2) become per second.
Extended VolumeFlow(const TZamerParams& p) {
  // Example: unit 1 with a flow of 360 gives 0.1; unit 2 with 3600 and density 2 gives 0.5. A zero
  // density under unit 2 gives 0 instead of dividing.
  const Extended flow = V(p.Flow);
  const Extended r = V(p.Density);
  switch (p.FlowUnit) {
    case 1:
      return flow / 3600;
    case 2:
      return r == 0 ? 0 : flow / 3600 / r;
    default:
      return flow;
  }
}

Extended Efficiency(const TZamerParams& p) {
  // With a density of 0 the efficiency is 0, which LoadData then drops.
  const Extended r = V(p.Density);
  if (r == 0) return 0;
  const Extended flow = V(p.Flow);
  Extended m;
  switch (p.FlowUnit) {
    case 1:
      m = flow / 3600 * r * 1000;
      break;
    case 2:
      m = flow / 3600 * 1000;
      break;
    default:
      m = flow * r * 1000;
  }
  // The head is taken from the pressure rise. Example: density 1, pressures 1 and 3 give
  // (3-1)*10000/1000 = 20; with unit 0, flow 0.05 and power 10, m = 50 and the result is
  // 50*20/10/102 ≈ 0.98.
  const Extended h = (V(p.OutletPressure) - V(p.InletPressure)) * 10000 / (r * 1000);
  Extended power = V(p.MotorPower);
  // A zero motor power falls back to current × voltage / 1000; if that is also 0 the efficiency is
  // 0.
  if (power == 0) power = V(p.MotorCurrent) * V(p.Voltage) / 1000;
  if (power == 0) return 0;
  return m * h / power / 102;
}

// Fixed parameter n of the block (1..11, 6 the converted flow).
Extended FixedValue(const TZamerParams& p, int n) {
  switch (n) {
    case 1:
      return V(p.InletTemp);
    case 2:
      return V(p.OutletTemp);
    case 3:
      return V(p.OilTemp);
    case 4:
      return V(p.InletPressure);
    case 5:
      return V(p.OutletPressure);
    case 6:
      return VolumeFlow(p);
    case 7:
      return V(p.MotorPower);
    case 8:
      return V(p.MotorCurrent);
    case 9:
      return V(p.Voltage);
    case 10:
      return V(p.RotorSpeed);
    case 11:
      return V(p.Density);
    default:
      return 0;
  }
}

// The axis title of a parameter; false leaves the title as it is.
bool AxisTitle(std::int32_t code, std::string& title) {
  // n is bits 2-5 of the code, the point or the fixed-parameter number.
  const int n = (code >> 2) & 15;
  switch (code & kParamKindMask) {
    case kParamMain:
      title = LangText(20, 21) + ", " + LangText(9, 50);
      return true;
    case kParamBearingTemp:
      title = LangText(20, 22) + ", " + LangText(20, 40);
      return true;
    case kParamFixed:
      // A fixed parameter outside 1..11 has text 0, and the axis keeps its old title.
      if (FixedParamTitleText(n) == 0) return false;
      title = LangText(20, FixedParamTitleText(n)) + ", " + LangText(20, FixedParamUnitText(n));
      return true;
    case kParamSecond:
      title = LangText(20, 66) + ", " + LangText(9, 50);
      return true;
    case kParamThird:
      title = LangText(20, 67);
      return true;
    case kParamTime:
      title = LangText(20, 68);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Example: n = 1 gives text 29 and n = 11 gives 39.
int FixedParamTitleText(int n) { return n >= 1 && n <= kFixedParams ? 28 + n : 0; }

int FixedParamUnitText(int n) {
  static constexpr int units[kFixedParams] = {40, 40, 40, 41, 41, 42, 45, 46, 47, 48, 49};
  // The table is indexed by n-1, so n = 6 (the converted flow) gives unit text 42.
  return n >= 1 && n <= kFixedParams ? units[n - 1] : 0;
}

TMyGraphic::TMyGraphic(TGraphChart* chart, TGraphCodes codes, const std::vector<TZamer*>* zamers, TMachine* machine)
    : FChart(chart), FMachine(machine), FZamers(zamers), FXCode(codes.first), FYCode(codes.second) {}

// Values, axis titles and date flags are produced only for a TAgregat. For any other machine every
// value is 0, so every point is dropped.
bool TMyGraphic::IsAgregat() const { return dynamic_cast<const TAgregat*>(FMachine) != nullptr; }

std::string TMyGraphic::GetTitle() const {
  // A non-agregat machine is passed as the context, and for it both names come back empty.
  const void* context = IsAgregat() ? nullptr : FMachine;
  return ParamCodeToName(context, FYCode) + "=f(" + ParamCodeToName(context, FXCode) + ")";
}

Extended TMyGraphic::GetParamValue(int index, TGraphAxis axis) const {
  // An index outside the list, a missing list or a non-agregat machine all give 0, which LoadData
  // treats as no value.
  if (!IsAgregat() || !FZamers || index < 0 || index >= static_cast<int>(FZamers->size())) return 0;
  const TZamer* z = (*FZamers)[static_cast<std::size_t>(index)];
  if (!z) return 0;
  const TZamerParams& p = z->Section1().Params;
  Extended v = 0;
  // X code 1 marks the efficiency and head pair. X is the volume flow, and Y is the pressure rise
  // when the Y code is nonzero, otherwise the efficiency.
  if (FXCode == 1) {
    if (axis == TGraphAxis::X)
      v = VolumeFlow(p);
    else if (FYCode != 0)
      v = V(p.OutletPressure) - V(p.InletPressure);
    else
      v = Efficiency(p);
  } else {
    const std::int32_t code = axis == TGraphAxis::X ? FXCode : FYCode;
    // Example: code 78 = 64 + (3<<2) + 2 is the main section, point 3, direction P.
    const int n = (code >> 2) & 15;
    const int d = code & 3;
    switch (code & kParamKindMask) {
      case kParamMain:
        v = SectionValue(z->Section1(), n, d);
        break;
      case kParamBearingTemp:
        // Bearing temperatures are stored from index 0, so point n reads element n-1.
        v = n >= 1 && n <= kMaxPoints ? V(p.BearingTemp[static_cast<std::size_t>(n - 1)]) : 0;
        break;
      case kParamFixed:
        v = FixedValue(p, n);
        break;
      case kParamSecond:
        v = z->HasSection2() ? SectionValue(z->Section2(), n, d) : 0;
        break;
      case kParamThird:
        v = z->HasSection3() ? SectionValue(z->Section3(), n, d) : 0;
        break;
      case kParamTime:
        // A blank date gives 0, so such a measurement never appears on a date axis.
        v = IsBlankDateText(z->GetDate()) ? 0 : z->GetDateValue();
        break;
      default:
        v = 0;
    }
  }
  // An overflow or a division that cannot be done counts as no value.
  return std::isfinite(v) ? v : 0;
}

// FX and FY are filled together, so their sizes agree after a load; the minimum only guards the
// indexing.
int TMyGraphic::PointCount() const { return static_cast<int>(std::min(FX.size(), FY.size())); }

void TMyGraphic::LoadData(TGraphCodes codes) {
  // While the flag is set even the codes stay as they were.
  if (FNoData) return;
  FXCode = codes.first;
  FYCode = codes.second;
  // The old selection refers to the previous point list, so it is dropped.
  FSelected = -1;
  const int count = FZamers ? static_cast<int>(FZamers->size()) : 0;
  struct TPoint {
    Extended X, Y;
    int Index;  // in the list
  };
  std::vector<TPoint> pts;
  pts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    pts.push_back({R48(GetParamValue(i, TGraphAxis::X)), R48(GetParamValue(i, TGraphAxis::Y)), i});
  // A zero on either axis means no value, and the point is removed before sorting.
  std::erase_if(pts, [](const TPoint& p) { return p.X == 0 || p.Y == 0; });
  // A selection by swapping, as the points have always been ordered.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The selection sort does not keep the order of equal X, which is harmless because equal X are
    // merged below.
    std::size_t min = i;
    for (std::size_t j = i + 1; j < pts.size(); ++j)
      if (pts[j].X < pts[min].X) min = j;
    if (min != i) std::swap(pts[i], pts[min]);
  }
  FX.clear();
  FY.clear();
  FPointZamers.clear();
  // Example: X 2, 2, 5 with Y 4, 6, 1 from list indices 7, 3, 0 become the points (2, 5) with
  // measurement 3 and (5, 1) with measurement 0. Each partial sum is rounded.
  for (std::size_t i = 0; i < pts.size();) {
    std::size_t end = i + 1;
    Extended sum = pts[i].Y;
    int first = pts[i].Index;
    while (end < pts.size() && pts[end].X == pts[i].X) {
      sum = R48(sum + pts[end].Y);
      first = std::min(first, pts[end].Index);
      ++end;
    }
    FX.push_back(pts[i].X);
    // A single point keeps its Y exactly; only merged points are averaged and rounded.
    FY.push_back(end - i == 1 ? pts[i].Y : R48(sum / static_cast<Extended>(end - i)));
    FPointZamers.push_back((*FZamers)[static_cast<std::size_t>(first)]);
    i = end;
  }
  // With fewer than two points the flag is set and the vectors are emptied, so Draw shows no
  // series and later loads do nothing until the caller clears the flag.
  if (FX.size() < 2) {
    FNoData = true;
    FX.clear();
    FY.clear();
    FPointZamers.clear();
    throw TGraphError(LangText(1, 23) + GetTitle() + LangText(1, 24), 55);
  }
  // On the efficiency graph of an agregat, any Y above 1 only raises a warning; the points are
  // kept.
  if (IsAgregat() && FXCode == 1 && FYCode == 0 && std::any_of(FY.begin(), FY.end(), [](Extended y) { return y > 1; }))
    LangMessageDlg(LangText(31, 0), mtWarning, mbOK, 0, 0);
}

void TMyGraphic::Redraw() {
  // The picture is drawn into the graph's own FPicture first, so Picture() is current even without
  // a chart.
  Draw(FPicture);
  if (FChart) FChart->ShowPicture(FPicture);
}

void TMyGraphic::Draw(TGraphPicture& chart) const {
  // Series and title are always rebuilt. Axis titles come only from DrawExtras, so a title it does
  // not set stays from the last draw.
  chart.Series.clear();
  chart.Title = GetTitle();
  DrawExtras(chart);
  if (FNoData) return;
  TGraphSeries s;
  s.Color = TSeriesColor::Blue;
  s.Crosses = true;
  // Efficiency graphs show the points as crosses without a joining line.
  s.Line = !IsEfficiency();
  for (int i = 0; i < PointCount(); ++i) {
    s.X.push_back(static_cast<double>(FX[static_cast<std::size_t>(i)]));
    s.Y.push_back(static_cast<double>(FY[static_cast<std::size_t>(i)]));
  }
  if (IsAgregat()) {
    // A date code on an axis marks that axis as dates, so the chart can show day values as dates.
    s.XDates = (FXCode & kParamKindMask) == kParamTime;
    s.YDates = (FYCode & kParamKindMask) == kParamTime;
  }
  chart.Series.push_back(std::move(s));
}

void TMyGraphic::DrawExtras(TGraphPicture& chart) const {
  if (!IsAgregat()) return;
  AxisTitle(FXCode, chart.BottomTitle);
  AxisTitle(FYCode, chart.LeftTitle);
}

void TMyGraphic::Repaint() {
  if (FChart) FChart->Repaint();
}

void TMyGraphic::SelectPoint(const TZamer* zamer) {
  FSelected = -1;
  // The iterator is only compared after checking FZamers, so with no list it is never used.
  const auto it = FZamers ? std::find(FZamers->begin(), FZamers->end(), zamer) : std::vector<TZamer*>::const_iterator{};
  if (FZamers && zamer && it != FZamers->end()) {
    // The measurement's X is rounded the same way as in LoadData, so it can equal a merged point's
    // X exactly. The first point with that X is selected; with no match the selection stays -1.
    const Extended x = R48(GetParamValue(static_cast<int>(it - FZamers->begin()), TGraphAxis::X));
    for (int i = 0; i < PointCount(); ++i)
      if (FX[static_cast<std::size_t>(i)] == x) {
        FSelected = i;
        break;
      }
  }
  // Repaint happens whether or not a point was found, so a cleared selection also removes the
  // crosshair.
  Repaint();
}

TCrosshair TMyGraphic::ChartAfterDraw(TAxisRange bottom, TAxisRange left) const {
  TCrosshair c;
  if (FNoData || FSelected < 0 || FSelected >= PointCount()) return c;
  const double x = static_cast<double>(FX[static_cast<std::size_t>(FSelected)]);
  const double y = static_cast<double>(FY[static_cast<std::size_t>(FSelected)]);
  // Each line of the crosshair is set only when its coordinate lies in the axis range given.
  if (y >= left.Min && y <= left.Max) {
    c.Horizontal = true;
    c.Y = y;
  }
  if (x >= bottom.Min && x <= bottom.Max) {
    c.Vertical = true;
    c.X = x;
  }
  return c;
}

void TMyGraphic::ChartClickSeries(int series, int index, double mouse_x, const std::function<double(int)>& screen_x) {
  // Only series 0 holds the measured points; for TMyKPDGraphic, series 1 is the parabola.
  if (series != 0 || index < 0 || index >= PointCount()) return;
  NearestClickedPoint(index, mouse_x, screen_x);
}

// The chart's clicked index may be a neighbour, so the previous or next point is chosen when the
// mouse lies between it and the clicked one and closer to it. Example: screen x 100, 110, 130 and
// a click on index 1 at 103 select index 0.
void TMyGraphic::NearestClickedPoint(int index, double mouse_x, const std::function<double(int)>& screen_x) {
  FSelected = index;
  const double here = screen_x(index);
  if (index > 0) {
    const double prev = screen_x(index - 1);
    if (mouse_x >= std::min(prev, here) && mouse_x <= std::max(prev, here) &&
        std::abs(mouse_x - prev) < std::abs(mouse_x - here))
      FSelected = index - 1;
  }
  // The next point is checked only if the previous one did not win.
  if (FSelected == index && index + 1 < PointCount()) {
    const double next = screen_x(index + 1);
    if (mouse_x >= std::min(here, next) && mouse_x <= std::max(here, next) &&
        std::abs(mouse_x - next) < std::abs(mouse_x - here))
      FSelected = index + 1;
  }
  Repaint();
  // The callback gets the selected point's measurement, or none.
  if (FPointClick) FPointClick(*this, SelectedMeasurement());
}

TZamer* TMyGraphic::SelectedMeasurement() const {
  if (FSelected < 0 || FSelected >= static_cast<int>(FPointZamers.size())) return nullptr;
  return FPointZamers[static_cast<std::size_t>(FSelected)];
}

TMyKPDGraphic::TMyKPDGraphic(TGraphChart* chart, TGraphCodes codes, const std::vector<TZamer*>* zamers,
                             TMachine* machine)
    : TMyGraphic(chart, codes, zamers, machine) {
  // The title is set at construction, so the picture has its efficiency title before any load.
  FPicture.Title = GetTitle();
}

// Text 65 for the head graph and 64 for the efficiency graph.
std::string TMyKPDGraphic::GetTitle() const { return LangText(20, FYCode != 0 ? 65 : 64); }

void TMyKPDGraphic::LoadData(TGraphCodes codes) {
  // An error from the base load passes on before any fit, and the old coefficients stay.
  TMyGraphic::LoadData(codes);
  if (FNoData) return;
  try {
    // FitQuadratic takes the Y values first and the X values second.
    const TFitResult fit = FitQuadratic(FY, FX);
    FC0 = fit.C0;
    FC1 = fit.C1;
    FC2 = fit.C2;
  } catch (...) {
    FNoData = true;
    throw;
  }
}

void TMyKPDGraphic::Draw(TGraphPicture& chart) const {
  TMyGraphic::Draw(chart);
  // With no data only the base series and titles are drawn.
  if (FNoData || FX.empty()) return;
  const Extended first = FX.front();
  const Extended span = FX.back() - first;
  // Up to about a hundred steps span the points' X range. Example: X from 2 to 12 gives a step of
  // 0.1.
  const Extended step = span / 100;
  TGraphSeries s;
  s.Color = TSeriesColor::Green;
  // With a span of 0 the step is 0, and the loop stops after the single sample at the first X.
  for (Extended x = first; x <= first + span;) {
    s.X.push_back(static_cast<double>(x));
    s.Y.push_back(static_cast<double>(FC2 * x * x + FC1 * x + FC0));
    const Extended next = R48(x + step);
    // A step below the precision of the values would never reach the end.
    if (!(next > x)) break;
    x = next;
  }
  chart.Series.push_back(std::move(s));
}

void TMyKPDGraphic::DrawExtras(TGraphPicture& chart) const {
  chart.BottomTitle = LangText(20, 34) + ", " + LangText(20, 42);
  // The left title follows the Y code: the efficiency or the head text.
  chart.LeftTitle = FYCode == 0 ? LangText(31, 4) : LangText(31, 5) + LangText(20, 41);
}

}  // namespace tarnel
