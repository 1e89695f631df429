// The library's reading window in this process over the test instrument: the host's
// importers by device type with the fallback of type 5, the device lists of the
// library, its trace lines, the stop button during identification and list reading,
// routes read by their full number, and the tester-report item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <regex>

#include "import/link/link_texts.h"
#include "import/link/link_trace.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/windows/lib_reading_window.h"
#include "linklib/windows/tester_report_window.h"
#include "platform/dialog_codes.h"
#include "platform/files/inifile.h"
#include "platform/files/program_dir.h"
#include "platform/log/trace_log.h"
#include "platform/text/codepage.h"
#include "tests/support/route_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;
using namespace tarnel::linklib;

// The application lives for the whole run and goes before the exit handlers, while
// Qt's own globals that its windows used still exist.
class TQtApp final : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "linklib_window_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new TQtApp);

// The link's message boxes answered from a script; every event-loop turn of a
// transfer can act on the window.
class TScriptUi final : public TLinkUi {
 public:
  std::int32_t MessageBox(const std::string& text, std::uint8_t, std::uint16_t) override {
    shown.push_back(Cp1251ToUtf8(text));
    return mrOk;
  }
  void ProcessMessages() override {
    if (on_turn) on_turn();
    QCoreApplication::processEvents();
  }
  std::vector<std::string> shown;
  std::function<void()> on_turn;
};

struct TImport {
  std::string file;
  std::int32_t type;
  bool existed;
};
std::vector<TImport> g_imports;
std::int32_t RecordImport(const char* file, std::int32_t type) {
  g_imports.push_back({file, type, fs::exists(file)});
  std::error_code ec;
  fs::remove(file, ec);
  return 1;
}

class ReadingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "work");
    ini = (dir / "LINK.INI").string();
    g_imports.clear();
    LinkUi() = &ui;
    SetTraceSink([this](const std::string& l) { trace.push_back(l); });
  }
  void TearDown() override {
    if (answer > 0) CloseReadingWindow(answer);
    SetTraceSink(nullptr);
    LinkUi() = nullptr;
  }
  // Device `type` with measurements of kind 22 numbered 40, 31 and 32.
  void FillInstrument(std::int32_t type) {
    sim.inst.device.device_type = type;
    for (std::uint16_t n : {40, 31, 32})
      sim.inst.AddEntry(instrument::MakeEntry(n, 0, n, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(90, n & 0xFF));
  }
  // Starts the instrument over a pseudo-terminal; all kinds admitted.
  void Start() {
    ASSERT_TRUE(sim.Start(TWire::Pty));
    sim.WriteSettings(ini, 1);
    TIniFile f(ini);
    f.WriteString(LinkDeviceName(sim.inst.device.device_type), "Types", "$0E");
  }
  T_ImportDlg& Open(std::vector<TLinkTypeEntry> pairs) {
    pairs_ = std::move(pairs);
    answer = OpenReadingWindow(ini, (dir / "work").string(), pairs_.data(), static_cast<std::int32_t>(pairs_.size()));
    EXPECT_EQ(answer, 1);
    return *ReadingWindow();
  }
  bool Traced(const std::string& text) const {
    for (const std::string& l : trace)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  bool Shown(const std::string& utf8) const {
    return std::find(ui.shown.begin(), ui.shown.end(), utf8) != ui.shown.end();
  }
  // Connects, selects the root and reads everything below it.
  void ReadAll(T_ImportDlg& w) {
    w.BtnTest->click();
    ASSERT_GT(w.TreeView->topLevelItemCount(), 0);
    w.TreeView->setCurrentItem(w.TreeView->topLevelItem(0));
    w.BtnLoad->click();
  }

  tarnel::test::TTempDir dir{"libreading"};
  std::string ini;
  TRouteInstrument sim;
  TScriptUi ui;
  std::vector<std::string> trace;
  std::vector<TLinkTypeEntry> pairs_;
  std::int32_t answer = 0;
};

TEST_F(ReadingWindowTest, OnlyTheFallbackImporterOfType5TakesEveryMeasurement) {
  FillInstrument(120);
  Start();
  T_ImportDlg& w = Open({{5, &RecordImport}});
  ReadAll(w);
  EXPECT_TRUE(Traced("LinkParams.Import==nil 2 120"));
  EXPECT_TRUE(w.BtnSave->isVisibleTo(&w));
  ASSERT_EQ(g_imports.size(), 3u);
  for (const TImport& i : g_imports) {
    EXPECT_EQ(i.type, 120);
    EXPECT_TRUE(i.existed) << i.file;
    EXPECT_EQ(fs::path(i.file).parent_path(), dir / "work");
  }
  EXPECT_TRUE(Traced("DownloadCurrentNode LinkParams.Import"));
  EXPECT_TRUE(Traced("Btn ReadData End "));
  w.BtnSave->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(ReadingWindowTest, WithoutAnyImporterTheFilesStayAndNoSaveButton) {
  FillInstrument(120);
  Start();
  T_ImportDlg& w = Open({{120 + 1, &RecordImport}});
  w.BtnTest->click();
  EXPECT_FALSE(w.BtnSave->isVisibleTo(&w));
  ReadAll(w);
  EXPECT_TRUE(g_imports.empty());
  EXPECT_TRUE(Traced("DownloadCurrentNode LinkParams.Import==nil"));
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir / "work")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3);
}

struct TDeviceCase {
  std::int32_t type;
  bool list, serial;
};
class DeviceListTest : public ReadingWindowTest, public ::testing::WithParamInterface<TDeviceCase> {};

TEST_P(DeviceListTest, ListAndSerialLineByTheLibrarysLists) {
  const TDeviceCase c = GetParam();
  FillInstrument(c.type);
  Start();
  T_ImportDlg& w = Open({{c.type, &RecordImport}});
  w.BtnTest->click();
  EXPECT_EQ(Shown(Cp1251ToUtf8(linklang::ReadingZamerListNo)), !c.list);
  EXPECT_EQ(w.TreeView->topLevelItemCount() > 0, c.list);
  EXPECT_EQ(w.MemoParam->toPlainText().contains("12345"), c.serial) << w.MemoParam->toPlainText().toStdString();
  EXPECT_TRUE(w.BtnSave->isVisibleTo(&w));
}

INSTANTIATE_TEST_SUITE_P(Types, DeviceListTest,
                         ::testing::Values(TDeviceCase{230, false, false}, TDeviceCase{243, false, false},
                                           TDeviceCase{120, true, true}, TDeviceCase{20, true, false}),
                         [](const auto& i) { return "Type" + std::to_string(i.param.type); });

TEST_F(ReadingWindowTest, WithoutATraceLogNothingIsTracedAndTheReadingIsTheSame) {
  FillInstrument(120);
  Start();
  SetTraceSink(nullptr);
  T_ImportDlg& w = Open({{120, &RecordImport}});
  ReadAll(w);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(g_imports.size(), 3u);
  EXPECT_TRUE(w.BtnSave->isVisibleTo(&w));
  EXPECT_TRUE(w.TreeView->topLevelItem(0)->child(0)->text(0).startsWith("(+)"));
}

TEST_F(ReadingWindowTest, StopButtonIsUsableDuringIdentificationAndStopsAListRead) {
  sim.inst.device.device_type = 120;
  for (std::uint16_t n = 1; n <= 40; ++n)
    sim.inst.AddEntry(instrument::MakeEntry(n, 0, n, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(60, n & 0xFF));
  // List blocks come slowly, so that the list read is still running when stopped.
  sim.inst.faults.push_back({instrument::TFaultKind::Delay, lcReadList, -1, -1, 40});
  Start();
  T_ImportDlg& w = Open({{120, &RecordImport}});
  bool enabled_while_identifying = false, enabled_while_listing = false;
  int turns = 0;
  ui.on_turn = [&] {
    if (w.lblTitle->text().isEmpty()) {
      enabled_while_identifying = enabled_while_identifying || w.BtnStop->isEnabled();
      return;
    }
    // The list is being read.
    if (++turns == 5) {
      enabled_while_listing = w.BtnStop->isEnabled();
      w.BtnStop->click();
    }
  };
  w.BtnTest->click();
  ui.on_turn = nullptr;
  EXPECT_TRUE(enabled_while_identifying);
  EXPECT_TRUE(enabled_while_listing);
  EXPECT_EQ(w.TreeView->topLevelItemCount(), 0);  // no half-read list
  EXPECT_TRUE(Shown(Cp1251ToUtf8(LinkErrorText(leStop))));
  EXPECT_TRUE(Traced("BtnStop"));
  EXPECT_FALSE(w.BtnStop->isEnabled());
  EXPECT_TRUE(w.BtnTest->isEnabled());
  EXPECT_LT(sim.inst.Commands(), 30);  // not every block was asked for
}

TEST_F(ReadingWindowTest, ARouteIsReadByItsFullNumber) {
  sim.inst.device.device_type = 120;
  const std::vector<std::uint8_t> route = Route123({});
  sim.inst.block_payload_of[0x10003] = static_cast<int>(route.size());
  sim.inst.AddEntry(instrument::MakeEntry(3, 1, 7, 5, "Line A", 2018, 3, 5, 9, 4, 2), route);
  // What a read by the low word alone would find.
  sim.inst.AddObject(0, 3, Bytes(40, 9));
  Start();
  T_ImportDlg& w = Open({{120, &RecordImport}});
  w.BtnTest->click();
  ASSERT_EQ(w.TreeView->topLevelItemCount(), 1);
  TLinkNode* node = w.Model().Tree.Root()->Children.at(0).get();
  ASSERT_EQ(node->Kind(), 5);
  std::string file;
  EXPECT_EQ(w.DownloadCurrentNode(node, file, 255, false), 1);
  ASSERT_EQ(g_imports.size(), 1u);
  EXPECT_EQ(ReadBytes(g_imports[0].file).size(), 0u);  // the importer deleted it
  EXPECT_TRUE(g_imports[0].existed);
}

// A measurement is asked for by its entry's own number words: a high word of 255
// ("no high word") goes out as it is, not as the 0 of the entry's full number.
TEST_F(ReadingWindowTest, AMeasurementIsReadByItsEntrysNumberWords) {
  sim.inst.device.device_type = 120;
  sim.inst.AddEntry(instrument::MakeEntry(7, 255, 7, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(90, 7));
  sim.inst.AddObject(0, 7, Bytes(90, 0xEE));  // what the full number would find
  Start();
  T_ImportDlg& w = Open({{121, &RecordImport}});  // no importer: the file stays
  w.BtnTest->click();
  ASSERT_EQ(w.TreeView->topLevelItemCount(), 1);
  TLinkNode* node = w.Model().Tree.Root()->Children.at(0).get();
  std::string file;
  ASSERT_EQ(w.DownloadCurrentNode(node, file, 255, false), 1);
  EXPECT_TRUE(g_imports.empty());
  const std::vector<std::uint8_t> got = ReadBytes(file), want = Bytes(90, 7);
  ASSERT_GE(got.size(), want.size());  // whole blocks
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
}

TEST_F(ReadingWindowTest, ARouteWithoutAHighWordIsFound) {
  sim.inst.device.device_type = 120;
  const std::vector<std::uint8_t> route = Route123({});
  sim.inst.block_payload_of[255u << 16 | 3] = static_cast<int>(route.size());
  sim.inst.AddEntry(instrument::MakeEntry(3, 255, 7, 5, "Line A", 2018, 3, 5, 9, 4, 2), route);
  sim.inst.AddObject(0, 3, Bytes(40, 9));  // what the full number would find
  Start();
  T_ImportDlg& w = Open({{121, &RecordImport}});  // no importer: the file stays
  w.BtnTest->click();
  ASSERT_EQ(w.TreeView->topLevelItemCount(), 1);
  TLinkNode* node = w.Model().Tree.Root()->Children.at(0).get();
  ASSERT_EQ(node->Kind(), 5);
  std::string file;
  ASSERT_EQ(w.DownloadCurrentNode(node, file, 255, false), 1);
  EXPECT_EQ(ReadBytes(file), route);
}

TEST_F(ReadingWindowTest, AnInstrumentWithoutMeasurementsSaysSo) {
  sim.inst.device.device_type = 120;
  Start();
  T_ImportDlg& w = Open({{120, &RecordImport}});
  w.BtnTest->click();
  EXPECT_EQ(w.TreeView->topLevelItemCount(), 0);
  EXPECT_FALSE(w.BtnLoad->isEnabled());
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"Нет ни одного замера в приборе !"}));
}

// The library's window shares the program's reading: a list past the link's room is
// read as far as it fits and says what was left out; an instrument that stops
// answering after its list says so.
TEST_F(ReadingWindowTest, AListPastTheRoomAndAnInstrumentThatFallsSilentSaySo) {
  FillInstrument(120);
  sim.inst.faults.push_back({instrument::TFaultKind::Silence, lcReadObject});
  Start();
  T_ImportDlg& w = Open({{120, &RecordImport}});
  LinkObj()->ListRoom = 2;
  w.BtnTest->click();
  ASSERT_EQ(w.TreeView->topLevelItemCount(), 1);
  EXPECT_EQ(w.TreeView->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"В приборе больше замеров, чем вмещает список: считаны первые 2, "
                                                "записи списка прибора с 3-й по 3-ю не считаны."}));
  ui.shown.clear();
  w.TreeView->setCurrentItem(w.TreeView->topLevelItem(0));
  w.BtnLoad->click();
  EXPECT_TRUE(g_imports.empty());
  EXPECT_EQ(ui.shown, (std::vector<std::string>{"Связь с прибором потеряна после чтения списка замеров: прибор не "
                                                "отвечает. Проверьте, что прибор подключен и включен, и установите "
                                                "связь заново."}));
}

TEST_F(ReadingWindowTest, TesterReportItemWantsAVornTester) {
  FillInstrument(120);
  Start();
  T_ImportDlg& w = Open({{120, &RecordImport}});
  EXPECT_FALSE(w.ItemVornTesterReport->isVisible());
  EXPECT_FALSE(w.MenuHelp->menuAction()->isVisible());
  w.ItemVornTesterReportClick();  // before any identification
  w.BtnTest->click();
  w.ItemVornTesterReportClick();
  EXPECT_EQ(std::count(ui.shown.begin(), ui.shown.end(), "Нет данных для создания отчета"), 2);
}

TEST_F(ReadingWindowTest, TesterReportItemOpensTheReportOverTheTreeForAVornTester) {
  FillInstrument(150);
  Start();
  T_ImportDlg& w = Open({{150, &RecordImport}});
  w.BtnTest->click();
  bool report = false;
  QTimer::singleShot(50, [&] {
    auto* form = dynamic_cast<TFormVornTecterReport*>(QApplication::activeModalWidget());
    report = form != nullptr;
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
  w.ItemVornTesterReportClick();
  EXPECT_TRUE(report);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ReadingWindowTest, CloseQuestionKeepsTheWindowOnNo) {
  FillInstrument(120);
  Start();
  T_ImportDlg& w = Open({{120, &RecordImport}});
  struct TAnswerUi final : TLinkUi {
    std::int32_t answer;
    std::int32_t MessageBox(const std::string&, std::uint8_t, std::uint16_t) override { return answer; }
  } no;
  LinkUi() = &no;
  bool kept_open = false;
  QTimer::singleShot(0, [&] {
    no.answer = mrNo;
    w.BtnExit->click();
    kept_open = w.isVisible();
    no.answer = mrYes;
    w.BtnExit->click();
  });
  EXPECT_EQ(w.ShowModal(), mrCancel);
  EXPECT_TRUE(kept_open);
  // Nobody to ask: the window closes.
  LinkUi() = nullptr;
  QTimer::singleShot(0, [&] { w.BtnExit->click(); });
  EXPECT_EQ(w.ShowModal(), mrCancel);
  LinkUi() = &ui;
}

TEST_F(ReadingWindowTest, OpeningTheWindowPointsTheTraceLogBesideTheHostProgram) {
  FillInstrument(120);
  Start();
  CloseTraceLog();
  const fs::path file = ProgramFileDirectory() / TraceLogFileName();
  std::error_code ec;
  const auto before = fs::exists(file) ? fs::file_size(file, ec) : 0;
  Open({{120, &RecordImport}});
  EXPECT_TRUE(TraceLogExists());
  EXPECT_EQ(TraceLogPath(), file);
  // This host runs from the test output folder: the build tree is left unwritten.
  EXPECT_TRUE(fs::weakly_canonical(file).string().starts_with(fs::weakly_canonical(TestOutputDir()).string() + "/"))
      << file;
  // Other runs of this program may append to the same file: read from here on.
  std::ifstream f(file, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(before));
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  const std::regex stamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
  const auto s = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return std::regex_match(l, stamp); });
  ASSERT_NE(s, lines.end());
  EXPECT_NE(std::find_if(s, lines.end(), [](const auto& l) { return l.ends_with(" LinkParams.Import:=nil 1"); }),
            lines.end());
  CloseTraceLog();
}
}  // namespace
}  // namespace tarnel::test
