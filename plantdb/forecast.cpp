/*
 * Forecasts when a machine's measuring points will reach their vibration norm and when the next
 * measurement is due, and stores the results in the machine record. CalcForecast runs the
 * installed function or RunForecast, which reads the record and its group from ForecastContext.
 * RunForecast then chooses a window of recent measurements, converts them to positions and
 * norm-relative levels, and fits a parabola per point. It then sets the forecast date, period and
 * model from the points nearest the norm. Calendar helpers work on "YYYYMMDD" texts with a simple
 * day count, and every kept real is rounded to a 48-bit real.
 */
#include "plantdb/forecast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "plantdb/agregat.h"
#include "plantdb/date_key.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "platform/number_format.h"

namespace tarnel {

// Must hold the machine record, its group and scheme before CalcForecast; RunForecast does nothing
// when Rec is null.
TForecastContext ForecastContext;

namespace {

// Null means the built-in RunForecast runs.
TCalcForecastFn g_forecast = nullptr;

// Days before each month of a non-leap year, indexed 1..12; entry 13 (365) bounds the month search
// in AddDaysDMY.
constexpr int kMonthStart[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Start value for the shortest rise time and for the best fit error, so any real result replaces
// it.
constexpr Extended kNever = 2147483647;

// Every real the forecast keeps is a 48-bit real.
Extended R(Extended x) { return RoundToReal48(x); }

// Round to an integer, halves to even; what no 32-bit integer holds saturates.
std::int64_t RoundI(Extended x) {
  // NaN has no integer and maps to 0; the clamp keeps the rest within 32 bits.
  if (std::isnan(x)) return 0;
  constexpr Extended lim = 2147483647.0L;
  return DelphiRound(std::clamp(x, -lim, lim));
}

Extended ParabolaValue(Extended a, Extended b, Extended c, Extended t) { return a * t * t + b * t + c; }

// Returns 0 if any of the n characters is not a digit; characters past the text's end are skipped,
// so a short text yields the digits it has.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n && i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Relative size of a sum that has cancelled to the rounding of 48-bit reals.
constexpr Extended kCancelled = 1e-10L;

// Larger shifts leave the years a date text can hold.
constexpr std::int64_t kMaxDayShift = 4'000'000;

const std::array<Extended, 6>& Weights() {
  // Indexed by 6-n in FitPointTrend: 3 measurements weigh 0.7, 4 weigh 0.6, 5 weigh 0.5, 6 weigh
  // 0.4.
  static const std::array<Extended, 6> w = {R(0.4L), R(0.5L), R(0.6L), R(0.7L), R(0.9L), R(1.1L)};
  return w;
}

}  // namespace

// Passing null restores the built-in forecast.
void SetCalcForecast(TCalcForecastFn fn) { g_forecast = fn; }

void CalcForecast(const std::vector<TZamerRec>& newest_first) {
  if (g_forecast)
    g_forecast(newest_first);
  else
    RunForecast(newest_first);
}

// --- calendar ------------------------------------------------------------------------

std::string MakeDateStr(int day, int month, int year, std::size_t width) {
  // Two-digit years pivot at 70: 5 becomes 2005 and 85 becomes 1985; each field is cut to its
  // printed width by the modulo.
  if (year < 70)
    year += 2000;
  else if (year < 100)
    year += 1900;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year % 10000, month % 100, day % 100);
  // width keeps a prefix, e.g. 6 gives "YYYYMM".
  return std::string(buf).substr(0, width);
}

std::string MakeDateStr(const TDMY& t) { return MakeDateStr(t.Day, t.Month, t.Year); }

void SplitDateStr(std::string_view date, int& day, int& month, int& year) {
  // Reads only the last two year digits and maps them back through the 70 pivot, e.g. "20240315"
  // gives 15, 3, 2024.
  day = Digits(date, 6, 2);
  month = Digits(date, 4, 2);
  const int yy = Digits(date, 2, 2);
  year = yy >= 70 ? 1900 + yy : 2000 + yy;
}

TDMY SplitDateStr(std::string_view date) {
  TDMY t;
  SplitDateStr(date, t.Day, t.Month, t.Year);
  return t;
}

int CompareDMY(const TDMY& a, const TDMY& b) {
  if (a.Year != b.Year) return a.Year > b.Year ? 1 : -1;
  if (a.Month != b.Month) return a.Month > b.Month ? 1 : -1;
  if (a.Day != b.Day) return a.Day > b.Day ? 1 : -1;
  return 0;
}

// Takes characters 0-1, 3-4 and 6-7 of a "dd.mm.yy" or "mm.dd.yy" display, whichever order the
// language's short date format starts with, and ignores the separators. E.g. "15.03.24" day-first
// gives "20240315"; a year that is not two digits becomes four blanks.
std::string EditDateToDateStr(std::string_view display, std::size_t width) {
  std::string s(display.substr(0, std::min<std::size_t>(display.size(), 8)));
  s.resize(8, ' ');
  const bool month_first =
      !LangShortDateFormat.empty() && (LangShortDateFormat[0] == 'm' || LangShortDateFormat[0] == 'M');
  const std::string first = s.substr(0, 2), second = s.substr(3, 2), yy = s.substr(6, 2);
  std::string year = "    ";
  if (std::isdigit(static_cast<unsigned char>(yy[0])) && std::isdigit(static_cast<unsigned char>(yy[1])))
    year = (std::stoi(yy) >= 70 ? "19" : "20") + yy;
  const std::string out = year + (month_first ? first + second : second + first);
  return out.substr(0, width);
}

TDMY SplitEditDate(std::string_view display) { return SplitDateStr(EditDateToDateStr(display)); }

// Counts every year as 365 days plus y/4 leap days and every month as in a non-leap year; a month
// outside 1..12 counts as January.
std::int32_t DayNumber(int d, int m, int y) {
  const int month = m >= 1 && m <= 12 ? m : 1;
  return kMonthStart[month] + d + 365 * y + y / 4;
}

std::int32_t DayDistance(int d1, int m1, int y1, int d2, int m2, int y2) {
  // Absolute, so argument order does not matter.
  return std::abs(DayNumber(d1, m1, y1) - DayNumber(d2, m2, y2));
}

std::int32_t DayDistance(const TDMY& a, const TDMY& b) {
  return DayDistance(a.Day, a.Month, a.Year, b.Day, b.Month, b.Year);
}

std::uint16_t DateStrDayDistance(std::string_view a, std::string_view b) {
  return static_cast<std::uint16_t>(DayDistance(SplitDateStr(a), SplitDateStr(b)));
}

// Leaves the date unchanged if its year is outside 0..9999, the shift exceeds kMaxDayShift or the
// result leaves 0..9999. E.g. 1 January 2000 plus 1: N=730501, L=500, g=730001/365=2000, delta=0,
// r=2, which gives 2 January 2000.
void AddDaysDMY(int& day, int& month, int& year, std::int64_t n) {
  if (year < 0 || year > 9999 || n < -kMaxDayShift || n > kMaxDayShift) return;
  const int m = month >= 1 && month <= 12 ? month : 1;
  const std::int64_t N = DayNumber(day, m, year);
  // Approximates the leap days inside N, so that dividing the rest by 365 estimates the new year.
  const std::int64_t L = N / 365 / 4;
  std::int64_t g = (N + n - 1 - L) / 365;
  const std::int64_t delta = g - year;
  // Day of the estimated year g, after removing the whole years and leap days between the two
  // years.
  std::int64_t r = n - 365 * delta - delta / 4 + kMonthStart[m] + day;
  // The new year above is only estimated: a day of the year outside 1..365 belongs
  // to the year before or after.
  while (r > 365) {
    r -= 365;
    ++g;
  }
  while (r < 1) {
    r += 365;
    --g;
  }
  // A result year outside 0..9999 is refused like a too-large shift, leaving the input date.
  if (g < 0 || g > 9999) return;
  int mm = 1;
  while (mm < 12 && r > kMonthStart[mm + 1]) ++mm;
  day = static_cast<int>(r) - kMonthStart[mm];
  month = mm;
  year = static_cast<int>(g);
}

TDMY AddDaysDMY(TDMY t, std::int64_t n) {
  AddDaysDMY(t.Day, t.Month, t.Year, n);
  return t;
}

// --- growth model --------------------------------------------------------------------

Extended ParabolaRoot(Extended a, Extended b, Extended c, Extended level) {
  // Larger root of a*t*t + b*t + c = level, e.g. a=1, b=0, c=0, level=4 gives 2. It returns 0 when
  // a is zero or no real root exists, and callers read 0 as no root.
  if (a == 0) return 0;
  const Extended disc = b * b - 4 * a * (c - level);
  if (disc < 0) return 0;
  return (std::sqrt(disc) - b) / (2 * a);
}

// Time for the line through both points to rise by delta. A zero spacing or slope becomes 0.01 so
// the divisions stay finite; a falling line gives a negative time, which callers replace.
Extended LineRiseTime(Extended x1, Extended y1, Extended x2, Extended y2, Extended delta) {
  Extended dx = R(x2 - x1);
  if (dx == 0) dx = R(0.01L);
  Extended k = R((y2 - y1) / dx);
  if (k == 0) k = R(0.01L);
  return delta / k;
}

// Each value is rounded before the comparison, and at most 1000 values are made even if step is
// zero or negative.
std::vector<Extended> ForecastGrid(Extended from, Extended step, Extended limit) {
  std::vector<Extended> values;
  for (Extended v = R(from); v <= limit && values.size() < 1000; v = R(v + step)) values.push_back(v);
  return values;
}

// For each c and b on the grids, a is the quotient of the weighted residual sum and the weighted
// sum of squared positions. The triple with the lowest weighted squared error below worst is
// written out. If none beats worst, a, b and c are left as given.
void FitParabolaOnGrid(int n, const Extended* X, const Extended* Y, Extended w, const std::vector<Extended>& c_grid,
                       const std::vector<Extended>& b_grid, TParabolaFitRounding rounding, Extended worst, Extended& a,
                       Extended& b, Extended& c) {
  const bool r48 = rounding.Real48Sums;
  auto keep = [r48](Extended x) { return r48 ? R(x) : x; };
  Extended best = worst;
  for (const Extended cc : c_grid) {
    for (const Extended bb : b_grid) {
      Extended num = 0, den = 0, size = 0;
      for (int k = 0; k < n; ++k) {
        num = keep(num + w * (Y[k] - bb * X[k] - cc));
        den = keep(den + w * X[k] * X[k]);
        // Not rounded: it only measures the size of the terms, to judge whether num has cancelled.
        size += w * (std::fabs(Y[k]) + std::fabs(bb * X[k]) + std::fabs(cc));
      }
      // A numerator that cancels to the rounding of the levels is no curvature: the
      // quotient of such noise would put the norm millions of periods away. Otherwise
      // the forecast's quotient over a zero denominator saturates as its reals do; the
      // trend takes no curvature there.
      const bool none = r48 ? std::fabs(num) <= kCancelled * size : den == 0;
      const Extended aa = none ? 0 : keep(num / den);
      Extended E = 0;
      for (int k = 0; k < n; ++k) {
        const Extended r = Y[k] - ParabolaValue(aa, bb, cc, X[k]);
        E = keep(E + w * r * r);
      }
      // Strictly lower, so among equal errors the first in grid order (c outer, b inner) stays.
      if (E < best) {
        best = E;
        a = R(aa);
        b = bb;
        c = cc;
      }
    }
  }
}

// Adapts a point's parabola over positions X in adapted periods and levels Y relative to the norm.
// D becomes the position where the curve reaches the norm, and the return value is the days until
// the level rises a further step. With one or two points, a = 1-b-c keeps the curve at exactly 1
// when t is 1.
Extended FitPointTrend(Extended& a, Extended& b, Extended& c, int n, const Extended* X, const Extended* Y, Extended& D,
                       Extended P, Extended Q) {
  if (n <= 0) return 0;
  Extended T = 0;
  if (n == 1) {
    // Moves the model by a fifth of the miss at the single point.
    const Extended e = R((Y[0] - ParabolaValue(a, b, c, X[0])) * 0.2L);
    c = R(std::clamp(R(c + e), R(0.05L), R(0.5L)));
    b = R(std::clamp(R(b - 0.3L * e), R(-0.05L), R(0.2L)));
    a = R(1 - b - c);
    const Extended t0 = R(ParabolaRoot(a, b, c, Y[0]));
    // The measured position plus the time the curve still needs from the measured level to t=1,
    // e.g. X=0.4 and t0=0.5 give D=0.9.
    D = R(X[0] + 1 - t0);
    const Extended t1 = R(ParabolaRoot(a, b, c, Y[0] + 0.03L));
    // Days for a further 0.03 rise; 3% of the nominal period when either root is missing.
    T = (t0 == 0 || t1 == 0) ? R(0.03L * P) : R((t1 - t0) * P);
    return T;
  }
  if (n == 2) {
    // With two points the curve is fitted to their midpoint and b is the slope from (0, c) to it.
    Extended xm = R((X[0] + X[1]) / 2);
    const Extended ym = R((Y[0] + Y[1]) / 2);
    const Extended e = R((ym - ParabolaValue(a, b, c, xm)) * 0.3L);
    c = R(std::clamp(R(c + e), R(0.05L), R(0.5L)));
    if (xm == 0) xm = R(0.01L);
    b = R(std::clamp(R((ym - c) / xm), R(-0.05L), R(0.2L)));
    a = R(1 - b - c);
    const Extended t0 = R(ParabolaRoot(a, b, c, Y[1]));
    D = R(X[1] + 1 - t0);
    const Extended t1 = R(ParabolaRoot(a, b, c, Y[1] + 0.07L));
    const Extended T1 = (t0 == 0 || t1 == 0) ? R(0.07L * P) : R((t1 - t0) * P);
    // The straight line through both points gives a second estimate; the shorter one wins, unless
    // the line does not rise.
    Extended T2 = R(LineRiseTime(X[0], Y[0], X[1], Y[1], 0.07L) * P);
    if (T2 <= 0) T2 = T1;
    return std::min(T1, T2);
  }
  // Grid search around the machine's model constant.
  const Extended w = Weights()[static_cast<std::size_t>(std::clamp(6 - n, 0, 5))];
  // c is searched within 0.05 of its current value (not below 0.05) in 0.025 steps, and b from
  // -0.025 to 0.2.
  FitParabolaOnGrid(n, X, Y, w, ForecastGrid(std::max(R(c - 0.05L), R(0.05L)), 0.025L, c + 0.05L),
                    ForecastGrid(-0.025L, 0.025L, 0.2L), {true}, kNever, a, b, c);
  if (a < 0) a = 0;
  if (a == 0 && b < 0) b = 0;
  // D stays at the caller's value when the curve never reaches 1.
  if (a != 0) {
    const Extended disc = b * b - 4 * a * (c - 1);
    if (disc > 0) D = R((std::sqrt(disc) - b) / (2 * a));
  } else if (b != 0) {
    D = R((1 - c) / b);
  } else {
    // A flat curve puts the norm one period after the newest position.
    D = R(X[n - 1] + 1);
  }
  // Multiplying by D and Q turns positions into days; T1 falls back to a tenth of the nominal
  // period.
  const Extended t0 = R(ParabolaRoot(a, b, c, Y[n - 1]) * D * Q);
  const Extended t1 = R(ParabolaRoot(a, b, c, Y[n - 1] + 0.07L) * D * Q);
  const Extended T1 = (t0 == 0 || t1 == 0) ? R(0.1L * P) : R(t1 - t0);
  Extended T2 = R(LineRiseTime(X[n - 2], Y[n - 2], X[n - 1], Y[n - 1], 0.1L) * D * Q);
  if (T2 <= 0) T2 = T1;
  // n is at least 3 here, so the older pair exists; T3 takes the smaller of T1 and T2 when that
  // line does not rise.
  Extended T3 = R(LineRiseTime(X[n - 3], Y[n - 3], X[n - 2], Y[n - 2], 0.1L) * D * Q);
  if (T3 <= 0) T3 = std::min(T1, T2);
  return std::min({T1, T2, T3});
}

// --- the forecast --------------------------------------------------------------------

namespace {

// The measurements that take part, newest first, and the day the positions count from.
struct TForecastWindow {
  int Count = 0;
  TDMY Newest{}, Start{};
};

// At most six; back one nominal period from the newest (not before the return from
// repair), or half a period when a measurement lies within that.
TForecastWindow ChooseWindow(TMachineRec& Rm, const std::vector<TZamerRec>& block, std::int32_t P) {
  // Example with P=30 and newest 31 March: W is 1 March and H is 16 March. Given measurements on
  // 31.3, 20.3, 10.3 and 25.2, the scan from the oldest stops at 10.3, which is after W but not
  // after H. That gives Count 3 and Start 10 March. If no measurement qualifies, Count stays as
  // taken and Start stays W.
  TForecastWindow w;
  w.Count = static_cast<int>(std::min<std::size_t>(block.size(), 6));
  w.Start = SplitDateStr(Rm.WindowStart.Get());
  // With no measurements the stored window start is kept.
  if (w.Count == 0) return w;
  w.Newest = SplitDateStr(block[0].Date.Get());
  TDMY W = AddDaysDMY(w.Newest, -static_cast<std::int64_t>(P));
  const TDMY ret = SplitDateStr(Rm.ReturnDate.Get());
  if (CompareDMY(ret, W) > 0) W = ret;
  const TDMY H = AddDaysDMY(w.Newest, -RoundI(static_cast<Extended>(P) * 0.5L));
  w.Start = W;
  for (int k = w.Count; k >= 1; --k) {
    const TDMY d = SplitDateStr(block[static_cast<std::size_t>(k - 1)].Date.Get());
    const bool after_h = CompareDMY(d, H) > 0;
    if (after_h || CompareDMY(d, W) > 0) {
      w.Count = k;
      w.Start = after_h ? H : d;
      break;
    }
  }
  Rm.WindowStart.Set(MakeDateStr(w.Start));
  return w;
}

// Without measurements the group's model holds, one nominal period from the return.
void StartFromGroupModel(TMachineRec& Rm, const TGroupRec& G, std::int32_t P) {
  // The forecast date lies one nominal period after the return date, and the next measurement is
  // due the day after the stored today.
  Rm.ModelA = G.ModelA;
  Rm.ModelB = G.ModelB;
  Rm.ModelC = G.ModelC;
  Rm.WindowStart = Rm.ReturnDate;
  Rm.Period.Set(P);
  Rm.PeriodRatio = ExtendedToReal48(1.0L);
  Rm.ForecastDate.Set(MakeDateStr(AddDaysDMY(SplitDateStr(Rm.ReturnDate.Get()), P)));
  Rm.WorkDaysSinceReturn.Set(0);
  Rm.WorkPercent.Set(0);
  Rm.NextZamerDate.Set(MakeDateStr(AddDaysDMY(SplitDateStr(TodayStored()), 1)));
}

// Positions in adapted periods of working time (idle days left out), oldest first,
// and each point's vector level over its norm.
struct TForecastLevels {
  // Index n-k, so the oldest measurement is at 0 and the newest at n-1.
  std::array<Extended, 6> X{};
  // Indexed by point 1..points (0 unused), then by position.
  std::array<std::array<Extended, 6>, kMaxPoints + 1> Y{};
};

TForecastLevels ForecastLevels(const TMachineRec& Rm, const std::vector<TZamerRec>& block, const TForecastWindow& win,
                               int points, Extended Q) {
  std::array<Extended, kMaxPoints + 1> vnorm{};
  // Each point's norm is its class limit scaled by 1.58.
  for (int i = 1; i <= points; ++i)
    vnorm[static_cast<std::size_t>(i)] =
        R(NormClassLimit(Rm.NormClasses.chars[static_cast<std::size_t>(i - 1)]) * 1.58L);
  TForecastLevels L;
  const int n = win.Count;
  // Idle days between each pair of measurements, from the later one's working percent: a 10-day
  // gap at 70% adds 3. Adding them to older positions leaves only working days between each point
  // and the newest.
  std::int64_t idle = 0;
  for (int k = 1; k <= n; ++k) {
    const TZamerRec& z = block[static_cast<std::size_t>(k - 1)];
    const TDMY dk = SplitDateStr(z.Date.Get());
    const std::size_t at = static_cast<std::size_t>(n - k);
    if (k == 1) {
      L.X[at] = R(DayDistance(dk, win.Start) / Q);
    } else {
      const TZamerRec& later = block[static_cast<std::size_t>(k - 2)];
      const Extended g = DayDistance(dk, SplitDateStr(later.Date.Get()));
      const Extended o = later.OnPercent.Get();
      idle += RoundI(g - g * o / 100);
      L.X[at] = R((DayDistance(dk, win.Start) + idle) / Q);
    }
    for (int i = 1; i <= points; ++i) {
      Extended sq = 0;
      for (int d = 1; d <= kDirections; ++d) {
        const Extended v = Real48ToExtended(z.Value(i, d));
        sq += v * v;
      }
      Extended y = R(std::sqrt(sq) / vnorm[static_cast<std::size_t>(i)]);
      // A zero level becomes 0.1.
      if (y == 0) y = R(0.1L);
      L.Y[static_cast<std::size_t>(i)][at] = y;
    }
  }
  return L;
}

// Each point's adapted model, the position where it reaches the norm and its
// remaining percent; the shortest rise time of the points.
struct TPointFits {
  std::array<Extended, kMaxPoints + 1> A{}, B{}, C{}, D{};
  std::array<bool, kMaxPoints + 1> TakesPart{};
  std::string Percents = std::string(42, ' ');
  Extended MinT = kNever;
};

TPointFits FitPoints(const TMachineRec& Rm, const TGroupRec& G, const TForecastLevels& L, int n, int points, bool alarm,
                     std::int32_t P, Extended Q) {
  const std::string states(Rm.States.chars.data(), kMaxPoints);
  TPointFits f;
  for (int i = 1; i <= points; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    const auto letter = static_cast<std::uint8_t>(states[ui - 1]);
    // A bad point shows "  0", sets the shortest rise to one day and stays out of the forecast
    // average.
    if (letter == kStateBad) {
      f.Percents.replace((ui - 1) * 3, 3, "  0");
      f.MinT = 1;
      continue;
    }
    f.TakesPart[ui] = true;
    Extended a, b, c;
    // With more than two measurements the machine's own model is adapted; otherwise the group's
    // model is.
    if (n > 2) {
      a = Real48ToExtended(Rm.ModelA);
      b = Real48ToExtended(Rm.ModelB);
      c = Real48ToExtended(Rm.ModelC);
    } else {
      a = Real48ToExtended(G.ModelA);
      b = Real48ToExtended(G.ModelB);
      c = Real48ToExtended(G.ModelC);
    }
    Extended D = 1;
    Extended T = FitPointTrend(a, b, c, n, L.X.data(), L.Y[ui].data(), D, P, Q);
    if (T < 1) T = 1;
    // Under alarm MinT is not taken from the fits; RunForecast sets it to 1.
    if (!alarm && T < f.MinT) f.MinT = T;
    Extended pct;
    if (n > 2) {
      // Share of the way to the norm still left, e.g. D=1.2 and newest position 0.9 give 25.
      pct = a == 0 ? 99 : R((D - L.X[static_cast<std::size_t>(n - 1)]) / D * 100);
    } else {
      const Extended s = b * b - 4 * a * (c - L.Y[ui][static_cast<std::size_t>(n - 1)]);
      if (s >= 0) {
        if (a == 0) a = R(0.01L);
        pct = R((1 - (std::sqrt(s) - b) / (2 * a)) * 100);
      } else {
        pct = 99;
      }
    }
    if (std::isnan(pct)) pct = 0;
    // The percent is clamped to 0..100 and rounded; a good or acceptable point never shows 0.
    std::int64_t whole = RoundI(std::clamp(pct, Extended(0), Extended(100)));
    if ((letter == kStateGood || letter == kStateAcceptable) && whole < 1) whole = 1;
    // Each point takes three characters starting at (i-1)*3.
    f.Percents.replace((ui - 1) * 3, 3, IntToStrWidth(static_cast<std::int32_t>(whole), 3));
    f.A[ui] = a;
    f.B[ui] = b;
    f.C[ui] = c;
    f.D[ui] = D;
  }
  return f;
}

// The forecast from the (up to) four points nearest the norm, the nearest weighing
// most, within a day after the newest and two and a half nominal periods; the
// machine's model becomes their mean.
void SetForecastDate(TMachineRec& Rm, const TPointFits& f, const TForecastWindow& win, int points, std::int32_t P,
                     Extended Q) {
  // Each round picks the unpicked point that takes part and has the smallest D. The first sets Tf,
  // and later ones pull Tf towards their D by 15%, 10% and 5%, but only with more than two
  // measurements. D values 1.0, 1.2 and 1.4 give 1.0+0.03+0.04 = 1.07.
  std::array<bool, kMaxPoints + 1> taken{};
  int count = 0;
  Extended Tf = 0, D1 = 0, sa = 0, sb = 0, sc = 0;
  static constexpr Extended kShare[4] = {0, 0.15L, 0.10L, 0.05L};
  for (int round = 0; round < std::min(points, 4); ++round) {
    int pick = 0;
    for (int i = 1; i <= points; ++i)
      if (f.TakesPart[static_cast<std::size_t>(i)] && !taken[static_cast<std::size_t>(i)] &&
          (pick == 0 || f.D[static_cast<std::size_t>(i)] < f.D[static_cast<std::size_t>(pick)]))
        pick = i;
    if (pick == 0) break;
    const auto up = static_cast<std::size_t>(pick);
    taken[up] = true;
    if (count == 0) {
      Tf = f.D[up];
      D1 = f.D[up];
    } else if (win.Count > 2) {
      Tf = R(Tf + (f.D[up] - D1) * kShare[count]);
    }
    sa = R(sa + f.A[up]);
    sb = R(sb + f.B[up]);
    sc = R(sc + f.C[up]);
    ++count;
  }
  // With no point taking part, the forecast date, period and model stay as they were.
  if (count == 0) return;
  sa = R(sa / count);
  sb = R(sb / count);
  sc = R(sc / count);
  const TDMY first = AddDaysDMY(win.Newest, 1);
  const TDMY last = AddDaysDMY(win.Newest, RoundI(2.5L * P));
  // A day count far past the cap never reaches the calendar, which refuses far shifts.
  const std::int64_t days = RoundI(Tf * Q);
  // A count more than a year past the last allowed day goes straight to that day.
  TDMY F = days > DayDistance(last, win.Start) + 366 ? last : AddDaysDMY(win.Start, days);
  // Keeps the date after the newest measurement and no later than two and a half nominal periods.
  if (CompareDMY(F, win.Newest) <= 0) F = first;
  if (CompareDMY(F, last) >= 0) F = last;
  Rm.Period.Set(DayDistance(F, win.Start));
  // Counting the period out again can land a day off, the calendar's day counts
  // and its months knowing leap days differently: the date stays within its bounds.
  TDMY forecast = AddDaysDMY(win.Start, Rm.Period.Get());
  if (CompareDMY(forecast, first) < 0) forecast = first;
  if (CompareDMY(forecast, last) > 0) forecast = last;
  Rm.ForecastDate.Set(MakeDateStr(forecast));
  Rm.PeriodRatio = ExtendedToReal48(static_cast<Extended>(Rm.Period.Get()) / P);
  // A zero mean curvature is stored as 0.1.
  Rm.ModelA = ExtendedToReal48(sa == 0 ? 0.1L : sa);
  Rm.ModelB = ExtendedToReal48(sb);
  Rm.ModelC = ExtendedToReal48(sc);
}

}  // namespace

TDMY NextZamerDay(const TDMY& newest, Extended rise, std::int32_t nominal_period) {
  // The last day whose date text reads back as itself: past it the two-digit year
  // names the wrong century.
  static constexpr TDMY kLastStorable{31, 12, 2069};
  // A refused shift returns newest itself, which fails the "after" test.
  auto after = [&](std::int64_t days, TDMY& day) {
    // A count the calendar cannot add leaves the newest date.
    day = AddDaysDMY(newest, days);
    return CompareDMY(day, newest) > 0 && CompareDMY(day, kLastStorable) <= 0;
  };
  TDMY day;
  // Tries newest plus the rise time, then newest plus two and a half periods, then the next day;
  // each shift is at least one day.
  if (after(std::max<std::int64_t>(RoundI(rise), 1), day)) return day;
  if (after(std::max<std::int64_t>(RoundI(2.5L * nominal_period), 1), day)) return day;
  return AddDaysDMY(newest, 1);
}

void RunForecast(const std::vector<TZamerRec>& block) {
  TMachineRec* rec = ForecastContext.Rec;
  if (!rec) return;
  TMachineRec& Rm = *rec;
  const TGroupRec& G = ForecastContext.Group;
  // Any point in the bad state puts the machine in alarm.
  const bool alarm = Rm.States.Get().find(static_cast<char>(kStateBad)) != std::string::npos;
  if (Rm.Period.Get() == 0) Rm.Period.Set(G.NominalPeriod.Get());
  // Every division by the nominal period comes after its fallback.
  if (Rm.NominalPeriod.Get() == 0) Rm.NominalPeriod.Set(G.NominalPeriod.Get());
  const std::int32_t P = Rm.NominalPeriod.Get();

  const TForecastWindow win = ChooseWindow(Rm, block, P);
  if (win.Count == 0) {
    StartFromGroupModel(Rm, G, P);
    return;
  }

  // Caps the adapted period, e.g. P=30 allows at most 75 days.
  if (Rm.Period.Get() > 2.5L * P) Rm.Period.Set(static_cast<std::int32_t>(RoundI(2.5L * P)));
  const Extended Q = Rm.Period.Get();
  // The point count from the scheme is kept within 0..kMaxPoints.
  const int points = std::clamp(ReadPointCount(ForecastContext.Scheme0), 0, kMaxPoints);
  const TPointFits fits = FitPoints(Rm, G, ForecastLevels(Rm, block, win, points, Q), win.Count, points, alarm, P, Q);
  Rm.PointPercents.Set(fits.Percents);

  Extended minT = fits.MinT;
  if (alarm) {
    // A point past its norm: due the day after the newest measurement.
    const TDMY f = AddDaysDMY(win.Newest, 1);
    Rm.ForecastDate.Set(MakeDateStr(f));
    Rm.Period.Set(DayDistance(f, win.Start));
    Rm.PeriodRatio = ExtendedToReal48(static_cast<Extended>(Rm.Period.Get()) / P);
    minT = 1;
  } else {
    SetForecastDate(Rm, fits, win, points, P, Q);
  }
  if (RoundI(minT) < 1) minT = 1;
  Rm.NextZamerDate.Set(MakeDateStr(NextZamerDay(win.Newest, minT, P)));
}

// Makes the repair date the return date and window start. It fills StartDate only when it is
// blank, makes the next measurement due today, blanks the forecast and sets every point to good.
void ResetAfterRemont(TMachineRec& r, const TRemontRec& repair) {
  const std::string date = repair.Date.Get();
  r.WorkDaysSinceReturn.Set(0);
  r.WorkPercent.Set(100);
  r.ReturnDate.Set(date);
  r.WindowStart.Set(date);
  if (IsBlankDateText(r.StartDate.Get())) r.StartDate.Set(date);
  r.NextZamerDate.Set(TodayStored());
  r.ForecastDate.Set(kBlankDate);
  r.States.Set(std::string(kMaxPoints, static_cast<char>(kStateGood)));
  r.PointPercents.Set(kFullPointPercents);
  r.PeriodRatio = ExtendedToReal48(1.0L);
}

}  // namespace tarnel
