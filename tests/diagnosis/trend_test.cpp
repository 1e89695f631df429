#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "diagnosis/trend.h"
#include "plantdb/forecast.h"
#include "plantdb/text_helpers.h"
#include "plantdb/zamer.h"
#include "tests/support/diag_support.h"

namespace tarnel::test {
namespace {

TEST(TrendGrid, StepsRoundedTo48BitsAgainstExtendedLimits) {
  // b: nine values from -0.025 to 0.175, the tenth step lies above 0.2.
  const auto b = TrendGrid(-0.025L, 0.025L, 0.2L);
  ASSERT_EQ(b.size(), 9u);
  EXPECT_NEAR(static_cast<double>(b.front()), -0.025, 1e-12);
  EXPECT_NEAR(static_cast<double>(b.back()), 0.175, 1e-12);
  for (const Extended x : b) EXPECT_EQ(x, RoundToReal48(x));
  // c: four or five values depending on the model constant, both occurring.
  int four = 0, five = 0;
  for (int i = 0; i <= 100; ++i) {
    const Extended l = RoundToReal48(0.2L + i * 0.003L);
    const auto c = TrendGrid(l - 0.05L, 0.025L, l + 0.05L);
    ASSERT_TRUE(c.size() == 4 || c.size() == 5) << static_cast<double>(l);
    (c.size() == 4 ? four : five)++;
  }
  EXPECT_GT(four, 0);
  EXPECT_GT(five, 0);
}

class TrendTest : public TBaseFixture {
 protected:
  // A machine of type 001 (four points, norms 4.5) with a nominal period of 100 days.
  std::unique_ptr<TAgregat> NewMachine(std::int32_t period = 100, Extended model_c = 0.3L) {
    TMachineFixture fixture;
    fixture.TypeKey = "001";
    fixture.NominalPeriod = period;
    fixture.ModelC = model_c;
    return Machine(fixture);
  }
  // A measurement of the same levels at every point.
  TZamer* Add(TAgregat& m, const std::string& date, std::array<double, 3> level, bool archived = false) {
    TZamerImage image;
    image.Sec1 = Values(TTriples(4, level));
    image.Sec1.Date.Set(date);
    image.Archived = archived;
    std::unique_ptr<TMeasurement> z = TZamer::Create(nullptr, image, &m);
    TZamer* raw = static_cast<TZamer*>(z.get());
    EXPECT_TRUE(m.AddZamer(z));
    return raw;
  }
  static std::vector<std::string> Dates(const std::vector<TZamer*>& list) {
    std::vector<std::string> d;
    for (const TZamer* z : list) d.push_back(z->GetDate());
    return d;
  }
  static int DaysBefore(const std::string& later, const std::string& earlier) {
    return DateStrDayDistance(later, earlier);
  }
};

using S = std::vector<std::string>;

TEST_F(TrendTest, SelectionKeepsTheNewestCurrentMeasurements) {
  auto m = NewMachine();
  Add(*m, "20240101", {1, 1, 1});
  EXPECT_TRUE(SelectTrendZamers(*m).empty());  // one is not enough
  Add(*m, "20240301", {1, 1, 1});
  Add(*m, "20240501", {1, 1, 1});
  Add(*m, "20240601", {1, 1, 1});
  // date1 = 100 days, date2 = 50 days before the newest; 20240101 is not later than
  // date1 and goes; 20240301 is later than date1 and becomes the base date.
  auto list = SelectTrendZamers(*m);
  EXPECT_EQ(Dates(list), (S{"20240601", "20240501", "20240301"}));
  EXPECT_EQ(m->GetRepairEndDate2Text(), "20240301");
  // A return date after date1 moves it: 20240301 goes too, 20240501 is later than
  // date2, which becomes the base date.
  m->Record().ReturnDate.Set("20240401");
  list = SelectTrendZamers(*m);
  EXPECT_EQ(Dates(list), (S{"20240601", "20240501"}));
  EXPECT_EQ(DaysBefore("20240601", m->GetRepairEndDate2Text()), 50);
}

TEST_F(TrendTest, SelectionOfCloseMeasurementsStartsAtHalfThePeriod) {
  auto m = NewMachine();
  Add(*m, "20240510", {1, 1, 1});
  Add(*m, "20240520", {1, 1, 1});
  Add(*m, "20240601", {1, 1, 1});
  const auto list = SelectTrendZamers(*m);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(DaysBefore("20240601", m->GetRepairEndDate2Text()), 50);
}

TEST_F(TrendTest, SelectionStopsAtArchivedMeasurementsAndAtSix) {
  auto m = NewMachine(1000);
  Add(*m, "20240101", {1, 1, 1}, true);
  Add(*m, "20240201", {1, 1, 1}, true);
  EXPECT_TRUE(SelectTrendZamers(*m).empty());
  for (const char* d : {"20240301", "20240401", "20240501", "20240601", "20240701", "20240801", "20240901"})
    Add(*m, d, {1, 1, 1});
  EXPECT_EQ(Dates(SelectTrendZamers(*m)), (S{"20240901", "20240801", "20240701", "20240601", "20240501", "20240401"}));
  // Many measurements: the selection starts at the newest.
  auto many = NewMachine();
  std::string date = "19950101";
  for (int i = 0; i < 300; ++i) {
    Add(*many, date, {1, 1, 1});
    date = DateStrAddDays(date, 20);
  }
  EXPECT_EQ(SelectTrendZamers(*many).front()->GetDate(), DateStrSubDays(date, 20));
  // A repair after the newest measurement: that one is archived, nothing qualifies.
  auto m2 = NewMachine();
  Add(*m2, "20240101", {1, 1, 1});
  Add(*m2, "20240201", {1, 1, 1}, true);
  EXPECT_TRUE(SelectTrendZamers(*m2).empty());
}

TEST_F(TrendTest, ExactQuadraticDataIsFoundOnTheGrid) {
  auto m = NewMachine(100, 0.3L);
  const auto b_grid = TrendGrid(-0.025L, 0.025L, 0.2L);
  const auto c_grid = TrendGrid(0.3L - 0.05L, 0.025L, 0.3L + 0.05L);
  const Extended a = 0.4L, b = b_grid[5], c = c_grid[2];
  std::vector<TZamer*> list;
  m->SetRepairEndDate2("20240101");
  for (const int day : {90, 60, 30, 0}) {
    const std::string date = DateStrAddDays("20240101", static_cast<std::int16_t>(day));
    const Extended t = day / 100.0L;
    const double level = static_cast<double>(4.5L * (a * t * t + b * t + c));
    // P grows slowly: its root lies beyond 1.5 periods.
    const double slow = static_cast<double>(4.5L * (0.05L * t * t + b * t + c));
    list.push_back(Add(*m, date, {level, slow, 1}));
  }
  TTrendFit fit;
  fit.Weights.fill(1);
  ASSERT_TRUE(CalcTrend(*m, list, fit));
  EXPECT_EQ(fit.Days, (std::array<std::int32_t, 6>{0, 30, 60, 90, 0, 0}));
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(fit.CoefB[p][1], b);
    EXPECT_EQ(fit.CoefC[p][1], c);
    EXPECT_NEAR(static_cast<double>(fit.CoefA[p][1]), 0.4, 1e-9);
    const double d1 = static_cast<double>(b * b - 4 * a * (c - 1));
    EXPECT_NEAR(static_cast<double>(fit.T1[p][1]), (-static_cast<double>(b) + std::sqrt(d1)) / 0.8, 1e-9);
    const double d2 = static_cast<double>(b * b - 4 * a * (c - 0.625L));
    EXPECT_NEAR(static_cast<double>(fit.T0625[p][1]), (-static_cast<double>(b) + std::sqrt(d2)) / 0.8, 1e-9);
  }
  EXPECT_NEAR(static_cast<double>(fit.CoefA[1][2]), 0.05, 1e-9);
  EXPECT_EQ(fit.T1[1][2], 1.5L);
  // Points 5..14 of the four-point type are not written.
  EXPECT_EQ(fit.CoefC[5][1], 0);
}

TEST_F(TrendTest, LevelAboveTheNormResetsTheFitAndCapsT1) {
  auto m = NewMachine();
  m->SetRepairEndDate2("20240101");
  std::vector<TZamer*> list;
  for (const char* d : {"20240401", "20240301", "20240201"}) list.push_back(Add(*m, d, {5.4, 5.4, 5.4}));
  TTrendFit fit;
  fit.Weights.fill(1);
  ASSERT_TRUE(CalcTrend(*m, list, fit));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(static_cast<double>(fit.CoefC[1][k]), 1.2, 1e-11);
    EXPECT_EQ(fit.CoefB[1][k], 0);
    EXPECT_EQ(fit.CoefA[1][k], RoundToReal48(0.05L));
    EXPECT_EQ(fit.T1[1][k], 1.5L);
    EXPECT_EQ(fit.T0625[1][k], 0);
  }
  for (int p = 1; p <= 4; ++p)
    for (int k = 1; k <= 4; ++k) EXPECT_LE(fit.T1[p][k], 1.5L);
}

TEST_F(TrendTest, TwoMeasurementsFillOnlyTheDaysAndThePeriod) {
  auto m = NewMachine();
  m->SetInt387(0);
  m->SetRepairEndDate2("20240101");
  std::vector<TZamer*> list{Add(*m, "20240211", {1, 1, 1}), Add(*m, "20240111", {1, 1, 1})};
  TTrendFit fit;
  fit.CoefA[1][1] = 7;
  EXPECT_FALSE(CalcTrend(*m, list, fit));
  EXPECT_EQ(fit.Days[0], 10);
  EXPECT_EQ(fit.Days[1], 41);
  EXPECT_EQ(fit.CoefA[1][1], 7);
  EXPECT_EQ(m->GetInt387(), 120);  // the group's period
}

TEST_F(TrendTest, NominalPeriodZeroTakesTheGroupsPeriod) {
  auto m = NewMachine(0);
  m->SetRepairEndDate2("20240101");
  std::vector<TZamer*> list;
  for (const char* d : {"20240301", "20240201", "20240101"}) list.push_back(Add(*m, d, {1, 1, 1}));
  TTrendFit fit;
  fit.Weights.fill(1);
  EXPECT_TRUE(CalcTrend(*m, list, fit));
  for (int p = 1; p <= 4; ++p)
    for (int k = 1; k <= 4; ++k) {
      EXPECT_TRUE(std::isfinite(static_cast<double>(fit.T1[p][k])));
      EXPECT_TRUE(std::isfinite(static_cast<double>(fit.CoefA[p][k])));
    }
  // Without a group the fit is not made.
  TMachineFixture fixture;
  fixture.TypeKey = "001";
  fixture.NominalPeriod = 0;
  fixture.Group = "999";
  auto orphan = Machine(fixture);
  std::vector<TZamer*> list2;
  for (const char* d : {"20240301", "20240201", "20240101"}) list2.push_back(Add(*orphan, d, {1, 1, 1}));
  EXPECT_FALSE(CalcTrend(*orphan, list2, fit));
}

// FNV-1a over the 10 bytes that hold an 80-bit real.
void Mix(std::uint64_t& h, Extended x) {
  const auto* b = reinterpret_cast<const unsigned char*>(&x);
  for (int i = 0; i < 10; ++i) h = (h ^ b[i]) * 1099511628211ull;
}

// A real in [lo, hi) from the generator's bits alone, the same on every library.
Extended Uniform(std::mt19937& g, Extended lo, Extended hi) { return lo + (hi - lo) * (g() >> 8) / 16777216.0L; }

// The fit gives, to the bit, what it gave when this digest was taken: over every
// coefficient and time of the fits of random levels, dates, periods, model constants
// and weights.
TEST_F(TrendTest, FitsKeepTheirResultsToTheBit) {
  std::uint64_t h = 1469598103934665603ull;
  std::mt19937 g(4331);
  int made = 0;
  for (int i = 0; i < 150; ++i) {
    // One draw a statement: the order of a call's arguments is the compiler's choice.
    const Extended model = RoundToReal48(Uniform(g, 0.1L, 0.6L));
    auto m = NewMachine(20 + static_cast<std::int32_t>(g() % 400), model);
    m->SetRepairEndDate2("20240101");
    const int n = 3 + static_cast<int>(g() % 4);
    std::string date = "20240101";
    std::vector<TZamer*> list;
    for (int k = 0; k < n; ++k) {
      date = DateStrAddDays(date, static_cast<std::int16_t>(1 + g() % 60));
      TTriples levels(4);
      for (auto& t : levels)
        for (double& v : t) v = static_cast<double>(Uniform(g, 0.2L, 6.0L));
      TZamerImage image;
      image.Sec1 = Values(levels);
      image.Sec1.Date.Set(date);
      std::unique_ptr<TMeasurement> z = TZamer::Create(nullptr, image, m.get());
      list.insert(list.begin(), static_cast<TZamer*>(z.get()));
      ASSERT_TRUE(m->AddZamer(z));
    }
    TTrendFit fit;
    for (Extended& w : fit.Weights) w = RoundToReal48(Uniform(g, 0.3L, 1.2L));
    if (!CalcTrend(*m, list, fit)) continue;
    ++made;
    for (int p = 1; p <= 4; ++p)
      for (int k = 1; k <= 4; ++k)
        for (const Extended v : {fit.CoefA[p][k], fit.CoefB[p][k], fit.CoefC[p][k], fit.T1[p][k], fit.T0625[p][k]})
          Mix(h, v);
  }
  EXPECT_EQ(made, 150);
  EXPECT_EQ(h, 4514625027450402493ull);
}

}  // namespace
}  // namespace tarnel::test
