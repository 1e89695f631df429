#include "plantdb/norm_grade.h"

#include "plantdb/tpf_records.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarnel {
namespace {

// Each rule on and beside its thresholds, and for a ratio that is no number.
TEST(NormGrade, ThresholdsGoWhereEachRuleSays) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const Extended below_share = 0.6249999L, above_norm = 1.0000001L;
  constexpr TGradeRule kRepairQuality{true, false, ngGood};
  struct TCase {
    const char* rule_name;
    TGradeRule rule;
    TNormGrade at_zero, below, at_share, at_norm, above, at_inf, at_nan;
  };
  const TCase cases[] = {
      {"below the thresholds", {}, ngGood, ngGood, ngAcceptable, ngBad, ngBad, ngBad, ngBad},
      {"counting up", kGradeUpFromGood, ngGood, ngGood, ngAcceptable, ngBad, ngBad, ngBad, ngGood},
      {"at most", kGradeAtMost, ngGood, ngGood, ngGood, ngAcceptable, ngBad, ngBad, ngBad},
      {"repair quality", kRepairQuality, ngGood, ngGood, ngAcceptable, ngAcceptable, ngBad, ngBad, ngGood},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.rule_name);
    EXPECT_EQ(NormGrade(0, c.rule), c.at_zero);
    EXPECT_EQ(NormGrade(below_share, c.rule), c.below);
    EXPECT_EQ(NormGrade(kAcceptableShare, c.rule), c.at_share);
    EXPECT_EQ(NormGrade(1, c.rule), c.at_norm);
    EXPECT_EQ(NormGrade(above_norm, c.rule), c.above);
    EXPECT_EQ(NormGrade(inf, c.rule), c.at_inf);
    EXPECT_EQ(NormGrade(nan, c.rule), c.at_nan);
  }
  // A float ratio graded as it stands.
  EXPECT_EQ(NormGrade(0.625f), ngAcceptable);
}

// A foundation point's ratio against the band: its edges, what is no number, and the
// top as the foundation window compares it, rounded to a 48-bit real.
TEST(NormGrade, TheRatioBandGoesUpAtOneAndAtItsTop) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended top48 = RoundToReal48(kRatioBandTop);
  const struct {
    Extended ratio, top;
    TNormGrade grade;
  } cases[] = {
      {0, kRatioBandTop, ngGood},
      {0.9999L, kRatioBandTop, ngGood},
      {1, kRatioBandTop, ngAcceptable},
      {1.4141L, kRatioBandTop, ngAcceptable},
      {kRatioBandTop, kRatioBandTop, ngBad},
      {nan, kRatioBandTop, ngBad},
      // The 48-bit top lies just below the exact one.
      {top48, kRatioBandTop, ngAcceptable},
      {top48, top48, ngBad},
  };
  for (const auto& c : cases) EXPECT_EQ(RatioBandGrade(c.ratio, c.top), c.grade) << double(c.ratio);
}

// Each grade has its letter, and each letter its grade back; any other byte is no state.
TEST(NormGrade, EachGradeHasItsStateLetter) {
  const struct {
    TNormGrade grade;
    std::uint8_t letter;
  } cases[] = {{ngGood, 0x95}, {ngAcceptable, 0x93}, {ngBad, 0x8D}};
  for (const auto& c : cases) {
    EXPECT_EQ(StateLetterOf(c.grade), c.letter) << int(c.grade);
    EXPECT_EQ(StateMarkOf(c.letter), c.grade) << int(c.grade);
  }
  for (const std::uint8_t other : {0x00, 0x20, 0x8E, 0x94, 0xCD, 0xD5}) EXPECT_EQ(StateMarkOf(other), 0) << int(other);
}

}  // namespace
}  // namespace tarnel
