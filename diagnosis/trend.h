#pragma once
// The vibration trend of a machine unit: a quadratic level(t) = a t^2 + b t + c per
// point and parameter over the newest measurements since the last repair (t in
// nominal periods from the base date), and the times at which it reaches the norm
// and 0.625 of it.
#include <array>
#include <cstdint>
#include <vector>

#include "plantdb/tpf_records.h"
#include "platform/real48.h"

namespace tarnel {

class TAgregat;
class TZamer;

constexpr int kTrendParams = 4;  // V, P, O over the norm; magnitude over 1.58 norms
constexpr int kTrendMaxZamers = 6;
constexpr Extended kTrendNever = 2147483647;  // a level that is never reached

struct TTrendFit {
  using TPerPoint = std::array<std::array<Extended, kTrendParams + 1>, kMaxPoints + 1>;  // [1..14][1..4]

  std::array<Extended, kTrendMaxZamers> Weights{};     // set by the holder, none 0
  std::array<std::int32_t, kTrendMaxZamers> Days{};    // offsets from the base date, oldest first
  TPerPoint CoefB{}, CoefC{}, CoefA{}, T1{}, T0625{};  // 48-bit values
};

// The measurements of the trend, newest first (2 to 6), or empty when fewer than two
// qualify. Writes the machine's forecast window start (the base date).
std::vector<TZamer*> SelectTrendZamers(TAgregat& machine);

// The nominal period of the machine in days, else its group's; 0 when neither has
// one (no fit can be made then).
std::int32_t TrendPeriod(const TAgregat& machine);

// Fills Days and, for three or more measurements, the fit; may set the machine's
// forecast period from its group. False when the fit arrays were left as they were:
// fewer than three measurements, or neither the machine nor its group gives a
// nominal period of at least one day.
bool CalcTrend(TAgregat& machine, const std::vector<TZamer*>& zamers, TTrendFit& fit);

// The grid of the trend search: starting at from, steps rounded to 48-bit reals,
// while the value stays at most the limit (compared in extended precision).
std::vector<Extended> TrendGrid(Extended from, Extended step, Extended limit);

}  // namespace tarnel
