/*
 * Prepares a machine unit's trend data and turns it into chart series and layout numbers.
 * ReadTrendWeights loads the fit weights from the ini file, PrepareTrend checks the unit, selects
 * its measurements and fits the trend, ForecastDays derives each point's day limits and the
 * chart's day range from the fit, and the series, bar and placement functions map these to points
 * and pixels. Zamers holds the oldest measurement last, so the helpers count from the back to go
 * oldest first, and chart x values are days counted from the oldest measurement.
 */
#include "workspace/trend_view_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "platform/files/inifile.h"
#include "platform/number_format.h"

namespace tarnel {

namespace {

// Keys run from "Weight 1" to "Weight 6", one for each trend measurement.
std::string WeightKey(int k) { return "Weight " + std::to_string(k); }

const TZamer& Oldest(const TTrendData& d) { return *d.Zamers.back(); }

// Measurement s counted from the oldest.
const TZamer& FromOldest(const TTrendData& d, int s) { return *d.Zamers[std::size_t(d.Count() - 1 - s)]; }

// The x value of a measurement is the DateStrDaysBetween of its date and the oldest measurement's
// date.
double DayOf(const TTrendData& d, const TZamer& z) { return DateStrDaysBetween(z.GetDate(), Oldest(d).GetDate()); }

// Bounds the value to the range 0..hi.
std::int32_t Clamp(std::int32_t v, std::int32_t hi) { return std::min(std::max(v, 0), hi); }

}  // namespace

TTrendWeights ReadTrendWeights(TIniFile& ini) {
  static constexpr Extended kBuiltIn[kTrendMaxZamers] = {1.1L, 0.9L, 0.7L, 0.6L, 0.5L, 0.4L};
  TTrendWeights w{};
  bool any = false;
  for (int k = 1; k <= kTrendMaxZamers; ++k) {
    const auto text = ini.Find(kTrendSection, WeightKey(k));
    // A missing or unparsable value reads as 0.
    const Extended v = text ? TryTextToReal(*text).value_or(0) : 0;
    w[std::size_t(k - 1)] = RoundToReal48(v);
    any = any || v != 0;
  }
  // When every key is zero or missing, the built-in weights are used and written back; writing
  // stops at the first failed write.
  if (!any) {
    for (int k = 1; k <= kTrendMaxZamers; ++k) w[std::size_t(k - 1)] = RoundToReal48(kBuiltIn[k - 1]);
    for (int k = 1; k <= kTrendMaxZamers; ++k)
      if (!ini.WriteString(kTrendSection, WeightKey(k), RealToStr1(0, kBuiltIn[k - 1]))) break;
    return w;
  }
  // When some weights are set, each unset one becomes 1; for example, only Weight 2 = 0.5 gives 1,
  // 0.5, 1, 1, 1, 1.
  for (Extended& v : w)
    if (v == 0) v = 1;
  return w;
}

std::unique_ptr<TTrendData> PrepareTrend(TAgregat& machine, const TTrendWeights& weights) {
  if (machine.GetPointState(0) == 3) {
    LangMessageDlg(LangText(1, 32), mtError, mbOK | mbHelp, 50);
    return nullptr;
  }
  auto d = std::make_unique<TTrendData>();
  d->Machine = &machine;
  d->Fit.Weights = weights;
  d->Zamers = SelectTrendZamers(machine);
  if (d->Zamers.empty()) {
    LangMessageDlg(LangText(1, 56), mtError, mbOK | mbHelp, 51);
    return nullptr;
  }
  d->Period = TrendPeriod(machine);
  if (d->Period <= 0) {
    // Without a nominal period anywhere the trend has no time scale.
    LangMessageDlg(LangText(1, 25), mtError, mbOK | mbHelp, kTrendHelp);
    return nullptr;
  }
  // The fit runs only after all three checks have passed; every failure path returns null after
  // its message.
  CalcTrend(machine, d->Zamers, d->Fit);
  return d;
}

TZamer* TrendZamerOfItem(const TTrendData& d, int i) {
  // Item i counts from the oldest measurement, so item 0 is Zamers.back().
  if (i < 0 || i >= d.Count()) return nullptr;
  return d.Zamers[std::size_t(d.Count() - 1 - i)];
}

// A measurement with both sections gives "1. <text><date> (<s2>+<s3>)"; one with neither drops the
// parentheses.
std::string TrendListItem(const TTrendData& d, int i) {
  const TZamer& z = FromOldest(d, i);
  std::string s = " (";
  if (z.HasSection2()) s += LangText(19, 24);
  if (z.HasSection3()) {
    if (s != " (") s += "+";
    s += LangText(19, 23);
  }
  s += ")";
  std::string item = std::to_string(i + 1) + ". " + LangText(19, 16) + StoredDateToDisplay(z.GetDate());
  if (s != " ()") item += s;
  return item;
}

TTrendDays ForecastDays(const TTrendData& d, int point_count) {
  TTrendDays r;
  const int n = d.Count();
  const TTrendFit& f = d.Fit;
  // With two measurements, only the day range between the first two fit days is set.
  if (n == 2) {
    r.DayRange = f.Days[1] - f.Days[0];
    return r;
  }
  // With fewer than three measurements, or no period, the result stays default.
  if (n < 3 || d.Period <= 0) return r;
  const Extended period = d.Period;
  std::int64_t range = std::numeric_limits<std::int32_t>::max();
  std::int64_t latest = 0;
  for (int p = 1; p <= point_count; ++p) {
    // For each point, the smallest T1 over the parameters gives the norm day and its parameter,
    // the smallest T0625 gives the warning day, and the largest T1 gives the latest day.
    Extended tmin1 = f.T1[p][1], tmin0625 = f.T0625[p][1], tmax1 = f.T1[p][1];
    int kmin = 1;
    for (int k = 2; k <= kTrendParams; ++k) {
      if (f.T1[p][k] < tmin1) {
        tmin1 = f.T1[p][k];
        kmin = k;
      }
      tmin0625 = std::min(tmin0625, f.T0625[p][k]);
      tmax1 = std::max(tmax1, f.T1[p][k]);
    }
    // Times are in periods; for example, period 30 and tmin1 4.5 give day 135 minus the first fit
    // day.
    r.NormDay[p] = std::int32_t(DelphiRound(period * tmin1) - f.Days[0]);
    r.WarnDay[p] = std::int32_t(DelphiRound(period * tmin0625) - f.Days[0]);
    // This tracks the earliest norm day over all points; on a tie, the lower point wins.
    if (r.NormDay[p] < range) {
      range = r.NormDay[p];
      r.FirstPoint = p;
      r.FirstParam = kmin;
      r.FirstReachText = "-" + std::to_string(p) + LangText(19, 11 + kmin);
    }
    if (period * tmax1 - f.Days[0] > latest) latest = DelphiRound(period * tmax1) - f.Days[0];
  }
  // The range runs 183 days past the earliest norm day, capped at the latest day but never shorter
  // than the last fit day; for example, earliest 100 and latest 400 give 283.
  range = std::min(range + 183, latest);
  if (f.Days[std::size_t(n - 1)] > range) range = f.Days[std::size_t(n - 1)];
  r.DayRange = std::int32_t(range);
  // FirstT is the first fit day in periods, so chart day 0 maps onto the fit's time scale.
  r.FirstT = RoundToReal48(Extended(f.Days[0]) / period);
  return r;
}

std::array<TSeriesPoints, 4> MeasuredSeries(const TTrendData& d, int point, Extended norm) {
  std::array<TSeriesPoints, 4> out;
  for (int s = 0; s < d.Count(); ++s) {
    const TZamer& z = FromOldest(d, s);
    const double x = DayOf(d, z);
    Extended sum = 0;
    for (int dir = 1; dir <= 3; ++dir) {
      // Each of the three directions is plotted divided by norm; the fourth series is the root of
      // their sum of squares over norm times 1.58.
      const Extended v = Real48ToExtended(z.Section1().Value(point, dir));
      out[std::size_t(dir - 1)].push_back({x, double(v / norm)});
      sum += v * v;
    }
    out[3].push_back({x, double(std::sqrt(sum) / (norm * 1.58L))});
  }
  return out;
}

TSeriesPoints TrendSeries(const TTrendData& d, const TTrendDays& days, int point, int k) {
  TSeriesPoints out;
  if (d.Count() < 3 || d.Period <= 0) return out;
  const Extended a = d.Fit.CoefA[point][k], b = d.Fit.CoefB[point][k], c = d.Fit.CoefC[point][k];
  // The quadratic c + b*t + a*t*t is drawn day by day and stops at the first value above
  // kTrendTop.
  for (std::int32_t x = 0; x <= days.DayRange; ++x) {
    const Extended t = Extended(x) / d.Period + days.FirstT;
    const Extended y = c + b * t + a * t * t;
    if (y > Extended(kTrendTop)) break;
    out.push_back({double(x), double(y)});
  }
  return out;
}

std::array<TSeriesPoints, 3> SectionSeries(const TTrendData& d, int point, int section) {
  std::array<TSeriesPoints, 3> out;
  for (int s = 0; s < d.Count(); ++s) {
    const TZamer& z = FromOldest(d, s);
    // Measurements without the requested section add no points.
    if (section == 2 ? !z.HasSection2() : !z.HasSection3()) continue;
    const TZamerRec& rec = section == 2 ? z.Section2() : z.Section3();
    for (int dir = 1; dir <= 3; ++dir)
      out[std::size_t(dir - 1)].push_back({DayOf(d, z), double(Real48ToExtended(rec.Value(point, dir)))});
  }
  return out;
}

TFrameSize ChartSizeOf(TFrameSize frame, int scale) {
  // Only the width grows with the scale: scale 1 doubles the frame width minus the margin.
  return {(frame.Width - kChartMargin) * (scale + 1), frame.Height - kChartMargin};
}

TGridPos GridPosition(int index, int box_width, TFrameSize frame) {
  // At least one frame fits per row, and the index wraps for each sheet; for example, box width
  // 500 and frame width 99 give 5 per row, so index 7 lands at (199, frame height).
  const int per_row = std::max(box_width / (frame.Width + 1), 1);
  const int j = index % kFramesPerSheet;
  return {(j % per_row) * (frame.Width + 1) - 1, (j / per_row) * (frame.Height + 1) - 1};
}

int DraggedSide(int side, int delta, int client_side) {
  // A side below 100 can only grow, and one that has reached the client side can only shrink.
  if ((side >= 100 || delta >= 0) && (side < client_side || delta <= 0)) return side + delta;
  return side;
}

int ViewWidth(int frame_width, int chart_width, int scale) {
  // Scale 0 shows the frame width minus the margin; otherwise the visible width is the chart width
  // divided by scale + 1.
  return scale == 0 ? frame_width - kChartMargin : chart_width / (scale + 1);
}

int RescaledChartWidth(int frame_width, int chart_width, int old_scale, int new_scale) {
  // The visible width is kept and multiplied by the new scale.
  return ViewWidth(frame_width, chart_width, old_scale) * (new_scale + 1);
}

std::int32_t PickedDay(double x, double x0, double x_end, std::int32_t day_range) {
  const double w = x_end - x0;
  // An empty range or a chart without width leaves only day 0 to pick.
  if (day_range <= 0 || w == 0) return 0;
  // For example, x0 10, x_end 210, range 100 and x 110 give day 50, which is then bounded to
  // 0..day_range.
  const std::int64_t day = DelphiRound(Extended(x - x0) * day_range / w);
  return std::int32_t(std::clamp<std::int64_t>(day, 0, day_range));
}

TBarMarks BarMarks(int width, int count, const TTrendDays& days, int point_count) {
  TBarMarks m;
  // Fewer than three measurements give no colored bar; with three or more the bar is colored even
  // when no mark follows.
  if (count < 3) return m;
  m.Colored = true;
  if (days.DayRange <= 0 || point_count < 1) return m;
  // These are the minima over points 1..point_count.
  std::int32_t s1 = days.NormDay[1], s2 = days.WarnDay[1];
  for (int p = 2; p <= point_count; ++p) {
    s1 = std::min(s1, days.NormDay[p]);
    s2 = std::min(s2, days.WarnDay[p]);
  }
  s1 = Clamp(s1, days.DayRange);
  // A norm day at 0 or earlier leaves the bar without marks.
  if (s1 <= 0) return m;
  // Days map into width - 26 pixels starting at x 12; for example, width 426, range 200 and day
  // 100 give x 212.
  const auto x_of = [&](std::int32_t s) { return int(DelphiRound(Extended(s) * (width - 26) / days.DayRange)) + 12; };
  m.NormDay = s1;
  m.NormX = x_of(s1);
  s2 = Clamp(s2, days.DayRange);
  if (s2 > 0) {
    m.WarnDay = s2;
    m.WarnX = x_of(s2);
  }
  return m;
}

std::vector<TBarPlace> PlaceBarTexts(const std::vector<TBarText>& texts, int width) {
  std::vector<TBarPlace> out;
  out.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TBarText& t = texts[i];
    // The left edge comes from the anchor and is then kept within 0..width - Width.
    int left = t.Anchor == TBarAnchor::Left ? t.X : t.Anchor == TBarAnchor::Center ? t.X - t.Width / 2 : t.X - t.Width;
    left = std::max(0, std::min(left, width - t.Width));
    // A row is taken when an already placed text on it comes within kBarTextGap horizontally.
    const auto meets = [&](int row) {
      for (std::size_t j = 0; j < out.size(); ++j)
        if (out[j].Row == row && left < out[j].Left + texts[j].Width + kBarTextGap &&
            out[j].Left < left + t.Width + kBarTextGap)
          return true;
      return false;
    };
    int row = t.Row;
    while (meets(row)) ++row;
    out.push_back({left, row});
  }
  return out;
}

int BarRows(const std::vector<TBarPlace>& places) {
  int rows = 0;
  // The row count is the highest row + 1, or 0 when there are no places.
  for (const TBarPlace& p : places) rows = std::max(rows, p.Row + 1);
  return rows;
}

}  // namespace tarnel
