// Worked cases of the defect rules: grades and the scores each rule gives, and the
// residual parts, normalisation and conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

// Four points, a coupling between 2 and 3 on two shafts, two supports.
TNssArray FourPoints(const std::string& codes) {
  return Type("04n44502043456f0000r" + codes, "2 1122 dEP z11m22. a1122.");
}

struct TRun {
  TDiagScheme Scheme;
  TPointFeatures Features;
  TDefectTables Tables;
};

// The rule scores of the measurement, before the residual parts.
std::unique_ptr<TRun> Score(const TNssArray& type, const TTriples& levels, const TMachineFixture& fixture = {}) {
  auto run = std::make_unique<TRun>();
  const auto machine = Machine(fixture);
  EXPECT_EQ(BuildDiagScheme(*machine, type, run->Scheme), TSchemeProblem::None);
  const TDiagLevels lv = Levels(levels);
  CalcPointFeatures(lv, run->Scheme, run->Features);
  ScoreDefects(lv, run->Scheme, run->Features, fixture.Group, run->Tables);
  return run;
}

std::vector<int> GradesOf(const TRun& r, int d) {
  std::vector<int> g;
  for (int p = 1; p <= r.Scheme.PointCount; ++p) g.push_back(r.Tables.Grade[p][d]);
  return g;
}

double W(const TRun& r, int p, int d, int e) { return static_cast<double>(r.Tables.W[p][d][e]); }

using G = std::vector<int>;

TEST(DefectRules, Defect1GradesTheCouplingByTheDominantDirection) {
  // V/P = 2 at every chain member: V dominates, grade 1, weights in V.
  auto r = Score(FourPoints("1033"), {{4, 2, 1}, {4, 2, 1}, {4, 2, 1}, {4, 2, 1}});
  EXPECT_EQ(GradesOf(*r, 1), (G{0, 1, 1, 0}));
  // s = 0.7 * 16 / 8 capped at 1: 2.2 at the coupled points, 1 at the outer ones.
  EXPECT_NEAR(W(*r, 1, 1, 1), 1.0, 1e-11);
  EXPECT_NEAR(W(*r, 2, 1, 1), 2.2, 1e-11);
  EXPECT_NEAR(W(*r, 3, 1, 1), 2.2, 1e-11);
  EXPECT_NEAR(W(*r, 4, 1, 1), 1.0, 1e-11);
  EXPECT_EQ(W(*r, 2, 1, 2), 0);
  // V/P = 0.5: P dominates, grade 2; s = 0.6 * SP / SV = 0.6 * 12 / 6, capped.
  r = Score(FourPoints("1033"), {{1.5, 3, 1}, {1.5, 3, 1}, {1.5, 3, 1}, {1.5, 3, 1}});
  EXPECT_EQ(GradesOf(*r, 1), (G{0, 2, 2, 0}));
  EXPECT_NEAR(W(*r, 2, 1, 2), 2.2, 1e-11);
  EXPECT_EQ(W(*r, 2, 1, 1), 0);
  // V/P = 0.9 with s = 0.6 * SP/SV = 0.667 is not abnormal: no defect 1. A rule code
  // other than 0 at the first point of the coupling: none either.
  r = Score(FourPoints("1033"), {{0.9, 1, 1}, {0.9, 1, 1}, {0.9, 1, 1}, {0.9, 1, 1}});
  EXPECT_EQ(GradesOf(*r, 1), (G{0, 0, 0, 0}));
  r = Score(FourPoints("1133"), {{4, 2, 1}, {4, 2, 1}, {4, 2, 1}, {4, 2, 1}});
  EXPECT_EQ(GradesOf(*r, 1), (G{0, 0, 0, 0}));
}

TEST(DefectRules, Defect1OnAVerticalShaftUsesTheShiftedBand) {
  // V/P = 1.1 is high with k = 0 but inside 0.85 .. 1.15 with k = 0.15.
  const TTriples lv{{2.2, 2, 1}, {2.2, 2, 1}, {2.2, 2, 1}, {2.2, 2, 1}};
  TMachineFixture m;
  EXPECT_EQ(GradesOf(*Score(FourPoints("1033"), lv, m), 1), (G{0, 1, 1, 0}));
  m.ShaftFund = "YN";
  EXPECT_EQ(GradesOf(*Score(FourPoints("1033"), lv, m), 1), (G{0, 0, 0, 0}));
}

TEST(DefectRules, Defect2TakesOverDefect1OnATurbineShaftLine) {
  // Six points on one shaft, couplings 2-3 and 4-5; the chain 1-2-3-4 has V/P = 2,
  // the chain 3-4-5-6 only two abnormal points.
  const TNssArray type = Type("06n33404063456f111111r101011", "2 111122 dTG z11m11m11. a112233.", "800");
  const TTriples lv{{4, 2, 1}, {4, 2, 1}, {4, 2, 1}, {4, 2, 1}, {3, 3, 1}, {3, 3, 1}};
  TMachineFixture m;
  EXPECT_EQ(GradesOf(*Score(type, lv, m), 1), (G{0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(GradesOf(*Score(type, lv, m), 2), (G{0, 0, 0, 0, 0, 0}));
  m.Group = "800";
  const auto r = Score(type, lv, m);
  EXPECT_EQ(GradesOf(*r, 1), (G{0, 0, 0, 0, 0, 0}));
  // The smallest direction is O, not V at both coupled points: variant 2, V and O.
  EXPECT_EQ(GradesOf(*r, 2), (G{0, 2, 2, 0, 0, 0}));
  // Defect 2 takes the V weights that defect 1 gave the chain members.
  EXPECT_NEAR(W(*r, 2, 2, 1), 2.2, 1e-11);
  EXPECT_NEAR(W(*r, 2, 2, 3), 2.2, 1e-11);
  EXPECT_NEAR(W(*r, 1, 2, 1), 1.0, 1e-11);
  EXPECT_NEAR(W(*r, 4, 2, 3), 1.0, 1e-11);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(W(*r, p, 1, 1), 0);
  // P dominating with V smallest at both: variant 3 in P.
  const auto r3 = Score(type, {{1, 3, 2}, {1, 3, 2}, {1, 3, 2}, {1, 3, 2}, {3, 3, 1}, {3, 3, 1}}, m);
  EXPECT_EQ(GradesOf(*r3, 2), (G{0, 3, 3, 0, 0, 0}));
  EXPECT_NEAR(W(*r3, 2, 2, 2), 2.2, 1e-11);
  EXPECT_EQ(W(*r3, 2, 2, 3), 0);
}

TEST(DefectRules, Defect3NeedsAnAxialPeakOnTwoAxialPoints) {
  // Point 3 peaks in O and has O largest; the weights go to both points of its shaft,
  // 1.5 times r at the points of rule code 3.
  const auto r = Score(FourPoints("1033"), {{1, 1, 1}, {1, 1, 1}, {2, 2, 5}, {1, 1, 2}});
  EXPECT_EQ(GradesOf(*r, 3), (G{0, 0, 1, 0}));
  const double ratio = 5 / std::sqrt(33.0);
  EXPECT_NEAR(W(*r, 3, 3, 3), 1.5 * ratio, 1e-11);
  EXPECT_NEAR(W(*r, 4, 3, 3), 1.5 * ratio, 1e-11);
  EXPECT_EQ(W(*r, 1, 3, 3), 0);
  // The same levels on points without the pair of code 3: nothing.
  EXPECT_EQ(GradesOf(*Score(FourPoints("1013"), {{1, 1, 1}, {1, 1, 1}, {2, 2, 5}, {1, 1, 2}}), 3), (G{0, 0, 0, 0}));
}

TEST(DefectRules, Defect4SpreadsOverTheSupport) {
  auto r = Score(FourPoints("1111"), {{1, 2, 4}, {2, 2, 1}, {2, 2, 1}, {2, 2, 1}});
  EXPECT_EQ(GradesOf(*r, 4), (G{1, 0, 0, 0}));
  const double s = 0.7 * 4 / 4.5;
  EXPECT_NEAR(W(*r, 1, 4, 1), 0.3 * s, 1e-11);
  EXPECT_NEAR(W(*r, 1, 4, 2), 0.4 * s, 1e-11);
  EXPECT_NEAR(W(*r, 1, 4, 3), 1.5 * s, 1e-11);
  // Two points of support 1: both get grade 2; support 2 keeps nothing.
  r = Score(FourPoints("1111"), {{1, 2, 4}, {1, 2, 4}, {2, 2, 1}, {1, 2, 4}});
  EXPECT_EQ(GradesOf(*r, 4), (G{2, 2, 0, 1}));
}

TEST(DefectRules, Defect5PeaksOnTheShaft) {
  const auto r = Score(FourPoints("1111"), {{1, 1, 1}, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}});
  // All three directions peak: variant 3; s = magnitude / norm capped at 1.
  EXPECT_EQ(GradesOf(*r, 5), (G{0, 3, 0, 0}));
  EXPECT_NEAR(W(*r, 2, 5, 1), 0.9, 1e-11);
  EXPECT_NEAR(W(*r, 2, 5, 2), 1.0, 1e-11);
  EXPECT_NEAR(W(*r, 2, 5, 3), 1.1, 1e-11);
  // The other point of shaft 1 gets 0.6 s in every direction, shaft 2 nothing.
  for (int e = 1; e <= 3; ++e) EXPECT_NEAR(W(*r, 1, 5, e), 0.6, 1e-11);
  EXPECT_EQ(W(*r, 3, 5, 1), 0);
}

TEST(DefectRules, Defect6ReplacesEverythingAtALoosenessPoint) {
  // Point 4 of rule code 4 peaks in V: defect 6 only, grade 2 above the norm.
  auto r = Score(FourPoints("1014"), {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {5, 3, 3}});
  EXPECT_EQ(r->Tables.Grade[4][6], 2);
  for (int e = 1; e <= 3; ++e) EXPECT_NEAR(W(*r, 4, 6, e), 1.0, 1e-11);
  for (int d = 1; d <= 13; ++d) {
    if (d != 6) {
      EXPECT_EQ(r->Tables.Grade[4][d], 0) << d;
    }
  }
  r = Score(FourPoints("1014"), {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 1, 1}});
  EXPECT_EQ(r->Tables.Grade[4][6], 1);
  EXPECT_NEAR(W(*r, 4, 6, 1), 2 / 4.5, 1e-11);
  // Not above 0.4 of the norm: no defect 6, and the other weights are gone.
  r = Score(FourPoints("1014"), {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.79, 1, 1}});
  EXPECT_EQ(r->Tables.Grade[4][6], 0);
  for (int d = 1; d <= 13; ++d)
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(W(*r, 4, d, e), 0) << d;
}

TEST(DefectRules, Defect7OnPointsOfOneSupportAndShaft) {
  auto r = Score(FourPoints("1111"), {{3, 3.5, 2.5}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(GradesOf(*r, 7), (G{1, 0, 0, 0}));
  const double s = 3.25 / 4.5;
  EXPECT_NEAR(W(*r, 1, 7, 1), 1.3 * s, 1e-11);
  EXPECT_NEAR(W(*r, 1, 7, 3), 0.3 * s, 1e-11);
  EXPECT_NEAR(W(*r, 2, 7, 1), 0.8 * s, 1e-11);
  EXPECT_EQ(W(*r, 2, 7, 3), 0);
  EXPECT_EQ(W(*r, 3, 7, 1), 0);
  r = Score(FourPoints("1111"), {{3, 3.5, 2.5}, {3, 3.5, 2.5}, {1, 1, 1}, {3, 3.5, 2.5}});
  EXPECT_EQ(GradesOf(*r, 7), (G{2, 2, 0, 1}));
}

TEST(DefectRules, Defect8OnAxialPointsOfTwoShafts) {
  // O high at all four points, TrendO 3, 2, 0, 3 (sum 8), O largest at all:
  // s = 1.0 * 0.8 (t < 10).
  const TTriples lv{{1, 1, 7}, {1, 1, 5}, {1, 1, 3}, {1, 1, 6}};
  auto r = Score(FourPoints("2222"), lv);
  EXPECT_EQ(GradesOf(*r, 8), (G{1, 1, 1, 1}));
  for (int p = 1; p <= 4; ++p) EXPECT_NEAR(W(*r, p, 8, 3), 1.3 * 0.8, 1e-11);
  // Without code 2 on the second shaft the pair is not examined.
  EXPECT_EQ(GradesOf(*Score(FourPoints("2211"), lv), 8), (G{0, 0, 0, 0}));
  // Only two points with O high: nothing.
  EXPECT_EQ(GradesOf(*Score(FourPoints("2222"), {{1, 1, 7}, {5, 5, 5}, {3, 3, 3}, {1, 1, 6}}), 8), (G{0, 0, 0, 0}));
}

TEST(DefectRules, Defect8WithFourPeaksGivesTheFullWeight) {
  // Eight points on two shafts, code 2 at the even points, each an axial peak with
  // O largest at two of them: a = 4, t = 12, b = 2, s = 1.0.
  const TNssArray type = Type("08n44502043456f00000000r12121212", "2 11112222 dEP z1111m2222. a11223344.");
  const TTriples lv{{1, 1, 1}, {1, 1, 6}, {1, 1, 1}, {5, 1, 6}, {1, 1, 1}, {1, 1, 6}, {1, 1, 1}, {5, 1, 7}};
  const auto r = Score(type, lv);
  EXPECT_EQ(GradesOf(*r, 8), (G{0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_NEAR(W(*r, 2, 8, 3), 1.3, 1e-11);
}

TEST(DefectRules, Defects9And12ByPointKind) {
  // V largest with V/P above 1.1: defect 9 at a rolling point with a small spread,
  // defect 12 at a sliding point with a larger one.
  auto r = Score(FourPoints("1111"), {{4, 3, 3}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(GradesOf(*r, 9), (G{1, 0, 0, 0}));
  EXPECT_NEAR(W(*r, 1, 9, 1), 1.0, 1e-11);
  EXPECT_NEAR(W(*r, 1, 9, 2), 0.4, 1e-11);
  EXPECT_NEAR(W(*r, 1, 9, 3), 0.3, 1e-11);
  TMachineFixture sliding;
  sliding.PointKinds = std::string(14, 'S');
  r = Score(FourPoints("1111"), {{4, 3, 3}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, sliding);
  EXPECT_EQ(GradesOf(*r, 9), (G{0, 0, 0, 0}));
  EXPECT_EQ(GradesOf(*r, 12), (G{0, 0, 0, 0}));
  r = Score(FourPoints("1111"), {{2.5, 1.5, 1.5}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, sliding);
  EXPECT_EQ(GradesOf(*r, 12), (G{1, 0, 0, 0}));
  const double s = std::sqrt(2.5 * 2.5 + 2 * 1.5 * 1.5) / 4.5;
  EXPECT_NEAR(W(*r, 1, 12, 1), s, 1e-11);
  EXPECT_NEAR(W(*r, 1, 12, 3), 0.3 * s, 1e-11);
}

TEST(DefectRules, Defect10ByTransverseDominanceOrByLevelsAboveTheNorm) {
  auto r = Score(FourPoints("1111"), {{3, 4, 3}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(GradesOf(*r, 10), (G{1, 0, 0, 0}));
  EXPECT_NEAR(W(*r, 1, 10, 2), 1.2, 1e-11);  // s = RelMagnitude = 1
  // Every level above 1.5 norms (6.75 mm/s) at point 2, whatever the pattern.
  r = Score(FourPoints("1111"), {{10, 1, 1}, {7, 8, 12}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(r->Tables.Grade[2][10], 1);
  EXPECT_NEAR(W(*r, 2, 10, 1), 1.0, 1e-11);
}

TEST(DefectRules, Defect11AtAMagnitudePeakWithLargeSpreads) {
  const auto r = Score(FourPoints("1111"), {{1, 1, 1}, {5, 2, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(GradesOf(*r, 11), (G{0, 1, 0, 0}));
  // s = 5 / 2 capped at 1; V and P peak (1.2 s), O is flat (0.4 s).
  EXPECT_NEAR(W(*r, 2, 11, 1), 1.2, 1e-11);
  EXPECT_NEAR(W(*r, 2, 11, 2), 1.2, 1e-11);
  EXPECT_NEAR(W(*r, 2, 11, 3), 0.4, 1e-11);
}

TEST(DefectRules, Defect13WithTransverseLargestAndVerticalMiddle) {
  const auto r = Score(FourPoints("1111"), {{3, 5, 2}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  EXPECT_EQ(GradesOf(*r, 13), (G{1, 0, 0, 0}));
  EXPECT_NEAR(W(*r, 1, 13, 1), 0.24, 1e-11);
  EXPECT_NEAR(W(*r, 1, 13, 2), 0.8, 1e-11);
  EXPECT_NEAR(W(*r, 1, 13, 3), 0.16, 1e-11);
}

// --- residual parts, normalisation and conversion ------------------------------------

struct TOnePoint {
  TDiagScheme Scheme;
  TDefectTables Tables;
  TDiagLevels Lv{};
};

// Point 1 of a two-point scheme with the given scores, kind and norm.
std::unique_ptr<TOnePoint> Convert(std::array<double, 3> levels, char kind, Extended norm,
                                   std::initializer_list<std::tuple<int, int, double>> scores) {
  auto r = std::make_unique<TOnePoint>();
  r->Scheme.PointCount = 2;
  r->Scheme.PointKind[1] = r->Scheme.PointKind[2] = kind;
  r->Scheme.PointNorm[1] = r->Scheme.PointNorm[2] = norm;
  for (int e = 1; e <= 3; ++e) r->Lv[1][e] = RoundToReal48(levels[static_cast<std::size_t>(e - 1)]);
  for (const auto& [d, e, w] : scores) {
    r->Tables.W[1][d][e] = RoundToReal48(w);
    r->Tables.Grade[1][d] = 1;
  }
  ConvertDefectWeights(r->Lv, r->Scheme, r->Tables);
  return r;
}

double Lv(const TOnePoint& r, int d, int e) { return static_cast<double>(r.Tables.W[1][d][e]); }

TEST(DefectLevels, OneDefectHalfTheScore) {
  const auto r = Convert({4, 0, 0}, 'K', 4.5L, {{9, 1, 0.5}});
  EXPECT_NEAR(Lv(*r, 9, 1), 2.0, 1e-11);
  EXPECT_NEAR(Lv(*r, 14, 1), 1.0, 1e-11);
  EXPECT_NEAR(Lv(*r, 15, 1), 1.0, 1e-11);
  EXPECT_EQ(r->Tables.Grade[1][9], 1);
}

TEST(DefectLevels, AMeanAboveTheRestLeavesNothingForDefect15) {
  const auto r = Convert({4, 0, 0}, 'K', 4.5L, {{9, 1, 0.8}});
  EXPECT_NEAR(Lv(*r, 9, 1), 3.0, 1e-11);
  EXPECT_NEAR(Lv(*r, 14, 1), 1.0, 1e-11);
  EXPECT_EQ(Lv(*r, 15, 1), 0);
}

TEST(DefectLevels, NoDefectSplitsTheResidualsPerDirection) {
  const auto r = Convert({1, 1, 1}, 'K', 4.5L, {});
  EXPECT_NEAR(Lv(*r, 14, 1), 0.25, 1e-11);
  EXPECT_NEAR(Lv(*r, 15, 1), 0.75, 1e-11);
  EXPECT_NEAR(Lv(*r, 14, 2), 0.275 / 1.025, 1e-11);
  EXPECT_NEAR(Lv(*r, 15, 2), 0.75 / 1.025, 1e-11);
  EXPECT_NEAR(Lv(*r, 14, 3), 0.225 / 0.975, 1e-11);
  EXPECT_NEAR(Lv(*r, 15, 3), 0.75 / 0.975, 1e-11);
  EXPECT_EQ(r->Tables.Grade[1][14], 1);
  EXPECT_EQ(r->Tables.Grade[1][15], 1);
}

TEST(DefectLevels, SlidingPointResidualFollowsTheNorm) {
  // s14 = 0.1 * 4.5 / 2 = 0.225 in V.
  const auto r = Convert({2, 0, 0}, 'S', 4.5L, {});
  EXPECT_NEAR(Lv(*r, 14, 1), 2 * 0.225, 1e-11);
  EXPECT_NEAR(Lv(*r, 15, 1), 2 * 0.775, 1e-11);
}

TEST(DefectLevels, Defect6SplitsByTheNorm) {
  // 0.4 N = 1.8 above V = 1.0: all of V to defect 14.
  auto r = Convert({1.0, 5, 0}, 'K', 4.5L, {{6, 1, 1}, {6, 2, 1}, {6, 3, 1}});
  EXPECT_NEAR(Lv(*r, 14, 1), 1.0, 1e-11);
  EXPECT_EQ(Lv(*r, 15, 1), 0);
  EXPECT_EQ(Lv(*r, 6, 1), 0);
  // P = 5: 1.8 to defect 14, 0.45 to 15, the rest to 6.
  EXPECT_NEAR(Lv(*r, 14, 2), 1.8, 1e-11);
  EXPECT_NEAR(Lv(*r, 15, 2), 0.45, 1e-11);
  EXPECT_NEAR(Lv(*r, 6, 2), 2.75, 1e-11);
  // Between 0.4 and 0.5 norms defect 15 takes what is left.
  r = Convert({2.0, 0, 0}, 'K', 4.5L, {{6, 1, 1}});
  EXPECT_NEAR(Lv(*r, 15, 1), 0.2, 1e-11);
  EXPECT_EQ(Lv(*r, 6, 1), 0);
}

TEST(DefectLevels, AScoreOfZeroInEveryDirectionDropsTheGrade) {
  const auto r = Convert({2, 2, 2}, 'K', 4.5L, {{7, 1, 0}, {8, 3, 0.4}});
  EXPECT_EQ(r->Tables.Grade[1][7], 0);
  EXPECT_EQ(r->Tables.Grade[1][8], 1);
}

}  // namespace
}  // namespace tarnel::test
