#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

struct TFeat {
  TDiagScheme Scheme;
  TPointFeatures F;
};

std::unique_ptr<TFeat> Features(const TTriples& lv, const std::string& s1 = "2 1122 z11m22. a1122.",
                                const TMachineFixture& fixture = {}) {
  auto r = std::make_unique<TFeat>();
  const std::string s0 = (lv.size() < 10 ? "0" : "") + std::to_string(lv.size()) + "r";
  EXPECT_EQ(BuildDiagScheme(*Machine(fixture), Type(s0, s1), r->Scheme), TSchemeProblem::None);
  CalcPointFeatures(Levels(lv), r->Scheme, r->F);
  return r;
}

// The order of a point's directions as its three digits.
std::string DirOrderText(const TPointFeatures& f, int p) {
  std::string t;
  for (int d : f.DirOrder[p]) t += static_cast<char>('0' + d);
  return t;
}

TEST(PointFeatures, MagnitudesSpreadsAndOrder) {
  const auto r = Features({{5, 3, 1}, {5, 5, 1}, {2, 2, 2}, {0, 3, 2}});
  const TPointFeatures& f = r->F;
  EXPECT_NEAR(static_cast<double>(f.Magnitude[1]), std::sqrt(35.0), 1e-10);
  EXPECT_EQ(f.MaxLevel[1], 5);
  EXPECT_EQ(f.MinLevel[1], 1);
  EXPECT_NEAR(static_cast<double>(f.SpreadMaxMin[1]), 5.0, 1e-11);
  EXPECT_NEAR(static_cast<double>(f.SpreadVP[1]), 5.0 / 3, 1e-11);
  EXPECT_NEAR(static_cast<double>(f.RatioVP[1]), 5.0 / 3, 1e-11);
  EXPECT_EQ(DirOrderText(f, 1), "123");
  EXPECT_EQ(DirOrderText(f, 2), "213");
  // Equal levels: the last of each kind.
  EXPECT_EQ(f.MaxDir[3], 3);
  EXPECT_EQ(DirOrderText(f, 3), "323");
  // An unmeasured direction: the spreads that divide by it are 0.
  EXPECT_EQ(f.MeasuredDirs[4], 2);
  EXPECT_EQ(f.SpreadMaxMin[4], 0);
  EXPECT_EQ(f.SpreadVP[4], 0);
  EXPECT_EQ(f.RatioVP[4], 0);
  EXPECT_NEAR(static_cast<double>(f.RelMagnitude[2]), 1.0, 1e-12);
}

TEST(PointFeatures, CourseCodesUseTheMeansAtBothEnds) {
  // Two points: the first point's previous level and the last point's next level are
  // both the mean of the two.
  auto r = Features({{4, 1, 2}, {2, 3, 2}}, "1 11 z11. a11.");
  // Means: V 3, P 2.
  EXPECT_EQ(r->F.TrendV[1], 3);  // 3 < 4 > 2
  EXPECT_EQ(r->F.TrendV[2], 0);  // 4 > 2 < 3
  EXPECT_EQ(r->F.TrendP[1], 0);  // 2 > 1 < 3
  EXPECT_EQ(r->F.TrendP[2], 3);  // 1 < 3 > 2
  EXPECT_EQ(CourseCode(1, 2, 3), 1);
  EXPECT_EQ(CourseCode(3, 2, 1), 2);
  EXPECT_EQ(CourseCode(1, 3, 2), 3);
  EXPECT_EQ(CourseCode(2, 2, 2), 0);
  EXPECT_EQ(CourseCode(3, 1, 2), 0);
}

TEST(PointFeatures, VerticalToHorizontalBand) {
  const struct {
    double V;
    const char* Fund;
    int Abnormal, High;
  } cases[] = {
      {1.0, " N", 0, 0},  {0.69, " N", 1, 0}, {1.01, " N", 1, 1}, {0.84, "YN", 1, 0},
      {0.86, "YN", 0, 0}, {1.14, "YN", 0, 0}, {1.16, "YN", 1, 1},
  };
  for (const auto& c : cases) {
    TMachineFixture m;
    m.ShaftFund = c.Fund;
    const auto r = Features({{c.V, 1, 1}, {1, 1, 1}}, "1 11 z11. a11.", m);
    EXPECT_EQ(r->F.VPAbnormal[1], c.Abnormal) << c.V << c.Fund;
    EXPECT_EQ(r->F.VPHigh[1], c.High) << c.V << c.Fund;
  }
  // P not measured: neither.
  EXPECT_EQ(Features({{3, 0, 1}, {1, 1, 1}}, "1 11 z11. a11.")->F.VPAbnormal[1], 0);
}

TEST(PointFeatures, CouplingFlags) {
  // Chain 1-2-3-4; high V/P at 1, 2, 3, normal at 4.
  auto r = Features({{2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(r->F.CoupledVPSame[2], 1);
  EXPECT_EQ(r->F.CoupledVPSame[3], 1);
  EXPECT_EQ(r->F.ChainVPAbnormal[2], 1);
  EXPECT_EQ(r->F.ChainVPHigh[2], 1);
  EXPECT_EQ(r->F.ChainVPHigh[1], 0);  // not coupled
  // Two high points: 0; one: -1.
  r = Features({{2, 1, 1}, {2, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(r->F.ChainVPHigh[2], 0);
  EXPECT_EQ(r->F.CoupledVPSame[2], 0);  // point 3 is not abnormal
  r = Features({{2, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(r->F.ChainVPHigh[3], -1);
  EXPECT_EQ(r->F.ChainVPAbnormal[3], 0);
}

TEST(PointFeatures, WorstRatioAndAxialDominance) {
  TMachineFixture m;
  m.NormClasses = "15" + std::string(12, '5');
  const auto r = Features({{0.7, 0.1, 0.5}, {2, 2, 4}}, "1 11 z11. a11.", m);
  EXPECT_EQ(r->F.WorstRatio, 1);  // 0.7 mm/s at a point of norm 0.7
  EXPECT_EQ(r->F.OHigh[2], 1);
  EXPECT_EQ(r->F.OHigh[1], 0);
  EXPECT_EQ(Features({{0, 0, 0}, {0, 0, 0}}, "1 11 z11. a11.")->F.WorstRatio, 0);
}

}  // namespace
}  // namespace tarnel::test
