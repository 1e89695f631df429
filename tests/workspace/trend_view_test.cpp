// The trend view's rules without a display: weights, opening checks, list texts,
// forecast days, series, and the arithmetic of the grid, the day pick and the bar.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "platform/files/inifile.h"
#include "platform/number_format.h"
#include "tests/support/diag_support.h"
#include "tests/support/shared_state.h"
#include "workspace/trend_view_model.h"

namespace tarnel::test {
namespace {

class TRecordingHost : public TUiHost {
 public:
  std::int32_t MessageDlg(const std::string& text, std::uint8_t, std::uint16_t, std::int32_t help,
                          std::int32_t) override {
    shown.push_back({text, help});
    return mrOk;
  }
  std::vector<std::pair<std::string, std::int32_t>> shown;
};

class TrendViewTest : public TBaseFixture {
 protected:
  void SetUp() override {
    TBaseFixture::SetUp();
    SetDecimalSeparator('.');
    UiHost() = &host_;
    for (auto [i, t] :
         {std::pair{12, "V"}, {13, "H"}, {14, "A"}, {15, "Vec"}, {16, "Measurement of "}, {23, "K"}, {24, "F"}})
      SetLangText(19, i, t);
    SetLangText(1, 25, "The machine unit and its group have no nominal period: the trend cannot be drawn.");
  }
  void TearDown() override {
    ResetSharedState();
    TBaseFixture::TearDown();
  }
  std::unique_ptr<TAgregat> NewMachine(std::int32_t period = 100, const std::string& group = "100") {
    TMachineFixture f;
    f.TypeKey = "001";
    f.NominalPeriod = period;
    f.Group = group;
    return Machine(f);
  }
  // A measurement with the same levels at every point; marker ' ', '!' or '"' adds
  // the second and third sections with levels ten and a hundred times as high.
  TZamer* Add(TAgregat& m, const std::string& date, std::array<double, 3> level, char marker = 'N') {
    TZamerImage image;
    image.Sec1 = Values(TTriples(4, level));
    image.Sec1.Date.Set(date);
    image.Sec1.Marker.Set(std::string(1, marker));
    image.Sec2 = Values(TTriples(4, {level[0] * 10, level[1] * 10, level[2] * 10}));
    image.Sec3 = Values(TTriples(4, {level[0] * 100, level[1] * 100, level[2] * 100}));
    if (marker != ' ' && marker != '"') image.Sec2 = {};
    if (marker != '!' && marker != '"') image.Sec3 = {};
    std::unique_ptr<TMeasurement> z = TZamer::Create(nullptr, image, &m);
    auto* raw = static_cast<TZamer*>(z.get());
    EXPECT_TRUE(m.AddZamer(z));
    return raw;
  }
  std::filesystem::path Ini() const { return dir_ / "Tarnel.ini"; }
  void WriteIni(const std::string& text) const { std::ofstream(Ini()) << text; }
  std::string ReadIni() const {
    std::ifstream in(Ini());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TRecordingHost host_;
};

TEST_F(TrendViewTest, WeightsOfSectionTrend) {
  struct Case {
    const char* ini;
    std::array<double, 6> weights;
    bool written;
  } cases[] = {
      {"", {1.1, 0.9, 0.7, 0.6, 0.5, 0.4}, true},
      {"[Trend]\nWeight 2=0.5\n", {1, 0.5, 1, 1, 1, 1}, false},
      {"[Trend]\nWeight 1=2\nWeight 3=0\nWeight 4=abc\n", {2, 1, 1, 1, 1, 1}, false},
      {"[Trend]\nWeight 6=0,3\n", {1, 1, 1, 1, 1, 0.3}, false},
      {"[Trend]\nWeight 1=0\nWeight 2=x\n", {1.1, 0.9, 0.7, 0.6, 0.5, 0.4}, true},
  };
  for (const Case& c : cases) {
    WriteIni(c.ini);
    TIniFile ini(Ini());
    const TTrendWeights w = ReadTrendWeights(ini);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(double(w[k]), c.weights[k], 1e-9) << c.ini << " k " << k;
    const TIniFile again(Ini());
    if (c.written) {
      EXPECT_EQ(again.ReadString("Trend", "Weight 1", ""), "1.1") << c.ini;
      EXPECT_EQ(again.ReadString("Trend", "Weight 6", ""), "0.4") << c.ini;
    } else {
      EXPECT_EQ(ReadIni(), c.ini);
    }
  }
}

TEST_F(TrendViewTest, OpeningIsRefusedWithAMessage) {
  // One measurement only.
  auto m = NewMachine();
  Add(*m, "20240101", {1, 1, 1});
  EXPECT_EQ(PrepareTrend(*m, {1, 1, 1, 1, 1, 1}), nullptr);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].second, 51);

  // No nominal period, neither the unit's nor its group's: a message, never a fit.
  auto orphan = NewMachine(0, "999");
  for (const char* d : {"20240101", "20240201", "20240301"}) Add(*orphan, d, {1, 1, 1});
  EXPECT_EQ(PrepareTrend(*orphan, {1, 1, 1, 1, 1, 1}), nullptr);
  ASSERT_EQ(host_.shown.size(), 2u);
  EXPECT_NE(host_.shown[1].first.find("nominal period"), std::string::npos);

  // The group's period serves a unit without its own.
  auto grouped = NewMachine(0);
  for (const char* d : {"20240101", "20240201", "20240301"}) Add(*grouped, d, {1, 1, 1});
  const auto d = PrepareTrend(*grouped, {1, 1, 1, 1, 1, 1});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Period, 120);
  EXPECT_EQ(d->Count(), 3);
  EXPECT_EQ(host_.shown.size(), 2u);
}

TEST_F(TrendViewTest, ListTextsFromTheOldest) {
  auto m = NewMachine();
  Add(*m, "20240101", {1, 1, 1}, '"');
  Add(*m, "20240201", {1, 1, 1});
  Add(*m, "20240301", {1, 1, 1}, '!');
  Add(*m, "20240401", {1, 1, 1}, ' ');
  const auto d = PrepareTrend(*m, {1, 1, 1, 1, 1, 1});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Count(), 4);
  EXPECT_EQ(TrendListItem(*d, 0), "1. Measurement of 01.01.2024 (F+K)");
  EXPECT_EQ(TrendListItem(*d, 1), "2. Measurement of 01.02.2024");
  EXPECT_EQ(TrendListItem(*d, 2), "3. Measurement of 01.03.2024 (K)");
  EXPECT_EQ(TrendListItem(*d, 3), "4. Measurement of 01.04.2024 (F)");
  EXPECT_EQ(TrendZamerOfItem(*d, 3)->GetDate(), "20240401");
  EXPECT_EQ(TrendZamerOfItem(*d, 4), nullptr);
}

TEST_F(TrendViewTest, SeriesOfTheThreeSheets) {
  auto m = NewMachine();
  Add(*m, "20240101", {0.9, 1.8, 2.7}, ' ');
  Add(*m, "20240111", {1.8, 1.8, 1.8});
  Add(*m, "20240131", {4.5, 0, 0}, ' ');
  const auto d = PrepareTrend(*m, {1, 1, 1, 1, 1, 1});
  ASSERT_NE(d, nullptr);
  const auto s = MeasuredSeries(*d, 2, 4.5);
  EXPECT_EQ(s[0].size(), 3u);
  EXPECT_DOUBLE_EQ(s[0][1].X, 10);
  EXPECT_DOUBLE_EQ(s[0][2].X, 30);
  EXPECT_NEAR(s[0][0].Y, 0.2, 1e-9);
  EXPECT_NEAR(s[2][0].Y, 0.6, 1e-9);
  EXPECT_NEAR(s[0][2].Y, 1.0, 1e-9);
  EXPECT_NEAR(s[3][1].Y, std::sqrt(3 * 1.8 * 1.8) / (4.5 * 1.58), 1e-9);
  // Sheet 2: only the two measurements with a foundation section, raw values.
  const auto f = SectionSeries(*d, 1, 2);
  ASSERT_EQ(f[1].size(), 2u);
  EXPECT_EQ(f[1][0], (TXY{0, 18}));
  EXPECT_EQ(f[1][1].X, 30);
  EXPECT_TRUE(SectionSeries(*d, 1, 3)[0].empty());
}

TEST_F(TrendViewTest, TwoMeasurementsHaveNoTrendAndEndAtTheSecondDay) {
  auto m = NewMachine();
  Add(*m, "20240101", {1, 1, 1});
  Add(*m, "20240211", {2, 2, 2});
  const auto d = PrepareTrend(*m, {1, 1, 1, 1, 1, 1});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->Count(), 2);
  const TTrendDays days = ForecastDays(*d, 4);
  EXPECT_EQ(days.DayRange, 41);
  EXPECT_EQ(days.NormDay[1], 0);
  EXPECT_EQ(days.FirstT, 0);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(TrendSeries(*d, days, 1, k).empty());
  EXPECT_FALSE(BarMarks(400, 2, days, 4).Colored);
}

// A fit set by hand: three measurements on days 10, 40 and 70 after the base date,
// period 100 days, two points.
TTrendData HandFit(std::array<std::array<double, 4>, 2> t1, std::array<std::array<double, 4>, 2> t0625) {
  TTrendData d;
  d.Zamers.resize(3);
  d.Period = 100;
  d.Fit.Days = {10, 40, 70, 0, 0, 0};
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 4; ++k) {
      d.Fit.T1[p][k] = t1[p - 1][k - 1];
      d.Fit.T0625[p][k] = t0625[p - 1][k - 1];
    }
  return d;
}

TEST_F(TrendViewTest, ForecastDaysAndTheRangeCap) {
  struct Case {
    const char* what;
    std::array<std::array<double, 4>, 2> t1;
    int range, norm1, norm2, first_point;
    const char* first;
  } cases[] = {
      // First crossing point 2 H at t 1.0 (day 90); the latest at t 1.5 (day 140) comes sooner than 90 + 183.
      {"latest sooner", {{{1.2, 1.3, 1.5, 1.4}, {1.1, 1.0, 1.2, 1.3}}}, 140, 110, 90, 2, "-2H"},
      // First crossing at day 0 (t 0.1): the latest crossing comes before day 183.
      {"crossing at day 0", {{{0.1, 1.5, 1.5, 1.5}, {1.5, 1.5, 1.5, 1.5}}}, 140, 0, 140, 1, "-1V"},
      // Everything crosses at t 0: the range is raised to the newest measurement's offset.
      {"newest offset", {{{0, 0, 0, 0}, {0, 0, 0, 0}}}, 70, -10, -10, 1, "-1V"},
      // A tie keeps the first parameter.
      {"tie", {{{1.5, 0.8, 0.8, 0.8}, {1.5, 1.5, 1.5, 1.5}}}, 140, 70, 140, 1, "-1H"},
  };
  for (const Case& c : cases) {
    const TTrendDays days = ForecastDays(HandFit(c.t1, {}), 2);
    EXPECT_EQ(days.DayRange, c.range) << c.what;
    EXPECT_EQ(days.NormDay[1], c.norm1) << c.what;
    EXPECT_EQ(days.NormDay[2], c.norm2) << c.what;
    EXPECT_EQ(days.FirstPoint, c.first_point) << c.what;
    EXPECT_EQ(days.FirstReachText, c.first) << c.what;
    EXPECT_NEAR(double(days.FirstT), 0.1, 1e-9) << c.what;
  }
  // The cap itself: a norm day of 5 and a latest crossing at day 1490 end the range at 188.
  TTrendData far = HandFit({{{0.15, 15, 15, 15}, {15, 15, 15, 15}}}, {});
  EXPECT_EQ(ForecastDays(far, 2).DayRange, 5 + 183);
}

TEST_F(TrendViewTest, TheTrendIsCutAboveTheTopOfTheAxis) {
  TTrendData d = HandFit({}, {});
  d.Fit.CoefC[1][1] = 0.5;
  d.Fit.CoefB[1][1] = 1.0;  // level 0.5 + t, t = x/100 + 0.1: above 1.3 after day 70
  d.Fit.CoefC[1][2] = 0.2;  // flat: runs to the end of the range
  TTrendDays days;
  days.DayRange = 100;
  days.FirstT = 0.1;
  const TSeriesPoints rising = TrendSeries(d, days, 1, 1);
  ASSERT_EQ(rising.size(), 71u);
  EXPECT_NEAR(rising.back().Y, 1.3, 1e-9);
  EXPECT_EQ(rising.back().X, 70);
  EXPECT_EQ(TrendSeries(d, days, 1, 2).size(), 101u);
  d.Fit.CoefC[1][3] = 1.31;
  EXPECT_TRUE(TrendSeries(d, days, 1, 3).empty());
}

TEST(TrendLayout, FrameAndChartSizes) {
  EXPECT_EQ(ChartSizeOf({200, 150}, 0), (TFrameSize{191, 141}));
  EXPECT_EQ(ChartSizeOf({200, 150}, 2), (TFrameSize{573, 141}));  // x3
  // x1 to x3 and back: three views, then one again.
  EXPECT_EQ(RescaledChartWidth(200, 191, 0, 2), 573);
  EXPECT_EQ(RescaledChartWidth(200, 573, 2, 0), 191);
  EXPECT_EQ(RescaledChartWidth(200, 573, 2, 9), 1910);
  EXPECT_EQ(ViewWidth(200, 191, 0), 191);
  EXPECT_EQ(ViewWidth(200, 574, 2), 191);

  struct Drag {
    int side, delta, client, result;
  } drags[] = {
      {300, 10, 600, 310}, {300, -10, 600, 290},
      {600, 10, 600, 600}, {600, -10, 600, 590},  // as wide as the sheet: no wider
      {99, -10, 600, 99},  {99, 10, 600, 109},    // below 100: grows, never shrinks
      {100, -10, 600, 90},
  };
  for (const Drag& d : drags) EXPECT_EQ(DraggedSide(d.side, d.delta, d.client), d.result) << d.side << " " << d.delta;

  struct Grid {
    int index, box;
    TGridPos pos;
  } grid[] = {
      {0, 800, {-1, -1}},          {1, 800, {200, -1}}, {3, 800, {-1, 150}}, {17, 800, {-1, 150}},  // sheet 2, point 4
      {5, 100, {-1, 5 * 151 - 1}},  // narrower than one frame: one a row
  };
  for (const Grid& g : grid) EXPECT_EQ(GridPosition(g.index, g.box, {200, 150}), g.pos) << g.index;
}

TEST(TrendLayout, DayPick) {
  struct Case {
    double x;
    int range, day;
  } cases[] = {
      {10, 100, 0},                     // left of day 0
      {50, 100, 0},                     // day 0
      {500, 100, 100},                  // right of the range
      {252, 100, 50},  {256, 100, 52},  // 50.5 and 51.5 round to the even day
      {253, 100, 51},  {150, 0, 0},     // an empty range never divides
  };
  for (const Case& c : cases) EXPECT_EQ(PickedDay(c.x, 50, 450, c.range), c.day) << c.x;
  EXPECT_EQ(PickedDay(80, 50, 50, 100), 0);  // a chart without width
}

TEST(TrendLayout, TimeRangeBar) {
  TTrendDays days;
  days.DayRange = 200;
  days.NormDay = {0, 150, 100};
  days.WarnDay = {0, 80, 50};
  TBarMarks m = BarMarks(426, 3, days, 2);
  EXPECT_TRUE(m.Colored);
  EXPECT_EQ(m.NormDay, 100);
  EXPECT_EQ(m.NormX, 200 + 12);
  EXPECT_EQ(m.WarnDay, 50);
  EXPECT_EQ(m.WarnX, 100 + 12);

  // Crossings beyond the range are drawn at its end.
  days.NormDay = {0, 900, 900};
  days.WarnDay = {0, 900, 900};
  m = BarMarks(426, 3, days, 2);
  EXPECT_EQ(m.NormX, 426 - 14);
  EXPECT_EQ(m.WarnX, 426 - 14);

  // Every norm crossing at day 0 or before: wholly red, no dates.
  struct Red {
    std::array<std::int32_t, 3> norm, warn;
  } reds[] = {{{0, 0, 0}, {0, -5, -5}}, {{0, -30, 0}, {0, 40, 40}}, {{0, -1, -200}, {0, -1, -300}}};
  for (const Red& r : reds) {
    days.NormDay = {r.norm[0], r.norm[1], r.norm[2]};
    days.WarnDay = {r.warn[0], r.warn[1], r.warn[2]};
    m = BarMarks(426, 3, days, 2);
    EXPECT_TRUE(m.Colored);
    EXPECT_EQ(m.NormDay, 0);
    EXPECT_EQ(m.WarnDay, 0);
  }
  days.DayRange = 0;
  days.NormDay = {0, 10, 10};
  EXPECT_EQ(BarMarks(426, 3, days, 2).NormDay, 0);
}

// The bar's texts keep their places where there is room and never overlap or run
// past the bar where there is not.
TEST(TrendLayout, BarTextsNeverOverlap) {
  const auto overlap = [](const std::vector<TBarText>& t, const std::vector<TBarPlace>& p, int w) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i].Left < 0 || p[i].Left + t[i].Width > w) return true;
      for (std::size_t j = 0; j < i; ++j)
        if (p[i].Row == p[j].Row && p[i].Left < p[j].Left + t[j].Width && p[j].Left < p[i].Left + t[i].Width)
          return true;
    }
    return false;
  };
  // Wide: as drawn by the rules, first date left, last right, chosen day centred
  // under them, crossings above at their days.
  const auto bar = [](int w, int norm_x, int warn_x, int date = 70, int chosen = 110) {
    return std::vector<TBarText>{{date, 0, TBarAnchor::Left, 1},
                                 {date, w, TBarAnchor::Right, 1},
                                 {chosen, w / 2, TBarAnchor::Center, 1},
                                 {date + 30, norm_x, TBarAnchor::Left, 0},
                                 {date, warn_x, TBarAnchor::Left, 0}};
  };
  EXPECT_EQ(PlaceBarTexts(bar(800, 500, 200), 800),
            (std::vector<TBarPlace>{{0, 1}, {730, 1}, {345, 1}, {500, 0}, {200, 0}}));
  // Narrow: the chosen day moves a row down, the last crossing ends at the bar's end,
  // the crossings that meet take rows of their own.
  const std::vector<TBarPlace> narrow = PlaceBarTexts(bar(170, 150, 140), 170);
  EXPECT_EQ(narrow[2].Row, 2);
  EXPECT_EQ(narrow[3].Left, 70);
  EXPECT_GT(narrow[4].Row, 0);
  for (int w = 150; w <= 1900; w += 7)
    for (int x : {12, w / 3, w / 2, w - 40, w - 13})
      for (int wx : {12, x - 30, x, x + 5}) {
        const auto t = bar(w, x, wx);
        EXPECT_FALSE(overlap(t, PlaceBarTexts(t, w), w)) << w << " " << x << " " << wx;
      }
  EXPECT_EQ(BarRows(PlaceBarTexts(bar(800, 500, 200), 800)), 2);
  EXPECT_EQ(BarRows({}), 0);
}

}  // namespace
}  // namespace tarnel::test
