/*
 * Checks the number routines against results recorded from the Pascal runtime: rounding reals to
 * integers with halves to even and saturation, fixed and general formatting, and parsing text into
 * reals. Vectors come from one shared data file; each line is split into fields, and the first
 * field (ROUND, FIX, GEN or TOF) names the kind of vector. Formatting must ignore the C library's
 * numeric locale. The program-wide decimal separator is read from the environment by
 * InitDecimalSeparator or set directly, and the tests that change it or the environment put both
 * back before they return.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "tests/platform/test_data.h"
#include "tests/support/locale_support.h"

// The locale test sets LOCPATH; see TCompiledLocale.
extern "C" const char* __lsan_default_suppressions() { return tarnel::test::TCompiledLocale::kLeakSuppression; }

namespace tarnel {
namespace {

// Each ROUND line holds the real as decimal text and the expected integer. The extra case shows
// that only an exact half goes to even: 2.5000001 lies above the half and gives 3.
TEST(DelphiRound, HalvesGoToTheEvenNeighbour) {
  for (const auto& line : testdata::Lines("platform/data/delphi_rtl.txt")) {
    const auto p = testdata::Split(line);
    if (p[0] != "ROUND") continue;
    EXPECT_EQ(DelphiRound(std::stold(p[1])), std::stoll(p[2])) << p[1];
  }
  EXPECT_EQ(DelphiRound(2.5000001L), 3);
}

// A real out of the integer's range (a damaged record holds -4e30) saturates.
TEST(DelphiRound, WhatTheIntegerCannotHoldSaturates) {
  constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
  constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
  constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
  constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
  const Extended inf = std::numeric_limits<Extended>::infinity();
  // Round is the 64-bit result and Round32 the 32-bit one, each clamped to its own range.
  // 2147483647.5 is a half whose lower neighbour is odd, so it goes to 2147483648. That fits in 64
  // bits, but DelphiRound32 saturates it to i32max. NaN gives 0 in both widths.
  struct Case {
    Extended X;
    std::int64_t Round;
    std::int32_t Round32;
  } cases[] = {
      {-4e30L, i64min, i32min},
      {4e30L, i64max, i32max},
      {inf, i64max, i32max},
      {-inf, i64min, i32min},
      {std::numeric_limits<Extended>::quiet_NaN(), 0, 0},
      {2147483647.5L, 2147483648LL, i32max},
      {-2147483648.5L, -2147483648LL, i32min},
      {-2147483649.0L, -2147483649LL, i32min},
      {9223372036854775807.0L, i64max, i32max},
      {-9223372036854775808.0L, i64min, i32min},
      {-12.5L, -12, -12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DelphiRound(c.X), c.Round) << static_cast<double>(c.X);
    EXPECT_EQ(DelphiRound32(c.X), c.Round32) << static_cast<double>(c.X);
  }
}

// A FIX line holds the hex bits of an 80-bit value, the number of decimals and the expected text;
// a GEN line holds the hex bits and the expected text. Decoding the bits keeps each value exact,
// where parsing decimal text would not.
TEST(DelphiFormat, FixedAndGeneralTextsMatchThePascalRuntime) {
  int fixed = 0, general = 0;
  for (const auto& line : testdata::Lines("platform/data/delphi_rtl.txt")) {
    const auto p = testdata::Split(line);
    if (p[0] == "FIX") {
      ASSERT_EQ(p.size(), 4u) << line;
      // 99.95 as an Extended lies 3e-18 below the half: Delphi's 18 digits make it
      // 99.95 and round up, where Free Pascal's digit generation does not.
      if (p[1] == "4005C7E6666666666666" && p[2] == "1") continue;
      EXPECT_EQ(FormatFixed(testdata::ExtendedFromHex(p[1]), std::stoi(p[2]), '.'), p[3]) << line;
      ++fixed;
    } else if (p[0] == "GEN") {
      ASSERT_EQ(p.size(), 3u) << line;
      EXPECT_EQ(FloatToStrGeneral(testdata::ExtendedFromHex(p[1]), '.'), p[2]) << line;
      ++general;
    }
  }
  // The lower bounds catch a data file that lost lines or prefixes that no longer match; without
  // them the test would pass having checked nothing.
  EXPECT_GT(fixed, 900);
  EXPECT_GT(general, 250);
}

TEST(DelphiFormat, DiffersFromPrintfOnHalves) {
  // 2.25 is exact in binary, so it is a true tie. It goes away from zero to 2.3, where glibc's
  // printf, rounding exact ties to even, gives 2.2.
  EXPECT_EQ(FormatFixed(2.25L, 1, '.'), "2.3");
  EXPECT_EQ(FormatFixed(-2.25L, 1, '.'), "-2.3");
  EXPECT_EQ(FormatFixed(0.05L, 1, ','), "0,1");
  EXPECT_EQ(FormatFixed(-0.04L, 1, '.'), "0.0");  // no sign on a zero result
  // Rounding can carry into a new integer digit.
  EXPECT_EQ(FormatFixed(9.96L, 1, '.'), "10.0");
  // The general form writes the exponent with no plus sign and no leading zeros.
  EXPECT_EQ(FloatToStrGeneral(1e-7L, '.'), "1E-7");
  EXPECT_EQ(FloatToStrGeneral(0.0L, '.'), "0");
  EXPECT_EQ(FloatToStrGeneral(1.5e20L, ','), "1,5E20");
}

// FormatFixed takes an integer path for few decimals; it must give the digit path's
// texts, also for values a hair below a half, where the 18 digits round up.
TEST(DelphiFormat, IntegerPathGivesTheDigitPathsTexts) {
  // A fixed seed makes a failing value come back on the next run.
  std::mt19937_64 rng(3);
  std::vector<long double> values = {0.05L,
                                     0.15L,
                                     0.25L,
                                     99.95L,
                                     2.25L,
                                     0.0L,
                                     -0.0L,
                                     1e-30L,
                                     999999999999.95L,
                                     0.0499999999999999999L,
                                     0.04999999999999999L,
                                     0.0005L,
                                     9.9999999999999999L};
  for (int tenths = 0; tenths <= 2000; ++tenths) values.push_back(tenths / 10.0L);
  for (int i = 0; i < 4000; ++i) {
    // These are values squeezed through the six-byte real, the precision that records are stored
    // in.
    values.push_back(Real48ToExtended(ExtendedToReal48(static_cast<long double>(rng() % 2000000) / 1000.0L)));
    // An odd 64-bit mantissa scaled by 2^-124 to 2^-5 covers values from tiny to about 2^59.
    values.push_back(std::ldexp(static_cast<long double>(rng() | 1), static_cast<int>(rng() % 120) - 124));
    const long double half = (static_cast<long double>(rng() % 100000) + 0.5L) / 1000.0L;
    // This lowers the half by a relative 2^-50 to 2^-63. That is where the integer path is most
    // likely to round differently from the 18-digit path.
    values.push_back(half - std::ldexp(half, -static_cast<int>(50 + rng() % 14)));  // just below a half
  }
  // Each value is tried with both signs and 0 to 4 decimals, and FormatFixedByDigits serves as the
  // reference.
  for (const long double v : values)
    for (int decimals = 0; decimals <= 4; ++decimals)
      for (const long double x : {v, -v})
        ASSERT_EQ(FormatFixed(x, decimals, ','), FormatFixedByDigits(x, decimals, ','))
            << static_cast<double>(x) << " " << decimals;
}

TEST(DelphiFormat, IndependentOfTheCLibraryLocale) {
  // The name is copied at once, because the C library may overwrite the string that setlocale
  // returns on its next call.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // Both locales use a comma, so any formatting that went through the C locale would show "2,25".
  // If neither locale is installed, the checks are skipped and only the restore runs.
  if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_EQ(FormatFixed(2.25L, 2, '.'), "2.25");
    EXPECT_EQ(TryTextToFloat("1.5", '.').value_or(0), 1.5L);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// A TOF line reads "TOF [text] expected". The brackets keep surrounding spaces, and expected is
// either "fail" or the general-format text of the parsed value.
TEST(TextToFloat, AcceptsWhatStrToFloatAccepts) {
  for (const auto& line : testdata::Lines("platform/data/delphi_rtl.txt")) {
    if (line.rfind("TOF [", 0) != 0) continue;
    const auto close = line.rfind(']');
    // Offset 5 skips "TOF [", and close + 2 skips "] ".
    const std::string text = line.substr(5, close - 5);
    const std::string expected = line.substr(close + 2);
    const auto got = TryTextToFloat(text, '.');
    if (expected == "fail") {
      EXPECT_FALSE(got.has_value()) << "[" << text << "]";
    } else {
      ASSERT_TRUE(got.has_value()) << "[" << text << "]";
      EXPECT_EQ(FloatToStrGeneral(*got, '.'), expected) << "[" << text << "]";
    }
  }
  EXPECT_EQ(TryTextToFloat("1,5", ',').value_or(0), 1.5L);
  // An exponent beyond the extended range is refused rather than read as infinity.
  EXPECT_FALSE(TryTextToFloat("1e99999", '.').has_value());
}

// The separator comes from the locale of the environment, as a desktop session sets it.
TEST(DecimalSeparator, IsReadFromTheLocaleAtStart) {
  // TCompiledLocale compiles ru_RU into its own directory, and LOCPATH sends the C library there.
  const test::TCompiledLocale russian("ru_RU", "UTF-8");
  ASSERT_TRUE(russian.Ok()) << "localedef could not compile ru_RU (package locales)";
  const char saved = DecimalSeparator();
  const char* const vars[] = {"LOCPATH", "LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> env;
  // All four variables are saved so they can be restored; nullopt marks a variable that was unset.
  for (const char* v : vars) env.push_back(std::getenv(v) ? std::optional<std::string>(std::getenv(v)) : std::nullopt);
  ::setenv("LOCPATH", russian.Dir().c_str(), 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LANG");
  struct Case {
    const char* lc_numeric;
    char want;
  } cases[] = {{russian.Name().c_str(), ','}, {"C", '.'}, {"no_SUCH.locale", '.'}};
  for (const Case& c : cases) {
    // The separator is reset before each case, so a ',' left by the previous case cannot make the
    // check pass.
    SetDecimalSeparator('.');
    ::setenv("LC_NUMERIC", c.lc_numeric, 1);
    InitDecimalSeparator();
    EXPECT_EQ(DecimalSeparator(), c.want) << c.lc_numeric;
  }
  // A Russian desktop: numbers show and read with the comma.
  ::setenv("LC_NUMERIC", russian.Name().c_str(), 1);
  InitDecimalSeparator();
  // With no separator argument, the global one is used.
  EXPECT_EQ(FormatFixed(1.5L, 1), "1,5");
  EXPECT_EQ(TryTextToFloat("0,85").value_or(0), 0.85L);
  for (std::size_t i = 0; i < env.size(); ++i) {
    if (env[i])
      ::setenv(vars[i], env[i]->c_str(), 1);
    else
      ::unsetenv(vars[i]);
  }
  SetDecimalSeparator(saved);
}

TEST(DecimalSeparator, IsOnePlaceThatTestsSet) {
  const char saved = DecimalSeparator();
  SetDecimalSeparator(',');
  EXPECT_EQ(FormatFixed(1.5L, 1), "1,5");
  EXPECT_EQ(TryTextToFloat("2,5").value_or(0), 2.5L);
  SetDecimalSeparator(saved);
}

}  // namespace
}  // namespace tarnel
