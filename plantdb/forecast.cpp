#include "forecast.h"

#include <cstdlib>

#include "agregat.h"
#include "date_key.h"
#include "lang_texts.h"

namespace tarnel {

TForecastContext ForecastContext;

namespace {

TCalcForecastFn g_forecast = nullptr;

constexpr int kMonthStart[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int Digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n && i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

std::int32_t DayNumber(int d, int m, int y) {
  const int month = m >= 1 && m <= 12 ? m : 1;
  return kMonthStart[month] + d + 365 * y + y / 4;
}

}  // namespace

void SetCalcForecast(TCalcForecastFn fn) { g_forecast = fn; }

void CalcForecast(const std::vector<TZamerRec>& newest_first) {
  if (g_forecast) g_forecast(newest_first);
}

void SplitDateStr(std::string_view date, int& day, int& month, int& year) {
  day = Digits(date, 6, 2);
  month = Digits(date, 4, 2);
  const int yy = Digits(date, 2, 2);
  year = yy >= 70 ? 1900 + yy : 2000 + yy;
}

std::int32_t DayDistance(int d1, int m1, int y1, int d2, int m2, int y2) {
  return std::abs(DayNumber(d1, m1, y1) - DayNumber(d2, m2, y2));
}

std::uint16_t DateStrDayDistance(std::string_view a, std::string_view b) {
  int d1, m1, y1, d2, m2, y2;
  SplitDateStr(a, d1, m1, y1);
  SplitDateStr(b, d2, m2, y2);
  return static_cast<std::uint16_t>(DayDistance(d1, m1, y1, d2, m2, y2));
}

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
