#include "real48.h"

#include <cmath>

namespace tarnel {

Extended Real48ToExtended(const TReal48& r) {
  if (r.b[0] == 0) return 0.0L;
  std::uint64_t frac = 0;
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | r.b[i];
  const bool negative = (frac >> 39) & 1;
  frac &= (std::uint64_t{1} << 39) - 1;
  const std::uint64_t mant = (std::uint64_t{1} << 39) | frac;  // 40 significant bits, exact in long double
  const Extended v = std::ldexp(static_cast<Extended>(mant), static_cast<int>(r.b[0]) - 129 - 39);
  return negative ? -v : v;
}

TReal48 ExtendedToReal48(Extended x) {
  TReal48 r;
  if (std::isnan(x) || x == 0.0L) return r;
  const bool negative = std::signbit(x);
  Extended ax = std::fabs(x);
  std::uint64_t mant;
  int exp;
  if (std::isinf(ax)) {
    mant = (std::uint64_t{1} << 40) - 1;
    exp = 255;
  } else {
    int e2;
    const Extended m = std::frexp(ax, &e2);  // ax = m * 2^e2, m in [0.5, 1)
    // 40 significant bits; nearbyint rounds halves to even in the default mode.
    Extended scaled = std::nearbyint(std::ldexp(m, 40));
    exp = e2 + 128;
    if (scaled >= std::ldexp(1.0L, 40)) {
      scaled = std::ldexp(scaled, -1);
      ++exp;
    }
    mant = static_cast<std::uint64_t>(scaled);
    if (exp < 1) {
      // Below the smallest normal 2^-128: zero or the smallest, whichever is nearer.
      const Extended smallest = std::ldexp(1.0L, -128);
      if (ax * 2 <= smallest) return r;  // the half-way point goes to zero (even)
      mant = std::uint64_t{1} << 39;
      exp = 1;
    } else if (exp > 255) {
      mant = (std::uint64_t{1} << 40) - 1;
      exp = 255;
    }
  }
  std::uint64_t frac = mant & ((std::uint64_t{1} << 39) - 1);
  if (negative) frac |= std::uint64_t{1} << 39;
  r.b[0] = static_cast<std::uint8_t>(exp);
  for (int i = 1; i <= 5; ++i) {
    r.b[i] = static_cast<std::uint8_t>(frac & 0xFF);
    frac >>= 8;
  }
  return r;
}

}  // namespace tarnel
