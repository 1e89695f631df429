// The lamps and the two diagnosis windows under Qt offscreen, on a machine of a
// four-point type whose points 3 and 4 stand on the foundation.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "diagnosis/diag_report_services.h"
#include "diagnosis/fund_diag.h"
#include "diagnosis/windows/diag_result_windows.h"
#include "diagnosis/windows/diag_windows.h"
#include "diagnosis/windows/fund_graph.h"
#include "diagnosis/windows/state_lamps.h"
#include "plantdb/zamer.h"
#include "platform/number_format.h"
#include "tests/support/diag_support.h"
#include "tests/support/shared_state.h"

namespace tarnel::test {
namespace {

// QApplication keeps references to argc and argv for its whole life, so they sit at namespace
// scope instead of on the stack of SetUp.
int g_argc = 1;
char g_arg0[] = "diag_windows_test";
char* g_argv[] = {g_arg0, nullptr};

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
 public:
  // The counter filters events of the widget from construction on, so paints that happened before
  // it was made are not counted.
  explicit TPaintCounter(QWidget* w) { w->installEventFilter(this); }
  int Count = 0;

 protected:
  // Returning false passes every event on to the widget, so counting never stops the widget from
  // painting.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Count;
    return false;
  }
};

// Handling shows, layouts and repaints can post further events, so three rounds of processing let
// those queued effects land before a test checks state.
void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class DiagWindows : public TBaseFixture {
 protected:
  // Only one QApplication may exist per process: one is made only when none exists, and the one
  // made here dies with the fixture.
  void SetUp() override {
    if (!qApp) app_ = std::make_unique<QApplication>(g_argc, g_argv);
    TBaseFixture::SetUp();
    // With '.' as the separator the measured texts compare as " 4.5" and " 9.0".
    SetDecimalSeparator('.');
    SetLangText(9, 0, "Defect diagnosis");
    SetLangText(9, 5, "- measurement of");
    for (int d = 1; d <= kDefects; ++d) SetLangText(11, d - 1, "defect " + std::to_string(d));
    // The grade column shows entry 5 * (d - 1) + grade of this table, so the table must hold five
    // grades for every defect.
    for (int i = 0; i < 75; ++i) SetLangText(12, i, "grade " + std::to_string(i));
    // These three pieces and the c0 to c5 texts below build the foundation conclusion, which the
    // tests match by its start "Point 3: c" and a percent such as ", 98%.".
    SetLangText(15, 9, "Point ");
    SetLangText(15, 10, ": ");
    SetLangText(15, 11, ", ");
    for (int c = 0; c <= 5; ++c) SetLangText(15, 50 + c, "c" + std::to_string(c));
    // The machine is built once per test from this fixture, and every measurement made by Zamer
    // refers to it.
    fixture_.TypeKey = "001";
    machine_ = Machine(fixture_);
    // The report services are replaced by recorders that keep the result and measurement pointers
    // they receive, so the tests check what a report button hands over without producing a report.
    DiagReportServices() = {[this](const TDiagResult& r, TZamer& z) {
                              defect_reports_.push_back({&r, &z});
                            },
                            [this](const TFundDiagResult& r, TZamer& z) {
                              fund_reports_.push_back({&r, &z});
                            }};
  }
  void TearDown() override {
    ResetSharedState();
    TBaseFixture::TearDown();
  }
  // Sec2 is filled only when a second block is given, so the defect tests get a measurement with
  // just the main block; the fixed date feeds the window title.
  std::unique_ptr<TZamer> Zamer(const TTriples& main, const TTriples& second = {}) {
    TZamerImage image;
    image.Sec1 = Values(main);
    image.Sec1.Date.Set("20240115");
    if (!second.empty()) image.Sec2 = Values(second);
    // machine_ keeps ownership; the measurement gets only its raw pointer.
    return TZamer::Create(nullptr, image, machine_.get());
  }

  // Declared first, app_ is destroyed after every other member of the fixture.
  std::unique_ptr<QApplication> app_;
  TMachineFixture fixture_;
  std::unique_ptr<TAgregat> machine_;
  // Pairs recorded by the report services, compared by pointer identity with the form's result and
  // the measurement.
  std::vector<std::pair<const TDiagResult*, TZamer*>> defect_reports_;
  std::vector<std::pair<const TFundDiagResult*, TZamer*>> fund_reports_;
};

TEST_F(DiagWindows, LampRepaintsOnlyOnAChange) {
  QWidget host;
  auto* lamp = new TPoint(&host);
  host.show();
  Settle();
  // The counter is installed after the first show has settled, so only repaints caused by
  // SetPointState are counted.
  TPaintCounter paints(lamp);
  lamp->SetPointState(psGud);  // the state it has
  Settle();
  EXPECT_EQ(paints.Count, 0);
  lamp->SetPointState(psNull);
  Settle();
  EXPECT_GT(paints.Count, 0);
  EXPECT_EQ(lamp->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(lamp->size(), QSize(12, 24));
}

TEST_F(DiagWindows, IndicatorClickAnywhereNamesTheIndicator) {
  QWidget host;
  auto* ind = new TVPOPoint(&host);
  ind->setGeometry(0, 0, 46, 80);
  host.show();
  Settle();
  // A click with no OnClick handler must simply do nothing.
  QTest::mouseClick(ind->Caption(1), Qt::LeftButton);  // works without a handler
  std::vector<TVPOPoint*> senders;
  ind->OnClick = [&](TVPOPoint* s) { senders.push_back(s); };
  QTest::mouseClick(ind->Caption(1), Qt::LeftButton);
  QTest::mouseClick(ind->Lamp(2), Qt::LeftButton);
  // A click at (2, 2) lands on the indicator itself rather than on a caption or lamp.
  QTest::mouseClick(ind, Qt::LeftButton, {}, QPoint(2, 2));
  // Clicks on a caption, a lamp or the body all report the indicator, never the child widget that
  // was hit.
  EXPECT_EQ(senders, (std::vector<TVPOPoint*>{ind, ind, ind}));
}

TEST_F(DiagWindows, DefectWindowShowsTheTypesPointsAndTheSelectedPoint) {
  // Point 1 at the norm in V and at 0.625 of it in P; point 4 far above it.
  const auto z = Zamer({{4.5, 2.8125, 0.5}, {2, 2, 1}, {3, 3, 2}, {9, 7, 3}});
  TShowDiagForm form(*z);
  form.show();
  Settle();
  // The title joins the two language texts and the measurement's date, each separated by a space.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Defect diagnosis - measurement of 15.01.2024"));
  // Only as many indicators and number labels are visible as the type has points, here four.
  for (int i = 0; i < kMaxPoints; ++i) {
    EXPECT_EQ(form.Indicator(i)->isVisible(), i < 4) << i;
    EXPECT_EQ(form.NumberLabel(i)->isVisible(), i < 4) << i;
  }
  EXPECT_EQ(form.Indicator(0)->VState(), psBad);
  EXPECT_EQ(form.Indicator(0)->PState(), psNorm);
  EXPECT_EQ(form.Indicator(0)->OState(), psGud);
  // The first point is selected when the window opens, shown by its lowered bevel.
  EXPECT_EQ(form.Selected(), 0);
  EXPECT_EQ(form.Indicator(0)->BevelOuter(), TBevel::Lowered);
  ASSERT_FALSE(form.Defects().empty());
  EXPECT_EQ(form.Grid()->rowCount(), static_cast<int>(form.Defects().size()));
  // The foot sits directly below the grid, so its position follows the grid's height.
  EXPECT_EQ(form.Foot()->y(), form.Grid()->y() + form.Grid()->height());
  EXPECT_EQ(form.Measured(0)->text(), QStringLiteral(" 4.5"));

  auto column = [&form](int c) {
    QStringList cells;
    for (int r = 0; r < form.Grid()->rowCount(); ++r) cells << form.Grid()->item(r, c)->text();
    return cells;
  };
  const QStringList grades_at_1 = column(1);
  // Selecting point 4 moves the lowered bevel and refills the measured labels with its levels 9
  // and 7.
  QTest::mouseClick(form.Indicator(3)->Caption(1), Qt::LeftButton);
  EXPECT_EQ(form.Selected(), 3);
  EXPECT_EQ(form.Indicator(3)->BevelOuter(), TBevel::Lowered);
  EXPECT_EQ(form.Indicator(0)->BevelOuter(), TBevel::Raised);
  EXPECT_EQ(form.Measured(0)->text(), QStringLiteral(" 9.0"));
  EXPECT_EQ(form.Measured(1)->text(), QStringLiteral(" 7.0"));
  for (int r = 0; r < form.Grid()->rowCount(); ++r) {
    const int d = form.Defects()[static_cast<std::size_t>(r)];
    // The grade column is rebuilt for point 4: each row d shows grade text 5 * (d - 1) + Grade(4,
    // d).
    EXPECT_EQ(column(1)[r].toStdString(), "grade " + std::to_string(5 * (d - 1) + form.Result()->Grade(4, d)));
  }
  // The selected one again changes nothing.
  QTest::mouseClick(form.Indicator(3), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(form.Selected(), 3);
  EXPECT_EQ(form.Indicator(3)->BevelOuter(), TBevel::Lowered);
  (void)grades_at_1;

  // The report hands over the form's own result and the measurement it was built from.
  QTest::mouseClick(form.ReportButton(), Qt::LeftButton);
  ASSERT_EQ(defect_reports_.size(), 1u);
  EXPECT_EQ(defect_reports_[0].first, form.Result());
  EXPECT_EQ(defect_reports_[0].second, z.get());
}

// With every level this small the diagnosis does not pass, and the window lists only defect 14
// with the measured level of the selected point.
TEST_F(DiagWindows, DefectWindowBelowTheGateShowsTheMeasuredLevelsAsDefect14) {
  const auto z = Zamer({{0.4, 0.3, 0.2}, {0.5, 0.1, 0}, {0.2, 0.2, 0.2}, {0.1, 0.1, 0.1}});
  TShowDiagForm form(*z);
  form.show();
  Settle();
  EXPECT_EQ(form.Defects(), (std::vector<int>{14}));
  EXPECT_EQ(form.Grid()->item(0, 0)->text(), QStringLiteral("defect 14"));
  EXPECT_EQ(form.Grid()->item(0, 2)->text(), QStringLiteral(" 0.4"));
  // The window height is the bottom of the foot plus the close button plus a 14 pixel margin.
  EXPECT_EQ(form.height(), form.Foot()->y() + form.Foot()->height() + form.CloseButton()->height() + 14);
}

TEST_F(DiagWindows, ReportButtonsDisabledWithoutReportServices) {
  DiagReportServices() = {};
  const auto z = Zamer({{4.5, 2.8125, 0.5}, {2, 2, 1}, {3, 3, 2}, {9, 7, 3}});
  TShowDiagForm form(*z);
  // The button is disabled as soon as the form is constructed, even before it is shown.
  EXPECT_FALSE(form.ReportButton()->isEnabled());
}

TEST_F(DiagWindows, FoundationWindowSelectsByLampAndReports) {
  const auto z = Zamer({{1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}, {6, 1, 1}, {1, 1, 1}});
  std::unique_ptr<TFundDiagResult> result;
  DiagnoseFund(*z, result);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Simplified, 0);
  ASSERT_EQ(result->Count, 2);
  // Percents of our own, so that both lamps have a conclusion line.
  result->Points[0].Percent = 98.5L;
  result->Points[1].Percent = 60;
  // The raw pointer is kept because the form takes ownership of the result.
  const TFundDiagResult* raw = result.get();
  TOutFDForm form(*z, std::move(result));
  form.show();
  Settle();
  EXPECT_EQ(form.size(), QSize(738, 530));
  TFundDiagGr* g = form.Graph();
  ASSERT_EQ(g->Count(), 2);
  // CurrentIndex counts lamps from 1: the first lamp is selected at the start, and 0 means no
  // lamp.
  EXPECT_EQ(g->CurrentIndex(), 1);
  // One character per point, with the marks on the foundation points 3 and 4.
  EXPECT_EQ(g->Razv(), "0011");
  EXPECT_EQ(g->DefectStr().rfind("Point 3: c", 0), 0u);
  EXPECT_NE(g->DefectStr().find(", 98%."), std::string::npos);
  // The lamps stand under points 3 and 4.
  const TFundGraphGeometry geo(g->Data());
  // Each lamp is centred within 2 pixels under its point's X on the graph: indexes 2 and 3 stand
  // for points 3 and 4.
  EXPECT_NEAR(g->Lamp(0)->geometry().center().x(), geo.X(2), 2);
  EXPECT_NEAR(g->Lamp(1)->geometry().center().x(), geo.X(3), 2);

  std::vector<int> selections;
  // A click on the lower part of a lamp selects it just as a click on the lamp does.
  QTest::mouseClick(g->Lamp(1)->Lower(), Qt::LeftButton);
  EXPECT_EQ(g->CurrentIndex(), 2);
  EXPECT_EQ(g->Lamp(1)->BevelOuter(), TBevel::Lowered);
  EXPECT_EQ(g->Lamp(0)->BevelOuter(), TBevel::Raised);
  EXPECT_EQ(g->DefectStr().rfind("Point 4: c", 0), 0u);
  EXPECT_NE(g->DefectStr().find(", 60%."), std::string::npos);
  // Beyond the lamps nothing changes; 0 raises every lamp.
  g->SetCurrentIndex(3);
  EXPECT_EQ(g->CurrentIndex(), 2);
  g->SetCurrentIndex(0);
  EXPECT_EQ(g->Lamp(1)->BevelOuter(), TBevel::Raised);

  // Every click reports again: two clicks give two recorded reports of the same result and
  // measurement.
  QTest::mouseClick(form.ReportButton(), Qt::LeftButton);
  QTest::mouseClick(form.ReportButton(), Qt::LeftButton);
  ASSERT_EQ(fund_reports_.size(), 2u);
  EXPECT_EQ(fund_reports_[0].first, raw);
  EXPECT_EQ(fund_reports_[1].second, z.get());
}

// In a simplified result the lamps stay psNull and there is no conclusion text, yet a click still
// selects a lamp.
TEST_F(DiagWindows, SimplifiedFoundationWindowHasNoConclusions) {
  const auto z = Zamer({{1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 1}});
  std::unique_ptr<TFundDiagResult> result;
  DiagnoseFund(*z, result);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->Simplified, 1);
  TOutFDForm form(*z, std::move(result));
  form.show();
  Settle();
  TFundDiagGr* g = form.Graph();
  ASSERT_EQ(g->Count(), 2);
  for (int j = 0; j < 2; ++j) EXPECT_EQ(g->Lamp(j)->PointState(), psNull) << j;
  EXPECT_EQ(g->DefectStr(), "");
  QTest::mouseClick(g->Lamp(1), Qt::LeftButton, {}, QPoint(2, 40));
  EXPECT_EQ(g->CurrentIndex(), 2);
  EXPECT_EQ(g->DefectStr(), "");
}

}  // namespace
}  // namespace tarnel::test
