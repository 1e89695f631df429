#pragma once
// The grade of a vibration level against its norm, from their ratio: good below
// 0.625 of the norm, acceptable from there below the norm, bad from the norm on. The
// one home of these thresholds: the states of measurements, machines and repairs,
// the lamps, the trend's forecast and every report grade through it. Beside it the
// band of a foundation point's level against its machine's.
#include <cstdint>

#include "platform/real48.h"

namespace tarnel {

// Where acceptable begins, as a share of the norm; bad begins at the norm itself.
constexpr Extended kAcceptableShare = 0.625L;

enum TNormGrade : std::uint8_t { ngGood = 1, ngAcceptable = 2, ngBad = 3 };

// Which grade a ratio exactly on a threshold takes, and one that is no number (0 / 0,
// a level without a norm). Some reports count a ratio on a threshold in the grade
// below it.
struct TGradeRule {
  bool ShareIsAcceptable = true;  // exactly 0.625: acceptable, else good
  bool NormIsBad = true;          // exactly 1: bad, else acceptable
  TNormGrade NotANumber = ngBad;
};
// Thresholds in the grade above; what is no number is good, as counting up from good
// leaves it.
constexpr TGradeRule kGradeUpFromGood{true, true, ngGood};
// Both thresholds in the grade below ("at most").
constexpr TGradeRule kGradeAtMost{false, false, ngBad};

constexpr TNormGrade NormGrade(Extended ratio, TGradeRule rule = {}) {
  if (ratio != ratio) return rule.NotANumber;
  if (rule.NormIsBad ? ratio >= 1 : ratio > 1) return ngBad;
  if (rule.ShareIsAcceptable ? ratio >= kAcceptableShare : ratio > kAcceptableShare) return ngAcceptable;
  return ngGood;
}

// A foundation point's vibration over its machine's: within the norm below 1, raised
// below the top of the band (the square root of 2, as the tables give it), then
// unacceptable; what is no number is unacceptable. The foundation window compares
// 48-bit reals, and gives the top rounded so.
constexpr Extended kRatioBandTop = 1.4142L;
constexpr TNormGrade RatioBandGrade(Extended ratio, Extended top = kRatioBandTop) {
  return ratio < 1 ? ngGood : ratio < top ? ngAcceptable : ngBad;
}

}  // namespace tarnel
