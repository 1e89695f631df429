#pragma once
// Parameter codes of the parameter graphs and their short names, and the
// least-squares parabola of the efficiency graphs.
//
// Code bits 0-1 direction (1 V, 2 P, 3 O, 0 none), bits 2-5 the number n (a point
// 1..14 or a fixed parameter 1..11), bits 6-9 the kind: 64 main section, 128 bearing
// temperature, 192 fixed parameter, 256 foundation section, 512 third section, 768
// the date. -1 is no parameter.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/real48.h"

namespace tarnel {

constexpr std::int32_t kParamNone = -1;
constexpr std::int32_t kParamMain = 64;
constexpr std::int32_t kParamBearingTemp = 128;
constexpr std::int32_t kParamFixed = 192;
constexpr std::int32_t kParamSecond = 256;
constexpr std::int32_t kParamThird = 512;
constexpr std::int32_t kParamTime = 768;
constexpr std::int32_t kParamKindMask = 0x3C0;
constexpr int kFixedParams = 11;

// The short name of a code is made of language texts: the first characters of 20/21,
// 20/66 and 20/67 for the three sections, the direction suffixes 20/61..20/63 and the
// fixed-parameter names 20/50..20/60. Both give the "unknown" answer (-1, an empty
// name) when a context object is given.
std::int32_t ParamNameToCode(const void* context, std::int32_t spare, const std::string& name);
std::string ParamCodeToName(const void* context, std::int32_t code);

// A fit or another computation that cannot be done: language text 1/36, help
// context 56.
class TMathError : public std::runtime_error {
 public:
  TMathError();
  std::int32_t HelpContext() const { return 56; }
};

using TMatrix3 = std::array<std::array<Extended, 3>, 3>;  // 48-bit values, [row][column]
using TVector3 = std::array<Extended, 3>;

// c0, c1, c2 of y = c0 + c1 x + c2 x^2 (48-bit values).
struct TFitResult {
  Extended C0 = 0, C1 = 0, C2 = 0;
};

// The least-squares parabola through the points (two points: the straight line);
// TMathError when it cannot be solved.
TFitResult FitQuadratic(const std::vector<Extended>& y, const std::vector<Extended>& x);
// x^p for p = 0..4.
Extended RealPower(Extended x, int p);
Extended Determinant3(const TMatrix3& m);
// The matrix with column j (1..3) replaced by the vector.
TMatrix3 ReplaceMatrixColumn(const TMatrix3& m, const TVector3& v, int j);
TFitResult SolveByCramer(const TMatrix3& m, const TVector3& b);

}  // namespace tarnel
