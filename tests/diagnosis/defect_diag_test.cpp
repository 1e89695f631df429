/*
 * Drives the full diagnosis end to end through Diagnose, DiagnoseValues and DiagnoseZamer,
 * checking the pass flag, the point count and the grade and level of each point and defect.
 * Several tests change a TMachineFixture, such as point kinds, norm classes or type key, and pass
 * it to Machine to get a different machine. One test also runs the scheme, feature and rule stages
 * by hand to capture the rule-stage tables. It then compares them with what the full run leaves
 * after defect 5 is moved into defect 15.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plantdb/zamer.h"
#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

const TNssArray kOnePoint = Type("01r1", "1 1 z1. a1.");
const TNssArray kFourPoints = Type("04n44502043456f0000r1111", "2 1122 dEP z11m22. a1122.");

// All-zero levels fail the gate, yet a result still comes back, with 4 points and every grade 0.
TEST(DefectDiag, AllLevelsZeroAreBelowTheGate) {
  // The flag starts true, so the EXPECT_FALSE below proves that Diagnose wrote false.
  bool passed = true;
  const auto r = Diagnose(*Machine(), kFourPoints, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, &passed);
  EXPECT_FALSE(passed);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->PointCount, 4);
  for (int p = 1; p <= 4; ++p)
    for (int d = 1; d <= kDefects; ++d) EXPECT_EQ(r->Grade(p, d), 0);
}

TEST(DefectDiag, GateIsStrictAt50Over79In48BitPrecision) {
  // The gate is 50/79 rounded to 48-bit precision, and BelowDiagGate is strict: a value equal to
  // the gate is not below it.
  EXPECT_EQ(kDiagGate, RoundToReal48(50.0L / 79.0L));
  EXPECT_FALSE(BelowDiagGate(kDiagGate));
  // Scaling by 1 - 2^-39 and round-tripping through Real48 gives a 48-bit value just under the
  // gate.
  const Extended below = Real48ToExtended(ExtendedToReal48(kDiagGate * (1 - 0x1p-39L)));
  ASSERT_LT(below, kDiagGate);
  EXPECT_TRUE(BelowDiagGate(below));
  // A single point whose level over its norm is the gate in 48 bits: diagnosed; the
  // 48-bit value below it: not.
  Extended level = RoundToReal48(kDiagGate * 4.5L);
  while (RoundToReal48(level / 4.5L) < kDiagGate) level = Real48ToExtended(ExtendedToReal48(level * (1 + 0x1p-40L)));
  // The loop above raises level in 2^-40 steps until level / 4.5 rounds exactly to the gate, and
  // this checks that it landed there.
  ASSERT_EQ(RoundToReal48(level / 4.5L), kDiagGate);
  bool passed = false;
  Diagnose(*Machine(), kOnePoint, {{static_cast<double>(level), 0, 0}}, &passed);
  EXPECT_TRUE(passed);
  // 2.84 / 4.5 is about 0.6311, under 50/79, which is about 0.6329.
  Diagnose(*Machine(), kOnePoint, {{2.84, 0, 0}}, &passed);  // 0.6311 of 4.5
  EXPECT_FALSE(passed);
}

TEST(DefectDiag, SinglePointSplitsIntoTheTwoResiduals) {
  bool passed = false;
  // For levels V 4, P 2 and O 0.3, defect 14 takes 1 and defect 15 takes 3 of V (1 + 3 = 4), and
  // defect 14 takes 0.075 of O (a quarter of 0.3).
  auto r = Diagnose(*Machine(), kOnePoint, {{4, 2, 0.3}}, &passed);
  ASSERT_TRUE(passed);
  EXPECT_EQ(r->PointCount, 1);
  EXPECT_NEAR(static_cast<double>(r->Value(1, 14, 1)), 1.0, 1e-11);
  EXPECT_NEAR(static_cast<double>(r->Value(1, 15, 1)), 3.0, 1e-11);
  EXPECT_NEAR(static_cast<double>(r->Value(1, 14, 3)), 0.075, 1e-11);
  EXPECT_EQ(r->Grade(1, 14), 1);
  EXPECT_EQ(r->Grade(1, 15), 1);
  for (int d = 1; d <= 13; ++d) EXPECT_EQ(r->Grade(1, d), 0);
  // A sliding point: 10 % and 90 %; with a norm of 0.7 and 0.9 mm/s the defect-14
  // levels stay below 0.1 and lose their grade.
  TMachineFixture m;
  m.PointKinds = std::string(14, 'S');
  m.NormClasses = std::string(14, '1');
  r = Diagnose(*Machine(m), kOnePoint, {{0.9, 0.9, 0.9}}, &passed);
  ASSERT_TRUE(passed);
  // With a V level of 0.9, defect 14 gets 0.09 and defect 15 gets 0.81; together they make 0.9.
  EXPECT_NEAR(static_cast<double>(r->Value(1, 14, 1)), 0.09, 1e-11);
  EXPECT_NEAR(static_cast<double>(r->Value(1, 15, 1)), 0.81, 1e-11);
  EXPECT_EQ(r->Grade(1, 14), 0);
  EXPECT_EQ(r->Grade(1, 15), 1);
}

TEST(DefectDiag, WeakDefect5MovesIntoDefect15OnItsShaft) {
  TMachineFixture m;
  const TTriples lv{{0.4, 0.4, 0.4}, {1.2, 1.2, 1.2}, {0.4, 0.4, 0.4}, {3.5, 1, 1}};
  // The levels before the step, from the rule stage alone.
  TDiagScheme s;
  TPointFeatures f;
  TDefectTables t;
  // Runs the stages that Diagnose chains, with group "100", to capture the tables before defect 5
  // is moved.
  ASSERT_EQ(BuildDiagScheme(*Machine(m), kFourPoints, s), TSchemeProblem::None);
  CalcPointFeatures(Levels(lv), s, f);
  ApplyDefectRules(Levels(lv), s, f, "100", t);
  ASSERT_EQ(t.Grade[2][5], 3);
  ASSERT_GT(t.W[1][5][1], 0);

  bool passed = false;
  const auto r = Diagnose(*Machine(m), kFourPoints, lv, &passed);
  ASSERT_TRUE(passed);
  EXPECT_EQ(r->Grade(2, 5), 0);
  EXPECT_EQ(r->Grade(2, 15), 3);
  for (int p : {1, 2})
    for (int e = 1; e <= 3; ++e) {
      EXPECT_EQ(r->Value(p, 5, e), 0);
      // After the move, each defect-15 level is the 48-bit sum of the rule-stage defect-15 and
      // defect-5 values, and defect 5 is left at 0.
      EXPECT_EQ(r->Value(p, 15, e), RoundToReal48(t.W[p][15][e] + t.W[p][5][e]));
    }
  // A strong defect 5 stays.
  const auto strong = Diagnose(*Machine(m), kFourPoints, {{1, 1, 1}, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}}, &passed);
  ASSERT_TRUE(passed);
  EXPECT_EQ(strong->Grade(2, 5), 3);
  EXPECT_GT(strong->Value(2, 5, 1), 0);
}

TEST(DefectDiag, WeakDefectsBeyond3LoseTheirGradesButKeepTheirLevels) {
  // Defect 7 at point 1 (norm 28) with levels far below 0.1 mm/s; point 2 (norm 0.7)
  // passes the gate.
  TMachineFixture m;
  m.NormClasses = "01" + std::string(12, '5');
  bool passed = false;
  auto r = Diagnose(*Machine(m), kFourPoints, {{0.3, 0.35, 0.25}, {0.45, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}},
                    &passed);
  ASSERT_TRUE(passed);
  // The grade drops to 0, but the level stays strictly between 0 and 0.1.
  EXPECT_EQ(r->Grade(1, 7), 0);
  EXPECT_GT(r->Value(1, 7, 1), 0);
  EXPECT_LT(r->Value(1, 7, 1), 0.1L);
  // Defect 1 at small levels keeps its grade.
  m.NormClasses = "1" + std::string(13, '0');
  r = Diagnose(*Machine(m), Type("04r1033", "2 1122 z11m22. a1122."),
               {{0.46, 0.23, 0.1}, {0.12, 0.06, 0.03}, {0.12, 0.06, 0.03}, {0.12, 0.06, 0.03}}, &passed);
  ASSERT_TRUE(passed);
  EXPECT_EQ(Grades(*r, 1), (std::vector<int>{0, 1, 1, 0}));
  for (int e = 1; e <= 3; ++e) EXPECT_LT(r->Value(2, 1, e), 0.1L);
}

TEST(DefectDiag, MachinesBeyondTheTablesGiveNoResult) {
  std::unique_ptr<TDiagResult> r = std::make_unique<TDiagResult>();
  // Each false return must also reset the pre-filled result pointer to null.
  EXPECT_FALSE(DiagnoseValues(*Machine(), Type("15r", "1"), Values({{5, 5, 5}}), r));
  EXPECT_FALSE(r);
  EXPECT_FALSE(DiagnoseValues(*Machine(), Type("02r11", "1 11 z14. a11."), Values({{5, 5, 5}, {5, 5, 5}}), r));
  EXPECT_FALSE(r);
  EXPECT_FALSE(DiagnoseValues(*Machine(), Type("02r11", "1 11 z11. a17."), Values({{5, 5, 5}, {5, 5, 5}}), r));
  EXPECT_FALSE(r);
}

// --- the road through the plant tree -------------------------------------------------

using DiagnoseZamerTest = TBaseFixture;

TEST_F(DiagnoseZamerTest, DiagnosesTheMeasurementOfItsMachine) {
  TMachineFixture fixture;
  fixture.TypeKey = "001";
  auto machine = Machine(fixture);
  TZamerImage image;
  image.Sec1 = Values({{4, 2, 1}, {4, 2, 1}, {4, 2, 1}, {4, 2, 1}});
  const auto z = TZamer::Create(nullptr, image, machine.get());
  std::unique_ptr<TDiagResult> r;
  // A type key of "001" is found in the tables, and the 4-point measurement grades defect 1 at the
  // coupled points 2 and 3.
  ASSERT_TRUE(DiagnoseZamer(*z, r));
  EXPECT_EQ(r->PointCount, 4);
  EXPECT_EQ(Grades(*r, 1), (std::vector<int>{0, 1, 1, 0}));
  // A machine whose type is not in the tables.
  fixture.TypeKey = "999";
  auto stray = Machine(fixture);
  const auto z2 = TZamer::Create(nullptr, image, stray.get());
  // The key "999" gives false and leaves r empty, even though r held a result from the previous
  // call.
  EXPECT_FALSE(DiagnoseZamer(*z2, r));
  EXPECT_FALSE(r);
}

}  // namespace
}  // namespace tarnel::test
