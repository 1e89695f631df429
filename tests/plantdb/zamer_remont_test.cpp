/*
 * Tests measurements (TZamer) and repairs (TRemont) on the machine the MachineTest fixture
 * provides: adding sections and the parameter block, updating values with forecast recalculation,
 * rating a repair from the measurements around it, and the repair's texts. SetUp replaces the
 * forecast with a counter through SetCalcForecast and TearDown removes it, so a test can see when
 * an update recalculates. RepairSumsTest checks RepairSums bit for bit against a plain loop over
 * random Real48 values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

#include "plantdb/forecast.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "tests/support/plant_tree_support.h"

namespace tarnel::test {
namespace {

// Zeroed by SetUp and again inside a test after setup steps that may already have counted.
int g_forecasts = 0;
void CountForecast(const std::vector<TZamerRec>&) { ++g_forecasts; }

class ZamerRemontTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g_forecasts = 0;
    SetCalcForecast(&CountForecast);
  }
  void TearDown() override {
    SetCalcForecast(nullptr);
    MachineTest::TearDown();
  }
  // Creates the measurement under the machine's tree node and hands ownership to AddZamer; the raw
  // pointer stays valid while the machine holds it.
  TZamer* NewZ(const std::string& date, bool sec2 = false, bool sec3 = false) {
    TNewZamerHeader h;
    h.Key.Set(a_->GetKey());
    h.Date.Set(date);
    h.HasSec2 = sec2;
    h.HasSec3 = sec3;
    h.OnPercent = 0x10050;  // only the low 16 bits count
    std::unique_ptr<TMeasurement> z = TZamer::CreateNew(&view_, h, a_->GetNode(), a_);
    auto* raw = static_cast<TZamer*>(z.get());
    EXPECT_TRUE(a_->AddZamer(z));
    return raw;
  }
  // Every point and direction at the level (mm/s).
  static TZamerValues Level(double v) {
    TZamerValues values;
    values.fill(ExtendedToReal48(v));
    return values;
  }
};

TEST_F(ZamerRemontTest, SectionsAreAddedWithTheirMarkers) {
  TZamer* z = NewZ("20240110");
  // Without sections the marker is 'N'; section 2 turns it to ' ', section 3 after that to '"',
  // and each added section copies key and date and marks the plant modified.
  EXPECT_EQ(z->Section1().MarkerChar(), 'N');
  EXPECT_EQ(z->Section1().OnPercent.Get(), 0x50);
  zavod_->SetModified(false);
  z->AddSection2();
  EXPECT_EQ(z->Section1().MarkerChar(), ' ');
  EXPECT_EQ(z->Section2().MarkerChar(), 'F');
  EXPECT_EQ(z->Section2().Date.Get(), "20240110");
  EXPECT_TRUE(zavod_->Modified());
  z->AddSection3();
  EXPECT_EQ(z->Section1().MarkerChar(), '"');
  EXPECT_EQ(z->Section3().MarkerChar(), 'E');
  EXPECT_EQ(z->Section3().Key.Get(), a_->GetKey());

  // Section 3 alone gives marker '!', and section 2 reads as a zeroed record.
  TZamer* y = NewZ("20240120");
  y->AddSection3();
  EXPECT_EQ(y->Section1().MarkerChar(), '!');
  EXPECT_FALSE(y->HasSection2());
  EXPECT_EQ(y->Section2().MarkerChar(), '\0');  // a blank record stands in

  zavod_->SetModified(false);
  // AddExtraBlock sets HasParams in the main record and starts a zeroed parameter block.
  y->AddExtraBlock();
  EXPECT_TRUE(y->HasExtra());
  EXPECT_EQ(y->Section1().HasParams, 1);
  EXPECT_EQ(y->GetExtra().BearingTemp[13], TReal48{});
  EXPECT_TRUE(zavod_->Modified());
}

TEST_F(ZamerRemontTest, UpdateRecalculatesOnlyOnAChangeOfTheTypesPoints) {
  TZamer* z = NewZ("20240110", true, false);
  TZamerParams params;
  params.Flow = ExtendedToReal48(12.5L);
  g_forecasts = 0;
  zavod_->SetModified(false);
  // Update stores the comment and the values of existing sections and marks the plant modified,
  // but runs the forecast only when section 1 changes at the type's points or the last argument
  // forces it; the new section 2 level alone does not.
  EXPECT_TRUE(z->Update(a_, Level(0), Level(1.5), Level(9), params, "note", false));
  EXPECT_EQ(g_forecasts, 0);  // nothing of the four points changed
  EXPECT_TRUE(zavod_->Modified());
  EXPECT_EQ(z->GetComment(), "note");
  EXPECT_EQ(z->GetValues2()[0], ExtendedToReal48(1.5L));
  EXPECT_EQ(z->GetValues3()[0], TReal48{});  // no third section: not stored
  EXPECT_EQ(z->GetExtra().Flow, TReal48{});  // no parameter block: not stored

  // Index 4 * 3 is point 5's first direction, past the type's four points, so it neither counts
  // nor is stored; the comment is cut to 22 characters.
  TZamerValues beyond = Level(0);
  beyond[4 * 3] = ExtendedToReal48(7);  // point 5: the type has four
  z->Update(a_, beyond, Level(0), Level(0), params, std::string(30, 'c'), false);
  EXPECT_EQ(g_forecasts, 0);
  EXPECT_EQ(z->GetValues()[12], TReal48{});  // no change: the values stay
  EXPECT_EQ(z->GetComment(), std::string(22, 'c'));
  // Passing true forces the forecast and also stores the value beyond the type's points.
  z->Update(a_, beyond, Level(0), Level(0), params, "", true);
  EXPECT_EQ(g_forecasts, 1);
  EXPECT_EQ(z->GetValues()[12], ExtendedToReal48(7));

  TZamerValues worse = beyond;
  worse[0] = ExtendedToReal48(5);  // above the norm of 4.5
  // The state rises to 3 and the node's image becomes kZamerImage plus that state.
  z->Update(a_, worse, Level(0), Level(0), params, "", false);
  EXPECT_EQ(g_forecasts, 2);
  EXPECT_EQ(z->GetState(), 3);
  EXPECT_EQ(z->GetNode()->ImageIndex(), kZamerImage + 3);
}

void Throwing(const std::vector<TZamerRec>&) { throw std::runtime_error("forecast failed"); }

// The plant is marked modified even though the forecast throws, and the exception reaches the
// caller.
TEST_F(ZamerRemontTest, AFailingUpdateStillMarksThePlant) {
  TZamer* z = NewZ("20240110");
  SetCalcForecast(&Throwing);
  zavod_->SetModified(false);
  EXPECT_THROW(z->Update(a_, Level(1), Level(0), Level(0), TZamerParams{}, "", false), std::runtime_error);
  EXPECT_TRUE(zavod_->Modified());
}

TEST_F(ZamerRemontTest, RepairQualityFromTheMeasurementsAround) {
  // Each measurement is added to the machine, which owns it; levels are in mm/s against a norm of
  // 4.5, so 0.5625 is 0.125 of it.
  auto zamer = [&](const std::string& date, double level) {
    auto m = Zamer(a_, date, level);
    auto* raw = static_cast<TZamer*>(m.get());
    EXPECT_TRUE(a_->AddZamer(m));
    return raw;
  };
  TZamer* zero = zamer("20240101", 0);
  TZamer* tenth = zamer("20240102", 0.5625);  // 0.125 of the norm
  TZamer* high = zamer("20240103", 5.625);    // 1.25 of the norm
  TZamer* fine = zamer("20240104", 0.5625 * 4);
  TZamer* broken = zamer("20240105", -4e28);  // a damaged record: -4e30 percent
  auto r = Remont(a_, "20240102");
  TRemont* rep = r.get();
  struct Case {
    TZamer *Before, *After;
    const char* Quality;
    int State, AfterPercent;
  } cases[] = {
      {tenth, high,
       "\x8D"
       "999",
       3, 125},  // ratio exactly 10: the largest percent that fits
      {zero, fine,
       "\x95"
       "999",
       1, 50},  // nothing before: the sum counts as 0.001
      {tenth, fine,
       "\x95"
       "400",
       1, 50},
      {high, tenth,
       "\x95"
       " 10",
       1, 12},  // 12.5 rounds to even
      {nullptr, fine, "    ", 0, 0},
      {zero, broken,
       "\x95"
       "-21",
       1, 0},  // the percent saturates at the smallest 32-bit integer
  };
  // The quality is a state mark and after over before times 100 in three characters, the sums
  // being values over their norms: tenth then fine gives 0.5 / 0.125 = 4, so "400", while the
  // after percent is 0.5 of the norm, 50.
  for (const Case& c : cases) {
    rep->SetZamers(c.Before, c.After);
    EXPECT_EQ(rep->GetQuality(), c.Quality);
    EXPECT_EQ(rep->GetQualityState(), c.State);
    EXPECT_EQ(rep->GetAfterPercent(), c.AfterPercent);
  }
  rep->SetZamers(tenth, fine);
  EXPECT_EQ(rep->GetQualityPercent(), 400);
}

// The rating's sums against the plain loop, every partial sum through RoundToReal48,
// bit for bit: ordinary values, zeros of either sign, values near the range's edges,
// negative ones, and norms of every class and beyond.
TEST(RepairSumsTest, AreThePlainLoopsBitForBit) {
  // Divides each value by its point's norm, keeps the highest after-ratio and rounds each running
  // sum to Real48 after every addition, so the order of additions decides the bits.
  const auto plain = [](const TReal48* after, const TReal48* before, const Extended* norms, int points) {
    TRepairSums s;
    for (int p = 0; p < points; ++p)
      for (int d = 0; d < kDirections; ++d) {
        const auto i = static_cast<std::size_t>(p * kDirections + d);
        const Extended a = Real48ToExtended(after[i]) / norms[p];
        const Extended b = Real48ToExtended(before[i]) / norms[p];
        s.Highest = std::max(s.Highest, a);
        s.After = RoundToReal48(s.After + a);
        s.Before = RoundToReal48(s.Before + b);
      }
    return s;
  };
  // Compares the first ten bytes, so zeros of opposite sign count as different, unlike with ==.
  const auto same = [](Extended x, Extended y) { return std::memcmp(&x, &y, 10) == 0; };
  std::mt19937_64 g(20241216);
  const auto below = [&](unsigned n) { return static_cast<unsigned>(g() % n); };
  // Exponent bytes by kind of case: measured levels, everything, tiny, huge.
  const auto exponent = [&](int kind) -> std::uint8_t {
    switch (kind) {
      case 0:
        // Exponent byte 0 makes a Real48 zero whatever its other bytes, so each kind mixes in
        // zeros; kind 0 keeps exponents in 118..137, the size of measured levels.
        return static_cast<std::uint8_t>(below(8) == 0 ? 0 : 118 + below(20));
      case 1:
        return static_cast<std::uint8_t>(below(256));
      case 2:
        return static_cast<std::uint8_t>(below(4) == 0 ? 0 : 1 + below(8));
      default:
        return static_cast<std::uint8_t>(below(4) == 0 ? 0 : 236 + below(20));
    }
  };
  // The classes cover every digit, a blank and an unknown 'x', so the fallback norm is hit; one
  // norm in about fifty becomes 1.3 times a power of two from 2^-40 to 2^39.
  const char classes[] = "1234578906 x";
  for (int round = 0; round < 20000; ++round) {
    // Point counts run from 0 to kMaxPoints, so the empty sum is checked too.
    const int points = static_cast<int>(below(kMaxPoints + 1));
    const int kind = static_cast<int>(below(4));
    const bool signs = below(8) == 0;
    TZamerValues after{}, before{};
    for (TZamerValues* values : {&after, &before})
      for (TReal48& v : *values) {
        for (auto& byte : v.b) byte = static_cast<std::uint8_t>(g());
        v.b[0] = exponent(kind);
        // Unless the round allows signs, the top bit of the last byte, the Real48 sign, is cleared
        // on non-zero values.
        if (!signs && v.b[0] != 0) v.b[5] &= 0x7F;
      }
    Extended norms[kMaxPoints];
    for (Extended& n : norms) {
      n = NormClassLimit(classes[below(sizeof classes - 1)]);
      if (below(50) == 0) n = std::ldexp(1.0L, static_cast<int>(below(80)) - 40) * 1.3L;
    }
    const TRepairSums want = plain(after.data(), before.data(), norms, points);
    const TRepairSums got = RepairSums(after.data(), before.data(), norms, points);
    ASSERT_TRUE(same(got.Highest, want.Highest) && same(got.After, want.After) && same(got.Before, want.Before))
        << "round " << round << ": " << got.After << " " << want.After << ", " << got.Before << " " << want.Before;
  }
}

TEST_F(ZamerRemontTest, RepairLinesAndService) {
  // SetLines trims each line and joins them with newlines, GetLines splits them back; SetService
  // drops the leading blank, cuts to 10 characters and stores OEM text, which GetService returns
  // in CP1251.
  auto r = Remont(a_, "20240102");
  r->SetLines({" a ", "b", "c"});
  EXPECT_EQ(r->Record().Text.Get(), "a\nb\nc");
  EXPECT_EQ(r->GetLines(), (std::vector<std::string>{"a", "b", "c"}));
  r->SetService(Utf8ToCp1251(" Цех ремонта оборудования"));
  EXPECT_EQ(r->Record().Service.Get(), AnsiToOemStr(Utf8ToCp1251("Цех ремонт")));
  EXPECT_EQ(r->GetService(), Utf8ToCp1251("Цех ремонт"));
}

}  // namespace
}  // namespace tarnel::test
