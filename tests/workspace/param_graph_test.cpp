// The parameter graph objects: values of the sections and the parameter block, the
// efficiency and head formulas, the point load (zeros, order, merges), the parabola,
// titles, the crosshair and clicks on points.
#include <cmath>

#include "diagnosis/param_codes.h"
#include "diagnosis/param_graph.h"
#include "tests/workspace/param_graph_support.h"

namespace tarnel::test {
namespace {

struct TPoint2 {
  double X, Y;
};

// Copies the graph's first PointCount loaded X and Y values into doubles for comparison.
std::vector<TPoint2> Points(const TMyGraphic& g) {
  std::vector<TPoint2> p;
  for (int i = 0; i < g.PointCount(); ++i)
    p.push_back({static_cast<double>(g.XValues()[static_cast<std::size_t>(i)]),
                 static_cast<double>(g.YValues()[static_cast<std::size_t>(i)])});
  return p;
}

class GraphObjects : public ParamGraphTest {};

// Each input point is one measurement, X at point 1 and Y at point 2; equal X values merge to the
// mean of their Y.
TEST_F(GraphObjects, LoadDropsZerosSortsAndMergesEqualX) {
  const struct {
    const char* Name;
    std::vector<TPoint2> In;
    std::vector<TPoint2> Out;
  } cases[] = {
      {"equal X merge by the mean", {{2, 3}, {1, 5}, {2, 8}}, {{1, 5}, {2, 5.5}}},
      {"a zero Y is left out", {{1, 4}, {2, 0}, {3, 6}}, {{1, 4}, {3, 6}}},
      {"a zero X is left out", {{0, 4}, {2, 1}, {3, 6}}, {{2, 1}, {3, 6}}},
      {"falling X come out rising", {{5, 1}, {4, 2}, {3, 3}, {4, 4}}, {{3, 3}, {4, 3}, {5, 1}}},
  };
  for (const auto& c : cases) {
    list_.clear();
    int day = 0;
    for (const TPoint2& p : c.In) MakeXY("2024010" + std::to_string(++day), p.X, p.Y);
    TMyGraphic g(nullptr, {MainV(1), MainV(2)}, &list_, a_);
    // With the no-data flag set a load does nothing, so it is cleared before each load.
    g.SetNoData(false);
    g.LoadData({MainV(1), MainV(2)});
    const auto got = Points(g);
    ASSERT_EQ(got.size(), c.Out.size()) << c.Name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].X, c.Out[i].X) << c.Name << " point " << i;
      EXPECT_NEAR(got[i].Y, c.Out[i].Y, 1e-9) << c.Name << " point " << i;
    }
    EXPECT_FALSE(g.NoData()) << c.Name;
  }
}

TEST_F(GraphObjects, TooFewPointsRaiseWithHelpContext55AndLeaveTheGraphEmpty) {
  // The second section of measurements that have none: nothing to plot.
  MakeXY("20240101", 1, 1);
  MakeXY("20240102", 2, 2);
  // The found kind reads the second section at point 1, direction 1, shown as F 1V.
  const std::int32_t found = 256 + 4 * 1 + 1;
  TMyGraphic g(nullptr, {found, MainV(2)}, &list_, a_);
  g.SetNoData(false);
  try {
    g.LoadData({found, MainV(2)});
    FAIL() << "no failure";
  } catch (const TGraphError& e) {
    EXPECT_EQ(e.HelpContext(), 55);
    // The message is text 23, the graph's title and text 24.
    EXPECT_EQ(std::string(e.what()), "The graph M 2V=f(F 1V) has too few data");
  }
  EXPECT_TRUE(g.NoData());
  EXPECT_EQ(g.PointCount(), 0);
  g.Redraw();
  EXPECT_TRUE(g.Picture().Series.empty());
  // With the flag set a load does nothing at all.
  EXPECT_NO_THROW(g.LoadData({found, MainV(2)}));
}

TEST_F(GraphObjects, ValuesOfEveryKindOfCode) {
  TZamer* z = Make("20240305", [](TZamerImage& i) {
    i.Sec1.Marker.Set(std::string(1, kMarkerBoth));
    i.Sec1.Value(3, 2) = ExtendedToReal48(1.5L);
    i.Sec2 = NewZamerRec("001", "20240305", 0, false, false);
    i.Sec2.Value(4, 3) = ExtendedToReal48(2.5L);
    i.Sec3 = NewZamerRec("001", "20240305", 0, false, false);
    i.Sec3.Value(1, 1) = ExtendedToReal48(3.5L);
    i.Sec1.Params.BearingTemp[13] = ExtendedToReal48(61);
    i.Sec1.Params.OilTemp = ExtendedToReal48(40);
    i.Sec1.Params.RotorSpeed = ExtendedToReal48(2950);
    i.Sec1.Params.Density = ExtendedToReal48(0.9L);
    i.Sec1.Params.Flow = ExtendedToReal48(7200);
    i.Sec1.Params.FlowUnit = 1;
  });
  // Each case reads one value from this single measurement through a code with the same kind on
  // both axes.
  ASSERT_TRUE(z->HasSection2() && z->HasSection3());
  const struct {
    std::int32_t Code;
    double Value;
  } cases[] = {
      {64 + 4 * 3 + 2, 1.5},  {256 + 4 * 4 + 3, 2.5},
      {512 + 4 * 1 + 1, 3.5}, {128 + 4 * 14, 61},
      {192 + 4 * 3, 40},      {192 + 4 * 10, 2950},
      {192 + 4 * 11, 0.9},    {192 + 4 * 6, 2},  // 7200 per hour: 2 per second
      {768, 45356},           {64 + 4 * 3, 0},   // no direction
      {192 + 4 * 12, 0},      {1024, 0},
  };
  for (const auto& c : cases) {
    TMyGraphic g(nullptr, {c.Code, c.Code}, &list_, a_);
    EXPECT_NEAR(static_cast<double>(g.GetParamValue(0, TGraphAxis::X)), c.Value, 1e-9) << c.Code;
  }
  // Another machine than a machine unit gives no values.
  TMyGraphic none(nullptr, {192 + 4 * 3, 192 + 4 * 3}, &list_, nullptr);
  EXPECT_EQ(none.GetParamValue(0, TGraphAxis::X), 0);
}

// Head is outlet minus inlet, 0.6 - 0.1 = 0.5, in every case; only flow and efficiency depend on
// the unit, density and power.
TEST_F(GraphObjects, EfficiencyAndHeadForEachFlowUnit) {
  // Density 2, pressures 0.1 and 0.6 (head 5 at density 1), power 50 kW.
  const struct {
    const char* Name;
    TProcess P;
    double Flow, Efficiency;
  } cases[] = {
      {"unit 0: flow as it is", {0, 0.0102, 2, 0.1, 0.6, 50}, 0.0102, 0.01},
      {"unit 1: per hour", {1, 36.72, 2, 0.1, 0.6, 50}, 0.0102, 0.01},
      {"unit 2: mass per hour", {2, 36.72, 2, 0.1, 0.6, 50}, 0.0051, 0.005},
      {"power from current and voltage", {0, 0.0102, 2, 0.1, 0.6, 0, 100, 500}, 0.0102, 0.01},
      {"no power at all", {0, 0.0102, 2, 0.1, 0.6, 0, 100, 0}, 0.0102, 0},
      {"density 0, unit 0", {0, 0.0102, 0, 0.1, 0.6, 50}, 0.0102, 0},
      {"density 0, unit 2", {2, 36.72, 0, 0.1, 0.6, 50}, 0, 0},
  };
  for (const auto& c : cases) {
    list_.clear();
    MakeProcess("20240101", c.P);
    TMyKPDGraphic eff(nullptr, kEfficiencyGraph, &list_, a_);
    TMyKPDGraphic head(nullptr, kHeadGraph, &list_, a_);
    EXPECT_NEAR(static_cast<double>(eff.GetParamValue(0, TGraphAxis::X)), c.Flow, 1e-12) << c.Name;
    EXPECT_NEAR(static_cast<double>(eff.GetParamValue(0, TGraphAxis::Y)), c.Efficiency, 1e-12) << c.Name;
    EXPECT_NEAR(static_cast<double>(head.GetParamValue(0, TGraphAxis::Y)), 0.5, 1e-12) << c.Name;
  }
}

// Each of the three measurements has an efficiency above 1, yet the load shows the warning (text
// 31/0, OK only, help 0) just once.
TEST_F(GraphObjects, AnEfficiencyAboveOneIsWarnedAboutOncePerLoad) {
  for (int k = 1; k <= 3; ++k) MakeProcess("2024010" + std::to_string(k), {0, 0.01 * k, 1, 0, 1, 0.001});
  TMyKPDGraphic g(nullptr, kEfficiencyGraph, &list_, a_);
  g.SetNoData(false);
  g.LoadData(kEfficiencyGraph);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "Eff above 1");
  EXPECT_EQ(host_.shown[0].Kind, mtWarning);
  EXPECT_EQ(host_.shown[0].Buttons, mbOK);
  EXPECT_EQ(host_.shown[0].HelpContext, 0);
  EXPECT_EQ(g.PointCount(), 3);  // drawn all the same
  // The head graph warns about nothing.
  TMyKPDGraphic h(nullptr, kHeadGraph, &list_, a_);
  h.SetNoData(false);
  h.LoadData(kHeadGraph);
  // Loading the head graph over the same data adds no message.
  EXPECT_EQ(host_.shown.size(), 1u);
}

TEST_F(GraphObjects, TheParabolaFitsExactDataAndIsDrawnIn101Steps) {
  // Head graph: y = outlet - inlet = 2 + 3x + x^2 over the flow x.
  for (const double x : {1.0, 2.0, 3.0, 5.0})
    MakeProcess("2024010" + std::to_string(static_cast<int>(x)), {0, x, 1, 0, 2 + 3 * x + x * x, 1});
  TMyKPDGraphic g(nullptr, kHeadGraph, &list_, a_);
  g.SetNoData(false);
  g.LoadData(kHeadGraph);
  EXPECT_NEAR(static_cast<double>(g.C0()), 2, 1e-9);
  EXPECT_NEAR(static_cast<double>(g.C1()), 3, 1e-9);
  EXPECT_NEAR(static_cast<double>(g.C2()), 1, 1e-9);
  g.Redraw();
  const TGraphPicture& p = g.Picture();
  ASSERT_EQ(p.Series.size(), 2u);
  EXPECT_EQ(p.Series[0].Color, TSeriesColor::Blue);
  EXPECT_FALSE(p.Series[0].Line);  // points only
  EXPECT_TRUE(p.Series[0].Crosses);
  // Series 0 is the four points, blue crosses with no line between them.
  EXPECT_EQ(p.Series[0].X.size(), 4u);
  const TGraphSeries& fit = p.Series[1];
  EXPECT_EQ(fit.Color, TSeriesColor::Green);
  // The fit runs from the first X in steps of (5 - 1) / 100 = 0.04; adding the step repeatedly may
  // end with 100 or 101 points, the last within one step of 5.
  ASSERT_GE(fit.X.size(), 100u);
  ASSERT_LE(fit.X.size(), 101u);
  EXPECT_DOUBLE_EQ(fit.X.front(), 1);
  EXPECT_NEAR(fit.X.back(), 5, 0.04 + 1e-9);
  for (std::size_t i = 0; i < fit.X.size(); ++i) {
    const double x = fit.X[i];
    EXPECT_NEAR(fit.Y[i], 2 + 3 * x + x * x, 1e-6);
  }
}

// Points (1,3) and (3,7) give C2 = 0 and the line y = 1 + 2x, drawn in steps of 0.02.
TEST_F(GraphObjects, TwoPointsGiveTheStraightLineFromFirstToLastX) {
  MakeProcess("20240101", {0, 1, 1, 0, 3, 1});
  MakeProcess("20240102", {0, 3, 1, 0, 7, 1});
  TMyKPDGraphic g(nullptr, kHeadGraph, &list_, a_);
  g.SetNoData(false);
  g.LoadData(kHeadGraph);
  EXPECT_EQ(g.C2(), 0);
  g.Redraw();
  const TGraphSeries& fit = g.Picture().Series.at(1);
  EXPECT_DOUBLE_EQ(fit.X.front(), 1);
  EXPECT_NEAR(fit.X.back(), 3, 0.02 + 1e-9);
  for (std::size_t i = 0; i < fit.X.size(); ++i) EXPECT_NEAR(fit.Y[i], 1 + 2 * fit.X[i], 1e-9);
}

TEST_F(GraphObjects, StepsBelowThePrecisionOfTheValuesStillEnd) {
  // Two flows one 48-bit step apart: the hundredth of their distance cannot be added.
  const Extended x0 = 1e6L;
  TReal48 r = ExtendedToReal48(x0);
  r.b[1] = static_cast<std::uint8_t>(r.b[1] + 1);
  const Extended x1 = Real48ToExtended(r);
  ASSERT_GT(x1, x0);
  MakeProcess("20240101", {0, static_cast<double>(x0), 1, 0, 1, 1});
  MakeProcess("20240102", {0, static_cast<double>(x1), 1, 0, 2, 1});
  TMyKPDGraphic g(nullptr, kHeadGraph, &list_, a_);
  g.SetNoData(false);
  g.LoadData(kHeadGraph);
  g.Redraw();
  // The drawing loop ends even though adding the step cannot move X, and gives at least one point.
  EXPECT_GE(g.Picture().Series.at(1).X.size(), 1u);
}

TEST_F(GraphObjects, TitlesAndAxisTitles) {
  MakeXY("20240101", 1, 1);
  MakeXY("20240201", 2, 2);
  TMyGraphic g(nullptr, {768, MainV(2)}, &list_, a_);
  g.SetNoData(false);
  g.LoadData({768, MainV(2)});
  g.Redraw();
  // The title is the Y name over the X name; a time X axis shows dates and joins the points with a
  // line.
  EXPECT_EQ(g.Picture().Title, "M 2V=f(Time)");
  EXPECT_EQ(g.Picture().BottomTitle, "Time");
  // The axis title is the kind's text, a comma and its unit from the language texts.
  EXPECT_EQ(g.Picture().LeftTitle, "Main, mm/s");
  EXPECT_TRUE(g.Picture().Series.at(0).XDates);
  EXPECT_FALSE(g.Picture().Series.at(0).YDates);
  EXPECT_TRUE(g.Picture().Series.at(0).Line);

  const struct {
    std::int32_t Code;
    const char* Axis;
  } axes[] = {{128 + 4 * 2, "Bearing, C"},
              {192 + 4 * 6, "Title6, m3/h"},
              {256 + 4 * 1 + 1, "Found, mm/s"},
              {512 + 4 * 1 + 1, "Kurt"}};
  for (const auto& a : axes) {
    TMyGraphic t(nullptr, {a.Code, a.Code}, &list_, a_);
    t.Redraw();
    EXPECT_EQ(t.Picture().BottomTitle, a.Axis);
    EXPECT_EQ(t.Picture().LeftTitle, a.Axis);
  }
  // A kind without title leaves the one it had.
  TGraphPicture p;
  p.BottomTitle = "kept";
  // Drawing into a picture whose title is already set leaves that title for a kind that has none.
  TMyGraphic(nullptr, {1024, MainV(1)}, &list_, a_).Draw(p);
  EXPECT_EQ(p.BottomTitle, "kept");

  TMyKPDGraphic eff(nullptr, kEfficiencyGraph, &list_, a_), head(nullptr, kHeadGraph, &list_, a_);
  // The efficiency title is present before any Redraw.
  EXPECT_EQ(eff.Picture().Title, "Eff=f(Q)");  // set at creation
  head.Redraw();
  eff.Redraw();
  EXPECT_EQ(head.Picture().Title, "Head=f(Q)");
  // The efficiency X axis shares the title of fixed parameter 6 and its unit.
  EXPECT_EQ(eff.Picture().BottomTitle, "Title6, m3/h");
  EXPECT_EQ(eff.Picture().LeftTitle, "Efficiency");
  EXPECT_EQ(head.Picture().LeftTitle, "Head, MPa");
}

TEST_F(GraphObjects, SelectedPointCrosshairAndClicks) {
  // Its Y is zero, so it is left out although it is first in the list with X 2.
  TZamer* dropped = MakeXY("20240101", 2, 0);  // shares X 2, but no Y
  TZamer* b = MakeXY("20240102", 2, 4);
  TZamer* c = MakeXY("20240103", 1, 1);
  TZamer* d = MakeXY("20240104", 3, 1);
  TZamer* e = MakeXY("20240105", 3, 3);
  TMyGraphic g(nullptr, {MainV(1), MainV(2)}, &list_, a_);
  std::vector<TZamer*> clicked;
  g.SetPointClick([&](TMyGraphic& from, TZamer* z) {
    EXPECT_EQ(&from, &g);
    clicked.push_back(z);
  });
  g.SetNoData(false);
  g.LoadData({MainV(1), MainV(2)});
  // d and e merge at X 3 to Y (1 + 3) / 2 = 2.
  ASSERT_EQ(g.PointCount(), 3);  // X 1, 2, 3

  // Screen x is ten times X; a click near the middle goes to the nearer point.
  const auto screen = [&](int i) { return 10 * static_cast<double>(g.XValues()[static_cast<std::size_t>(i)]); };
  // The selection comes from the click's x, not the index passed: 14 is nearer 10 than 20, so
  // point 0; 16 is nearer 20, so point 1.
  g.ChartClickSeries(0, 1, 14, screen);
  EXPECT_EQ(g.Selected(), 0);
  g.ChartClickSeries(0, 1, 16, screen);
  EXPECT_EQ(g.Selected(), 1);
  g.ChartClickSeries(0, 1, 26, screen);
  EXPECT_EQ(g.Selected(), 2);
  // A click on series 1 changes neither the selection nor the callback count.
  g.ChartClickSeries(1, 0, 10, screen);  // the fit's series does not count
  EXPECT_EQ(g.Selected(), 2);
  // The measurement behind a point: never the dropped one; of a merged run its first.
  ASSERT_EQ(clicked.size(), 3u);
  EXPECT_EQ(clicked[0], c);
  EXPECT_EQ(clicked[1], b);
  EXPECT_EQ(clicked[2], d);
  (void)dropped;
  (void)e;

  // The crosshair of point (3, 2) where it lies on the chart.
  TCrosshair h = g.ChartAfterDraw({0, 4}, {0, 5});
  EXPECT_TRUE(h.Horizontal && h.Vertical);
  EXPECT_EQ(h.X, 3);
  EXPECT_EQ(h.Y, 2);
  // An X range of 0 to 2 leaves out X 3, so only the horizontal line remains.
  h = g.ChartAfterDraw({0, 2}, {0, 5});
  EXPECT_FALSE(h.Vertical);
  EXPECT_TRUE(h.Horizontal);

  g.SelectPoint(b);
  EXPECT_EQ(g.Selected(), 1);
  // Selecting either member of a merged run selects the merged point.
  g.SelectPoint(e);  // a merged member: the merged point
  EXPECT_EQ(g.Selected(), 2);
  TZamer* other = MakeXY("20240106", 1, 1);
  // The new measurement is removed from list_, so the graph cannot find it and clears the
  // selection.
  list_.pop_back();  // a measurement outside the graph's list
  g.SelectPoint(other);
  EXPECT_EQ(g.Selected(), -1);
  // With nothing selected no crosshair line shows.
  h = g.ChartAfterDraw({0, 4}, {0, 5});
  EXPECT_FALSE(h.Horizontal || h.Vertical);
}

// The singular fit throws TMathError with help 56 and empties the graph, so Redraw gives no
// series.
TEST_F(GraphObjects, AFitThatCannotBeSolvedEmptiesTheGraph) {
  // Flows so small that their squares are no 48-bit values: the system is singular.
  MakeProcess("20240101", {0, 1e-30, 1, 0, 1, 1});
  MakeProcess("20240102", {0, 2e-30, 1, 0, 2, 1});
  MakeProcess("20240103", {0, 3e-30, 1, 0, 3, 1});
  TMyKPDGraphic g(nullptr, kHeadGraph, &list_, a_);
  g.SetNoData(false);
  try {
    g.LoadData(kHeadGraph);
    FAIL() << "solved";
  } catch (const TMathError& e) {
    EXPECT_EQ(e.HelpContext(), 56);
  }
  EXPECT_TRUE(g.NoData());
  g.Redraw();
  EXPECT_TRUE(g.Picture().Series.empty());
}

}  // namespace
}  // namespace tarnel::test
