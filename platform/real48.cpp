#include "platform/real48.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tarnel {

TReal48 ExtendedToReal48(Extended x) {
  static_assert(std::numeric_limits<Extended>::digits == 64, "x87 80-bit Extended expected");
  TReal48 r;
  if (std::isnan(x)) return r;
  const auto [m, se] = BitsOf(x);
  const bool negative = se & 0x8000;
  int exp = static_cast<int>(se & 0x7FFF) - 16383 + 129;  // exponent byte for 1.f * 2^(e - 129)
  if (m == 0 || (se & 0x7FFF) == 0) return r;             // zero and Extended denormals (far below range)
  std::uint64_t mant;
  if ((se & 0x7FFF) == 0x7FFF) {
    exp = 256;  // infinity: saturates below
    mant = 0;
  } else {
    // Keep 40 significant bits, rounding the 24 dropped ones to nearest, halves to even.
    const std::uint64_t dropped = m & 0xFFFFFF;
    mant = m >> 24;
    if (dropped > 0x800000 || (dropped == 0x800000 && (mant & 1))) ++mant;
    if (mant >> 40) {
      mant >>= 1;
      ++exp;
    }
  }
  if (exp < 1) {
    // Below the smallest 2^-128: zero or the smallest, whichever is nearer.
    const Extended smallest = std::ldexp(1.0L, -128);
    if (std::fabs(x) * 2 <= smallest) return r;
    mant = std::uint64_t{1} << 39;
    exp = 1;
  } else if (exp > 255) {
    mant = (std::uint64_t{1} << 40) - 1;
    exp = 255;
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

Extended RoundToReal48Edge(Extended x) { return Real48ToExtended(ExtendedToReal48(x)); }

}  // namespace tarnel
