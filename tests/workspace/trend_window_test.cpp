// The trend view as the program opens it: from the measurement view's trend button,
// on a machine unit of four points with six measurements, down to its charts, the
// magnification, the day pick, the enlarging of one chart and the stored sizes.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "plantdb/zamer.h"
#include "platform/files/inifile.h"
#include "tests/workspace/workspace_support.h"
#include "widgets/chart.h"
#include "workspace/windows/trend_window.h"
#include "workspace/windows/zamer_window.h"

namespace tarnel::test {
namespace {

void Shot(QWidget* w, const char* name) {
  if (const char* dir = std::getenv("TARNEL_SHOTS")) w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Runs fn on the first modal widget of that class name, once it is shown.
void WhenModal(const char* name, std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, name, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w->objectName() != QLatin1String(name)) return;
    timer->stop();
    timer->deleteLater();
    fn(w);
  });
  timer->start();
}

class TrendWindowTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    Start();
  }
  // Six measurements 18 days apart, within the nominal period, rising, all with the second and third sections.
  TAgregat* SixMeasurements() {
    TAgregat* a = MakeMachine("Works", {}, {});
    const char* dates[] = {"20240105", "20240123", "20240210", "20240228", "20240317", "20240404"};
    for (int i = 0; i < 6; ++i) {
      TZamerImage image;
      image.Sec1 = NewZamerRec(a->GetKey(), dates[i], 100, true, true);
      image.Sec2 = NewZamerSection(image.Sec1, kMarkerFoundation);
      image.Sec3 = NewZamerSection(image.Sec1, kMarkerExcess);
      for (int p = 1; p <= 4; ++p)
        for (int d = 1; d <= 3; ++d) {
          image.Sec1.Value(p, d) = ExtendedToReal48(0.5 + 0.05 * i * i * (1 + 0.2 * p) + 0.1 * d);
          image.Sec2.Value(p, d) = ExtendedToReal48(10 + i + d + p);
          image.Sec3.Value(p, d) = ExtendedToReal48(3 + 0.1 * i * d);
        }
      std::unique_ptr<TMeasurement> z = TZamer::Create(a->GetView(), image, a);
      z->BuildNode(a->GetNode());
      EXPECT_TRUE(a->AddZamer(z));
    }
    return a;
  }
  // Opens the measurement view on the newest measurement and presses its trend
  // button; check runs on the trend view, which is closed afterwards.
  void OpenTrend(TAgregat* a, std::function<void(TTrendForm&)> check) {
    Select(a->GetZamerObj(a->ZamerCount() - 1));
    bool ran = false;
    WhenModal("TZamerForm", [&](QWidget* w) {
      auto* f = static_cast<TZamerForm*>(w);
      EXPECT_TRUE(f->Button(vbTrend)->isEnabled());
      WhenModal("TTrendForm", [&, f](QWidget* t) {
        auto* form = static_cast<TTrendForm*>(t);
        RunIdle(50);
        check(*form);
        ran = true;
        form->accept();
        QTimer::singleShot(0, f, [f] { f->reject(); });
      });
      QTest::mouseClick(f->Button(vbTrend), Qt::LeftButton);
      // A refusal shows a message and no trend view: the measurement view closes.
      QTimer::singleShot(0, f, [f] { f->reject(); });
    });
    Child()->RunItem(isZamer, "n41");
    EXPECT_TRUE(ran);
    for (const TShownMessage& m : host_.shown) ADD_FAILURE() << m.Text << " " << m.HelpContext;
  }
};

TEST_F(TrendWindowTest, SixMeasurementsOnThreeSheets) {
  TAgregat* a = SixMeasurements();
  OpenTrend(a, [&](TTrendForm& f) {
    ASSERT_EQ(f.List()->count(), 6);
    EXPECT_EQ(f.List()->currentRow(), 5);
    EXPECT_EQ(f.SelDay(), 90);  // the newest, days after the oldest
    // Four points: the others' frames are hidden on every sheet.
    for (int s = 0; s < 3; ++s) {
      EXPECT_FALSE(f.Frame(s, 4)->isHidden());
      EXPECT_TRUE(f.Frame(s, 5)->isHidden());
    }
    TChart& c = *f.Chart(0, 2);
    EXPECT_EQ(c.SeriesCount(), 8);
    EXPECT_EQ(c.PointCount(0), 6);
    EXPECT_GT(c.PointCount(4), 0);  // the trend of V
    EXPECT_DOUBLE_EQ(c.AxisMax(TChartAxis::Left), 1.3);
    EXPECT_DOUBLE_EQ(c.AxisMax(TChartAxis::Bottom), f.Days().DayRange);
    for (int k = 4; k < 8; ++k)
      for (int i = 0; i < c.PointCount(k); ++i) ASSERT_LE(c.YValue(k, i), 1.3);
    EXPECT_EQ(f.Chart(1, 1)->PointCount(0), 6);
    EXPECT_FALSE(f.SheetBox(1)->isHidden());
    EXPECT_TRUE(f.Switch(5)->isEnabled());
    Shot(&f, "trend_sheet1");

    // The value fields show the selected measurement; a click on the oldest moves the day.
    EXPECT_FALSE(f.ValueEdit(0, 1, 1)->text().isEmpty());
    f.List()->setCurrentRow(0);
    EXPECT_EQ(f.SelDay(), 0);

    // Series switches: vector off hides both vector series.
    f.Switch(3)->setChecked(false);
    EXPECT_FALSE(c.SeriesVisible(3));
    EXPECT_FALSE(c.SeriesVisible(7));
    EXPECT_TRUE(c.SeriesVisible(0));
    f.Switch(3)->setChecked(true);

    f.Sheets()->setCurrentIndex(1);
    EXPECT_FALSE(f.Switch(5)->isEnabled());
    EXPECT_FALSE(f.Switch(3)->isEnabled());
    RunIdle(50);
    Shot(&f, "trend_sheet2");
    f.Sheets()->setCurrentIndex(2);
    RunIdle(50);
    Shot(&f, "trend_sheet3");
    f.Sheets()->setCurrentIndex(0);
    RunIdle(30);

    // The time-range bar's texts never overlap, from the smallest window up, nor do the
    // panels under the charts.
    for (const QSize size : {f.minimumSize(), QSize(650, 450), QSize(700, 500), QSize(1024, 700), QSize(1900, 1000)}) {
      f.resize(size);
      RunIdle(20);
      if (size == f.minimumSize()) Shot(&f, "trend_narrowest");
      // The first sheet's forecast dates stand inside their plots, clear of the axes' labels.
      for (int p = 1; p <= 4; ++p) {
        TChart& c = *f.Chart(0, p);
        const QRect date = f.NormDateRect(c);
        EXPECT_TRUE(c.PlotRect().contains(date)) << size.width() << " " << p;
      }
      QWidget* bottom = f.Bar()->parentWidget();
      std::vector<QWidget*> panels;
      for (QWidget* w : bottom->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) panels.push_back(w);
      ASSERT_GE(panels.size(), 6u);
      for (std::size_t i = 0; i < panels.size(); ++i) {
        EXPECT_TRUE(bottom->rect().contains(panels[i]->geometry())) << size.width() << " " << i;
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_FALSE(panels[i]->geometry().intersects(panels[j]->geometry()))
              << size.width() << " " << panels[i]->metaObject()->className() << " "
              << panels[j]->metaObject()->className();
      }
      for (int row : {0, 2, 5}) {
        f.List()->setCurrentRow(row);
        RunIdle(20);
        const std::vector<QRect> rects = f.BarTextRects();
        ASSERT_GE(rects.size(), 3u);
        for (std::size_t i = 0; i < rects.size(); ++i) {
          EXPECT_TRUE(f.Bar()->rect().contains(rects[i])) << size.width() << " " << i;
          for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(rects[i].intersects(rects[j])) << size.width() << " " << i;
        }
      }
    }
  });
}

TEST_F(TrendWindowTest, MagnificationDayPickAndEnlarging) {
  TAgregat* a = SixMeasurements();
  OpenTrend(a, [&](TTrendForm& f) {
    TChartFrame* frame = f.Frame(0, 1);
    const int base = frame->width() - kChartMargin;
    EXPECT_EQ(f.Chart(0, 3)->width(), base);
    f.SetScale(2);
    EXPECT_EQ(f.ScaleLabel()->text(), QStringLiteral("x3"));
    for (int s = 0; s < 3; ++s)
      for (int p = 1; p <= 4; ++p) EXPECT_EQ(f.Chart(s, p)->width(), 3 * base) << s << " " << p;
    EXPECT_EQ(f.DayScroll()->maximum(), 2 * base);
    EXPECT_EQ(f.DayScroll()->pageStep(), base);
    f.DayScroll()->setValue(base);
    EXPECT_EQ(f.Chart(2, 4)->x(), -base);
    RunIdle(50);
    Shot(&f, "trend_x3");
    f.SetScale(0);
    EXPECT_EQ(f.Chart(0, 1)->width(), base);
    EXPECT_EQ(f.Chart(0, 1)->x(), 0);  // scrolled back inside the one view

    // The day pick: left of day 0, right of the range, and a day without a measurement.
    TChart& c = *f.Chart(0, 1);
    c.Redraw();
    const int y = c.height() / 2;
    f.ClickChart(c, QPoint(int(c.XToPixel(0)) - 5, y));
    EXPECT_EQ(f.SelDay(), 0);
    EXPECT_EQ(f.List()->currentRow(), 0);
    f.ClickChart(c, QPoint(c.width() + 50, y));
    EXPECT_EQ(f.SelDay(), f.Days().DayRange);
    EXPECT_EQ(f.List()->currentRow(), 0);  // no measurement on that day
    f.ClickChart(c, QPoint(int(std::lround(c.XToPixel(18))), y));
    EXPECT_EQ(f.SelDay(), 18);
    EXPECT_EQ(f.List()->currentRow(), 1);  // 23 January

    // A click on the title of point 3 shows that point alone on every sheet.
    f.ClickChart(*f.Chart(0, 3), QPoint(4, 4));
    EXPECT_TRUE(f.Zoomed());
    for (int s = 0; s < 3; ++s) {
      EXPECT_FALSE(f.Frame(s, 3)->isHidden());
      EXPECT_TRUE(f.Frame(s, 1)->isHidden());
    }
    EXPECT_EQ(f.Frame(0, 3)->width(), f.SheetBox(0)->viewport()->width());
    f.ClickChart(*f.Chart(0, 3), QPoint(4, 4));
    EXPECT_FALSE(f.Zoomed());
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(f.Frame(1, p)->size(), frame->size());
  });
  // The common frame size is kept for the next opening.
  const TIniFile ini(dir_ / "Tarnel.ini");
  EXPECT_GT(ini.ReadInteger("Trend", "ChartWidth", 0), 100);
  EXPECT_NE(ini.ReadString("Trend", "Weight 1", ""), "");
}

TEST_F(TrendWindowTest, TwoMeasurementsWithoutTrend) {
  TAgregat* a = MakeMachine("Works", {"20240101", "20240211"}, {});
  OpenTrend(a, [&](TTrendForm& f) {
    EXPECT_EQ(f.List()->count(), 2);
    EXPECT_FALSE(f.Switch(5)->isEnabled());
    EXPECT_EQ(f.Days().DayRange, 41);
    EXPECT_EQ(f.Chart(0, 1)->PointCount(4), 0);
    EXPECT_TRUE(f.SheetBox(1)->isHidden());  // no second sections
  });
}

}  // namespace
}  // namespace tarnel::test
