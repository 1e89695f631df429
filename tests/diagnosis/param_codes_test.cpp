/*
 * Checks the conversion between parameter codes and their short names, then the quadratic fit and
 * its matrix helpers. A code is a kind base plus four times a point number plus a direction from 1
 * to 3. Its name is the kind's letter from language section 20, the point number in two columns
 * and the direction letter, so 64 + 4*5 + 1 = 85 reads "M 5V". The fixture fills the language
 * texts the names are built from before each test and resets the shared state after it.
 */
#include <gtest/gtest.h>

#include "diagnosis/param_codes.h"
#include "plantdb/lang_texts.h"
#include "tests/support/shared_state.h"

namespace tarnel::test {
namespace {

class ParamCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLangTexts();
    SetLangText(20, 21, "Main");
    SetLangText(20, 66, "Foundation");
    SetLangText(20, 67, "Third");  // its letter is the first of "Time"
    SetLangText(20, 61, "V");
    SetLangText(20, 62, "P");
    SetLangText(20, 63, "O");
    // Each fixed parameter k takes its whole name from text 20/(49+k), so code 192 + 4*k reads
    // "Fxk".
    for (int k = 1; k <= kFixedParams; ++k) SetLangText(20, 49 + k, "Fx" + std::to_string(k));
    SetLangText(1, 36, "Cannot solve");
  }
  void TearDown() override { ResetSharedState(); }
};

TEST_F(ParamCodes, NamesOfTheKinds) {
  const struct {
    std::int32_t Code;
    const char* Name;
  } cases[] = {
      {64 + 4 * 5 + 1, "M 5V"},
      {256 + 4 * 14 + 3, "F14O"},
      {512 + 4 * 1 + 2, "T 1P"},
      {128 + 4 * 12, " t12"},
      {128 + 4 * 3, " t 3"},
      {192 + 4 * 4, "Fx4"},
      {768, "Time"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParamCodeToName(nullptr, c.Code), c.Name) << c.Code;
    // Name to code, with no context and index -1, must give back the same code, so each case
    // checks both directions.
    EXPECT_EQ(ParamNameToCode(nullptr, -1, c.Name), c.Code) << c.Name;
  }
  // Direction 0, kind 0 and no parameter: four blanks.
  EXPECT_EQ(ParamCodeToName(nullptr, 64 + 4 * 5), "    ");
  // 21 lies below the lowest kind base, so it names no kind and reads as blanks.
  EXPECT_EQ(ParamCodeToName(nullptr, 4 * 5 + 1), "    ");
  EXPECT_EQ(ParamCodeToName(nullptr, kParamNone), "    ");
  // The fixed kind at index 12 is expected to read as blanks too.
  EXPECT_EQ(ParamCodeToName(nullptr, 192 + 4 * 12), "    ");
}

TEST_F(ParamCodes, EveryCodeOfThePointKindsGoesBothWays) {
  for (const std::int32_t kind : {kParamMain, kParamSecond, kParamThird})
    for (int n = 1; n <= 14; ++n)
      for (int d = 1; d <= 3; ++d) {
        const std::int32_t code = kind + 4 * n + d;
        EXPECT_EQ(ParamNameToCode(nullptr, -1, ParamCodeToName(nullptr, code)), code);
      }
  for (int k = 1; k <= kFixedParams; ++k)
    EXPECT_EQ(ParamNameToCode(nullptr, -1, ParamCodeToName(nullptr, kParamFixed + 4 * k)), kParamFixed + 4 * k);
}

TEST_F(ParamCodes, TextsThatAreNoParameter) {
  for (const char* s : {"", "x", "Q 5V", "Mx5V", "M  V", "M99V", " t", " tab", "Tim", "M"})
    EXPECT_EQ(ParamNameToCode(nullptr, -1, s), kParamNone) << '"' << s << '"';
  // An unknown direction suffix leaves direction 0.
  EXPECT_EQ(ParamNameToCode(nullptr, -1, "M 5X"), 64 + 20);
  // A context object: nothing.
  const int context = 0;
  EXPECT_EQ(ParamNameToCode(&context, -1, "M 5V"), kParamNone);
  EXPECT_EQ(ParamCodeToName(&context, 85), "");
}

TEST(QuadraticFit, ParabolaThroughThreePoints) {
  const TFitResult r = FitQuadratic({6, 12, 20}, {1, 2, 3});  // y = 2 + 3x + x^2
  EXPECT_NEAR(static_cast<double>(r.C0), 2, 1e-9);
  EXPECT_NEAR(static_cast<double>(r.C1), 3, 1e-9);
  EXPECT_NEAR(static_cast<double>(r.C2), 1, 1e-9);
  // A least-squares fit over more points, negative x included.
  const TFitResult s = FitQuadratic({0.1, 0, 2, 6, 12}, {-2, -1, 0, 1, 2});
  // Only the point at x = -2 is off the parabola, by 0.1. The least-squares fit moves C2 by 0.2/14
  // and C1 by -0.2/10.
  EXPECT_NEAR(static_cast<double>(s.C2), 1 + 0.2 / 14, 1e-9);
  EXPECT_NEAR(static_cast<double>(s.C1), 3 - 0.2 / 10, 1e-9);
}

TEST(QuadraticFit, TwoPointsGiveTheLine) {
  const TFitResult r = FitQuadratic({1, 7}, {1, 4});
  EXPECT_NEAR(static_cast<double>(r.C1), 2, 1e-12);
  EXPECT_NEAR(static_cast<double>(r.C0), -1, 1e-12);
  EXPECT_EQ(r.C2, 0);
}

TEST(QuadraticFit, UnsolvableSystemsRaiseTheMathError) {
  ResetLangTexts();
  SetLangText(1, 36, "Cannot solve");
  for (const auto& x : {std::vector<Extended>{1, 1, 2}, std::vector<Extended>{3, 3, 3}, std::vector<Extended>{5, 5},
                        std::vector<Extended>{1}, std::vector<Extended>{}}) {
    try {
      // All y values are 1, so only x makes the system unsolvable: a repeated x among three
      // points, two equal x, one point or none. Each must raise TMathError with help context 56
      // and text 1/36.
      FitQuadratic(std::vector<Extended>(x.size(), 1), x);
      ADD_FAILURE() << "no error for " << x.size() << " points";
    } catch (const TMathError& e) {
      EXPECT_EQ(e.HelpContext(), 56);
      EXPECT_STREQ(e.what(), "Cannot solve");
    }
  }
  ResetLangTexts();
}

TEST(QuadraticFit, MatrixHelpers) {
  const TMatrix3 m{{{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}};
  // 2*(3*2 - 2*1) - 0 + 1*(1*1 - 3*1) = 8 - 2 = 6.
  EXPECT_EQ(Determinant3(m), 6);
  // The column number counts from 1: column 2 is index 1 of each row, and the other columns keep
  // their values.
  const TMatrix3 r = ReplaceMatrixColumn(m, {7, 8, 9}, 2);
  EXPECT_EQ(r[0][1], 7);
  EXPECT_EQ(r[2][1], 9);
  EXPECT_EQ(r[0][0], 2);
  EXPECT_EQ(RealPower(-2, 0), 1);
  EXPECT_EQ(RealPower(-2, 3), -8);
  EXPECT_EQ(RealPower(3, 4), 81);
  // M c = B with c = (1, 2, 3).
  const TFitResult c = SolveByCramer(m, {5, 13, 9});
  EXPECT_NEAR(static_cast<double>(c.C0), 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(c.C1), 2, 1e-12);
  EXPECT_NEAR(static_cast<double>(c.C2), 3, 1e-12);
}

}  // namespace
}  // namespace tarnel::test
