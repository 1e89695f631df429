#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>

#include "plantdb/forecast.h"
#include "plantdb/lang_texts.h"
#include "platform/number_format.h"
#include "tests/support/plant_tree_support.h"

namespace tarnel::test {
namespace {

TDMY D(int d, int m, int y) { return {d, m, y}; }

std::string Show(const TDMY& t) {
  return std::to_string(t.Day) + "." + std::to_string(t.Month) + "." + std::to_string(t.Year);
}

// A date whose text reads back as that date: not past the two-digit year's century.
bool ReadsBackAsItself(const TDMY& t) { return SplitDateStr(MakeDateStr(t)) == t; }

// The next day in the 365-day month table.
TDMY NextDay(TDMY t) {
  static constexpr int kLast[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (++t.Day > kLast[t.Month]) {
    t.Day = 1;
    if (++t.Month > 12) {
      t.Month = 1;
      ++t.Year;
    }
  }
  return t;
}

TEST(ForecastCalendar, AddDaysCountsInTheMonthTableAroundYearEndsAndLeapYears) {
  struct Case {
    TDMY From;
    int N;
    TDMY To;
  } cases[] = {
      // The four worked examples.
      {D(15, 3, 2005), 30, D(14, 4, 2005)},
      {D(31, 12, 2004), 1, D(1, 1, 2005)},
      {D(1, 1, 2005), -1, D(31, 12, 2004)},
      {D(28, 2, 2004), 1, D(1, 3, 2004)},
      // Year ends after and before a year div 4, where the year was once kept.
      {D(31, 12, 2003), 1, D(1, 1, 2004)},
      {D(31, 12, 2007), 1, D(1, 1, 2008)},
      {D(1, 1, 2008), -1, D(31, 12, 2007)},
      {D(2, 1, 2008), -1, D(1, 1, 2008)},
      {D(31, 12, 2023), 1, D(1, 1, 2024)},
      {D(1, 1, 2024), -1, D(31, 12, 2023)},
      {D(30, 12, 2023), 3, D(2, 1, 2024)},
      // February has 28 days; 29 February is 1 March.
      {D(1, 3, 2024), -1, D(28, 2, 2024)},
      {D(29, 2, 2024), 0, D(1, 3, 2024)},
      {D(28, 2, 2023), 1, D(1, 3, 2023)},
      // Whole years: one extra day per four years moved.
      {D(10, 6, 2024), 365, D(10, 6, 2025)},
      {D(1, 1, 2000), 1460, D(31, 12, 2003)},
      {D(1, 1, 2000), 1461, D(1, 1, 2004)},
      {D(1, 1, 2004), -1461, D(1, 1, 2000)},
      // The forecast window of a 180-day machine.
      {D(5, 6, 2024), -180, D(7, 12, 2023)},
      {D(5, 6, 2024), -90, D(7, 3, 2024)},
      {D(20, 5, 2024), 0, D(20, 5, 2024)},
      {D(1, 1, 2024), 2147483647, D(1, 1, 2024)},  // out of range: unchanged
  };
  for (const Case& c : cases) {
    const TDMY got = AddDaysDMY(c.From, c.N);
    EXPECT_EQ(got, c.To) << Show(c.From) << " + " << c.N << " gave " << Show(got);
  }
  // One day more is the same day (a day of the four-year count) or the next one of
  // the table, never a day out of it.
  for (const TDMY start : {D(20, 11, 2006), D(31, 12, 2003), D(1, 3, 1996)}) {
    TDMY prev = start;
    int repeats = 0;
    TDMY back = start;
    for (int n = 1; n < 3000; ++n) {
      const TDMY t = AddDaysDMY(start, n);
      if (t == prev) {
        ++repeats;
      } else {
        ASSERT_EQ(t, NextDay(prev)) << Show(start) << " + " << n;
      }
      prev = t;
      const TDMY b = AddDaysDMY(start, -n);
      if (b != back) {
        ASSERT_EQ(NextDay(b), back) << Show(start) << " - " << n;
      }
      back = b;
    }
    EXPECT_EQ(repeats, 2) << Show(start);  // 3000 days hold two four-year days
  }
}

TEST(ForecastCalendar, TextsAndTriples) {
  EXPECT_EQ(DayDistance(D(28, 2, 2004), D(1, 3, 2004)), 1);
  EXPECT_EQ(DayDistance(D(1, 1, 2004), D(1, 1, 2005)), 365);
  EXPECT_EQ(DayDistance(D(1, 1, 2005), D(1, 1, 2004)), 365);
  EXPECT_EQ(SplitDateStr("19691231"), D(31, 12, 2069));
  EXPECT_EQ(SplitDateStr("20700102"), D(2, 1, 1970));
  EXPECT_EQ(MakeDateStr(5, 3, 7), "20070305");
  EXPECT_EQ(MakeDateStr(5, 3, 85), "19850305");
  EXPECT_EQ(MakeDateStr(5, 3, 2007, 6), "200703");
  EXPECT_EQ(CompareDMY(D(1, 2, 2005), D(31, 1, 2005)), 1);
  EXPECT_EQ(CompareDMY(D(1, 2, 2004), D(1, 2, 2005)), -1);
  EXPECT_EQ(CompareDMY(D(1, 2, 2004), D(1, 2, 2004)), 0);
  EXPECT_EQ(DateStrDayDistance("20240301", "20240228"), 1);

  const std::string saved = LangShortDateFormat;
  LangShortDateFormat = "dd.MM.yy";
  EXPECT_EQ(EditDateToDateStr("15.03.05"), "20050315");
  EXPECT_EQ(EditDateToDateStr("15.03.85"), "19850315");
  EXPECT_EQ(EditDateToDateStr("15.03.xx"), "    0315");
  LangShortDateFormat = "MM/dd/yy";
  EXPECT_EQ(EditDateToDateStr("03/15/05"), "20050315");
  EXPECT_EQ(SplitEditDate("03/15/05"), D(15, 3, 2005));
  LangShortDateFormat = saved;
}

TEST(ForecastModel, RootsAndRiseTimes) {
  EXPECT_EQ(ParabolaRoot(0, 0.5L, 0.3L, 1), 0);  // a = 0 gives 0 even with a slope
  EXPECT_EQ(ParabolaRoot(1, 0, 2, 1), 0);        // negative discriminant
  EXPECT_NEAR(static_cast<double>(ParabolaRoot(0.6L, 0.1L, 0.3L, 1)), 1.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(LineRiseTime(0, 0.3L, 0.3L, 0.384L, 0.1L)), 0.1 / 0.28, 1e-9);
  EXPECT_NEAR(static_cast<double>(LineRiseTime(1, 1, 1, 2, 0.1L)), 0.1 / 100, 1e-9);  // no run: 0.01
  EXPECT_NEAR(static_cast<double>(LineRiseTime(0, 1, 1, 1, 0.1L)), 10, 1e-9);         // flat: slope 0.01
}

TEST(ForecastModel, GridStepsAreRealsComparedInExtendedPrecision) {
  const auto bb = ForecastGrid(-0.025L, 0.025L, 0.2L);
  ASSERT_EQ(bb.size(), 9u);
  EXPECT_NEAR(static_cast<double>(bb.back()), 0.175, 1e-9);
  for (Extended v : bb) EXPECT_EQ(v, RoundToReal48(v));
  // The constant term takes four or five values, depending on the machine's constant.
  std::set<std::size_t> counts;
  for (int k = 0; k <= 40; ++k) {
    const Extended C = RoundToReal48(0.2L + k * 0.0125L);
    counts.insert(ForecastGrid(std::max(RoundToReal48(C - 0.05L), RoundToReal48(0.05L)), 0.025L, C + 0.05L).size());
  }
  EXPECT_EQ(counts, (std::set<std::size_t>{4, 5}));
}

TEST(ForecastModel, FitOfOneAndOfThreeMeasurements) {
  // One level on the default model: the model stays, the norm is reached after one
  // period, a rise of 0.03 takes the step between the two roots.
  Extended a = 0.6L, b = 0.1L, c = 0.3L, D = 1;
  const Extended x1[] = {0.5L}, y1[] = {0.5L};
  const Extended T = FitPointTrend(a, b, c, 1, x1, y1, D, 100, 100);
  EXPECT_NEAR(static_cast<double>(a), 0.6, 1e-9);
  EXPECT_NEAR(static_cast<double>(D), 1.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(T), (std::sqrt(0.562) - 0.1) / 1.2 * 100 - 50, 1e-6);

  // Three levels lying on a model of the grid: the search finds it.
  a = 0.6L, b = 0.1L, c = 0.3L, D = 1;
  const Extended x3[] = {0, 0.3L, 0.6L};
  const Extended y3[] = {0.3L, 0.384L, 0.576L};
  const Extended T3 = FitPointTrend(a, b, c, 3, x3, y3, D, 100, 100);
  EXPECT_NEAR(static_cast<double>(a), 0.6, 1e-6);
  EXPECT_NEAR(static_cast<double>(b), 0.1, 1e-6);
  EXPECT_NEAR(static_cast<double>(c), 0.3, 1e-6);
  EXPECT_NEAR(static_cast<double>(D), 1.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(T3), ((std::sqrt(0.8404) - 0.1) / 1.2 - 0.6) * 100, 1e-4);
}

// The forecast run straight on a machine record: group period 100 days, model
// 0.6 t^2 + 0.1 t + 0.3, four points of norm class 5 (vector norm 4.5 x 1.58).
class ForecastRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLangDateFunctions f;
    f.TodayStored = [] { return std::string("20240615"); };
    f.TodayDisplay = [] { return std::string("no date!"); };
    SetLangDateFunctions(f);
    rec_ = TMachineRec{};
    rec_.NominalPeriod.Set(100);
    rec_.Period.Set(100);
    rec_.ReturnDate.Set("20240101");
    rec_.WindowStart.Set("20240101");
    rec_.States.Set(std::string(4, static_cast<char>(kStateGood)) + std::string(10, ' '));
    rec_.NormClasses.Set("5555" + std::string(10, ' '));
    rec_.ModelA = ExtendedToReal48(0.6L);
    rec_.ModelB = ExtendedToReal48(0.1L);
    rec_.ModelC = ExtendedToReal48(0.3L);
    ForecastContext.Rec = &rec_;
    ForecastContext.Scheme0 = "04n44502043456f0000r1033";
    ForecastContext.Group = MakeGroup("100", "Pumps", 100);
  }
  void TearDown() override {
    ForecastContext = TForecastContext{};
    ResetLangDateFunctions();
  }
  // A main section with level y (relative to the vector norm) at every point.
  static TZamerRec Z(const std::string& date, Extended y, int on = 100) {
    TZamerRec z = NewZamerRec("001", date, static_cast<std::int16_t>(on), false, false);
    for (int p = 1; p <= 4; ++p) z.Value(p, 1) = ExtendedToReal48(y * 4.5L * 1.58L);
    return z;
  }
  TMachineRec rec_;
};

TEST_F(ForecastRunTest, OneMeasurementHalfWayToTheNorm) {
  RunForecast({Z("20240601", 0.5L)});
  // Window: 50 days back from 1 June; one period from there reaches the norm.
  EXPECT_EQ(rec_.WindowStart.Get(), "20240412");
  EXPECT_EQ(rec_.ForecastDate.Get(), "20240721");
  EXPECT_EQ(rec_.Period.Get(), 100);
  EXPECT_EQ(Real48ToExtended(rec_.PeriodRatio), 1.0L);
  EXPECT_EQ(rec_.PointPercents.Get(), " 50 50 50 50" + std::string(30, ' '));
  EXPECT_EQ(rec_.NextZamerDate.Get(), "20240605");  // a rise of 0.03 in about 4 days
  EXPECT_NEAR(static_cast<double>(Real48ToExtended(rec_.ModelA)), 0.6, 1e-6);
}

// A point count written " 4" is the 4 the reference tables read, not 0.
TEST_F(ForecastRunTest, APointCountWithALeadingBlankCountsItsPoints) {
  RunForecast({Z("20240601", 0.5L)});
  const std::string with_zero = rec_.PointPercents.Get();
  SetUp();
  ForecastContext.Scheme0 = " 4n44502043456f0000r1033";
  RunForecast({Z("20240601", 0.5L)});
  EXPECT_EQ(rec_.PointPercents.Get(), with_zero);
  EXPECT_EQ(rec_.PointPercents.Get(), " 50 50 50 50" + std::string(30, ' '));
}

TEST_F(ForecastRunTest, ThreeMeasurementsOnTheModel) {
  RunForecast({Z("20240430", 0.576L), Z("20240331", 0.384L), Z("20240301", 0.3L)});
  EXPECT_EQ(rec_.WindowStart.Get(), "20240301");  // the oldest, after the window but not its half
  EXPECT_EQ(rec_.ForecastDate.Get(), "20240609");
  EXPECT_EQ(rec_.PointPercents.Get(), " 40 40 40 40" + std::string(30, ' '));
  EXPECT_EQ(rec_.NextZamerDate.Get(), "20240508");
  EXPECT_NEAR(static_cast<double>(Real48ToExtended(rec_.ModelB)), 0.1, 1e-6);
}

TEST_F(ForecastRunTest, TheWindowOfAHalfYearMachineCountsDaysInTheMonthTable) {
  rec_.NominalPeriod.Set(180);
  rec_.Period.Set(180);
  rec_.ReturnDate.Set("20230101");
  RunForecast({Z("20240605", 0.5L), Z("20240310", 0.4L), Z("20231208", 0.3L)});
  // 180 days before 5 June 2024 is 7 December 2023: all three measurements count,
  // the oldest opening the window.
  EXPECT_EQ(rec_.WindowStart.Get(), "20231208");
}

TEST_F(ForecastRunTest, TheForecastDateIsNeverTheNewestDate) {
  // At the norm the model reaches it at once: the forecast falls on the newest date
  // unless moved on.
  for (const Extended level : {0.99L, 1.0L, 1.01L}) {
    SetUp();
    RunForecast({Z("20240601", level)});
    EXPECT_EQ(rec_.ForecastDate.Get(), "20240602") << static_cast<double>(level);
    EXPECT_GE(rec_.NextZamerDate.Get(), "20240602");
  }
}

TEST_F(ForecastRunTest, AnInadmissiblePointBringsBothDatesToTheNextDay) {
  rec_.States.chars[2] = static_cast<char>(kStateBad);
  RunForecast({Z("20240601", 1.2L), Z("20240501", 0.9L)});
  EXPECT_EQ(rec_.ForecastDate.Get(), "20240602");
  EXPECT_EQ(rec_.NextZamerDate.Get(), "20240602");
  EXPECT_EQ(rec_.PointPercents.Get().substr(6, 3), "  0");
  EXPECT_EQ(rec_.Period.Get(), DateStrDayDistance("20240602", rec_.WindowStart.Get()));
}

TEST_F(ForecastRunTest, WithoutMeasurementsTheNextDateIsTheDayAfterTodayAsStored) {
  RunForecast({});
  EXPECT_EQ(rec_.NextZamerDate.Get(), "20240616");
  EXPECT_EQ(rec_.ForecastDate.Get(), "20240411");  // the return date plus the nominal period
  EXPECT_EQ(rec_.WindowStart.Get(), "20240101");
  EXPECT_EQ(rec_.WorkPercent.Get(), 0);
}

TEST_F(ForecastRunTest, ANominalPeriodOfZeroTakesTheGroupsBeforeDividing) {
  rec_.NominalPeriod.Set(0);
  rec_.Period.Set(0);
  rec_.States.chars[0] = static_cast<char>(kStateBad);
  RunForecast({Z("20240601", 1.1L)});
  EXPECT_EQ(rec_.NominalPeriod.Get(), 100);
  const Extended ratio = Real48ToExtended(rec_.PeriodRatio);
  EXPECT_TRUE(std::isfinite(static_cast<double>(ratio)));
  EXPECT_EQ(ratio, RoundToReal48(static_cast<Extended>(rec_.Period.Get()) / 100));
}

TEST_F(ForecastRunTest, TheForecastStaysWithinTwoAndAHalfPeriodsAfterTheNewest) {
  struct Case {
    std::vector<double> Levels;  // newest first
    std::vector<int> Gaps;       // days back from the newest
    int On;
  } cases[] = {
      {{0.2}, {0}, 100},
      {{0.1, 0.1}, {0, 30}, 100},
      {{0.9, 0.3}, {0, 10}, 100},
      {{0.3, 0.5, 0.7}, {0, 20, 45}, 100},
      {{0.1, 0.1, 0.1, 0.1}, {0, 5, 10, 15}, 50},
      {{0.95, 0.9, 0.85, 0.5, 0.3, 0.2}, {0, 3, 6, 9, 12, 15}, 100},
      {{0.2, 0.25, 0.3, 0.35, 0.4, 0.45}, {0, 20, 40, 60, 80, 99}, 70},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<TZamerRec> block;
    for (std::size_t i = 0; i < c.Levels.size(); ++i)
      block.push_back(Z(MakeDateStr(AddDaysDMY(D(1, 6, 2024), -c.Gaps[i])), c.Levels[i], c.On));
    RunForecast(block);
    const std::string f = rec_.ForecastDate.Get(), next = rec_.NextZamerDate.Get();
    SCOPED_TRACE(c.Levels.size());
    EXPECT_GE(f, "20240602");
    EXPECT_LE(f, MakeDateStr(AddDaysDMY(D(1, 6, 2024), 250)));
    EXPECT_GE(next, "20240602");
    for (int p = 1; p <= 4; ++p) {
      EXPECT_GE(rec_.PointPercent(p), 1);
      EXPECT_LE(rec_.PointPercent(p), 100);
    }
  }
}

// A level that stays the same lies on the model's constant: the curvature the search
// finds is the rounding of the levels, and must count as none.
TEST(ForecastModel, AConstantLevelHasNoCurvature) {
  for (int n = 3; n <= 6; ++n) {
    Extended a = 0.6L, b = 0.1L, c = 0.3L, D = 1;
    Extended X[6], Y[6];
    for (int k = 0; k < n; ++k) {
      X[k] = RoundToReal48(0.1L * k + 0.05L);
      Y[k] = RoundToReal48(0.3L);
    }
    const Extended T = FitPointTrend(a, b, c, n, X, Y, D, 100, 100);
    SCOPED_TRACE(n);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_NEAR(static_cast<double>(c), 0.3, 1e-12);
    EXPECT_EQ(D, RoundToReal48(X[n - 1] + 1));  // the norm one period after the newest
    EXPECT_NEAR(static_cast<double>(T), 10, 1e-9);
  }
}

TEST_F(ForecastRunTest, ConstantLevelsGiveAForecastAPeriodAhead) {
  for (int n = 3; n <= 6; ++n) {
    SetUp();
    std::vector<TZamerRec> block;
    for (int k = 0; k < n; ++k) block.push_back(Z(MakeDateStr(AddDaysDMY(D(1, 6, 2024), -10 * k)), 0.3L));
    RunForecast(block);
    SCOPED_TRACE(n);
    // One period after the newest, not the next day, and the next measurement in
    // the time of the step rise, not on the newest date.
    EXPECT_EQ(rec_.ForecastDate.Get(), "20240909");
    EXPECT_EQ(rec_.NextZamerDate.Get(), "20240611");
    EXPECT_EQ(rec_.PointPercents.Get(), " 99 99 99 99" + std::string(30, ' '));
  }
}

// Counting the period out again from the window start can pass the cap by a day,
// the day numbers and the month table knowing leap years differently.
TEST_F(ForecastRunTest, TheCountedOutDateStaysAtTheCap) {
  struct Case {
    int Period;
    std::vector<std::pair<const char*, double>> Block;  // newest first
    const char* Cap;
  } cases[] = {
      {382, {{"20020518", 0.43}, {"20020417", 0.26}, {"20020302", 0.5}}, "20041229"},
      {278, {{"20240214", 0.35}, {"20231217", 0.35}, {"20231020", 0.35}}, "20260110"},
  };
  for (const Case& c : cases) {
    SetUp();
    rec_.NominalPeriod.Set(c.Period);
    rec_.Period.Set(c.Period);
    rec_.ReturnDate.Set("19990101");
    std::vector<TZamerRec> block;
    for (const auto& [date, level] : c.Block) block.push_back(Z(date, level));
    RunForecast(block);
    SCOPED_TRACE(c.Period);
    EXPECT_EQ(MakeDateStr(AddDaysDMY(SplitDateStr(c.Block[0].first), DelphiRound(2.5L * c.Period))), c.Cap);
    EXPECT_EQ(rec_.ForecastDate.Get(), c.Cap);
  }
}

// No point to rate gives no rise time: the next measurement is due at the cap, not
// on the newest date, which a day count beyond the calendar would leave.
TEST_F(ForecastRunTest, WithoutPointsTheNextMeasurementIsDueAtTheCap) {
  ForecastContext.Scheme0 = "00n44502043456f0000r1033";
  RunForecast({Z("20240601", 0.5L), Z("20240501", 0.4L), Z("20240401", 0.3L)});
  EXPECT_EQ(rec_.NextZamerDate.Get(), MakeDateStr(AddDaysDMY(D(1, 6, 2024), 250)));
}

// Near-constant levels fit a curvature of a few millionths: the quickest rise takes
// years, or millions of days, which the calendar cannot count and which pass any
// century. The next measurement is then due on a date that reads back as itself,
// never on the newest date.
TEST_F(ForecastRunTest, TheNextMeasurementOfANearlyConstantLevelReadsBackAsItself) {
  const char* dates[] = {"20150907", "20150817", "20150716", "20150616"};  // newest first
  for (const int period : {2, 5, 30})
    for (const Extended bend : {1e-8L, 3e-8L, 1e-7L, 3e-7L, 1e-6L}) {
      SetUp();
      ForecastContext.Scheme0 = "01n44502043456f0000r1033";
      rec_.NominalPeriod.Set(500);
      rec_.Period.Set(period);
      rec_.ReturnDate.Set("20150101");
      std::vector<TZamerRec> block;
      for (int k = 0; k < 4; ++k) block.push_back(Z(dates[k], 0.7L + bend * (3 - k) * (3 - k)));
      RunForecast(block);
      SCOPED_TRACE(std::to_string(period) + " " + std::to_string(static_cast<double>(bend)));
      EXPECT_GT(rec_.NextZamerDate.Get(), "20150907");
      EXPECT_TRUE(ReadsBackAsItself(SplitDateStr(rec_.NextZamerDate.Get()))) << rec_.NextZamerDate.Get();
    }
}

// The forecast's quotient over a zero denominator saturates as a 48-bit real; the
// trend takes no curvature there.
TEST(ForecastModel, AZeroDenominatorSaturatesTheForecastsCurvatureOnly) {
  const Extended X[3] = {0, 0, 0}, Y[3] = {0.4L, 0.4L, 0.4L};
  for (const bool forecast : {true, false}) {
    Extended a = 0.6L, b = 0.1L, c = 0.3L;
    FitParabolaOnGrid(3, X, Y, 1, {0.3L}, {0}, {forecast}, 2147483647, a, b, c);
    SCOPED_TRACE(forecast);
    EXPECT_EQ(a, forecast ? Real48ToExtended(ExtendedToReal48(std::numeric_limits<Extended>::infinity())) : 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0.3L);
  }
}

// FNV-1a over the bytes that hold a value: 10 of an 80-bit real, all of a record.
void Mix(std::uint64_t& h, const void* data, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
}
void Mix(std::uint64_t& h, Extended x) { Mix(h, &x, 10); }

// A real in [lo, hi) from the generator's bits alone, the same on every library.
Extended Uniform(std::mt19937& g, Extended lo, Extended hi) { return lo + (hi - lo) * (g() >> 8) / 16777216.0L; }

// The fit and the whole run give, to the bit, what they gave when these digests were
// taken: over the fits of the cases above and of random levels, and over the machine
// record after runs on random blocks.
TEST_F(ForecastRunTest, FitsAndRunsKeepTheirResultsToTheBit) {
  std::uint64_t fits = 1469598103934665603ull;
  auto fit = [&](Extended a, Extended b, Extended c, int n, const Extended* X, const Extended* Y, Extended P,
                 Extended Q) {
    Extended D = 1;
    const Extended T = FitPointTrend(a, b, c, n, X, Y, D, P, Q);
    for (const Extended v : {a, b, c, D, T}) Mix(fits, v);
  };
  const Extended x1[] = {0.5L}, y1[] = {0.5L};
  fit(0.6L, 0.1L, 0.3L, 1, x1, y1, 100, 100);
  const Extended x3[] = {0, 0.3L, 0.6L}, y3[] = {0.3L, 0.384L, 0.576L};
  fit(0.6L, 0.1L, 0.3L, 3, x3, y3, 100, 100);
  for (int n = 3; n <= 6; ++n) {
    Extended X[6], Y[6];
    for (int k = 0; k < n; ++k) {
      X[k] = RoundToReal48(0.1L * k + 0.05L);
      Y[k] = RoundToReal48(0.3L);
    }
    fit(0.6L, 0.1L, 0.3L, n, X, Y, 100, 100);
  }
  std::mt19937 g(20240601);
  for (int i = 0; i < 3000; ++i) {
    const int n = 1 + static_cast<int>(g() % 6);
    Extended X[6], Y[6], x = 0;
    for (int k = 0; k < n; ++k) {
      x += Uniform(g, 0.01L, 0.6L);
      X[k] = RoundToReal48(x);
      Y[k] = RoundToReal48(Uniform(g, 0.05L, 1.3L));
    }
    const Extended c = RoundToReal48(Uniform(g, 0.1L, 0.5L)), b = RoundToReal48(Uniform(g, -0.05L, 0.2L));
    const Extended P = 30 + g() % 400;
    fit(RoundToReal48(1 - b - c), b, c, n, X, Y, P, std::min<Extended>(P, 30 + g() % 400));
  }
  EXPECT_EQ(fits, 7123369717008262033ull);

  std::uint64_t runs = 1469598103934665603ull;
  std::mt19937 r(1123);
  for (int i = 0; i < 1500; ++i) {
    SetUp();
    const int period = 20 + static_cast<int>(r() % 500);
    rec_.NominalPeriod.Set(period);
    rec_.Period.Set(static_cast<std::int32_t>(r() % 3) * period);
    std::string states;
    for (int p = 0; p < 4; ++p) states += static_cast<char>(r() % 40 == 0 ? kStateBad : kStateGood);
    rec_.States.Set(states + std::string(10, ' '));
    const Extended c = Uniform(r, 0.1L, 0.5L), b = Uniform(r, -0.05L, 0.2L);
    rec_.ModelA = ExtendedToReal48(1 - b - c);
    rec_.ModelB = ExtendedToReal48(b);
    rec_.ModelC = ExtendedToReal48(c);
    const int n = static_cast<int>(r() % 7);
    std::vector<TZamerRec> block;
    // Draws are taken one statement each: the order of a call's arguments is the
    // compiler's choice, and the digest must not depend on it.
    const int year = 2000 + static_cast<int>(r() % 25);
    const int month = 1 + static_cast<int>(r() % 12);
    TDMY date = D(1 + static_cast<int>(r() % 28), month, year);
    for (int k = 0; k < n; ++k) {
      const int percent = 40 + static_cast<int>(r() % 61);
      TZamerRec z = Z(MakeDateStr(date), Uniform(r, 0.05L, 1.2L), percent);
      for (int p = 2; p <= 4; ++p) z.Value(p, 1) = ExtendedToReal48(Uniform(r, 0.05L, 1.2L) * 4.5L * 1.58L);
      block.push_back(z);
      date = AddDaysDMY(date, -(1 + static_cast<std::int64_t>(r() % 90)));
    }
    RunForecast(block);
    Mix(runs, &rec_, sizeof rec_);
  }
  EXPECT_EQ(runs, 11269632053109294018ull);
}

// The next measurement keeps the rise's date wherever its text reads back as that date;
// only one past 2069, whose two-digit year names another century, or a count the
// calendar cannot add, falls at two and a half nominal periods, and none on the newest.
TEST(ForecastCalendar, TheNextMeasurementKeepsTheRisesDateWhereItReadsBackAsItself) {
  struct Case {
    TDMY Newest;
    double Rise;
    int Period;
    TDMY Next;
  } cases[] = {
      // Within the years a date text holds: the rise's date, whatever the period.
      {D(1, 6, 2024), 251, 100, D(7, 2, 2025)},  // two and a half periods and a day
      {D(13, 5, 2025), 558, 180, D(22, 11, 2026)},
      {D(1, 6, 2024), 249.6, 100, D(6, 2, 2025)},
      {D(1, 6, 2024), 16649, 100, D(31, 12, 2069)},  // the last day that reads back
      {D(20, 7, 1998), 200, 30, D(5, 2, 1999)},
      {D(31, 12, 1999), 1, 30, D(1, 1, 2000)},
      {D(1, 6, 2024), 0.4, 100, D(2, 6, 2024)},  // at least a day
      {D(1, 6, 2024), -5, 100, D(2, 6, 2024)},
      // A day past 2069 would read back as 1970: two and a half periods.
      {D(1, 6, 2024), 16650, 100, D(6, 2, 2025)},
      {D(10, 3, 1985), 40000, 180, D(3, 6, 1986)},
      // Counts the calendar cannot add would leave the newest date.
      {D(1, 6, 2024), 3.5e6, 100, D(6, 2, 2025)},
      {D(1, 6, 2024), 2147483647, 100, D(6, 2, 2025)},
      {D(1, 6, 2024), 1e30, 100, D(6, 2, 2025)},
      {D(1, 6, 2024), std::numeric_limits<double>::quiet_NaN(), 100, D(2, 6, 2024)},
      // Near the end of the years held: no date past it, and never the newest.
      {D(1, 12, 2069), 400, 10, D(26, 12, 2069)},
      {D(1, 12, 2069), 400, 400, D(2, 12, 2069)},
      {D(31, 12, 2069), 30, 30, D(1, 1, 2070)},
      {D(1, 6, 2024), 5e6, 0, D(2, 6, 2024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.Newest) + " + " + std::to_string(c.Rise) + ", period " + std::to_string(c.Period));
    EXPECT_EQ(Show(NextZamerDay(c.Newest, c.Rise, c.Period)), Show(c.Next));
  }
}

// Machines as they are measured: a level rising from 20 to 90 % of the norm over one
// to six measurements, nominal periods of 30 to 365 days, some rising by a hair only
// (their fits reach the norm decades or centuries on). Whatever the fit, the forecast
// date lies from the day after the newest measurement to two and a half nominal
// periods after it, and the next measurement is due after the newest on a date that
// reads back as itself.
TEST_F(ForecastRunTest, OverRealisticMachinesTheDatesStayWhereTheyAreDue) {
  std::mt19937 r(53);
  for (int i = 0; i < 4000; ++i) {
    SetUp();
    ForecastContext.Scheme0 = "01n44502043456f0000r1033";
    const int period = 30 + static_cast<int>(r() % 336);
    rec_.NominalPeriod.Set(period);
    rec_.Period.Set(period);
    rec_.ReturnDate.Set("19990101");
    const Extended from = Uniform(r, 0.2L, 0.9L);
    const Extended to = r() % 3 == 0 ? from + Uniform(r, 0, 0.001L) : Uniform(r, from, 0.9L);
    const int n = 1 + static_cast<int>(r() % 6);
    const int year = 1990 + static_cast<int>(r() % 36);
    TDMY date = D(1 + static_cast<int>(r() % 28), 1 + static_cast<int>(r() % 12), year);
    const TDMY newest = date;
    std::vector<TZamerRec> block;
    for (int k = 0; k < n; ++k) {
      const Extended level = n == 1 ? to : to - (to - from) * k / (n - 1);
      block.push_back(Z(MakeDateStr(date), level));
      date = AddDaysDMY(date, -(1 + static_cast<std::int64_t>(r() % (period / 2 + 1))));
    }
    RunForecast(block);
    SCOPED_TRACE(Show(newest) + " period " + std::to_string(period) + ", " + std::to_string(n) + " measurements");
    const TDMY forecast = SplitDateStr(rec_.ForecastDate.Get()), next = SplitDateStr(rec_.NextZamerDate.Get());
    ASSERT_GE(CompareDMY(forecast, AddDaysDMY(newest, 1)), 0) << Show(forecast);
    ASSERT_LE(CompareDMY(forecast, AddDaysDMY(newest, DelphiRound(2.5L * period))), 0) << Show(forecast);
    ASSERT_GT(CompareDMY(next, newest), 0) << Show(next);
    ASSERT_TRUE(ReadsBackAsItself(next)) << Show(next);
    ASSERT_GE(rec_.PointPercent(1), 0);
    ASSERT_LE(rec_.PointPercent(1), 100);
  }
}

}  // namespace
}  // namespace tarnel::test
