// Invariants of the defect and foundation diagnosis over every machine type of the
// reference tables in lang/tables and many generated measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "diagnosis/fund_diag.h"
#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

// The root holds one table directory per language; the test parameter chooses which one is loaded.
const std::filesystem::path kTables = TARNEL_REFTABLES_DIR;

// Type points into the loaded tables, so a case stays valid only while those tables live.
struct TCase {
  const TNssArray* Type;
  TMachineFixture Fixture;
};

// Every type of both languages, with rolling and sliding points and, where the type
// asks for one, both shaft directions.
std::vector<TCase> AllMachines(const TRefTables& tables) {
  std::vector<TCase> out;
  for (const auto& t : tables.Nss) {
    // Each type gives two cases, or six when it has a shaft direction: blank, X and Y for each of
    // the two point kinds.
    for (const char kind : {'K', 'S'})
      for (const std::string shaft : {" ", "X", "Y"}) {
        if (shaft != " " && !t->HasShaftDir()) continue;
        TMachineFixture m;
        m.Group = t->GetGroup();
        m.PointKinds = std::string(14, kind);
        // Point 2 takes the other kind, so every machine mixes rolling and sliding points.
        m.PointKinds[1] = kind == 'K' ? 'S' : 'K';
        m.ShaftFund = shaft + "N";
        m.NormClasses = "45345634564534";
        out.push_back({t.get(), m});
      }
  }
  return out;
}

class RealTables : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { tables_.Load(kTables / GetParam()); }
  TRefTables tables_;
};

// The seed grows across all machines and runs, so every run gets its own levels; every third run
// uses scale 3.0 so that some measurements fall below the gate.
TEST_P(RealTables, DefectLevelsAddUpToTheMeasuredLevel) {
  int diagnosed = 0, gated = 0;
  std::uint64_t seed = 1;
  for (const TCase& c : AllMachines(tables_)) {
    const auto machine = Machine(c.Fixture);
    const int points = c.Type->PointCount();
    for (int run = 0; run < 100; ++run) {
      TLevelGen gen(seed++);
      const TTriples levels = gen.Triples(points, run % 3 == 0 ? 3.0 : 12.0);
      bool passed = false;
      const auto r = Diagnose(*machine, *c.Type, levels, &passed);
      ASSERT_TRUE(r) << c.Type->GetKey();
      ASSERT_EQ(r->PointCount, points);
      for (int p = 1; p <= points; ++p)
        for (int d = 1; d <= kDefects; ++d) {
          ASSERT_GE(r->Grade(p, d), 0);
          ASSERT_LE(r->Grade(p, d), 4);
        }
      // A measurement below the gate leaves every grade and value at zero.
      if (!passed) {
        ++gated;
        for (int p = 1; p <= points; ++p)
          for (int d = 1; d <= kDefects; ++d) {
            ASSERT_EQ(r->Grade(p, d), 0);
            for (int e = 1; e <= 3; ++e) ASSERT_EQ(r->Value(p, d, e), 0);
          }
        continue;
      }
      ++diagnosed;
      for (int p = 1; p <= points; ++p)
        for (int e = 1; e <= 3; ++e) {
          const Extended x = levels[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(e - 1)];
          Extended sum = 0;
          for (int d = 1; d <= kDefects; ++d) {
            ASSERT_GE(r->Value(p, d, e), 0) << c.Type->GetKey() << " point " << p << " defect " << d;
            // Each value must already equal its Real48 rounding.
            ASSERT_EQ(r->Value(p, d, e), RoundToReal48(r->Value(p, d, e)));
            sum += r->Value(p, d, e);
          }
          // The tolerance is relative, x * 2^-36 plus a tiny absolute term for zero levels: for x
          // = 12 that allows about 1.7e-10.
          ASSERT_NEAR(static_cast<double>(sum), static_cast<double>(x), static_cast<double>(x) * 0x1p-36 + 1e-30)
              << c.Type->GetKey() << " point " << p << " direction " << e << " seed " << seed - 1;
        }
    }
  }
  // Both lower bounds make sure the generated levels reach the diagnosed branch and the gated
  // branch.
  EXPECT_GT(diagnosed, 1000);
  EXPECT_GT(gated, 10);
}

TEST_P(RealTables, EveryDefectIsReachable) {
  std::map<int, std::set<std::string>> reached;  // defect -> type keys
  std::uint64_t seed = 7;
  for (const TCase& c : AllMachines(tables_)) {
    const auto machine = Machine(c.Fixture);
    const int points = c.Type->PointCount();
    for (int run = 0; run < 250; ++run) {
      TLevelGen gen(seed++);
      bool passed = false;
      const auto r = Diagnose(*machine, *c.Type, gen.Triples(points, 12.0), &passed);
      if (!passed) continue;
      for (int p = 1; p <= points; ++p)
        for (int d = 1; d <= kDefects; ++d)
          if (r->Grade(p, d) > 0) reached[d].insert(c.Type->GetKey());
    }
  }
  for (int d = 1; d <= kDefects; ++d) EXPECT_FALSE(reached[d].empty()) << "defect " << d << " is reached on no type";
  // Defect 2 needs a type of group 800 with two couplings on one shaft.
  EXPECT_EQ(reached[2], (std::set<std::string>{"008"}));
}

TEST_P(RealTables, FoundationSharesAddUpTo100) {
  std::uint64_t seed = 99;
  int full = 0;
  for (const TCase& c : AllMachines(tables_)) {
    const auto machine = Machine(c.Fixture);
    const int points = c.Type->PointCount();
    for (int run = 0; run < 60; ++run) {
      TLevelGen gen(seed++);
      const TZamerRec main = Values(gen.Triples(points, 10.0));
      const TZamerRec second = Values(gen.Triples(points, 10.0));
      // Each check code lies in 1..4; codes 3 and 4 must give no result.
      const std::uint8_t code = CheckFundData(*machine, c.Type, main, second);
      ASSERT_GE(code, 1);
      ASSERT_LE(code, 4);
      std::unique_ptr<TFundDiagResult> r;
      DiagnoseFund(*machine, c.Type, main, second, r);
      if (code >= 3) {
        ASSERT_FALSE(r);
        continue;
      }
      if (!r) {
        // Only the simplified evaluation of a vertical shaft declines.
        ASSERT_EQ(code, 2);
        ASSERT_NE(c.Fixture.ShaftFund.find('Y'), std::string::npos);
        continue;
      }
      ASSERT_LE(r->Count, points);
      if (r->Simplified) continue;
      ++full;
      Extended main_sum = 0, fund_sum = 0, main_mag = 0, fund_mag = 0;
      for (int n = 0; n < r->Count; ++n) {
        const TFundPointResult& e = r->Points[static_cast<std::size_t>(n)];
        main_sum += e.MainShare;
        fund_sum += e.FundShare;
        // Adding the comparison counts the points whose share is positive.
        main_mag += e.MainShare > 0;
        fund_mag += e.FundShare > 0;
        ASSERT_GE(e.Percent, 0);
        ASSERT_LE(e.Percent, 100);
        ASSERT_GE(e.FundCode, 0);
        ASSERT_LE(e.FundCode, 3);
        ASSERT_GE(e.ConclusionCode, 0);
        ASSERT_LE(e.ConclusionCode, 3);
      }
      // Shares must add up to 100 only when some point has a positive share; if every share is
      // zero, nothing is checked.
      if (main_mag > 0) {
        ASSERT_NEAR(static_cast<double>(main_sum), 100.0, 1e-9);
      }
      if (fund_mag > 0) {
        ASSERT_NEAR(static_cast<double>(fund_sum), 100.0, 1e-9);
      }
    }
  }
  EXPECT_GT(full, 50);
}

// Scheme strings as outside input: every machine is either diagnosed with a sound
// result or refused without one.
TEST(OutsideSchemes, ResultOrRefusalNeverGarbage) {
  const std::string alphabet = "0123456789mzar. vxf";
  TLevelGen gen(2024);
  int refused = 0, diagnosed = 0;
  for (int run = 0; run < 3000; ++run) {
    // The point count runs from 0 to 19, past the table limits and including 0; a single digit is
    // padded with '0' or a blank to two characters.
    std::string s0 = std::to_string(gen.Next() % 20);
    if (s0.size() == 1) s0 = (gen.Next() % 2 ? "0" : " ") + s0;
    std::string s1;
    s0 += "r";
    // Only the ten digits go into the codes after 'r', while s1 draws from the whole alphabet.
    for (int i = 0; i < 16; ++i) s0 += alphabet[gen.Next() % 10];
    for (int i = 0; i < 30; ++i) s1 += alphabet[gen.Next() % alphabet.size()];
    const TNssArray type = Type(s0, s1, gen.Next() % 2 ? "800" : "100");
    TMachineFixture fixture;
    fixture.Group = type.GetGroup();
    const auto machine = Machine(fixture);
    std::unique_ptr<TDiagResult> r;
    const TTriples levels = gen.Triples(14, 10.0);
    const bool passed = DiagnoseValues(*machine, type, Values(levels), r);
    // A refused scheme leaves no result and must also report that it did not pass.
    if (!r) {
      ASSERT_FALSE(passed);
      ++refused;
      continue;
    }
    ++diagnosed;
    ASSERT_GE(r->PointCount, 1);
    ASSERT_LE(r->PointCount, kMaxPoints);
    // Because passed is part of the loop condition, the level sums are checked only for
    // measurements that passed the gate.
    for (int p = 1; passed && p <= r->PointCount; ++p)
      for (int e = 1; e <= 3; ++e) {
        Extended sum = 0;
        for (int d = 1; d <= kDefects; ++d) sum += r->Value(p, d, e);
        const double x = levels[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(e - 1)];
        ASSERT_NEAR(static_cast<double>(sum), x, x * 0x1p-36 + 1e-30) << s0 << " / " << s1;
      }
  }
  EXPECT_GT(refused, 100);
  EXPECT_GT(diagnosed, 100);
}

// Each RealTables test runs once per language directory.
INSTANTIATE_TEST_SUITE_P(Languages, RealTables, ::testing::Values("russian", "english"));

}  // namespace
}  // namespace tarnel::test
