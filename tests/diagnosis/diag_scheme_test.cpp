#include <gtest/gtest.h>

#include "plantdb/text_helpers.h"
#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

using I = std::vector<int>;

std::unique_ptr<TDiagScheme> Build(const TNssArray& type, TSchemeProblem expect = TSchemeProblem::None,
                                   const TMachineFixture& fixture = {}) {
  auto s = std::make_unique<TDiagScheme>();
  EXPECT_EQ(BuildDiagScheme(*Machine(fixture), type, *s), expect);
  return s;
}

I Slice(const TDiagScheme::TPointInts& a, int n) { return I(a.begin() + 1, a.begin() + 1 + n); }

TEST(DiagScheme, ShaftsCouplingsAndSupportsOfFourPoints) {
  TMachineFixture m;
  m.PointKinds = "KSKS" + std::string(10, 'K');
  const auto s = Build(Type("04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."), TSchemeProblem::None, m);
  EXPECT_EQ(s->PointCount, 4);
  EXPECT_EQ(Slice(s->PointCode, 4), (I{1, 0, 3, 3}));
  EXPECT_EQ(s->ShaftCount, 2);
  EXPECT_EQ(s->ShaftPointCount[1], 2);
  EXPECT_EQ(Slice(s->ShaftPoints[1], 2), (I{1, 2}));
  EXPECT_EQ(Slice(s->ShaftPoints[2], 2), (I{3, 4}));
  EXPECT_EQ(Slice(s->Coupling, 4), (I{0, 1, -1, 0}));
  EXPECT_EQ(s->SupportCount, 2);
  EXPECT_EQ(s->SupportEnds[1], (std::array<int, 2>{1, 2}));
  EXPECT_EQ(s->SupportEnds[2], (std::array<int, 2>{3, 4}));
  EXPECT_EQ(Slice(s->Partner, 4), (I{2, 1, 4, 3}));
  EXPECT_EQ(s->CouplingChain[2], (std::array<int, 5>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s->CouplingChain[3], s->CouplingChain[2]);
  EXPECT_EQ(Slice(s->SupportShaftPoints[1][1], 3), (I{1, 2, 0}));
  EXPECT_EQ(Slice(s->SupportShaftPoints[2][2], 3), (I{3, 4, 0}));
  EXPECT_EQ(s->SupportShaftPoints[1][2][1], 0);
  EXPECT_EQ(s->PointKind[2], 'S');
  EXPECT_EQ(s->ShaftAxis[1], 'X');
  EXPECT_EQ(s->ShaftAxis[2], 'X');
  m.ShaftFund = "YN";
  EXPECT_EQ(
      Build(Type("04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."), TSchemeProblem::None, m)->ShaftAxis[2],
      'Y');
}

TEST(DiagScheme, SectionScanEdgeCases) {
  struct TCase {
    std::string S0, S1;
    I Shafts, Coupling, Supports, Partner;
  };
  const TCase cases[] = {
      // 'm' before the first digit and after the last point's digit: no coupling.
      {"03r111", "1 111 zm111m. a111.", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {3, 0, 1}},
      // Fewer shaft digits than points: the rest on no shaft.
      {"04r1111", "1 1111 z12. a1122.", {1, 2, 0, 0}, {0, 0, 0, 0}, {1, 1, 2, 2}, {2, 1, 4, 3}},
      // More digits than points: the scan stops after the last point.
      {"02r11", "1 11 z1m2m3. a12 9.", {1, 2}, {1, -1}, {1, 2}, {1, 2}},
      // No section letters: both sections read from the first character up to a
      // blank; '0' is skipped.
      {"03r111", "2103", {2, 1, 3}, {0, 0, 0}, {2, 1, 3}, {1, 2, 3}},
      // A support of one point makes the point its own partner.
      {"03r111", "1 111 z111. a123.", {1, 1, 1}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const TCase& c : cases) {
    const auto s = Build(Type(c.S0, c.S1));
    const int n = s->PointCount;
    EXPECT_EQ(Slice(s->PointShaft, n), c.Shafts) << c.S1;
    EXPECT_EQ(Slice(s->Coupling, n), c.Coupling) << c.S1;
    EXPECT_EQ(Slice(s->PointSupport, n), c.Supports) << c.S1;
    EXPECT_EQ(Slice(s->Partner, n), c.Partner) << c.S1;
  }
}

TEST(DiagScheme, RuleCodesWithoutLetterAndNonDigits) {
  // Without 'r' the codes read from the first character; a non-digit leaves code 0.
  auto s = Build(Type("04n44", "1 1111 z1111. a1111."));
  EXPECT_EQ(Slice(s->PointCode, 4), (I{0, 4, 0, 4}));
  s = Build(Type("03r4x", "1 111 z111. a111."));
  EXPECT_EQ(Slice(s->PointCode, 3), (I{4, 0, 0}));
}

TEST(DiagScheme, NormsOfTheNormClasses) {
  TMachineFixture m;
  m.NormClasses = "1234567890x   ";
  const auto s = Build(Type("14r", "1 z11111111111111. a11111111111111."), TSchemeProblem::None, m);
  const double expected[] = {0.7, 1.1, 1.8, 2.8, 4.5, 7.1, 11.2, 14.1, 18.0, 28.0, 7.1};
  for (int p = 1; p <= 11; ++p) {
    EXPECT_NEAR(static_cast<double>(s->PointNorm[p]), expected[p - 1], 1e-9);
    EXPECT_EQ(s->PointNorm[p], NormClassLimit(m.NormClasses[static_cast<std::size_t>(p - 1)]));
  }
}

TEST(DiagScheme, ChainsAcrossTwoCouplingsAndPointsWithoutShaft) {
  // The turbine line: one shaft, couplings 2-3 and 4-5, supports of two points.
  auto s = Build(Type("06r101011", "2 111122 z11m11m11. a112233."));
  EXPECT_EQ(s->CouplingChain[2], (std::array<int, 5>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s->CouplingChain[4], (std::array<int, 5>{0, 3, 4, 5, 6}));
  // The second point of a coupling without shaft or support: no outer points, and
  // two points on no shaft are no shaft together.
  s = Build(Type("04r1111", "1 1111 z1m. a1."));
  EXPECT_EQ(Slice(s->PointShaft, 4), (I{1, 0, 0, 0}));
  EXPECT_EQ(Slice(s->Coupling, 4), (I{1, -1, 0, 0}));
  EXPECT_EQ(s->CouplingChain[1], (std::array<int, 5>{0, 0, 1, 2, 0}));
  EXPECT_EQ(s->PointsOnShaftOf(3), (I{3}));
  EXPECT_EQ(s->PointsOnShaftOf(1), (I{1}));
  EXPECT_FALSE(s->SameShaft(3, 4));
  EXPECT_EQ(s->PointsOnSupportAndShaftOf(2), (I{2}));
}

TEST(DiagScheme, SchemesBeyondTheTablesAreRefused) {
  const struct {
    std::string S0, S1;
    TSchemeProblem Problem;
  } cases[] = {
      {"15r", "1 1. a1.", TSchemeProblem::PointCount},        {"00r", "1 1. a1.", TSchemeProblem::PointCount},
      {"x4r", "1 1. a1.", TSchemeProblem::PointCount},        {"  r", "1 1. a1.", TSchemeProblem::PointCount},
      {"03r111", "1 111 z114. a111.", TSchemeProblem::Shaft}, {"03r111", "1 111 z111. a117.", TSchemeProblem::Support},
  };
  for (const auto& c : cases) Build(Type(c.S0, c.S1), c.Problem);
  // A digit beyond the last point is never read.
  Build(Type("03r111", "1 111 z1119. a1119."));
  // " 4": a leading blank is allowed.
  EXPECT_EQ(Build(Type(" 4r", "1 1111 z1111. a1111."))->PointCount, 4);
}

}  // namespace
}  // namespace tarnel::test
