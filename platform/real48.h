#pragma once
// Turbo Pascal's 6-byte real: byte 0 the exponent biased by 129 (0 means zero),
// bytes 1..5 the 39-bit fraction below an implicit leading 1, little-endian, with the
// sign in the top bit of byte 5. Every value decodes exactly into a long double
// (Delphi's 80-bit Extended).
#include <array>
#include <cstdint>

namespace tarnel {

using Extended = long double;

struct TReal48 {
  std::array<std::uint8_t, 6> b{};

  friend bool operator==(const TReal48&, const TReal48&) = default;
};
static_assert(sizeof(TReal48) == 6);

Extended Real48ToExtended(const TReal48& r);
// Rounds to the nearest 6-byte real, halves to even. Magnitudes below the smallest
// normal value round to zero or to it, whichever is nearer; magnitudes beyond the
// largest, infinities included, saturate to the largest (the original raised an
// overflow there); NaN becomes zero.
TReal48 ExtendedToReal48(Extended x);

// The value rounded to what a 6-byte real can hold: the form in which computations
// that store their results see them again.
inline Extended RoundToReal48(Extended x) { return Real48ToExtended(ExtendedToReal48(x)); }

}  // namespace tarnel
