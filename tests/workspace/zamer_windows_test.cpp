// The measurement view and the repair dialogs as the program opens them: through the
// tree window's commands, with the modal dialogs answered by a script, down to the
// bytes of the plant files after the idle save.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include <QHeaderView>
#include <QScrollArea>
#include <QTreeWidget>
#include "diagnosis/param_codes.h"
#include "platform/files/inifile.h"
#include "tests/workspace/tree_keys_support.h"
#include "tests/workspace/workspace_support.h"
#include "widgets/chart.h"
#include "workspace/main_settings.h"
#include "workspace/trend_view_model.h"
#include "workspace/windows/base_windows.h"
#include "workspace/windows/machine_windows.h"
#include "workspace/windows/main_window.h"
#include "workspace/windows/new_zamer_dialogs.h"
#include "workspace/windows/param_graph_window.h"
#include "workspace/windows/remont_dialogs.h"
#include "workspace/windows/tree_clicks.h"
#include "workspace/windows/trend_window.h"
#include "workspace/windows/zamer_window.h"

namespace tarnel::test {
namespace {

// Answers the modal dialogs in order: each step waits for the dialog of its class
// name to be the active modal widget, then acts on it.
class TModalScript {
 public:
  using TStep = std::function<void(QWidget*)>;
  void Then(const char* name, TStep step) { steps_.push_back({name, std::move(step)}); }
  void Start() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  bool Done() const { return steps_.empty(); }
  std::vector<std::string> seen;

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || steps_.empty() || w == last_) return;
    if (w->objectName().toStdString() != steps_.front().first) return;
    last_ = w;
    seen.push_back(steps_.front().first);
    TStep step = std::move(steps_.front().second);
    steps_.pop_front();
    step(w);
  }
  std::deque<std::pair<std::string, TStep>> steps_;
  QTimer timer_;
  QWidget* last_ = nullptr;
};

void Type(QLineEdit* e, const char* text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, QString::fromUtf8(text));
}

std::string FileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The main section of the measurement of the date in vb.tpf, or empty.
std::string ZamerRecord(const fs::path& plant, const std::string& date) {
  const std::string bytes = FileBytes(plant / "vb.tpf");
  const std::size_t at = bytes.find(std::string("\x08", 1) + date);
  if (at == std::string::npos || at < 5) return {};
  return bytes.substr(at - 5, sizeof(TZamerRec));
}

std::string Real48Bytes(double x) {
  const TReal48 r = ExtendedToReal48(x);
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Saves a picture of the window where TARNEL_SHOTS names a directory.
void Shot(QWidget* w, const char* name) {
  if (const char* dir = std::getenv("TARNEL_SHOTS")) w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// The windows placed from a section of Tarnel.ini of their own, each opened as the
// program opens it; check sees it shown.
using TCheck = std::function<void(QWidget&)>;
struct TPlacedWindow {
  const char* section;
  QSize fits;  // a size that fits the screen, where the window's minimum lets one
  std::function<void(const TCheck&)> open;
};

std::vector<TZamer*> Zamers(TAgregat* a) {
  std::vector<TZamer*> all;
  for (int i = 0; i < a->ZamerCount(); ++i) all.push_back(a->GetZamer(i));
  return all;
}

void ShowAndCheck(QDialog& d, const TCheck& check) {
  d.show();
  QCoreApplication::processEvents();
  check(d);
}

std::string RectText(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

class ZamerWindowsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    Start();
    ConfirmOnDelete = true;
  }
  // Runs the item; the script answers the dialogs that it opens.
  void RunWith(TModalScript& script, TItemSetKind kind, const char* item) {
    script.Start();
    Child()->RunItem(kind, item);
    EXPECT_TRUE(script.Done()) << item;
  }
  // The placed windows over machine a, which has a run of measurements.
  std::vector<TPlacedWindow> PlacedWindows(TAgregat* a) {
    return {
        {"Zamers",
         {},
         [this, a](const TCheck& check) {
           Select(a->GetZamerObj(0));
           TModalScript script;
           script.Then("TZamerForm", [&](QWidget* w) {
             check(*w);
             QTest::mouseClick(static_cast<TZamerForm*>(w)->CloseButton(), Qt::LeftButton);
           });
           RunWith(script, isZamer, "n42");
         }},
        {"Parameters",
         {640, 400},
         [this, a](const TCheck& check) {
           TBFTPGForm f(a, Zamers(a), 0, main_.get());
           ShowAndCheck(f, check);
           f.reject();
         }},
        {"Trend",
         {640, 420},
         [this, a](const TCheck& check) {
           TIniFile ini(dir_ / "Tarnel.ini");
           std::unique_ptr<TTrendData> data = PrepareTrend(*a, ReadTrendWeights(ini));
           ASSERT_NE(data, nullptr);
           TTrendForm f(std::move(data), main_.get());
           ShowAndCheck(f, check);
           f.reject();
         }},
        {"AgrParamWnd",
         {600, 500},
         [this](const TCheck& check) {
           TAPForm f(main_.get());
           ShowAndCheck(f, check);
         }},
        {"SelSheme",
         {700, 480},
         [this](const TCheck& check) {
           TSelShForm f(main_.get());
           ShowAndCheck(f, check);
         }},
        {"CompressionWnd",
         {680, 620},
         [this](const TCheck& check) {
           TClearingForm f(main_.get());
           ShowAndCheck(f, check);
         }},
    };
  }
};

TEST_F(ZamerWindowsTest, ANewMeasurementTypedInTheViewReachesThePlantFilesAtTheIdleSave) {
  TAgregat* a = MakeMachine("Works", {}, {});
  Select(a);
  const std::string today = TodayStored();
  TModalScript script;
  script.Then("TZamerType", [](QWidget* w) {
    auto* d = static_cast<TZamerType*>(w);
    EXPECT_TRUE(d->OkButton()->isEnabled());  // today's date
    d->Section3Box()->setChecked(true);
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  // The first measurement asks the start of observation, proposing the day before.
  script.Then("TSARForm", [today](QWidget* w) {
    auto* d = static_cast<TSARForm*>(w);
    EXPECT_EQ(DisplayToStoredDate(d->DateText()), DateStrSubDays(today, 1));
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  script.Then("TProcent", [](QWidget* w) {
    auto* d = static_cast<TProcent*>(w);
    EXPECT_EQ(d->Edit()->value(), 100);
    d->Edit()->setValue(75);
    static_cast<QDialog*>(w)->accept();
  });
  script.Then("TZamerForm", [](QWidget* w) {
    auto* f = static_cast<TZamerForm*>(w);
    EXPECT_TRUE(f->ValueEdit(0)->isVisibleTo(f));
    EXPECT_TRUE(f->ValueEdit(84)->isVisibleTo(f));   // the excess section
    EXPECT_FALSE(f->ValueEdit(42)->isVisibleTo(f));  // no foundation section
    EXPECT_FALSE(f->ValueEdit(12)->isVisibleTo(f));  // point 5 of a 4-point type
    EXPECT_EQ(f->ValueEdit(0)->text(), QString());
    Type(f->ValueEdit(0), "3,5");
    Type(f->ValueEdit(11), "123.4");  // refused: the window stays
    Type(f->ValueEdit(84), "2.5");
    Type(f->CommentEdit(), "after start");
    QTest::mouseClick(f->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->ValueEdit(11)->styleSheet().isEmpty());
    Type(f->ValueEdit(11), "12.5");
    QTest::mouseClick(f->CloseButton(), Qt::LeftButton);
  });
  host_.answers = {mrOk};  // the refused value's message
  RunWith(script, isAgregat, "n34");
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 66));

  ASSERT_EQ(a->ZamerCount(), 1);
  auto* z = static_cast<TZamer*>(a->GetZamerObj(0));
  EXPECT_EQ(z->GetDate(), today);
  EXPECT_EQ(z->Section1().OnPercent.Get(), 75);
  // The machine's derived data follows: the newest measurement's states.
  EXPECT_EQ(a->Record().LastZamerDate.Get(), today);
  EXPECT_EQ(a->Record().StartDate.Get(), DateStrSubDays(today, 1));

  RunIdle();
  const std::string rec = ZamerRecord(dir_ / "Works", today);
  ASSERT_EQ(rec.size(), sizeof(TZamerRec));
  EXPECT_EQ(rec.substr(16, 6), Real48Bytes(3.5));
  EXPECT_EQ(rec.substr(16 + 11 * 6, 6), Real48Bytes(12.5));
  EXPECT_EQ(rec[15], '!');  // the excess section follows
  EXPECT_EQ(rec.substr(270, 12), std::string("\x16"
                                             "after start",
                                             12));
  const std::string bytes = FileBytes(dir_ / "Works" / "vb.tpf");
  const std::size_t third = bytes.find(rec) + sizeof(TZamerRec);
  ASSERT_LE(third + sizeof(TZamerRec), bytes.size());
  EXPECT_EQ(bytes.substr(third + 14, 2), std::string("\x01"
                                                     "E",
                                                     2));
  EXPECT_EQ(bytes.substr(third + 16, 6), Real48Bytes(2.5));
}

TEST_F(ZamerWindowsTest, AMeasurementIsEditedAndDeletedInTheView) {
  TAgregat* a = MakeMachine("Works", {"20240101", "20240301"}, {});
  TZamer* older = static_cast<TZamer*>(a->GetZamerObj(0));
  Select(older);
  TModalScript script;
  script.Then("TZamerForm", [&](QWidget* w) {
    auto* f = static_cast<TZamerForm*>(w);
    EXPECT_EQ(f->List()->count(), 2);
    EXPECT_EQ(f->List()->currentRow(), 0);
    EXPECT_TRUE(f->Button(vbDel)->isEnabled());
    EXPECT_TRUE(f->Button(vbTrend)->isEnabled());  // two current measurements
    Type(f->ValueEdit(0), "7.25");
    // The other measurement: the edited one is stored first.
    f->List()->setCurrentRow(1);
    EXPECT_EQ(f->Model().Zamer(), a->GetZamerObj(1));
    QTest::mouseClick(f->Button(vbDel), Qt::LeftButton);
    EXPECT_EQ(f->List()->count(), 1);
    EXPECT_EQ(f->List()->currentRow(), 0);
    Shot(f, "zamer_view_edit");
    QTest::mouseClick(f->CloseButton(), Qt::LeftButton);
  });
  host_.answers = {mrYes};
  RunWith(script, isZamer, "n42");
  ASSERT_EQ(a->ZamerCount(), 1);
  EXPECT_EQ(a->GetZamerObj(0), older);
  EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(older->Section1().Value(1, 1))), 7.25);
  EXPECT_EQ(a->Record().LastZamerDate.Get(), "20240101");
  RunIdle();
  EXPECT_TRUE(ZamerRecord(dir_ / "Works", "20240301").empty());
  EXPECT_EQ(ZamerRecord(dir_ / "Works", "20240101").substr(16, 6), Real48Bytes(7.25));

  // The view mode changes nothing and offers neither add nor delete.
  TModalScript view;
  view.Then("TZamerForm", [](QWidget* w) {
    auto* f = static_cast<TZamerForm*>(w);
    // Readable, not greyed, and typing changes nothing.
    for (QLineEdit* e : {f->ValueEdit(0), f->CommentEdit()}) {
      EXPECT_TRUE(e->isEnabled());
      EXPECT_TRUE(e->isReadOnly());
      const QString before = e->text();
      Type(e, "9");
      EXPECT_EQ(e->text(), before);
    }
    EXPECT_FALSE(f->Button(vbAdd)->isEnabled());
    EXPECT_FALSE(f->Button(vbDel)->isEnabled());
    QTest::keyClick(f->List(), Qt::Key_Insert);
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    static_cast<QDialog*>(w)->reject();
  });
  Select(older);
  RunWith(view, isZamer, "n41");
  EXPECT_EQ(a->ZamerCount(), 1);
}

// With the foundation section and the parameters shown in the smallest window, the
// comment is still in sight.
TEST_F(ZamerWindowsTest, TheCommentStaysInSightBesideTheFoundationSection) {
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  Select(a->GetZamerObj(0));
  TModalScript script;
  script.Then("TZamerForm", [&](QWidget* w) {
    auto* f = static_cast<TZamerForm*>(w);
    f->resize(f->minimumSize().expandedTo(QSize(900, 600)));
    QTest::mouseClick(f->Button(vbFund), Qt::LeftButton);
    QTest::mouseClick(f->Button(vbParam), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(static_cast<TZamer*>(a->GetZamerObj(0))->HasSection2());
    EXPECT_TRUE(f->CommentEdit()->isVisible());
    EXPECT_FALSE(f->CommentEdit()->visibleRegion().isEmpty());
    EXPECT_TRUE(f->rect().contains(QRect(f->CommentEdit()->mapTo(f, QPoint(0, 0)), f->CommentEdit()->size())));
    Shot(f, "zamer_view_foundation");
    static_cast<QDialog*>(w)->reject();
  });
  host_.answers = {mrYes, mrYes};
  RunWith(script, isZamer, "n42");
}

// Enter in a field neither closes the view nor stores what is typed so far: a new
// measurement half typed would turn a machine with a bad history good. Escape and the
// close button still close it, storing the fields.
TEST_F(ZamerWindowsTest, EnterInAFieldLeavesTheViewOpenAndStoresNothing) {
  struct TCase {
    bool new_zamer;
    double before;  // the first value as stored when the view opens
  } cases[] = {{true, 0.0}, {false, 30.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.new_zamer);
    const std::string plant = c.new_zamer ? "New" : "Old";
    TAgregat* a = MakeMachine(plant, {}, {});
    // A bad history: levels far over the norm.
    for (const char* d : {"20240101", "20240301"}) {
      auto m = Zamer(a, d, 30.0);
      ASSERT_TRUE(a->AddZamer(m));
    }
    if (c.new_zamer)
      Select(a);
    else
      Select(a->GetZamerObj(1));
    const int state = a->GetPointState(0);
    TModalScript script;
    if (c.new_zamer) {
      script.Then("TZamerType",
                  [](QWidget* w) { QTest::mouseClick(static_cast<TZamerType*>(w)->OkButton(), Qt::LeftButton); });
      script.Then("TProcent", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    }
    TZamer* shown = nullptr;
    script.Then("TZamerForm", [&](QWidget* w) {
      auto* f = static_cast<TZamerForm*>(w);
      shown = f->Model().Zamer();
      ASSERT_NE(shown, nullptr);
      for (QLineEdit* e : {f->ValueEdit(0), f->ValueEdit(4), f->CommentEdit()}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
          Type(e, e == f->CommentEdit() ? "half" : "3.9");
          QTest::keyClick(e, key);
          QCoreApplication::processEvents();
          EXPECT_TRUE(f->isVisible()) << key;
          EXPECT_EQ(QApplication::activeModalWidget(), f);
          EXPECT_NEAR(static_cast<double>(Real48ToExtended(shown->Section1().Value(1, 1))), c.before, 1e-9);
          EXPECT_EQ(a->GetPointState(0), state);
        }
      }
      // The close button is no default that a key could reach from a field.
      EXPECT_FALSE(f->CloseButton()->isDefault());
      QTest::keyClick(f->ValueEdit(0), Qt::Key_Escape);
    });
    RunWith(script, c.new_zamer ? isAgregat : isZamer, c.new_zamer ? "n34" : "n42");
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(static_cast<double>(Real48ToExtended(shown->Section1().Value(1, 1))), 3.9, 1e-9);
    EXPECT_EQ(shown->GetComment().substr(0, 4), "half");
  }
}

TEST_F(ZamerWindowsTest, ANewRepairAndItsEditReachTheMachine) {
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  Select(a);
  TModalScript script;
  script.Then("TNewRemontForm", [](QWidget* w) {
    auto* d = static_cast<TNewRemontForm*>(w);
    EXPECT_EQ(d->LastDateEdit()->displayText(), QString());  // no repair yet
    EXPECT_FALSE(d->OkButton()->isEnabled());                // no service yet
    QTest::keyClicks(d->ServiceBox()->lineEdit(), QStringLiteral("Service RS-7 long"));
    EXPECT_EQ(d->ServiceBox()->currentText(), QStringLiteral("Service RS"));
    EXPECT_TRUE(d->OkButton()->isEnabled());
    d->Memo()->setPlainText(QStringLiteral("bearing 2 replaced\nshaft aligned"));
    Shot(d, "new_repair");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  RunWith(script, isAgregat, "n310");
  ASSERT_EQ(a->RemontCount(), 1);
  auto* r = static_cast<TRemont*>(a->GetRemontObj(0));
  EXPECT_EQ(r->GetDate(), TodayStored());
  EXPECT_EQ(r->GetService(), "Service RS");
  EXPECT_EQ(r->GetLines(), (std::vector<std::string>{"bearing 2 replaced", "shaft aligned"}));
  // The measurement before it is archived now.
  EXPECT_TRUE(static_cast<TZamer*>(a->GetZamerObj(0))->IsArchived());

  Select(r);
  TModalScript edit;
  edit.Then("TViERForm", [](QWidget* w) {
    auto* d = static_cast<TViERForm*>(w);
    EXPECT_TRUE(d->CancelButton()->isVisibleTo(d));
    EXPECT_FALSE(d->DateEdit()->isEnabled());
    EXPECT_EQ(d->Memo()->toPlainText(), QStringLiteral("bearing 2 replaced\nshaft aligned"));
    d->ServiceEdit()->setText(QStringLiteral("  RS-9  "));
    d->Memo()->appendPlainText(QStringLiteral("tested"));
    Shot(d, "repair_edit");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  RunWith(edit, isRemont, "n52");
  EXPECT_EQ(r->GetService(), "RS-9");
  EXPECT_EQ(r->GetLines().size(), 3u);
  RunIdle();
  const std::string remont = FileBytes(dir_ / "Works" / "remont.tpf");
  EXPECT_NE(remont.find("RS-9      "), std::string::npos);
  EXPECT_NE(remont.find("bearing 2 replaced\nshaft aligned\ntested"), std::string::npos);

  // The view mode has one button, which closes without changes.
  TModalScript view;
  view.Then("TViERForm", [](QWidget* w) {
    auto* d = static_cast<TViERForm*>(w);
    EXPECT_FALSE(d->CancelButton()->isVisibleTo(d));
    EXPECT_FALSE(d->ServiceEdit()->isEnabled());
    d->ServiceEdit()->setText(QStringLiteral("changed"));
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  RunWith(view, isRemont, "n51");
  EXPECT_EQ(r->GetService(), "RS-9");
  // A machine with repairs shows the newest one's date as the last.
  TAgregat* b = MakeMachine("Shop", {"20240101"}, {"20240201"});
  Select(b);
  TModalScript next;
  next.Then("TNewRemontForm", [](QWidget* w) {
    auto* d = static_cast<TNewRemontForm*>(w);
    EXPECT_EQ(d->LastDateEdit()->displayText(), AnsiToQString(StoredDateToDisplay("20240201")));
    d->reject();
  });
  RunWith(next, isAgregat, "n310");
}

// Measurements k = 1..5 of a pump: vibration rising with k, flow 60 k m3/h, a head
// falling and a motor power rising with the flow.
// Rising values in the weeks before today: enough for a trend, with today's too.
void AddRisingRun(TAgregat* a) {
  for (int i = 0; i < 5; ++i) {
    TZamerImage image;
    image.Sec1 = NewZamerRec(a->GetKey(), DateStrSubDays(TodayStored(), 18 * (5 - i)), 100, false, false);
    for (int p = 1; p <= 4; ++p)
      for (int d = 1; d <= 3; ++d)
        image.Sec1.Value(p, d) = ExtendedToReal48(0.5 + 0.05 * i * i * (1 + 0.2 * p) + 0.1 * d);
    std::unique_ptr<TMeasurement> z = TZamer::Create(a->GetView(), image, a);
    z->BuildNode(a->GetNode());
    ASSERT_TRUE(a->AddZamer(z));
  }
}

void AddPumpRun(TAgregat* a) {
  for (int k = 1; k <= 5; ++k) {
    TZamerImage image;
    image.Sec1 = NewZamerRec(a->GetKey(), "2024030" + std::to_string(k), 100, false, false);
    image.Sec1.Value(1, 1) = ExtendedToReal48(0.7 * k);
    image.Sec1.Value(2, 1) = ExtendedToReal48(1 + 0.3 * k * k);
    image.Sec1.HasParams = 1;
    TZamerParams& p = image.Sec1.Params;
    p.FlowUnit = 1;
    p.Flow = ExtendedToReal48(60.0 * k);
    p.Density = ExtendedToReal48(1);
    p.InletPressure = ExtendedToReal48(0.1);
    p.OutletPressure = ExtendedToReal48(0.7 - 0.004 * k * k);
    p.MotorPower = ExtendedToReal48(2 + 1.5 * k);
    std::unique_ptr<TMeasurement> z = TZamer::Create(a->GetView(), image, a);
    if (a->GetNode() && a->ChildrenBuilt()) z->BuildNode(a->GetNode());
    EXPECT_TRUE(a->AddZamer(z));
  }
}

TEST_F(ZamerWindowsTest, TheMeasurementViewOpensTheEfficiencyGraphsOfTheCheckedMeasurements) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddPumpRun(a);
  Select(a->GetZamerObj(0));
  TModalScript script;
  script.Then("TZamerForm", [&](QWidget* w) {
    auto* f = static_cast<TZamerForm*>(w);
    EXPECT_FALSE(f->Button(vbKPD)->isEnabled());
    for (int i = 0; i < f->List()->count(); ++i) f->List()->item(i)->setCheckState(Qt::Checked);
    // The buttons follow the checks when a measurement is shown.
    f->List()->setCurrentRow(1);
    EXPECT_TRUE(f->Button(vbKPD)->isEnabled());
    EXPECT_TRUE(f->Button(vbOther)->isEnabled());
    QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->Button(vbKPD), Qt::LeftButton); });
  });
  script.Then("TBFTPGForm", [&](QWidget* w) {
    auto* g = static_cast<TBFTPGForm*>(w);
    ASSERT_EQ(g->GraphList()->count(), 2);
    EXPECT_EQ(g->GraphList()->item(0)->text(), QStringLiteral(" 1. ") + AnsiToQString(LangText(20, 64)));
    EXPECT_EQ(g->ZamerList()->count(), 5);
    QTest::mouseClick(g->Button("MakeBtn"), Qt::LeftButton);
    EXPECT_TRUE(host_.shown.empty());
    auto* chart = g->Panel(0)->findChild<TChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->SeriesCount(), 2);
    EXPECT_EQ(chart->PointCount(0), 5);
    EXPECT_GE(chart->PointCount(1), 100);
    g->ZamerList()->setCurrentRow(2);
    EXPECT_EQ(g->Model().Graph(0).Selected(), 2);
    EXPECT_EQ(g->Model().Graph(1).Selected(), 2);
    g->resize(1200, 600);
    RunIdle();
    Shot(g, "param_graph_efficiency");
    QTest::mouseClick(g->Button("CloseBtn"), Qt::LeftButton);
    QTimer::singleShot(0, [] {
      if (auto* f = dynamic_cast<TZamerForm*>(QApplication::activeModalWidget()))
        QTest::mouseClick(f->CloseButton(), Qt::LeftButton);
    });
  });
  RunWith(script, isZamer, "n41");
  EXPECT_EQ(script.seen, (std::vector<std::string>{"TZamerForm", "TBFTPGForm"}));
}

TEST_F(ZamerWindowsTest, TheParameterGraphViewTakesParametersByDropAndEnlargesAGraph) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddPumpRun(a);
  const std::vector<TZamer*> all = Zamers(a);
  TBFTPGForm g(a, all, 0, main_.get());
  g.show();
  // Widened by the user once it stands, past the offscreen screen's edge if need be.
  RunIdle(600);
  g.resize(1200, 600);
  RunIdle();
  ASSERT_EQ(g.GraphList()->count(), 1);
  // The leaves: main vibration, point 2, vertical onto the Y part, point 1 onto X.
  QTreeWidget* tree = g.ParamTreeView();
  QTreeWidgetItem* main_root = tree->topLevelItem(0);
  tree->setCurrentItem(main_root->child(1));  // a point: no parameter
  EXPECT_FALSE(g.DropOnLine(0, 10));
  tree->setCurrentItem(main_root->child(1)->child(0));
  EXPECT_TRUE(g.DropOnLine(0, 10));
  tree->setCurrentItem(main_root->child(0)->child(0));
  const QRect r = g.GraphList()->visualItemRect(g.GraphList()->item(0));
  const int text = QFontMetrics(g.GraphList()->font()).horizontalAdvance(g.GraphList()->item(0)->text());
  EXPECT_FALSE(g.DropOnLine(0, r.left() + text + 20));
  EXPECT_TRUE(g.DropOnLine(0, r.left() + text - 4));
  const std::string line =
      " 1. " + ParamCodeToName(nullptr, 64 + 8 + 1) + "=f(" + ParamCodeToName(nullptr, 64 + 4 + 1) + ")";
  EXPECT_EQ(g.GraphList()->item(0)->text(), AnsiToQString(line));
  QTest::mouseClick(g.Button("AddBtn"), Qt::LeftButton);
  QTest::mouseClick(g.Button("KPDBtn"), Qt::LeftButton);
  ASSERT_EQ(g.GraphList()->count(), 4);
  host_.answers = {mrOk};
  QTest::mouseClick(g.Button("MakeBtn"), Qt::LeftButton);
  ASSERT_EQ(host_.shown.size(), 1u);  // the blank graph
  EXPECT_EQ(host_.shown[0].HelpContext, 54);
  EXPECT_EQ(g.Model().Graph(0).PointCount(), 5);
  g.Model().MeasurementClicked(3);
  RunIdle();
  Shot(&g, "param_graph");
  // The panels stand side by side as they fit; a title click enlarges one graph.
  EXPECT_EQ(g.Panel(1)->y(), g.Panel(0)->y());
  g.ChartTitleClicked(0);
  EXPECT_TRUE(g.Zoomed());
  EXPECT_FALSE(g.Panel(1)->isVisible());
  EXPECT_EQ(g.Panel(0)->width(), g.ScrollBox()->viewport()->width());
  g.ChartTitleClicked(0);
  EXPECT_TRUE(g.Panel(1)->isVisible());
  EXPECT_EQ(g.Panel(1)->size(), QSize(400, 300));
  g.close();
}

// The view of a measurement added through the tree stands over the main window, and
// the diagnosis and the trend view opened from it stand over the view.
TEST_F(ZamerWindowsTest, WindowsOpenedFromANewMeasurementsViewStandOverIt) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddRisingRun(a);
  Select(a);
  TModalScript script;
  script.Then("TZamerType",
              [](QWidget* w) { QTest::mouseClick(static_cast<TZamerType*>(w)->OkButton(), Qt::LeftButton); });
  script.Then("TProcent", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  QWidget* view = nullptr;
  QWidget* view_parent = nullptr;
  std::vector<QWidget*> opened_over;
  script.Then("TZamerForm", [&](QWidget* w) {
    auto* f = static_cast<TZamerForm*>(w);
    view = f;
    view_parent = f->parentWidget();
    for (const TViewButton b : {vbDiag, vbTrend}) {
      ASSERT_TRUE(f->Button(b)->isEnabled()) << b;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m == f) return;
        opened_over.push_back(m->parentWidget());
        static_cast<QDialog*>(m)->reject();
      });
      watch.start();
      QTest::mouseClick(f->Button(b), Qt::LeftButton);
    }
    QTest::mouseClick(f->CloseButton(), Qt::LeftButton);
  });
  RunWith(script, isAgregat, "n34");
  EXPECT_EQ(view_parent, main_.get());
  EXPECT_EQ(opened_over, (std::vector<QWidget*>{view, view}));
}

// Every window that keeps its placement in Tarnel.ini opens whole on the screen with
// every button in sight: at its first opening, at a stored size that fits, and stored on
// a larger screen, where it is moved in whole where it fits and cut only where it is
// larger; closing it stores the size it was stored with. (The tests' ctest entries run
// this on the screens of 1024x768 and 1280x1024 too.)
TEST_F(ZamerWindowsTest, PlacedWindowsOpenOnTheScreenWithTheirButtonsAndKeepTheirStoredSize) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddRisingRun(a);
  const std::vector<TPlacedWindow> windows = PlacedWindows(a);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const auto text = RectText;
  // The frame and the tree window as the program starts without Tarnel.ini; the frame
  // then stands where a window manager puts it, in the middle of the screen, so that
  // the windows centred on it have room on either side.
  EXPECT_TRUE(screen.contains(main_->frameGeometry())) << text(main_->frameGeometry());
  main_->move(screen.center() - main_->rect().center());
  QCoreApplication::processEvents();
  EXPECT_TRUE(QRect(QPoint(0, 0), main_->MdiArea()->viewport()->size()).contains(Child()->geometry()));
  for (const TPlacedWindow& w : windows) {
    std::vector<QSize> sizes = {QSize(), QSize(1920, 1080) + screen.size()};  // empty: none stored
    if (!w.fits.isEmpty()) sizes.push_back(w.fits);
    for (const QSize size : sizes) {
      const bool stored = !size.isEmpty();
      const QRect from(QPoint(screen.right() + 500, screen.bottom() + 400), size);
      SCOPED_TRACE(std::string(w.section) + (stored ? " stored " + text(from) : " first opening"));
      if (stored) {
        TIniFile ini(dir_ / "Tarnel.ini");
        ASSERT_TRUE(WritePlacement(ini, w.section, {from.left(), from.top(), size.width(), size.height(), false}));
      } else {
        ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", "[Main]\r\nConfirmOnExit=FALSE\r\n"));
      }
      bool checked = false;
      w.open([&](QWidget& shown_window) {
        checked = true;
        const QRect g = shown_window.frameGeometry();
        EXPECT_TRUE(screen.contains(g)) << text(g) << " on " << text(screen);
        if (stored && size == w.fits) {
          EXPECT_EQ(shown_window.size(), size);
        }
        // Every button outside a scrolled box lies inside the window, so on the screen.
        for (const QAbstractButton* b : shown_window.findChildren<QAbstractButton*>()) {
          if (!b->isVisibleTo(&shown_window)) continue;
          bool scrolled = false;
          for (const QWidget* p = b->parentWidget(); p && p != &shown_window; p = p->parentWidget())
            scrolled = scrolled || qobject_cast<const QAbstractScrollArea*>(p);
          if (scrolled) continue;
          const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
          EXPECT_TRUE(screen.contains(r) && shown_window.geometry().contains(r))
              << b->text().toStdString() << " at " << text(r) << " in " << text(shown_window.geometry());
        }
      });
      EXPECT_TRUE(checked);
      if (stored) {
        const TWindowPlacement p = ReadPlacement(TIniFile(dir_ / "Tarnel.ini"), w.section);
        EXPECT_EQ(QSize(p.Width, p.Height), size);
      }
    }
  }
}

// A placement at the ends of int, and the window's other stored lengths there too, was
// made on no screen: the window opens as with none stored, on the screen.
TEST_F(ZamerWindowsTest, PlacementsBeyondAnyScreenReadAsNotStored) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddRisingRun(a);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const std::string ends[] = {std::to_string(kMin), std::to_string(kMax)};
  for (const TPlacedWindow& w : PlacedWindows(a)) {
    SCOPED_TRACE(w.section);
    QSize unstored;
    ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", "[Main]\r\nConfirmOnExit=FALSE\r\n"));
    w.open([&](QWidget& shown) { unstored = shown.size(); });
    const char* keys[] = {"Left", "Top", "Width", "Height", "all"};
    for (int k = 0; k < 5; ++k) {
      // Each key once at an end, the others in reach; then all of them.
      std::string section = std::string("[") + w.section + "]\r\n";
      for (int j = 0; j < 4; ++j)
        section += std::string(keys[j]) + "=" + (j == k || k == 4 ? ends[j % 2] : "100") + "\r\n";
      for (const char* key : {"SplitterTop", "SplitterLeft", "ChartWidth", "ChartHeight"})
        section += std::string(key) + "=" + ends[k % 2] + "\r\n";
      ASSERT_TRUE(ReplaceFile(dir_ / "Tarnel.ini", "[Main]\r\nConfirmOnExit=FALSE\r\n" + section));
      SCOPED_TRACE(keys[k]);
      bool checked = false;
      w.open([&](QWidget& shown) {
        checked = true;
        EXPECT_TRUE(screen.contains(shown.frameGeometry())) << RectText(shown.frameGeometry());
        EXPECT_EQ(shown.size(), unstored) << RectText(shown.geometry());
      });
      EXPECT_TRUE(checked);
    }
  }
}

// At the window's default size the parameter tree shows its roots and their branches
// whole.
// Both template dialogs name each pattern once, in the program's language.
TEST_F(ZamerWindowsTest, TheTemplateDialogsNameEachPatternOnce) {
  const QString filter = TBFTPGForm::TemplateFilter();
  EXPECT_EQ(filter.count(QStringLiteral("(*.das)")), 1) << filter.toStdString();
  const QStringList entries = filter.split(QStringLiteral(";;"));
  ASSERT_EQ(entries.size(), 2);
  EXPECT_TRUE(entries[0].endsWith(QStringLiteral(" (*.das)"))) << filter.toStdString();
  EXPECT_TRUE(entries[0].startsWith(AnsiToQString(LangText(20, 19)).section(QLatin1Char('('), 0, 0).trimmed()));
  EXPECT_TRUE(entries[1].endsWith(QStringLiteral(" (*)"))) << filter.toStdString();
  EXPECT_EQ(entries[1].count(QLatin1Char('(')), 1) << filter.toStdString();
}

TEST_F(ZamerWindowsTest, TheParameterTreeIsNotCutAtTheDefaultSize) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddPumpRun(a);
  const std::vector<TZamer*> all = Zamers(a);
  TBFTPGForm g(a, all, 0, main_.get());
  g.show();
  RunIdle();
  EXPECT_EQ(g.size(), QSize(729, 527));
  QTreeWidget* tree = g.ParamTreeView();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setExpanded(true);
  RunIdle();
  Shot(&g, "param_graph_default");
  // The roots and the points below them fit; a longer node is scrolled to, not cut.
  const QFontMetrics fm = tree->fontMetrics();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tree->topLevelItem(i);
    for (QTreeWidgetItem* item : {root, root->child(0)}) {
      if (!item) continue;
      const QRect r = tree->visualItemRect(item);
      const int right = r.left() + fm.horizontalAdvance(item->text(0));
      EXPECT_LE(right, tree->header()->sectionSize(0)) << item->text(0).toStdString();
      if (item == root || item->childCount() > 0) {
        EXPECT_LE(right, tree->viewport()->width()) << item->text(0).toStdString();
      }
    }
  }
  g.close();
}

// The parameter tree's clicks follow the main window's style: a single click on a
// branch's text opens it only in web style, the rest of its row never does; Space, the
// arrow keys and a double click open and close it in either style.
TEST_F(ZamerWindowsTest, TheParameterTreeClicksInBothStyles) {
  TAgregat* a = MakeMachine("Works", {}, {});
  AddPumpRun(a);
  const std::vector<TZamer*> all = Zamers(a);
  for (const bool web : {false, true}) {
    SCOPED_TRACE(web);
    if (main_->WebAction()->isChecked() != web) main_->WebAction()->trigger();
    ASSERT_EQ(InWebStyle, web);
    TBFTPGForm g(a, all, 0, main_.get());
    g.resize(1200, 600);
    g.show();
    RunIdle();
    QTreeWidget* tree = g.ParamTreeView();
    QTreeWidgetItem* branch = tree->topLevelItem(0);
    ASSERT_NE(branch, nullptr);
    ASSERT_GT(branch->childCount(), 0);
    const QRect text = ItemTextRect(tree, branch);
    const QPoint past(tree->visualItemRect(branch).right() - 2, text.center().y());
    ASSERT_FALSE(text.contains(past));
    LastToggleTick = 0;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, past);
    EXPECT_EQ(tree->currentItem(), branch);
    EXPECT_FALSE(branch->isExpanded());
    LastToggleTick = 0;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, text.center());
    EXPECT_EQ(branch->isExpanded(), web);
    LastToggleTick = 0;
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(branch->isExpanded(), !web);
    // A leaf is selected by the click and dragged from there; it opens nothing.
    if (!branch->isExpanded()) {
      LastToggleTick = 0;
      QTest::keyClick(tree, Qt::Key_Space);
    }
    ASSERT_TRUE(branch->isExpanded());
    QTreeWidgetItem* point = branch->child(0);
    LastToggleTick = 0;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ItemTextRect(tree, point).center());
    EXPECT_EQ(tree->currentItem(), point);
    LastToggleTick = 0;
    tree->setCurrentItem(branch);
    QTest::keyClick(tree, Qt::Key_Space);
    ExpectBranchOpensAndClosesByKeysAndDoubleClicks(tree, branch);
    g.close();
  }
}

}  // namespace
}  // namespace tarnel::test
