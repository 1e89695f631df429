// Invariants of the defect and foundation diagnosis over every machine type of the
// reference tables in lang/tables and many generated measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "diag_support.h"
#include "fund_diag.h"

namespace tarnel::test {
namespace {

const std::filesystem::path kTables = TARNEL_REFTABLES_DIR;

struct TCase {
  const TNssArray* Type;
  TMachineSpec Spec;
};

// Every type of both languages, with rolling and sliding points and, where the type
// asks for one, both shaft directions.
std::vector<TCase> AllMachines(const TRefTables& tables) {
  std::vector<TCase> out;
  for (const auto& t : tables.Nss) {
    for (const char kind : {'K', 'S'})
      for (const std::string shaft : {" ", "X", "Y"}) {
        if (shaft != " " && !t->HasShaftDir()) continue;
        TMachineSpec m;
        m.Group = t->GetGroup();
        m.PointKinds = std::string(14, kind);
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

TEST_P(RealTables, DefectLevelsAddUpToTheMeasuredLevel) {
  int diagnosed = 0, gated = 0;
  std::uint64_t seed = 1;
  for (const TCase& c : AllMachines(tables_)) {
    const auto machine = Machine(c.Spec);
    const int points = c.Type->PointCount();
    for (int run = 0; run < 150; ++run) {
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
            ASSERT_EQ(r->Value(p, d, e), RoundToReal48(r->Value(p, d, e)));
            sum += r->Value(p, d, e);
          }
          ASSERT_NEAR(static_cast<double>(sum), static_cast<double>(x), static_cast<double>(x) * 0x1p-36 + 1e-30)
              << c.Type->GetKey() << " point " << p << " direction " << e << " seed " << seed - 1;
        }
    }
  }
  EXPECT_GT(diagnosed, 1000);
  EXPECT_GT(gated, 10);
}

TEST_P(RealTables, EveryDefectIsReachable) {
  std::map<int, std::set<std::string>> reached;  // defect -> type keys
  std::uint64_t seed = 7;
  for (const TCase& c : AllMachines(tables_)) {
    const auto machine = Machine(c.Spec);
    const int points = c.Type->PointCount();
    for (int run = 0; run < 400; ++run) {
      TLevelGen gen(seed++);
      bool passed = false;
      const auto r = Diagnose(*machine, *c.Type, gen.Triples(points, 12.0), &passed);
      if (!passed) continue;
      for (int p = 1; p <= points; ++p)
        for (int d = 1; d <= kDefects; ++d)
          if (r->Grade(p, d) > 0) reached[d].insert(c.Type->GetKey());
    }
  }
  for (int d = 1; d <= kDefects; ++d) {
    std::string types;
    for (const auto& k : reached[d]) types += k + " ";
    EXPECT_FALSE(reached[d].empty()) << "defect " << d << " is reached on no type";
    std::printf("defect %2d: %s\n", d, types.c_str());
  }
}

TEST_P(RealTables, FoundationSharesAddUpTo100) {
  std::uint64_t seed = 99;
  int full = 0;
  for (const TCase& c : AllMachines(tables_)) {
    const auto machine = Machine(c.Spec);
    const int points = c.Type->PointCount();
    for (int run = 0; run < 60; ++run) {
      TLevelGen gen(seed++);
      const TZamerRec main = Values(gen.Triples(points, 10.0));
      const TZamerRec second = Values(gen.Triples(points, 10.0));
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
        ASSERT_NE(c.Spec.ShaftFund.find('Y'), std::string::npos);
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
        main_mag += e.MainShare > 0;
        fund_mag += e.FundShare > 0;
        ASSERT_GE(e.Percent, 0);
        ASSERT_LE(e.Percent, 100);
        ASSERT_GE(e.FundCode, 0);
        ASSERT_LE(e.FundCode, 3);
        ASSERT_GE(e.ConclusionCode, 0);
        ASSERT_LE(e.ConclusionCode, 3);
      }
      if (r->Count > 0 && main_mag > 0) ASSERT_NEAR(static_cast<double>(main_sum), 100.0, 1e-9);
      if (r->Count > 0 && fund_mag > 0) ASSERT_NEAR(static_cast<double>(fund_sum), 100.0, 1e-9);
    }
  }
  EXPECT_GT(full, 50);
}

INSTANTIATE_TEST_SUITE_P(Languages, RealTables, ::testing::Values("russian", "english"));

}  // namespace
}  // namespace tarnel::test
