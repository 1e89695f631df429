// The chart layer offscreen: its value-to-pixel mapping, automatic axes, series
// clicks, the title hit and drawing over the chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <optional>

#include "widgets/chart.h"

// Fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarnel {
namespace {

// Qt widgets need one QApplication for the whole process. It is made once and never deleted, and
// argc and argv are static because QApplication keeps references to them.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "widgets_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

// Each case checks ToPixel and then ToValue back. For example, with value range 0..100 and pixels
// 10..210, the value 25 maps to 10 + 0.25 * 200 = 60. With 0..1.3 on pixels 190..20, the value
// 0.65 maps to 190 + 0.5 * (20 - 190) = 105.
TEST(AxisMapping, MapsLinearlyBothWays) {
  struct Case {
    TAxisMapping m;
    double value, pixel;
  } cases[] = {
      {{0, 100, 10, 210}, 0, 10},     {{0, 100, 10, 210}, 100, 210},  {{0, 100, 10, 210}, 25, 60},
      {{0, 1.3, 190, 20}, 1.3, 20},   {{0, 1.3, 190, 20}, 0.65, 105},  // a left axis grows upwards
      {{-10, 10, 0, 400}, -20, -200},                                  // outside the range it goes on linearly
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.m.ToPixel(c.value), c.pixel) << c.value;
    EXPECT_NEAR(c.m.ToValue(c.pixel), c.value, 1e-12) << c.pixel;
  }
  // A zero-width value range causes no division. Every value maps to the first pixel (10) and
  // every pixel maps to the minimum value (5).
  const TAxisMapping empty{5, 5, 10, 10};
  EXPECT_DOUBLE_EQ(empty.ToPixel(7), 10);
  EXPECT_DOUBLE_EQ(empty.ToValue(30), 5);
}

// An empty list gives -1. The value 15 lies exactly between 10 and 20 and gives index 0.
TEST(AxisMapping, NearestIndexByX) {
  struct Case {
    std::vector<double> xs;
    double x;
    int index;
  } cases[] = {
      {{}, 5, -1},           {{10}, -100, 0},       {{10, 20, 30}, 14, 0},
      {{10, 20, 30}, 16, 1}, {{10, 20, 30}, 15, 0},  // a tie goes to the first
      {{10, 20, 30}, 99, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestIndexByX(c.xs, c.x), c.index) << c.x;
}

class ChartTest : public ::testing::Test {
 protected:
  // Every test starts from a 400x300 chart with one blue line through (0,0), (50,0.5) and (100,1),
  // on fixed axes 0..100 and 0..1.3.
  void SetUp() override {
    EnsureApp();
    chart = std::make_unique<TChart>();
    chart->resize(400, 300);
    chart->SetTitle("Point 1");
    line = chart->AddLineSeries(Qt::blue);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {50.0, 0.5}, {100.0, 1.0}}) chart->AddPoint(line, x, y);
    chart->SetAxisManual(TChartAxis::Bottom, 0, 100);
    chart->SetAxisManual(TChartAxis::Left, 0, 1.3);
    chart->Redraw();
  }
  // The chart's first QWidget child, which the click tests send their mouse events to.
  QWidget* Plot() const { return chart->findChild<QWidget*>(); }

  std::unique_ptr<TChart> chart;
  int line = -1;
};

TEST_F(ChartTest, MappingFollowsThePlotArea) {
  const QRect plot = chart->PlotRect();
  // The one-pixel tolerances allow for rounding at the plot's edges.
  ASSERT_GT(plot.width(), 200);
  EXPECT_NEAR(chart->XToPixel(0), plot.left(), 1);
  EXPECT_NEAR(chart->XToPixel(100), plot.right(), 1);
  EXPECT_NEAR(chart->YToPixel(0), plot.bottom(), 1);
  EXPECT_NEAR(chart->YToPixel(1.3), plot.top(), 1);
  const TChartMapping m = chart->Mapping();
  EXPECT_DOUBLE_EQ(m.Bottom.Min, 0);
  EXPECT_DOUBLE_EQ(m.Bottom.Max, 100);
  EXPECT_DOUBLE_EQ(m.Left.Max, 1.3);
  for (double x : {0.0, 37.5, 100.0}) EXPECT_NEAR(m.Bottom.ToPixel(x), chart->XToPixel(x), 1e-9);
  for (double y : {0.0, 0.625, 1.3}) EXPECT_NEAR(m.Left.ToPixel(y), chart->YToPixel(y), 1e-9);
  // A larger value gets a smaller pixel y, so the left axis grows upwards.
  EXPECT_LT(chart->YToPixel(1.0), chart->YToPixel(0.625));

  // Twice the width: the plot area and with it the mapping widen.
  chart->resize(800, 300);
  chart->Redraw();
  // Required to be more than 1.8 times the old width rather than exactly twice.
  EXPECT_GT(chart->XToPixel(100) - chart->XToPixel(0), 1.8 * plot.width());
}

// Date labels never overprint, whatever the chart's size and the span of days.
TEST_F(ChartTest, DateLabelsKeepApartAtEverySize) {
  // Each axis is tried with spans from 3 to 4000 days and five sizes, down to 100x100 and 120x90,
  // and is switched back to plain values afterwards.
  for (TChartAxis axis : {TChartAxis::Bottom, TChartAxis::Left}) {
    chart->SetAxisDateValues(axis, true);
    for (const double span : {3.0, 40.0, 400.0, 4000.0}) {
      chart->SetAxisManual(axis, 45000, 45000 + span);
      for (const QSize size : {QSize(100, 100), QSize(180, 140), QSize(400, 300), QSize(1900, 1000), QSize(120, 90)}) {
        chart->resize(size);
        chart->Redraw();
        const std::vector<TChart::TTickLabel> labels = chart->AxisTickLabels(axis);
        const QFontMetrics fm(chart->font());
        ASSERT_FALSE(labels.empty()) << span << " " << size.width();
        for (std::size_t i = 1; i < labels.size(); ++i) {
          const double apart = std::abs(labels[i].Pixel - labels[i - 1].Pixel);
          // Bottom labels are centred on their ticks, so neighbours need half their two widths
          // added together. Left labels are stacked and need one text height.
          const double needed =
              axis == TChartAxis::Bottom
                  ? (fm.horizontalAdvance(labels[i].Text) + fm.horizontalAdvance(labels[i - 1].Text)) / 2.0
                  : fm.height();
          EXPECT_GE(apart, needed) << span << " " << size.width() << "x" << size.height() << " "
                                   << labels[i - 1].Text.toStdString() << " " << labels[i].Text.toStdString() << " "
                                   << labels.size() << " axis " << int(axis);
          // Neighbouring labels must also differ in text, so a coarse span cannot show the same
          // date twice.
          EXPECT_NE(labels[i].Text, labels[i - 1].Text);
        }
      }
    }
    chart->SetAxisDateValues(axis, false);
  }
}

// With both axes automatic, the bottom axis spans both series (-40 from the red one, 100 from the
// blue one) and the left maximum is the red series' 9.
TEST_F(ChartTest, AutomaticAxesFitTheVisibleSeries) {
  const int other = chart->AddLineSeries(Qt::red);
  chart->AddPoint(other, -40, 7);
  chart->AddPoint(other, 10, 9);
  chart->SetAxisAutomatic(TChartAxis::Bottom);
  chart->SetAxisAutomatic(TChartAxis::Left);
  chart->Redraw();
  EXPECT_DOUBLE_EQ(chart->AxisMin(TChartAxis::Bottom), -40);
  EXPECT_DOUBLE_EQ(chart->AxisMax(TChartAxis::Bottom), 100);
  EXPECT_DOUBLE_EQ(chart->AxisMax(TChartAxis::Left), 9);

  // A hidden series no longer counts: the bottom axis falls back to 0 and the left maximum to 1.
  chart->SetSeriesVisible(other, false);
  chart->Redraw();
  EXPECT_DOUBLE_EQ(chart->AxisMin(TChartAxis::Bottom), 0);
  EXPECT_DOUBLE_EQ(chart->AxisMax(TChartAxis::Left), 1);

  // A manual axis stays where it was put.
  chart->SetAxisManual(TChartAxis::Left, 0, 1.3);
  chart->SetSeriesVisible(other, true);
  chart->Redraw();
  EXPECT_DOUBLE_EQ(chart->AxisMax(TChartAxis::Left), 1.3);
}

// at(x) returns the pixel of the point on the line at x. A click at 20 is nearer x 0 than x 50,
// and a click at 80 is nearer x 100.
TEST_F(ChartTest, ClickOnASeriesGivesThePointNearestByScreenX) {
  std::vector<std::pair<int, int>> clicks;
  int presses = 0;
  chart->ClickSeries = [&](TChart&, int s, int i, const QPoint&) { clicks.push_back({s, i}); };
  chart->MouseDown = [&](TChart&, Qt::MouseButton, const QPoint&) { ++presses; };
  auto at = [&](double x) {
    const double y = x / 100.0;  // on the line
    return QPoint(int(std::lround(chart->XToPixel(x))), int(std::lround(chart->YToPixel(y))));
  };
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, at(50));
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, at(20));  // nearer point 0
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, at(80));  // nearer point 2
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[0], std::make_pair(line, 1));
  EXPECT_EQ(clicks[1], std::make_pair(line, 0));
  EXPECT_EQ(clicks[2], std::make_pair(line, 2));

  // Far from the line, on the title or with the series hidden: a press, no series click.
  const QPoint far(int(chart->XToPixel(90)), int(chart->YToPixel(0.05)));
  // The pixel at x 90 and y 0.05 is well below the line at x 90, which is at 0.9.
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, far);
  const QPoint title(5, 5);
  EXPECT_TRUE(chart->TitleHit(title));
  EXPECT_FALSE(chart->TitleHit(at(50)));
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, title);
  chart->SetSeriesVisible(line, false);
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, at(50));
  EXPECT_EQ(clicks.size(), 3u);
  // MouseDown fires on all six clicks, the three that hit the series included, while ClickSeries
  // fired only on those three.
  EXPECT_EQ(presses, 6);
}

TEST_F(ChartTest, AfterDrawPaintsOverTheChartWithTheMapping) {
  std::optional<TChartMapping> seen;
  // AfterDraw gets the chart and its painter after the chart has drawn, and records the mapping it
  // sees at that moment.
  chart->AfterDraw = [&](TChart& c, QPainter& p) {
    seen = c.Mapping();
    p.setPen(QPen(Qt::red, 1));
    const int x = int(std::lround(c.XToPixel(75)));
    p.drawLine(x, int(c.YToPixel(1.3)), x, int(c.YToPixel(0)));
  };
  // With the series hidden, the red vertical line at x 75 is the only drawing in that column.
  chart->SetSeriesVisible(line, false);
  chart->Redraw();
  const QImage img = chart->grab().toImage();
  ASSERT_TRUE(seen);
  EXPECT_DOUBLE_EQ(seen->Bottom.Max, 100);
  const int x = int(std::lround(chart->XToPixel(75)));
  const int y = int(chart->YToPixel(0.65));
  // The pixel halfway up that line is red, and five pixels to the right the background is white.
  EXPECT_EQ(QColor(img.pixel(x, y)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(x + 5, y)), QColor(Qt::white));
}

TEST_F(ChartTest, FrameScrollsAWiderChartSideways) {
  TChartFrame frame;
  frame.resize(200, 150);
  // The chart inside is three times 191 pixels wide, wider than the 200-pixel frame, so it can
  // scroll. Scrolling by -120 and then by +120 returns it to 0.
  frame.Chart()->setGeometry(0, 0, 3 * 191, 141);
  frame.ScrollBy(-120);
  EXPECT_EQ(frame.ChartLeft(), -120);
  frame.ScrollBy(120);
  EXPECT_EQ(frame.ChartLeft(), 0);
  int pressed = 0;
  frame.MousePress = [&](TChartFrame& f, QMouseEvent&) { pressed += &f == &frame; };
  // A press on the frame's margin outside the chart still reaches MousePress, with the frame
  // itself as the argument.
  QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(195, 145));  // the margin outside the chart
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace tarnel
