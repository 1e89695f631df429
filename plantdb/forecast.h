#pragma once
// The forecast unit: its own small calendar of date texts and (day, month, year)
// triples, the vibration growth model of each measuring point of a machine unit, the
// forecast written into the machine's passport, and the reset after a repair.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plantdb/ref_tables.h"
#include "plantdb/tpf_records.h"
#include "platform/real48.h"

namespace tarnel {

// Filled by TAgregat::RecalcState before each forecast.
struct TForecastContext {
  TMachineRec* Rec = nullptr;
  std::string Scheme0;  // first scheme string of the machine type
  TGroupRec Group{};    // copy of the type group's record
};
extern TForecastContext ForecastContext;

// The forecast over the newest current main sections (at most 6, newest first); it
// writes the machine record of the context. The hook lets tests watch the calls;
// a null hook puts the forecast itself back.
using TCalcForecastFn = void (*)(const std::vector<TZamerRec>& newest_first);
void SetCalcForecast(TCalcForecastFn fn);
void CalcForecast(const std::vector<TZamerRec>& newest_first);
// The forecast itself, whatever hook is set.
void RunForecast(const std::vector<TZamerRec>& newest_first);

// --- the calendar ---------------------------------------------------------------
// Day numbers count 365 days a year plus one day per year div 4, February always
// has 28 days; the year of a date text comes from characters 3-4 only (70..99 19xx,
// else 20xx).
struct TDMY {
  int Day = 0, Month = 0, Year = 0;
  friend bool operator==(const TDMY&, const TDMY&) = default;
};

std::string MakeDateStr(int day, int month, int year, std::size_t width = 8);
void SplitDateStr(std::string_view date, int& day, int& month, int& year);
TDMY SplitDateStr(std::string_view date);
std::string MakeDateStr(const TDMY& t);
int CompareDMY(const TDMY& a, const TDMY& b);
// A display date of two-digit fields in the order of the language's short format.
std::string EditDateToDateStr(std::string_view display, std::size_t width = 8);
TDMY SplitEditDate(std::string_view display);
std::int32_t DayNumber(int d, int m, int y);
std::int32_t DayDistance(int d1, int m1, int y1, int d2, int m2, int y2);
std::int32_t DayDistance(const TDMY& a, const TDMY& b);
std::uint16_t DateStrDayDistance(std::string_view a, std::string_view b);
// The triple n days later (n may be negative), counted in the 365-day month table
// with one extra day per four years moved (29 February counts as 1 March). It is not
// the inverse of DayDistance: across the years they may differ by a day. A result
// outside the years 0..9999 leaves the triple unchanged.
void AddDaysDMY(int& day, int& month, int& year, std::int64_t n);
TDMY AddDaysDMY(TDMY t, std::int64_t n);
// The next measurement: the rise (rounded, at least a day) after the newest; where that
// date would not read back as itself, round(2.5 x nominal period) after it.
TDMY NextZamerDay(const TDMY& newest, Extended rise, std::int32_t nominal_period);

// --- the growth model -------------------------------------------------------------
// (sqrt(b^2 - 4a(c - level)) - b) / 2a; 0 when a = 0 or the discriminant is negative.
Extended ParabolaRoot(Extended a, Extended b, Extended c, Extended level);
// delta / k with k the slope from (x1, y1) to (x2, y2); a zero run or slope counts 0.01.
Extended LineRiseTime(Extended x1, Extended y1, Extended x2, Extended y2, Extended delta);
// One point's model adapted to its n levels Y at positions X (chronological); D the
// position at which it reaches the norm. P the nominal period, Q the adapted one.
// Returns the days in which the level grows by a set step.
Extended FitPointTrend(Extended& a, Extended& b, Extended& c, int n, const Extended* X, const Extended* Y, Extended& D,
                       Extended P, Extended Q);
// The values of a grid axis: from, then steps rounded to 48-bit reals while the value
// stays at most the limit in extended precision.
std::vector<Extended> ForecastGrid(Extended from, Extended step, Extended limit);

// The least-squares parabola a t^2 + b t + c through n levels Y at times X, each of
// weight w, searched over c on c_grid and b on b_grid (c outer) with a solved for each
// pair; the pair of the least weighted squared error is kept, ties keeping the
// earlier, and a, b, c stay as given when no pair's error is below `worst`. The
// stored a is a 48-bit real.
struct TParabolaFitRounding {
  // Each sum and the quotient kept as 48-bit reals, and a numerator cancelled to
  // their rounding taken as no curvature (the forecast); otherwise the sums are kept
  // in full and only the stored a is rounded (the trend).
  bool Real48Sums = true;
};
void FitParabolaOnGrid(int n, const Extended* X, const Extended* Y, Extended w, const std::vector<Extended>& c_grid,
                       const std::vector<Extended>& b_grid, TParabolaFitRounding rounding, Extended worst, Extended& a,
                       Extended& b, Extended& c);

// The passport after a repair: all good, the operating period starting at its date.
void ResetAfterRemont(TMachineRec& r, const TRemontRec& repair);

}  // namespace tarnel
