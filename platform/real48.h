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
inline Extended FromBits(TExtendedBits bits) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &bits.Mantissa, 8);
  raw[8] = static_cast<unsigned char>(bits.SignExp & 0xFF);
  raw[9] = static_cast<unsigned char>((bits.SignExp >> 8) & 0xFF);
  Extended v;
  std::memcpy(&v, raw, sizeof v);
  return v;
}

// Inline: the rating of repairs and the states of machines decode dozens a record.
inline Extended Real48ToExtended(const TReal48& r) {
  static_assert(std::numeric_limits<Extended>::digits == 64, "x87 80-bit Extended expected");
  if (r.b[0] == 0) return 0.0L;
  std::uint64_t frac = 0;
  std::memcpy(&frac, &r.b[1], 5);  // bytes 1..5, little-endian as the x87 host is
  const unsigned negative = (frac >> 39) & 1;
  frac &= (std::uint64_t{1} << 39) - 1;
  // The 80-bit value built directly: the 40 significant bits with the leading one
  // explicit at the top, the exponent rebased from 129 to 16383.
  return FromBits(
      {((std::uint64_t{1} << 39) | frac) << 24, (negative << 15) | static_cast<unsigned>(r.b[0] - 129 + 16383)});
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
