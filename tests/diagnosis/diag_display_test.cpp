// The geometry of the lamps and of the foundation graph, and what the diagnosis
// windows show of a result, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "diagnosis/defect_diag.h"
#include "diagnosis/diag_display.h"
#include "diagnosis/fund_diag.h"
#include "diagnosis/lamp_layout.h"
#include "plantdb/lang_texts.h"
#include "platform/number_format.h"
#include "tests/support/shared_state.h"

namespace tarnel {
namespace {

// Flattens the triples so that point p, direction e goes to index p*3+e, each converted to Real48;
// entries past the given points keep their value-initialised state.
TZamerValues ValuesOf(const std::vector<std::array<double, 3>>& points) {
  TZamerValues v{};
  for (std::size_t p = 0; p < points.size(); ++p)
    for (std::size_t e = 0; e < 3; ++e) v[p * 3 + e] = ExtendedToReal48(points[p][e]);
  return v;
}

// --- lamps -------------------------------------------------------------------------

TEST(LampLayout, EllipsesByBevels) {
  struct Case {
    int w, h;
    TLampBevels bevels;
    std::array<TRect, 3> want;
  };
  // Three stacked rects of equal height. At 12x24 with inner bevels: an inset of 3 and 18/3 = 6
  // each. At 20x30 with outer bevels only: an inset of 2 and 24/3 = 8. With no bevels, 26 high
  // gives 26/3 truncated to 8, leaving 2 rows unused.
  const Case cases[] = {
      {12, 24, TLampBevels::Inner, {{{3, 3, 9, 9}, {3, 9, 9, 15}, {3, 15, 9, 21}}}},
      {20, 30, TLampBevels::OuterOnly, {{{2, 2, 18, 10}, {2, 10, 18, 18}, {2, 18, 18, 26}}}},
      {11, 26, TLampBevels::None, {{{0, 0, 11, 8}, {0, 8, 11, 16}, {0, 16, 11, 24}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(LampEllipses(c.w, c.h, c.bevels), c.want) << c.w << "x" << c.h;
}

TEST(LampLayout, IndicatorColumnsAndSeparators) {
  const TVPOLayout l = VPOLayout(44, 47, {8, 9, 10});
  // t = 11: the labels centred in their thirds, the lamps one third wide each.
  EXPECT_EQ(l.LabelLeft, (std::array<int, 3>{4, 18, 31}));
  EXPECT_EQ(l.LabelTop, 4);
  // Each lamp is 11 wide, at 3, 17 and 31. The gaps 14..17 and 28..31 hold the separators at 15
  // and 29.
  EXPECT_EQ(l.Lamps[0], (TRect{3, 21, 14, 45}));
  EXPECT_EQ(l.Lamps[1], (TRect{17, 21, 28, 45}));
  EXPECT_EQ(l.Lamps[2], (TRect{31, 21, 42, 45}));
  EXPECT_EQ(l.SeparatorX, (std::array<int, 2>{15, 29}));
  EXPECT_EQ(l.SeparatorBottom, 43);
}

TEST(LampLayout, DoubleLampLights) {
  // As created, and as the graph sizes it under a 491-pixel graph.
  EXPECT_EQ(PFPointLayout(22, 82).Upper, (TRect{3, 3, 19, 33}));
  EXPECT_EQ(PFPointLayout(22, 82).Lower, (TRect{3, 48, 19, 78}));
  EXPECT_EQ(PFPointLayout(22, 100).Upper, (TRect{3, 3, 19, 40}));
  EXPECT_EQ(PFPointLayout(22, 100).Lower, (TRect{3, 59, 19, 96}));
}

TEST(LampLayout, LevelAgainstNorm) {
  struct Case {
    double level, norm;
    TPointState want;
  };
  // Below 0.625 of the norm is good, from 0.625 up to below the norm is normal, and at or above
  // the norm is bad. For example, 2.8125 = 0.625 x 4.5 and 1.75 = 0.625 x 2.8.
  const Case cases[] = {
      {0, 4.5, psGud},     {2.81, 4.5, psGud}, {2.8125, 4.5, psNorm},  // exactly 0.625 of the norm
      {4.49, 4.5, psNorm}, {4.5, 4.5, psBad},  {9, 4.5, psBad},        // exactly the norm
      {1.75, 2.8, psNorm}, {2.8, 2.8, psBad},  {1.74, 2.8, psGud},     // a norm that is no binary fraction
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelState(RoundToReal48(c.level), RoundToReal48(c.norm)), c.want) << c.level << " / " << c.norm;
}

// --- the foundation graph --------------------------------------------------------------

TFundGraphData Graph(const std::string& razv, std::vector<Extended> s1 = {}, std::vector<Extended> s2 = {}) {
  // Fixed 738x491 size; the texts are named t3, t4 and so on, so that each drawn label can be
  // found by its name.
  TFundGraphData d;
  d.Width = 738;
  d.Height = 491;  // the window's client less the button and 8
  d.Razv = razv;
  d.Series1 = std::move(s1);
  d.Series2 = std::move(s2);
  for (std::size_t i = 0; i < d.Texts.size(); ++i) d.Texts[i] = "t" + std::to_string(3 + i);
  return d;
}

TTextMetrics Metrics() {
  // Every character is 7 pixels wide. The second value, 16, is the offset at which a label sits
  // above its line (see 65 - 16 below).
  return {[](const std::string& s) { return 7 * static_cast<int>(s.size()); }, 16};
}

// Keeps draw order, so index 0 is the first op of that kind and colour to be drawn.
std::vector<TDrawOp> OfKind(const std::vector<TDrawOp>& ops, TDrawOp::TKind k, TColor c) {
  std::vector<TDrawOp> out;
  std::copy_if(ops.begin(), ops.end(), std::back_inserter(out),
               [&](const TDrawOp& o) { return o.Kind == k && o.Color == c; });
  return out;
}

// Returns the first label whose text matches exactly, or nullptr.
const TDrawOp* TextOp(const std::vector<TDrawOp>& ops, const std::string& t) {
  for (const auto& o : ops)
    if (o.Kind == TDrawOp::Label && o.Text == t) return &o;
  return nullptr;
}

TEST(FundGraphLayout, PlotAndPointPositions) {
  const TFundGraphData d = Graph("0011");
  const TFundGraphGeometry g(d);
  EXPECT_EQ(g.PlotHeight, 343);
  EXPECT_EQ(g.W, 615);
  EXPECT_EQ(g.H, 253);
  EXPECT_DOUBLE_EQ(static_cast<double>(g.Step), 116.5);
  EXPECT_EQ((std::vector<int>{g.X(0), g.X(1), g.X(2), g.X(3)}), (std::vector<int>{68, 205, 341, 478}));
  // From these values, Y(v) is 318 - v * 253, rounded half to even: Y(1) = 65, Y(0) = 318 and
  // Y(0.5) = 318 - 126 = 192.
  EXPECT_EQ(g.Y(1), 65);
  EXPECT_EQ(g.Y(0), 318);
  EXPECT_EQ(g.Y(0.5L), 192);  // 126.5 rounds to the even 126
  // Fourteen points: 256.5 rounds to 256.
  EXPECT_EQ(TFundGraphGeometry(Graph(std::string(14, '0'))).X(13), 526);
}

TEST(FundGraphLayout, LampsStandOnTheFoundationPoints) {
  const auto places = FundLampPlaces(Graph("0011"), 2);
  ASSERT_EQ(places.size(), 2u);
  // The lamps stand at the two foundation points X(2) = 341 and X(3) = 478, each 22 wide starting
  // 9 to the left, from y 351 to 451.
  EXPECT_EQ(places[0], (TRect{332, 351, 354, 451}));
  EXPECT_EQ(places[1], (TRect{469, 351, 491, 451}));
  // More lamps than foundation points place only those that have one; none without lamps.
  EXPECT_EQ(FundLampPlaces(Graph("0011"), 5).size(), 2u);
  EXPECT_TRUE(FundLampPlaces(Graph("0011"), 0).empty());
  EXPECT_TRUE(FundLampPlaces(Graph(""), 2).empty());
}

// ScaleFundSeries returns the largest value over both series when it exceeds 1 and divides both
// series by it; otherwise it returns 1. For example, a max of 2 turns 0.5 into 0.25.
TEST(FundGraphLayout, ScalingByTheCommonMaximum) {
  struct Case {
    std::vector<Extended> s1, s2;
    Extended scale;
    Extended first1;
  };
  const Case cases[] = {
      {{0.5L, 1}, {0.2L, 0}, 1, 0.5L},  // all at most 1: unscaled
      {{0.5L, 1}, {2, 0}, 2, 0.25L},    // the largest in series 2 halves both
      {{}, {}, 1, 0},
  };
  for (const Case& c : cases) {
    auto s1 = c.s1, s2 = c.s2;
    EXPECT_EQ(ScaleFundSeries(s1, s2), c.scale);
    if (!s1.empty()) {
      EXPECT_DOUBLE_EQ(static_cast<double>(s1[0]), static_cast<double>(c.first1));
    }
  }
  // Series 2 counts only over the indices of series 1.
  std::vector<Extended> s1{0.5L}, s2{0.5L, 3};
  // The 3 at index 1 of series 2 has no partner in series 1, so the scale stays 1.
  EXPECT_EQ(ScaleFundSeries(s1, s2), 1);
}

TEST(FundGraphLayout, LevelLinesFollowTheScale) {
  // Returns the Y of the first bad-colour line (the 1.0 level) and of the first norm-colour line
  // (the 0.625 level).
  auto lines_y = [](Extended scale) {
    TFundGraphData d = Graph("0011", {0.5L, 0.5L, 0.5L, 0.5L}, {0, 0, 0.5L, 0.5L});
    d.Scale = scale;
    const auto ops = FundGraphDrawing(d, Metrics());
    return std::pair{OfKind(ops, TDrawOp::Line, kLampBad).at(0).Y1, OfKind(ops, TDrawOp::Line, kLampNorm).at(0).Y1};
  };
  // The norm line sits 0.625 x 253 = 158.125 above the bottom at scale 1; at scale 2 both lines
  // halve their heights.
  EXPECT_EQ(lines_y(1), std::pair(65, 318 - 158));  // Round(158.125)
  EXPECT_EQ(lines_y(2), std::pair(192, 318 - 79));  // the 1.0 line at half the plot height
}

TEST(FundGraphLayout, SeriesMarkersAndLabels) {
  TFundGraphData d = Graph("0011", {0.2L, 0.4L, 0.6L, 0.8L}, {0, 0, 0.5L, 1});
  const auto ops = FundGraphDrawing(d, Metrics());
  const auto crosses = OfKind(ops, TDrawOp::Cross, kMaroon);
  const auto squares = OfKind(ops, TDrawOp::Square, kNavy);
  // Series 1 gets a cross at every point, and series 2 gets a square only at the two foundation
  // points. Index 0 of each is the legend marker.
  ASSERT_EQ(crosses.size(), 5u);  // the legend's and one per point
  ASSERT_EQ(squares.size(), 3u);  // the legend's and one per foundation point
  EXPECT_EQ(crosses[1].X1, 68);
  // 0.2 x 253 = 50.6 rounds to 51 above the bottom.
  EXPECT_EQ(crosses[1].Y1, 318 - 51);  // Round(50.6)
  EXPECT_EQ(squares[1].X1, 341);
  EXPECT_EQ(squares[2].Y1, 65);
  // Series lines: three between the four crosses, one between the two squares.
  EXPECT_EQ(OfKind(ops, TDrawOp::Line, kMaroon).size(), 1u + 3u);
  EXPECT_EQ(OfKind(ops, TDrawOp::Line, kNavy).size(), 1u + 1u);
  // Ticks and numbers.
  ASSERT_NE(TextOp(ops, "3"), nullptr);
  // The tick number "3" is shifted left by half its 7-pixel width, rounded down, and placed 2
  // below the axis at 318.
  EXPECT_EQ(TextOp(ops, "3")->X1, 341 - 3);
  EXPECT_EQ(TextOp(ops, "3")->Y1, 320);
  // Legend texts and the lamp row labels.
  EXPECT_EQ(TextOp(ops, "t3")->X1, 55);
  EXPECT_EQ(TextOp(ops, "t3")->Y1, 21);
  EXPECT_EQ(TextOp(ops, "t4")->X1, 5 + 14 + 100);
  EXPECT_EQ(TextOp(ops, "t8")->Y1, 351);
  EXPECT_EQ(TextOp(ops, "t9")->Y1, 411);
  EXPECT_EQ(TextOp(ops, "t10")->Y1, 427);
  EXPECT_EQ(TextOp(ops, "t8")->X1, 738 - 184);
}

TEST(FundGraphLayout, SeriesReadOnlyWhereTheyExist) {
  // A code string longer than the series: no entry beyond them is read.
  const auto ops = FundGraphDrawing(Graph("111111", {0.5L, 0.5L}, {0.5L, 0.5L}), Metrics());
  // With six codes but two-entry series, only two markers of each kind are drawn after the
  // legend's.
  EXPECT_EQ(OfKind(ops, TDrawOp::Cross, kMaroon).size(), 1u + 2u);
  EXPECT_EQ(OfKind(ops, TDrawOp::Square, kNavy).size(), 1u + 2u);
}

TEST(FundGraphLayout, WithoutCodeStringOnlyTheLevelLines) {
  const auto ops = FundGraphDrawing(Graph(""), Metrics());
  EXPECT_EQ(OfKind(ops, TDrawOp::Line, kLampBad).at(0).Y1, 65);
  // The norm line is 95 (0.375 x 253, rounded) below the 1.0 line. Label t7 sits 16 above the 1.0
  // line, and no tick numbers are drawn.
  EXPECT_EQ(OfKind(ops, TDrawOp::Line, kLampNorm).at(0).Y1, 65 + 95);
  EXPECT_EQ(TextOp(ops, "t7")->Y1, 65 - 16);
  EXPECT_EQ(TextOp(ops, "1"), nullptr);
}

TEST(FundGraphLayout, MarkerShapes) {
  const auto cross = MarkerLines({TDrawOp::Cross, 10, 20});
  ASSERT_EQ(cross.size(), 2u);
  // The cross is the two diagonals of the box from (7,17) to (14,24) around (10,20). The square's
  // sides start at its left edge, x 7, and end with its top edge, y 17.
  EXPECT_EQ(cross[0], (TDrawOp{TDrawOp::Line, 7, 17, 14, 24}));
  EXPECT_EQ(cross[1], (TDrawOp{TDrawOp::Line, 7, 23, 14, 16}));
  const auto square = MarkerLines({TDrawOp::Square, 10, 20});
  ASSERT_EQ(square.size(), 4u);
  EXPECT_EQ(square[0], (TDrawOp{TDrawOp::Line, 7, 17, 7, 23}));
  EXPECT_EQ(square[3], (TDrawOp{TDrawOp::Line, 13, 17, 7, 17}));
}

// --- the defect diagnosis window ---------------------------------------------------------

class DefectDisplay : public ::testing::Test {
 protected:
  // Defect names go into text group 11 and grade texts 0..74 into group 12, so that cells can be
  // compared by those strings; TearDown clears them so that they do not leak into other tests.
  void SetUp() override {
    SetDecimalSeparator('.');
    for (int d = 1; d <= kDefects; ++d) SetLangText(11, d - 1, "defect " + std::to_string(d));
    for (int i = 0; i < 75; ++i) SetLangText(12, i, "grade " + std::to_string(i));
  }
  void TearDown() override { ResetSharedState(); }
};

TEST_F(DefectDisplay, CellTexts) {
  struct Case {
    double v;
    const char* defect;
    const char* measured;
  };
  // A defect level below 0.1 shows empty, while a measured level always shows one decimal, padded
  // to width 4.
  const Case cases[] = {{0.1, " 0.1", " 0.1"}, {0.09, "", " 0.1"},      {0, "", " 0.0"},
                        {0.04, "", " 0.0"},    {12.34, "12.3", "12.3"}, {2.25, " 2.3", " 2.3"}};
  for (const Case& c : cases) {
    const Extended v = RoundToReal48(c.v);
    EXPECT_EQ(DefectLevelText(v), c.defect) << c.v;
    EXPECT_EQ(MeasuredLevelText(v), c.measured) << c.v;
  }
}

TEST_F(DefectDisplay, TenDefectsListNine) {
  TDiagResult r;
  r.PointCount = 4;
  // 1 + d % 4 spreads the ten defects over points 1..4. Only the nine lowest defect numbers are
  // listed, so 12 is left out.
  for (int d : {1, 2, 3, 5, 6, 7, 8, 9, 11, 12}) r.Grade(1 + d % 4, d) = 1;
  r.Grade(6, 15) = 1;  // beyond the type's points: not read
  EXPECT_EQ(ListedDefects(r), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 11}));
  TDiagResult none;
  none.PointCount = 4;
  EXPECT_TRUE(ListedDefects(none).empty());
}

TEST_F(DefectDisplay, BelowTheGateOnlyDefect14) {
  TDiagResult r;
  r.PointCount = 2;
  r.Grade(1, 5) = 3;
  r.Value(2, 7, 1) = 1;
  // The earlier grade and value are wiped, and only defect 14 remains. Its cells show the measured
  // V and P, and a zero O as empty.
  FillNoDiagnosis(r, ValuesOf({{1.2, 0.5, 0}, {0.3, 0.2, 0.1}}), 2);
  EXPECT_EQ(ListedDefects(r), (std::vector<int>{14}));
  EXPECT_EQ(r.Value(2, 7, 1), 0);
  EXPECT_EQ(DefectCells(r, 14, 1), (std::array<std::string, 4>{"grade 66", " 1.2", " 0.5", ""}));
  EXPECT_EQ(DefectCells(r, 14, 2)[3], " 0.1");
}

TEST_F(DefectDisplay, GradeTextOfTheSelectedPoint) {
  TDiagResult r;
  r.PointCount = 3;
  r.Grade(2, 4) = 2;
  r.Value(2, 4, 2) = RoundToReal48(0.1L);
  // Grade 2 of defect 4 gives the text "grade 17", and a point without the defect gives "grade
  // 15".
  EXPECT_EQ(DefectCells(r, 4, 2), (std::array<std::string, 4>{"grade 17", "", " 0.1", ""}));
  // A point without the defect shows the defect's grade text 0.
  EXPECT_EQ(DefectCells(r, 4, 1)[0], "grade 15");
  EXPECT_EQ(DefectName(4), "defect 4");
}

TEST_F(DefectDisplay, LampsFromTheMeasuredLevels) {
  const auto values = ValuesOf({{4.5, 2.8125, 1}});
  // 4.5 equals the norm (bad), 2.8125 is 0.625 of it (normal) and 1 is below that (good).
  EXPECT_EQ(PointLampStates(values, 1, 4.5L), (std::array<TPointState, 3>{psBad, psNorm, psGud}));
}

TEST_F(DefectDisplay, WindowHeightFollowsTheRows) {
  const auto none = DefectWindowHeights(0, 178, 24, 28);
  EXPECT_EQ(none.TableHeight, 0);
  EXPECT_EQ(none.FootTop, 178);  // no defect: the foot right under the head
  EXPECT_EQ(none.ClientHeight, 178 + 24 + 28 + 14);
  const auto nine = DefectWindowHeights(9, 178, 24, 28);
  // Nine rows give a table 180 high (20 per row), which adds straight onto the client height with
  // no rows.
  EXPECT_EQ(nine.TableHeight, 180);
  EXPECT_EQ(nine.ClientHeight, none.ClientHeight + 180);
}

// --- the foundation diagnosis window -----------------------------------------------------

class FundDisplayTest : public ::testing::Test {
 protected:
  // Text group 15 supplies the pieces of the point line and the conclusion texts c0..c5.
  void SetUp() override {
    SetLangText(15, 9, "Point ");
    SetLangText(15, 10, ": ");
    SetLangText(15, 11, ", probability ");
    for (int c = 0; c <= 5; ++c) SetLangText(15, 50 + c, "c" + std::to_string(c));
  }
  void TearDown() override { ResetSharedState(); }

  // The points are copied into the front of the fixed Points array, and Count tells how many are
  // used.
  static TFundDiagResult Result(std::vector<TFundPointResult> pts, bool simplified = false) {
    TFundDiagResult r;
    r.Count = static_cast<std::uint8_t>(pts.size());
    r.Simplified = simplified ? 1 : 0;
    std::copy(pts.begin(), pts.end(), r.Points.begin());
    return r;
  }
  static TFundPointResult Point(Extended v_ratio, Extended fund_code, Extended conclusion, Extended percent, int no) {
    TFundPointResult p;
    p.VRatio = RoundToReal48(v_ratio);
    p.FundCode = fund_code;
    p.ConclusionCode = conclusion;
    p.Percent = RoundToReal48(percent);
    p.PointNo = no;
    return p;
  }
  const std::vector<Extended> norms_{4.5L, 4.5L, 4.5L, 4.5L};
  // Per-point V, P and O levels of the main and second measurements, used to build the plotted
  // series.
  const TZamerValues main_ = ValuesOf({{3, 4, 0}, {1, 1, 1}, {2, 0, 0}, {1, 2, 2}});
  const TZamerValues second_ = ValuesOf({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 2}});
};

TEST_F(FundDisplayTest, PointStateFromVRatio) {
  struct Case {
    double v;
    TPointState want;
  };
  // Below 1 is good, from 1 up to just under 1.4142 is normal, and from 1.4142 up is bad.
  const Case cases[] = {{0.5, psGud}, {0.99, psGud}, {1, psNorm}, {1.4141, psNorm}, {1.4142, psBad}, {10, psBad}};
  for (const Case& c : cases) EXPECT_EQ(FundPointState(RoundToReal48(c.v)), c.want) << c.v;
}

TEST_F(FundDisplayTest, StatesConclusionsAndPercents) {
  const TFundDiagResult r = Result({
      Point(0.5, 0, 0, 98.5, 3),     // good, no conclusion; 98.5 rounds to 98
      Point(1.4142, 3, 0, 99.5, 4),  // bad point: conclusion 5; 99.5 rounds to 100
      Point(1.2, 1, 0, 20, 5),       // acceptable point: conclusion 4
      Point(2, 2, 2.7, 100.4, 6),    // a conclusion of its own is kept, cut to 2
  });
  const TFundDisplay d = FundDisplay(r, " N", "00111100", std::vector<Extended>(8, 4.5L), main_, second_);
  using P = std::pair<TPointState, TPointState>;
  EXPECT_EQ(d.States, (std::vector<P>{{psGud, psGud}, {psBad, psBad}, {psNorm, psNorm}, {psNorm, psBad}}));
  EXPECT_EQ(d.Conclusions, (std::vector<std::uint8_t>{0, 5, 4, 2}));
  // 98.5 rounds to 98 and 99.5 to 100, both to the even neighbour, and 100.4 rounds to 100.
  EXPECT_EQ(d.Percents, (std::vector<std::uint8_t>{98, 100, 20, 100}));
  EXPECT_EQ(d.CaptionText, 13);
  // The lamp index counts from 1, so lamp 2 reports the second point, number 4, and lamp 0 gives
  // nullopt.
  EXPECT_EQ(FundDefectStr(d, 2), "Point 4: c5, probability 100%.");
  EXPECT_EQ(FundDefectStr(d, 1), "Point 3: c0, probability 98%.");
  EXPECT_EQ(FundDefectStr(d, 0), std::nullopt);
}

TEST_F(FundDisplayTest, PercentZeroClearsTheLine) {
  const TFundDisplay d = FundDisplay(Result({Point(2, 3, 1, 0, 3)}), " N", "0010", norms_, main_, second_);
  EXPECT_EQ(d.Conclusions[0], 1);
  // A percent of 0 keeps the conclusion but gives an empty line.
  EXPECT_EQ(FundDefectStr(d, 1), std::string());
}

TEST_F(FundDisplayTest, LampWithoutFoundationPointChangesNothing) {
  // The code string has no second foundation point for the second lamp.
  const TFundDisplay d =
      FundDisplay(Result({Point(2, 3, 1, 50, 3), Point(2, 3, 1, 50, 4)}), " N", "0010", norms_, main_, second_);
  EXPECT_EQ(FundDefectStr(d, 2), std::nullopt);
}

TEST_F(FundDisplayTest, SimplifiedResult) {
  const TFundDiagResult r = Result({Point(0.5, 3, 2, 80, 3), Point(1.5, 3, 2, 80, 4)}, true);
  const TFundDisplay d = FundDisplay(r, " N", "0011", norms_, main_, second_);
  using P = std::pair<TPointState, TPointState>;
  // A simplified result leaves the first state of each pair empty, zeroes the conclusions and
  // percents, and shows caption 12 instead of 13.
  EXPECT_EQ(d.States, (std::vector<P>{{psNull, psGud}, {psNull, psBad}}));
  EXPECT_EQ(d.Conclusions, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(d.Percents, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(d.CaptionText, 12);
  EXPECT_EQ(FundDefectStr(d, 1), std::string());
  EXPECT_EQ(FundDefectStr(d, 2), std::string());
  // By V alone.
  EXPECT_NEAR(static_cast<double>(d.Series1[0]), 3 / 4.5, 1e-9);
  // Point 3's second V level of 1 over the norm 4.5, times 1.6. Point 1 is not a foundation point
  // in "0011", so its entry is 0.
  EXPECT_NEAR(static_cast<double>(d.Series2[2]), 1 / 4.5 * 1.6, 1e-9);
  EXPECT_EQ(d.Series2[0], 0);
}

TEST_F(FundDisplayTest, SeriesOfTheFullDiagnosis) {
  struct Case {
    const char* shaft_fund;
    Extended coefficient;
  };
  // The coefficient follows the second character of the shaft-fund code: N gives 1, U 0.8 and O
  // 1.3. An X in front does not change it.
  const Case cases[] = {{" N", 1}, {" U", 0.8L}, {" O", 1.3L}, {"XU", 0.8L}};
  for (const Case& c : cases) {
    const TFundDisplay d =
        FundDisplay(Result({Point(1, 0, 0, 0, 3), Point(1, 0, 0, 0, 4)}), c.shaft_fund, "0011", norms_, main_, second_);
    EXPECT_EQ(d.Coefficient, c.coefficient) << c.shaft_fund;
    ASSERT_EQ(d.Series1.size(), 4u);
    // Point 1's main magnitude is sqrt(3^2 + 4^2) = 5. Point 4's second magnitude is sqrt(2^2 +
    // 1^2 + 2^2) = 3, then divided by the coefficient and multiplied by 1.6.
    EXPECT_NEAR(static_cast<double>(d.Series1[0]), 5 / 4.5 / 1.732, 1e-9);
    EXPECT_EQ(d.Series2[1], 0);  // not a foundation point
    EXPECT_NEAR(static_cast<double>(d.Series2[3]), 3 / 4.5 / 1.732 / static_cast<double>(c.coefficient) * 1.6, 1e-9)
        << c.shaft_fund;
  }
}

}  // namespace
}  // namespace tarnel
