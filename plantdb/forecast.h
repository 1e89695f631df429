#pragma once
// What the machine unit's recalculation needs of the forecast unit: its context, its
// calendar of date texts, the reset after a repair and the forecast itself, which is
// bound through a hook.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ref_tables.h"
#include "tpf_records.h"

namespace tarnel {

// Filled by TAgregat::RecalcState before each forecast.
struct TForecastContext {
  TMachineRec* Rec = nullptr;
  std::string Scheme0;  // first scheme string of the machine type
  TGroupRec Group{};    // copy of the type group's record
};
extern TForecastContext ForecastContext;

// The forecast over the newest current main sections (at most 6, newest first); it
// writes the machine record of the context. Until the forecast is bound nothing runs.
using TCalcForecastFn = void (*)(const std::vector<TZamerRec>& newest_first);
void SetCalcForecast(TCalcForecastFn fn);
void CalcForecast(const std::vector<TZamerRec>& newest_first);

// The forecast calendar: the year from characters 3-4 (70..99 19xx, else 20xx),
// February always 28 days, leap days only through year div 4.
void SplitDateStr(std::string_view date, int& day, int& month, int& year);
std::int32_t DayDistance(int d1, int m1, int y1, int d2, int m2, int y2);
std::uint16_t DateStrDayDistance(std::string_view a, std::string_view b);

// The passport after a repair: all good, the operating period starting at its date.
void ResetAfterRemont(TMachineRec& r, const TRemontRec& repair);

}  // namespace tarnel
