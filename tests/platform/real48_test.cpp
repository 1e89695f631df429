/*
 * Tests conversion between the six-byte Pascal real and the 80-bit extended. Byte 0 is the
 * exponent biased by 129, and 0 means zero. Bytes 1 to 5 hold a 39-bit fraction, low byte first,
 * below a hidden leading one, with the sign in the top bit of byte 5. Vectors from the Pascal
 * runtime check decoding and encoding, and hand-made cases pin the range edges. Random sweeps
 * check round-to-nearest with ties to even, and check that RoundToReal48 and Real48ToDouble agree
 * with the arithmetic forms.
 */
#include "platform/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/platform/test_data.h"

namespace tarnel {
namespace {

TReal48 FromBytes(std::initializer_list<int> b) {
  TReal48 r;
  int i = 0;
  for (int v : b) r.b[i++] = static_cast<std::uint8_t>(v);
  return r;
}

struct Vector {
  TReal48 r;
  long double value;
};

// An R48 line holds six hex bytes and then the hex bits of the decoded extended value.
std::vector<Vector> PascalVectors() {
  std::vector<Vector> v;
  for (const auto& line : testdata::Lines("platform/data/delphi_rtl.txt")) {
    const auto p = testdata::Split(line);
    if (p[0] != "R48") continue;
    Vector x;
    for (int i = 0; i < 6; ++i) x.r.b[i] = static_cast<std::uint8_t>(std::stoi(p[1 + i], nullptr, 16));
    x.value = testdata::ExtendedFromHex(p[7]);
    v.push_back(x);
  }
  return v;
}

TEST(Real48, DecodesLikeThePascalRuntime) {
  const auto vectors = PascalVectors();
  ASSERT_GT(vectors.size(), 200u);
  // Exact equality holds because the 40 significant bits fit in the extended's 64-bit mantissa.
  for (const auto& v : vectors) EXPECT_EQ(Real48ToExtended(v.r), v.value);
}

TEST(Real48, PatternClasses) {
  struct Case {
    TReal48 r;
    long double value;
  } cases[] = {
      {FromBytes({0, 0, 0, 0, 0, 0}), 0.0L},
      {FromBytes({0, 0x12, 0x34, 0x56, 0x78, 0x9A}), 0.0L},  // exponent 0 is zero whatever follows
      {FromBytes({0x81, 0, 0, 0, 0, 0}), 1.0L},
      {FromBytes({0x81, 0, 0, 0, 0, 0x80}), -1.0L},
      {FromBytes({0x80, 0, 0, 0, 0, 0}), 0.5L},
      {FromBytes({0x82, 0, 0, 0, 0, 0x40}), 3.0L},
      {FromBytes({0x01, 0, 0, 0, 0, 0}), std::ldexp(1.0L, -128)},                                        // smallest
      {FromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), std::ldexp(2.0L - std::ldexp(1.0L, -39), 126)},  // largest
      {FromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), -std::ldexp(2.0L - std::ldexp(1.0L, -39), 126)},
  };
  for (const auto& c : cases) EXPECT_EQ(Real48ToExtended(c.r), c.value);
}

TEST(Real48, EncodesExactValuesToTheirBytes) {
  EXPECT_EQ(ExtendedToReal48(1.0L), FromBytes({0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ExtendedToReal48(-1.0L), FromBytes({0x81, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(ExtendedToReal48(0.0L), FromBytes({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ExtendedToReal48(-0.0L), FromBytes({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ExtendedToReal48(3.0L), FromBytes({0x82, 0, 0, 0, 0, 0x40}));
  // Patterns with exponent byte 0 are skipped: all of them decode to zero, and zero encodes to
  // all-zero bytes.
  for (const auto& v : PascalVectors())
    if (v.r.b[0] != 0) {
      EXPECT_EQ(ExtendedToReal48(v.value), v.r);
    }
}

TEST(Real48, RoundsToNearestWithHalvesToEven) {
  // Values in [1, 2) are spaced 2^-39 apart, one step per fraction bit.
  const long double ulp = std::ldexp(1.0L, -39);                                      // spacing of values in [1, 2)
  EXPECT_EQ(Real48ToExtended(ExtendedToReal48(1.0L + ulp / 2)), 1.0L);                // tie, even stays
  EXPECT_EQ(Real48ToExtended(ExtendedToReal48(1.0L + 3 * ulp / 2)), 1.0L + 2 * ulp);  // tie, odd rounds up
  EXPECT_EQ(Real48ToExtended(ExtendedToReal48(1.0L + ulp / 2 + ulp / 1024)), 1.0L + ulp);
  // 2 - ulp/4 lies nearer to 2 than to 2 - ulp. The all-ones fraction rounds up and overflows into
  // the exponent, giving byte 0 = 0x82 with a zero fraction.
  EXPECT_EQ(Real48ToExtended(ExtendedToReal48(2.0L - ulp / 4)), 2.0L);  // carries into the exponent
  EXPECT_EQ(ExtendedToReal48(2.0L - ulp / 4), FromBytes({0x82, 0, 0, 0, 0, 0}));
}

TEST(Real48, RoundTripIsTheNearestValue) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> mant(0.5, 1.0);
  std::uniform_int_distribution<int> exp(-125, 125);
  for (int i = 0; i < 20000; ++i) {
    // The small second term sets bits beyond a double's precision, so rounding to 40 bits has real
    // work to do.
    const long double m = static_cast<long double>(mant(rng)) + mant(rng) * 1e-17L;
    const long double x = std::ldexp(i % 2 ? m : -m, exp(rng));
    const long double y = Real48ToExtended(ExtendedToReal48(x));
    int e;
    std::frexp(x, &e);
    // frexp gives x = f·2^e with f in [0.5, 1). With 40 significant bits the step is 2^(e-40), so
    // half a step is 2^(e-41).
    const long double half_ulp = std::ldexp(1.0L, e - 41);
    ASSERT_LE(std::fabs(x - y), half_ulp) << static_cast<double>(x);
    // A value that already lies on the six-byte grid must pass through unchanged.
    ASSERT_EQ(Real48ToExtended(ExtendedToReal48(y)), y);
  }
}

TEST(Real48, OutOfRangeValues) {
  const TReal48 largest = FromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  // Anything above the largest value, infinity included, saturates to the largest value; byte 5 =
  // 0xFF shows that a negative one keeps its sign.
  EXPECT_EQ(ExtendedToReal48(1e40L), largest);
  EXPECT_EQ(ExtendedToReal48(HUGE_VALL), largest);
  EXPECT_EQ(ExtendedToReal48(-1e40L).b[5], 0xFF);
  // NaN and values below half the smallest value encode as all zero bytes. 0.75·2^-128 lies above
  // half of 2^-128, so it rounds up to the smallest value.
  EXPECT_EQ(ExtendedToReal48(std::nanl("")), TReal48{});
  EXPECT_EQ(ExtendedToReal48(std::ldexp(1.0L, -140)), TReal48{});
  EXPECT_EQ(ExtendedToReal48(std::ldexp(0.75L, -128)), FromBytes({0x01, 0, 0, 0, 0, 0}));
}

// The decode builds the 80-bit value directly and the rounding works in place; both
// must agree with the arithmetic forms over every kind of pattern.
TEST(Real48, DirectFormsAgreeWithTheArithmetic) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    TReal48 r;
    const std::uint64_t bits = rng();
    for (int k = 0; k < 6; ++k) r.b[k] = static_cast<std::uint8_t>(bits >> (8 * k));
    // On every fifth pattern the exponent byte is forced to 1, 255 or 2, so the ends of the
    // exponent range are covered.
    if (i % 5 == 0) r.b[0] = static_cast<std::uint8_t>(i % 3 == 0 ? 1 : i % 3 == 1 ? 255 : 2);
    long double expected = 0;
    if (r.b[0] != 0) {
      std::uint64_t frac = 0;
      for (int k = 5; k >= 1; --k) frac = (frac << 8) | r.b[k];
      const std::uint64_t low39 = (std::uint64_t{1} << 39) - 1;
      const long double m = static_cast<long double>((std::uint64_t{1} << 39) | (frac & low39));
      expected = std::ldexp((frac >> 39) ? -m : m, r.b[0] - 129 - 39);
    }
    ASSERT_EQ(Real48ToExtended(r), expected) << i;
    ASSERT_EQ(static_cast<long double>(Real48ToDouble(r)), expected) << i;
    // Encoding a decoded value gives back the same bytes, except for exponent 0 with a nonzero
    // fraction, which decodes to zero.
    ASSERT_EQ(ExtendedToReal48(Real48ToExtended(r)) == r, r.b[0] != 0 || r == TReal48{}) << i;
  }
  std::uniform_int_distribution<int> exp(-140, 140);
  const long double specials[] = {0.0L,
                                  -0.0L,
                                  HUGE_VALL,
                                  -HUGE_VALL,
                                  std::nanl(""),
                                  std::ldexp(1.0L, -129),
                                  std::ldexp(1.0L, -128),
                                  std::ldexp(1.0L, 126) * 1.9999999999999L,
                                  std::ldexp(1.0L, 127) * 1.99999999999999999L,
                                  1e-4950L};
  for (const long double x : specials) {
    const long double a = RoundToReal48(x), b = Real48ToExtended(ExtendedToReal48(x));
    // The sign bit is compared as well, because == cannot tell -0 from 0.
    ASSERT_TRUE(a == b && std::signbit(a) == std::signbit(b)) << static_cast<double>(x);
  }
  for (int i = 0; i < 200000; ++i) {
    long double x;
    // Setting the top bit makes m a normalized 64-bit mantissa.
    const std::uint64_t m = rng() | (std::uint64_t{1} << 63);
    x = std::ldexp(static_cast<long double>(m), exp(rng) - 63);
    // This keeps the top 40 bits and sets bit 23, exactly half a six-byte step below them, so the
    // value is a tie.
    if (i % 7 == 0) x = std::ldexp(static_cast<long double>(m >> 24 << 24 | 0x800000), exp(rng) - 63);  // ties
    if (i % 2) x = -x;
    ASSERT_EQ(RoundToReal48(x), Real48ToExtended(ExtendedToReal48(x))) << i;
  }
}

}  // namespace
}  // namespace tarnel
