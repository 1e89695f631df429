#pragma once
// Turbo Pascal's 6-byte real: byte 0 the exponent biased by 129 (0 means zero),
// bytes 1..5 the 39-bit fraction below an implicit leading 1, little-endian, with the
// sign in the top bit of byte 5. Every value decodes exactly into a long double
// (Delphi's 80-bit Extended).
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tarnel {

using Extended = long double;

struct TReal48 {
  std::array<std::uint8_t, 6> b{};

  friend bool operator==(const TReal48&, const TReal48&) = default;
};
static_assert(sizeof(TReal48) == 6);

// The 80-bit layout of an Extended: a 64-bit significand with its leading bit
// explicit, then the sign and a 15-bit exponent biased by 16383.
struct TExtendedBits {
  std::uint64_t Mantissa = 0;
  unsigned SignExp = 0;
};
inline TExtendedBits BitsOf(Extended x) {
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &x, sizeof x);
  TExtendedBits b;
  std::memcpy(&b.Mantissa, raw, 8);
  b.SignExp = raw[8] | (raw[9] << 8);
  return b;
}

// 2^(e - 168) for each exponent byte e: the scale of a 40-bit significand taken as an
// integer. Every one of them is a double.
inline constexpr auto kReal48Scale = [] {
  std::array<double, 256> scale{};
  double p = 1;
  for (int i = 0; i < 168; ++i) p /= 2;
  for (double& s : scale) {
    s = p;
    p *= 2;
  }
  return scale;
}();

// Inline: the rating of repairs and the states of machines decode dozens a record.
// The significand as an integer, converted and scaled by a power of two: both steps
// are exact, and neither goes through a value pieced together in memory, which the
// processor could only read back once the pieces were written out.
// The 40-bit significand of a nonzero value, its leading bit set, as an integer.
inline std::int64_t Real48Significand(const TReal48& r) {
  std::uint32_t low;
  std::memcpy(&low, &r.b[1], 4);  // bytes 1..4, little-endian as the x87 host is
  return static_cast<std::int64_t>(low | (std::uint64_t{r.b[5] & 0x7Fu} << 32) | (std::uint64_t{1} << 39));
}
inline Extended Real48ToExtended(const TReal48& r) {
  static_assert(std::numeric_limits<Extended>::digits == 64, "x87 80-bit Extended expected");
  if (r.b[0] == 0) return 0.0L;
  const Extended magnitude = static_cast<Extended>(Real48Significand(r)) * kReal48Scale[r.b[0]];
  return (r.b[5] & 0x80) ? -magnitude : magnitude;
}
// The same value as a double, as exact: 40 significant bits and exponents of 2^-128 to
// 2^127 are a double's. Values compared without x87 arithmetic, where no more is done.
inline double Real48ToDouble(const TReal48& r) {
  if (r.b[0] == 0) return 0.0;
  const double magnitude = static_cast<double>(Real48Significand(r)) * kReal48Scale[r.b[0]];
  return (r.b[5] & 0x80) ? -magnitude : magnitude;
}
// Rounds to the nearest 6-byte real, halves to even. Magnitudes below the smallest
// normal value round to zero or to it, whichever is nearer; magnitudes beyond the
// largest, infinities included, saturate to the largest (the original raised an
// overflow there); NaN becomes zero.
TReal48 ExtendedToReal48(Extended x);

// The value rounded to what a 6-byte real can hold: the form in which computations
// that store their results see them again.
Extended RoundToReal48Edge(Extended x);  // the range's edges and NaN
inline Extended RoundToReal48(Extended x) {
  // Inside the range: the 64-bit significand split after its 40 top bits (Veltkamp),
  // which rounds to nearest, halves to even, as the conversion both ways does.
  if (x == 0) return 0.0L;  // a 6-byte zero has no sign
  const Extended a = x < 0 ? -x : x;
  if (!(a >= 0x1p-127L && a < 0x1p126L)) return RoundToReal48Edge(x);
  const Extended g = x * 16777217.0L;  // 2^24 + 1
  const Extended d = x - g;
  return g + d;
}

}  // namespace tarnel
