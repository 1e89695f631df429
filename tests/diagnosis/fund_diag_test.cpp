#include <gtest/gtest.h>

#include <cmath>

#include "diagnosis/fund_diag.h"
#include "plantdb/zamer.h"
#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

// n points, all of them foundation points unless codes says otherwise; a shaft
// direction in the passport when shaft_dir.
TNssArray FundType(const std::string& codes, bool shaft_dir = false) {
  const std::string n = "0" + std::to_string(codes.size());
  return Type(n + "n44502043456f" + codes + "r" + std::string(codes.size(), '1'),
              std::string("1 ") + std::string(codes.size(), '1') + (shaft_dir ? " v" : "") + " dE z1. a1.");
}

std::unique_ptr<TFundDiagResult> Fund(const TAgregat& m, const TNssArray& type, const TTriples& a, const TTriples& b) {
  std::unique_ptr<TFundDiagResult> r;
  DiagnoseFund(m, &type, Values(a), Values(b), r);
  return r;
}

double D(Extended x) { return static_cast<double>(x); }

TEST(FundDiag, CheckFundDataCodes) {
  const auto m = Machine();
  const TNssArray t = FundType("1101");
  const TTriples full{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(CheckFundData(*m, &t, Values(full), Values(full)), 1);
  // A point that is no foundation point is not looked at.
  EXPECT_EQ(CheckFundData(*m, &t, Values(full), Values({{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}})), 1);
  EXPECT_EQ(CheckFundData(*m, &t, Values(full), Values({{1, 0, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}})), 2);
  // A V of 0 later gives 3 after an earlier 2.
  EXPECT_EQ(CheckFundData(*m, &t, Values(full), Values({{1, 0, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 1}})), 3);
  // A vertical shaft on a type with a shaft direction: refused with complete data,
  // the simplified diagnosis otherwise.
  TMachineFixture vertical;
  vertical.ShaftFund = "YN";
  const auto mv = Machine(vertical);
  const TNssArray tv = FundType("1101", true);
  EXPECT_EQ(CheckFundData(*mv, &tv, Values(full), Values(full)), 4);
  EXPECT_EQ(CheckFundData(*mv, &t, Values(full), Values(full)), 1);
  EXPECT_EQ(CheckFundData(*mv, &tv, Values(full), Values({{1, 0, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}})), 2);
}

TEST(FundDiag, NoResultWhereNothingCanBeComputed) {
  TMachineFixture vertical;
  vertical.ShaftFund = "YN";
  const TNssArray tv = FundType("11", true);
  const TTriples a{{1, 1, 1}, {1, 1, 1}};
  // The simplified evaluation declines a vertical shaft.
  EXPECT_FALSE(Fund(*Machine(vertical), tv, a, {{1, 0, 1}, {1, 1, 1}}));
  EXPECT_FALSE(Fund(*Machine(vertical), tv, a, a));               // code 4
  EXPECT_FALSE(Fund(*Machine(), tv, a, {{0, 1, 1}, {1, 1, 1}}));  // code 3
  std::unique_ptr<TFundDiagResult> r;
  DiagnoseFund(*Machine(), nullptr, Values(a), Values(a), r);
  EXPECT_FALSE(r);
  const TNssArray bad = Type("99f11", "1 11 dE z1. a1.");
  DiagnoseFund(*Machine(), &bad, Values(a), Values(a), r);
  EXPECT_FALSE(r);
}

TEST(FundDiag, TypeWithoutFoundationPointsGivesAnEmptyFullResult) {
  const auto r = Fund(*Machine(), FundType("00"), {{1, 1, 1}, {1, 1, 1}}, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Count, 0);
  EXPECT_EQ(r->Simplified, 0);
}

TEST(FundDiag, SimplifiedResultGivesTheVRatios) {
  // Foundation letter "O": k = 0.7.
  TMachineFixture m;
  m.ShaftFund = " O";
  const auto r = Fund(*Machine(m), FundType("0111"), {{9, 9, 9}, {2, 1, 1}, {0, 1, 1}, {0, 1, 1}},
                      {{0, 0, 0}, {3, 0, 1}, {5, 1, 1}, {1e-30, 1, 1}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Simplified, 1);
  ASSERT_EQ(r->Count, 3);
  EXPECT_NEAR(D(r->Points[0].VRatio), 1.5 / 0.7, 1e-10);
  EXPECT_EQ(r->Points[0].PointNo, 2);
  EXPECT_EQ(r->Points[1].VRatio, 10);  // aV = 0, bV not
  EXPECT_EQ(r->Points[2].PointNo, 4);
  const auto z = Fund(*Machine(m), FundType("1"), {{0, 1, 1}}, {{0, 1, 0}});
  EXPECT_EQ(z, nullptr);  // bV = 0: code 3
}

TEST(FundDiag, FullDiagnosisOfThreePoints) {
  // Foundation letter "N": k = 0.55, k2 = 1.0; norms 4.5.
  const TTriples a{{3, 2, 2}, {3, 3, 3}, {3, 2, 2}};
  const TTriples b{{1, 1, 1}, {6, 2, 2}, {1, 1, 1}};
  const auto r = Fund(*Machine(), FundType("111"), a, b);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Count, 3);
  EXPECT_EQ(r->Simplified, 0);
  const double mag_a1 = std::sqrt(17.0), mag_a2 = std::sqrt(27.0), mag_b1 = std::sqrt(3.0), mag_b2 = std::sqrt(44.0);
  const auto& p1 = r->Points[0];
  const auto& p2 = r->Points[1];
  EXPECT_NEAR(D(p1.MainShare), 100 * mag_a1 / (2 * mag_a1 + mag_a2), 1e-9);
  EXPECT_NEAR(D(p2.FundShare), 100 * mag_b2 / (2 * mag_b1 + mag_b2), 1e-9);
  EXPECT_NEAR(D(p2.MagnitudeRatio), mag_a2 / mag_b2, 1e-10);
  EXPECT_NEAR(D(p2.VRatio), 2 / 0.55, 1e-10);
  // Main V is flat at point 2 (profile 1) while the second block peaks (4) and
  // exceeds the norm: the V conclusion; sumA 9 < sumB 12 and magB > magA: code 3.
  EXPECT_EQ(p2.FundCode, 3);
  EXPECT_EQ(p2.ConclusionCode, 1);
  EXPECT_EQ(p1.FundCode, 0);
  EXPECT_EQ(p1.ConclusionCode, 0);
  EXPECT_EQ(r->Points[2].ConclusionCode, 0);
  // Point 2: diff 3, no neighbours' differences; far above 100 raw.
  EXPECT_EQ(p2.Percent, 100);
  // Point 1: mean 0 + 0.4 * 3; raw = magB / (k * 4.5 * 1.58) * (1 / 3) / 0.85 * 1.2 * 15.
  const double raw1 = mag_b1 / (0.55 * 4.5 * 1.58) * (1.0 / 3) / 0.85 * 1.2 * 15;
  EXPECT_EQ(p1.Percent, RoundToReal48(FundPercentOfRaw(raw1)));
  EXPECT_EQ(p1.PointNo, 1);
}

TEST(FundDiag, EqualProfileSumsMarkOnlyTheFirstPoint) {
  const auto r = Fund(*Machine(), FundType("1111"), {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
                      {{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Points[0].FundCode, 3);  // 1 + 2
  EXPECT_EQ(r->Points[3].FundCode, 2);
}

TEST(FundDiag, ZeroMainVAtAPoint) {
  // aV = 0 with bV set: VRatio 10 and the ratio term 100.
  const auto r = Fund(*Machine(), FundType("11"), {{0, 2, 2}, {3, 3, 3}}, {{5, 1, 1}, {1, 1, 1}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Points[0].VRatio, 10);
  // Differences 1 and 6 give point 1 the mean 1 + 0.4 * 6; times the ratio term 100
  // that is far above 100.
  EXPECT_EQ(r->Points[0].Percent, 100);
}

TEST(FundDiag, ProfileCodesAndPercentScale) {
  const Extended x[] = {2, 3, 3, 1, 5};
  const int expected[] = {3, 3, 2, 1, 4};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(FundProfileCode(x, 5, n), expected[n - 1]) << n;
  const Extended single[] = {1};
  EXPECT_EQ(FundProfileCode(single, 1, 1), 4);
  EXPECT_EQ(FundPercentOfRaw(100), 100);
  EXPECT_EQ(FundPercentOfRaw(100.1L), 100);
  EXPECT_EQ(FundPercentOfRaw(35.9L), 0);
  EXPECT_EQ(FundPercentOfRaw(36), 20);
  EXPECT_EQ(FundPercentOfRaw(50), 37.5L);
}

}  // namespace
}  // namespace tarnel::test

namespace tarnel::test {
namespace {

using FundDiagRoad = TBaseFixture;

TEST_F(FundDiagRoad, DiagnosesTheMeasurementOfItsMachine) {
  TMachineFixture fixture;
  fixture.TypeKey = "001";  // foundation points 3 and 4
  auto machine = Machine(fixture);
  TZamerImage image;
  image.Sec1 = Values({{1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  image.Sec2 = Values({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 1}});
  const auto z = TZamer::Create(nullptr, image, machine.get());
  EXPECT_EQ(CheckFundData(*z), 2);
  std::unique_ptr<TFundDiagResult> r;
  DiagnoseFund(*z, r);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Simplified, 1);
  EXPECT_EQ(r->Count, 2);
  EXPECT_EQ(r->Points[0].PointNo, 3);
  EXPECT_NEAR(static_cast<double>(r->Points[1].VRatio), 1.0 / 3 / 0.55, 1e-10);
}

}  // namespace
}  // namespace tarnel::test
