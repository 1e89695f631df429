// The tester report's window offscreen: both lists over the measurement tree of
// the test instrument (a cable tester, type 150), the build with its downloads, the
// checks and failures of a build, and the workbook read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "import/link/link_tree.h"
#include "import/link/link_ui.h"
#include "import/link/link_util.h"
#include "linklib/lib_link.h"
#include "linklib/lib_params.h"
#include "linklib/windows/lib_reading_window.h"
#include "linklib/windows/tester_report_window.h"
#include "platform/dialog_codes.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "platform/xlsx/xlsx_workbook.h"
#include "platform/xlsx/zip_package.h"
#include "tests/linklib/workbook_reading.h"
#include "tests/support/desktop_path.h"
#include "tests/support/route_rig.h"
#include "tests/support/temp_dir.h"
#include "tools/instrument/tester_files.h"

namespace fs = std::filesystem;
using namespace tarnel;
using namespace tarnel::linklib;
using tarnel::test::Cell;
using tarnel::test::SheetXml;

namespace {

QApplication* g_app = nullptr;

// Creates the application on first use; later calls return the same object. argc and argv are
// statics because Qt requires both to stay valid for the application's whole lifetime. Each
// fixture's SetUp calls this, so only the first test creates the object.
QApplication& App() {
  static int argc = 1;
  static char name[] = "linklib_form_tests";
  static char* argv[] = {name, nullptr};
  if (!g_app) g_app = new QApplication(argc, argv);
  return *g_app;
}

// The application goes before the program's exit: at exit, Qt's own input devices
// are gone before a static application would be.
struct TAppEnvironment : ::testing::Environment {
  // Runs once after every test and before static destruction. It resets the pointer, so a later
  // App() call would build a fresh application.
  void TearDown() override {
    delete g_app;
    g_app = nullptr;
  }
};
// The registration happens during static initialisation, and gtest takes ownership of the
// environment. The variable exists only for that side effect.
[[maybe_unused]] ::testing::Environment* const g_app_environment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

// Collects every message box the code under test shows and answers each one with a preset value.
// The text arrives in CP1251 and is stored as UTF-8, so the tests can compare it with UTF-8
// literals.
class TRecordingUi final : public TLinkUi {
 public:
  // The flags and buttons are ignored. Every box gets the same `answer`, which the tests change
  // between builds to choose Yes or No.
  std::int32_t MessageBox(const std::string& text, std::uint8_t, std::uint16_t) override {
    shown.push_back(Cp1251ToUtf8(text));
    return answer;
  }
  std::vector<std::string> shown;  // UTF-8
  std::int32_t answer = mrOk;
};

// An importer that accepts any file. Tests compare LinkParams.Import with its address to see that
// a build put the host's importer back.
std::int32_t HostImport(const char*, std::int32_t) { return 1; }

// The instrument's entries in the order of tester.ini.
enum { kOther = 1, kReturn1 = 2, kReturn2 = 3, kAbsorb1 = 4, kAbsorb2 = 5 };

// The cable tester of tools/instrument/tester.ini over a pseudo-terminal, its list read into a
// tree as the reading window has it, and a folder for templates and reports.
class TesterForm : public ::testing::Test {
 public:
  // The order matters: the instrument description is loaded before the rig starts, and LINK.INI is
  // written before CreateLinkObj reads it. The port is opened only to read the measurement list
  // and is closed again, so the form must open it itself for its downloads.
  void SetUp() override {
    App();
    fs::create_directories(dir_ / "reports");
    std::string error;
    ASSERT_TRUE(instrument::LoadDescription(TARNEL_TESTER_INI, rig_->inst, &error)) << error;
    ASSERT_TRUE(rig_->Start(test::TWire::Pty));
    rig_->WriteSettings(dir_ / "LINK.INI");
    ASSERT_EQ(CreateLinkObj((dir_ / "LINK.INI").string(), dir_.string(), nullptr, 0), 1);
    TLink* link = LinkObj();
    ASSERT_EQ(link->ReadPriborInfo(), 1);
    ASSERT_EQ(link->DeviceInfo.DeviceType(), 150);
    linklib::LinkParams.Types = "$0E";  // every kind
    ASSERT_EQ(link->OpenPort(), 1);
    ASSERT_EQ(link->ReadZamerList(), 1);
    link->ClosePort();
    // The tree has the device's name at the root and one node per list entry, in list order.
    // Select relies on this order: child index is entry - 1.
    TLinkNode* root = tree_.AddRoot(link->DeviceName());
    for (int i = 0; i < link->ListCount; ++i) tree_.AddNode(root, link->List[static_cast<std::size_t>(i)], 150);
    ASSERT_EQ(root->Children.size(), 5u);

    // The UI, host and importer are process-wide settings. TearDown clears the UI and the host
    // again, so no callback outlives the fixture that `this` points to.
    LinkUi() = &ui_;
    TTesterSheetHost host;
    host.TemplatesFolder = [this] { return dir_.Path(); };
    host.ReportsFolder = [this] { return dir_ / "reports"; };
    // The host's Open and OpenFolder record the path they get and return the fixture's answers.
    // This lets a test decide whether a program "took" the workbook or its folder.
    host.Open = [this](const fs::path& f) {
      opened_.push_back(f);
      return open_answer_;
    };
    host.OpenFolder = [this](const fs::path& f) {
      folders_.push_back(f);
      return folder_answer_;
    };
    SetTesterSheetHost(host);
    linklib::LinkParams.Import = &HostImport;
  }

  // The host and UI are cleared first, then the link object is destroyed. The instrument rig goes
  // last, after the link object that talks to it.
  void TearDown() override {
    SetTesterSheetHost({});
    LinkUi() = nullptr;
    DestroyLinkObj();
    rig_.reset();
  }

  // Downloads a node from the instrument into the work folder, as the reading
  // window does; it notes what the build looks like meanwhile.
  std::int32_t Download(TLinkNode& node, std::string& file_name) {
    // Records, at call time, which importer is installed and whether any of four controls is
    // enabled. The tests use this to check that a download runs with the importer cleared and the
    // window disabled. If there is no form yet, the enabled entry is false.
    seen_import_.push_back(linklib::LinkParams.Import);
    seen_enabled_.push_back(form_ && (form_->BuildReport->isEnabled() || form_->Tree1->isEnabled() ||
                                      form_->List2->isEnabled() || form_->BoxFazaC->isEnabled()));
    TLink* link = LinkObj();
    // A closed port fails at once with -54, so the form must open the port before it asks for a
    // download.
    if (!link->IsPortOpen()) return -54;
    // The file is named after the entry's low number; for example, entry kAbsorb1 (4) gives
    // tester_4.msm. The build test later checks that these names are gone.
    const fs::path file = dir_ / ("tester_" + std::to_string(node.Entry.NumberLow()) + ".msm");
    file_name = file.string();
    std::FILE* f = std::fopen(file_name.c_str(), "wb");
    if (!f) return -78;
    // ReadZamer writes into the FILE the link holds. The pointer is cleared before fclose, so the
    // link never keeps a closed stream.
    link->Download = f;
    const int r = link->ReadZamer(node.Entry.Kind(), node.Entry.NumberLow(), node.Entry.NumberHigh());
    link->Download = nullptr;
    std::fclose(f);
    return r;
  }

  // An empty download falls back to the fixture's Download. form_ keeps a non-owning pointer to
  // the newest form for Download to inspect, while the caller owns the form.
  std::unique_ptr<TFormVornTecterReport> Form(TTesterDownload download = {}) {
    if (!download) download = [this](TLinkNode& n, std::string& f) { return Download(n, f); };
    auto form = std::make_unique<TFormVornTecterReport>(tree_, download);
    form_ = form.get();
    return form;
  }

  // Selects entry `entry` (0: the root) in list `list`.
  void Select(TFormVornTecterReport& form, int list, int entry) {
    TLinkNode* root = tree_.Root();
    // Entry 0 is the root; any other entry is child entry - 1. For example, kReturn2 (3) gives
    // Children[2].
    TLinkNode* node = entry == 0 ? root : root->Children[static_cast<std::size_t>(entry - 1)].get();
    (list == 1 ? form.Tree1 : form.Tree2)->setCurrentItem(form.ItemOf(list, node));
    // Confirms that the form maps the tree item back to the same node the test asked for.
    ASSERT_EQ(form.SelectedNode(list), node);
  }

  // A template of the kind whose protocol sheet holds the names in column B.
  void WriteTemplate(int kind, const std::vector<std::string>& names) {
    // Title in A1 of "Протокол", then the names in column B from row 2 down. The first name lands
    // in B2, the next in B3, and so on.
    TXlsxWorkbook book;
    const int protocol = book.Sheet("Протокол");
    book.SetText(protocol, 1, 1, "Протокол испытаний кабеля");
    for (std::size_t i = 0; i < names.size(); ++i) book.SetText(protocol, static_cast<int>(i) + 2, 2, names[i]);
    // Kind 26 gets the return-voltage template name; every other kind gets the absorption-current
    // one. A later case of the same kind overwrites the file.
    ASSERT_TRUE(book.Save(dir_ / (kind == 26 ? "Шаблон (Возвратное напряжение).xlsx" : "Шаблон (Ток абсорбции).xlsx")));
  }

  // Lists every file in the reports folder; tests use it to count the workbooks written.
  std::vector<fs::path> Reports() const {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(dir_ / "reports")) r.push_back(e.path());
    return r;
  }

  // dir_ is declared first, so it is destroyed after every other member.
  tarnel::test::TTempDir dir_{"tester_form"};
  // Held by unique_ptr so that TearDown can end the rig at a chosen point.
  std::unique_ptr<test::TRouteInstrument> rig_ = std::make_unique<test::TRouteInstrument>();
  TLinkTree tree_;
  TRecordingUi ui_;
  TFormVornTecterReport* form_ = nullptr;
  bool open_answer_ = true;
  bool folder_answer_ = true;
  std::vector<fs::path> opened_, folders_;
  // Both vectors grow by one entry per download and are cleared by the tests between builds.
  std::vector<TLinkImportFunc> seen_import_;
  std::vector<bool> seen_enabled_;
};

// The instrument's sample of phase p at t seconds of a measurement (500 ms apart).
double Sample(int kind, int kv, int p, double t) {
  // Reads the instrument's curve for kind, voltage kv (1 or 2, one per list) and phase p (0 to 2).
  // Samples are 500 ms apart, so the index is round(t * 2); for example, t = 8 reads samples[16].
  // The raw sample is multiplied by the curve's scale.
  const instrument::TTesterCurve c = instrument::TesterPhaseCurves(kind, kv)[static_cast<std::size_t>(p)];
  return c.samples[static_cast<std::size_t>(std::lround(t * 2))] * c.scale;
}

// The largest magnitude among the scaled samples, starting from 0. This matches the UMax
// placeholders, which hold magnitudes even for negative curves.
double Peak(int kind, int kv, int p) {
  const instrument::TTesterCurve c = instrument::TesterPhaseCurves(kind, kv)[static_cast<std::size_t>(p)];
  double m = 0;
  for (std::int16_t s : c.samples) m = std::max(m, std::fabs(s * c.scale));
  return m;
}

}  // namespace

TEST_F(TesterForm, StartsWithBothListsOverTheTreeAndEverythingChecked) {
  auto form = Form();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Создание отчета"));
  EXPECT_EQ(form->size(), QSize(864, 636));
  for (QCheckBox* b : {form->List1, form->List2, form->BoxFazaA, form->BoxFazaB, form->BoxFazaC})
    EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
  EXPECT_EQ(form->BuildReport->text(), QStringLiteral("Создать отчет"));
  for (int list : {1, 2}) {
    QTreeWidget* view = list == 1 ? form->Tree1 : form->Tree2;
    // Both lists start with the root selected.
    EXPECT_EQ(form->SelectedNode(list), tree_.Root());  // the first node
    ASSERT_EQ(view->topLevelItemCount(), 1);
    ASSERT_EQ(view->topLevelItem(0)->childCount(), 5);
    // The item's caption is the node's CP1251 text converted to UTF-8.
    EXPECT_EQ(view->topLevelItem(0)->child(kReturn2 - 1)->text(0).toStdString(),
              Cp1251ToUtf8(tree_.Root()->Children[kReturn2 - 1]->Text));
  }
}

TEST_F(TesterForm, BuildsTheWorkbookFromTheInstrumentsTwoMeasurements) {
  // A placeholder name ends in its list digit and phase letter. For example, "##UMax2B" is the
  // peak of list 2, phase B, that is, Peak(27, 2, 1). In "##A<k><list>", k = 1, 2 or 3 means 150,
  // 300 or 400 s.
  struct TCase {
    int kind, entry1, entry2;
    bool use1, use2, phase_c;
    // placeholder (with its phase letter) and value: a number, or "-"
    std::vector<std::pair<std::string, std::string>> cells;
  };
  // std::to_string keeps six decimals, so the expected numbers are compared within 1e-6 below.
  auto num = [](double v) { return std::to_string(v); };
  const std::vector<TCase> cases = {
      {27,
       kAbsorb1,
       kAbsorb2,
       true,
       true,
       false,
       {{"##UMax1A", num(Peak(27, 1, 0))},
        {"##UMax2B", num(Peak(27, 2, 1))},
        {"##S1A", num(Sample(27, 1, 0, 8))},
        {"##S2B", num(Sample(27, 2, 1, 8))},
        {"##T1A", num(0)},  // a decaying current is above 0.5 from the start
        {"##T2B", num(0)},
        {"##A11A", num(Sample(27, 1, 0, 150))},
        {"##A22B", num(Sample(27, 2, 1, 300))},
        {"##A31A", num(Sample(27, 1, 0, 400))},
        {"##A32B", num(Sample(27, 2, 1, 400))},
        {"##UMax1C", "-"},   // phase C not checked
        {"##U2U1A", "-"}}},  // return voltage only
      {26,
       kReturn1,
       kReturn2,
       true,
       true,
       true,
       {{"##UMax1A", num(Peak(26, 1, 0))},
        {"##UMax2C", num(Peak(26, 2, 2))},
        {"##S1B", num(Sample(26, 1, 1, 8))},
        {"##U2U1A", num(Peak(26, 2, 0) / Peak(26, 1, 0))},
        {"##S2S1C", num(Sample(26, 2, 2, 8) / Sample(26, 1, 2, 8))},
        {"##T1A", "-"},  // absorption current only
        {"##A11A", "-"}}},
      // Only the second list: its kind chooses the template.
      {26,
       kOther,
       kReturn2,
       false,
       true,
       true,
       {{"##UMax1A", "-"}, {"##UMax2A", num(Peak(26, 2, 0))}, {"##U2U1A", "-"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // "##DATE" goes to B2, so c.cells[i] lands in row i + 3.
    std::vector<std::string> names = {"##DATE"};
    for (const auto& [name, value] : c.cells) names.push_back(name);
    WriteTemplate(c.kind, names);
    opened_.clear();
    seen_import_.clear();
    seen_enabled_.clear();
    auto form = Form();
    Select(*form, 1, c.entry1);
    Select(*form, 2, c.entry2);
    form->List1->setChecked(c.use1);
    form->List2->setChecked(c.use2);
    form->BoxFazaC->setChecked(c.phase_c);
    // The click runs the whole build before it returns, so everything after it checks the finished
    // result.
    form->BuildReport->click();
    // A successful build shows no message. The front() call is evaluated only when the expectation
    // fails, that is, when the list is not empty.
    EXPECT_TRUE(ui_.shown.empty()) << ui_.shown.front();
    ui_.shown.clear();

    // The downloads ran without the host's importer and with the controls off;
    // afterwards both are back.
    ASSERT_EQ(seen_import_.size(), static_cast<std::size_t>(c.use1 + c.use2));
    for (TLinkImportFunc f : seen_import_) EXPECT_EQ(f, nullptr);
    for (bool on : seen_enabled_) EXPECT_FALSE(on);
    EXPECT_EQ(linklib::LinkParams.Import, &HostImport);
    EXPECT_TRUE(form->BuildReport->isEnabled() && form->Tree2->isEnabled() && form->BoxFazaA->isEnabled());
    EXPECT_FALSE(LinkObj()->IsPortOpen());
    // The downloaded files were parsed and are gone.
    EXPECT_FALSE(fs::exists(dir_ / "tester_4.msm") || fs::exists(dir_ / "tester_5.msm") ||
                 fs::exists(dir_ / "tester_2.msm") || fs::exists(dir_ / "tester_3.msm"));

    // The workbook is handed to the host's Open exactly once, from the reports folder.
    ASSERT_EQ(opened_.size(), 1u);
    ASSERT_TRUE(fs::exists(opened_[0]));
    EXPECT_EQ(opened_[0].parent_path(), dir_ / "reports");
    const std::string package = *ReadWholeFile(opened_[0]);
    const pugi::xml_document protocol = SheetXml(package, "Протокол");
    EXPECT_EQ(Cell(protocol, "A1"), "Протокол испытаний кабеля");
    // The later of the two measurements' dates.
    const double day = c.kind == 27 ? TXlsxWorkbook::DayNumber(2026, 11, 3) : TXlsxWorkbook::DayNumber(2026, 11, 2);
    // floor drops the time-of-day fraction, leaving the day number.
    EXPECT_DOUBLE_EQ(std::floor(std::stod(Cell(protocol, "B2"))), day);
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      const std::string got = Cell(protocol, "B" + std::to_string(i + 3));
      const std::string& want = c.cells[i].second;
      if (want == "-")
        EXPECT_EQ(got, "-") << c.cells[i].first;
      else
        EXPECT_NEAR(std::stod(got), std::stod(want), 1e-6) << c.cells[i].first;
    }
    // The curves on "Данные": 901 samples half a second apart.
    const pugi::xml_document data = SheetXml(package, "Данные");
    // Each phase has four columns on "Данные": list 1 time and value, then list 2 time and value.
    // For phase A that is A/B and C/D. Row n holds the sample at (n - 1) / 2 seconds, so row 901
    // is 450 s and row 21 is 10 s.
    const std::string value_col = c.use1 ? "B" : "D";
    const int kv = c.use1 ? 1 : 2;
    EXPECT_NEAR(std::stod(Cell(data, (c.use1 ? "A" : "C") + std::string("901"))), 450.0, 1e-9);
    EXPECT_NEAR(std::stod(Cell(data, value_col + "21")), Sample(c.kind, kv, 0, 10), 1e-9);
    // Return voltage from both lists: the ratio columns of each phase.
    if (c.kind == 26 && c.use1 && c.use2)
      EXPECT_NEAR(std::stod(Cell(data, "R21")), Sample(26, 2, 2, 10) / Sample(26, 1, 2, 10), 1e-9);
    else
      EXPECT_EQ(Cell(data, "R21"), "");
    // The copy is made only when TARNEL_SHOT_DIR is set.
    if (const char* shots = std::getenv("TARNEL_SHOT_DIR"))  // for looking at it by hand
      fs::copy_file(opened_[0],
                    fs::path(shots) / ("tester_" + std::to_string(c.kind) + (c.use1 ? "" : "_list2") + ".xlsx"),
                    fs::copy_options::overwrite_existing);
    // Each case's workbook is removed, so the next case starts with an empty reports folder.
    fs::remove(opened_[0]);
  }
}

TEST_F(TesterForm, FailedBuildsSayWhyAndLeaveNoWorkbook) {
  // Runs a real download and then damages one byte of the file, so the download succeeds but the
  // parse fails. The original return code is passed on.
  const auto corrupt = [this](TLinkNode& n, std::string& f) {
    const std::int32_t r = Download(n, f);
    std::string bytes = *ReadWholeFile(f);
    bytes[40] ^= 0x55;  // inside the first channel's link
    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
    return r;
  };
  // `message` is the start of the single expected message, and `downloads` is how many downloads
  // ran before the failure.
  struct TCase {
    const char* what;
    int entry1, entry2;
    bool use1, use2;
    std::function<void(TesterForm&, TTesterDownload&)> setup;
    const char* message;
    int downloads;
  };
  // The download counts show the order of the checks. List kinds and selections are checked before
  // any download, and so is the port. List 1 is downloaded and parsed before list 2. The template
  // is read only after both downloads (2).
  const std::vector<TCase> cases = {
      {"kinds differ", kReturn1, kAbsorb2, true, true, nullptr,
       "Размерность выбранных данных в списках должна совпадать", 0},
      {"another kind in list 1", kOther, kAbsorb2, true, false, nullptr,
       "Выбраны некорректные данные из первого списка", 0},
      {"the root in list 1", 0, kAbsorb2, true, false, nullptr, "Выбраны некорректные данные из первого списка", 0},
      {"another kind in list 2", kAbsorb1, kOther, false, true, nullptr,
       "Выбраны некорректные данные из второго списка", 0},
      {"no list", kAbsorb1, kAbsorb2, false, false, nullptr, "Не выбран ни один список для составления отчета", 0},
      {"port", kAbsorb1, kAbsorb2, true, true,
       [](TesterForm& t, TTesterDownload&) {
         // A serial device that is not there.
         std::ofstream(t.dir_ / "LINK.INI", std::ios::trunc)
             << "[Main]\r\nStatus=0\r\nComPort=1\r\n[ComPorts]\r\nCOM1=" << (t.dir_ / "no-tty").string() << "\r\n";
         // Reloads the parameters so the link sees the missing device.
         LoadLinkParams((t.dir_ / "LINK.INI").string());
       },
       "Ошибка при инициализации интерфейса связи", 0},
      {"download of list 1", kAbsorb1, kAbsorb2, true, true,
       [](TesterForm&, TTesterDownload& d) { d = [](TLinkNode&, std::string&) { return -62; }; },
       "Ошибка при считывании данных из первого списка", 0},
      {"download of list 2", kAbsorb1, kAbsorb2, true, true,
       [](TesterForm& t, TTesterDownload& d) {
         // Only the list-2 node fails; list 1 downloads normally, giving the one download counted.
         d = [&t](TLinkNode& n, std::string& f) { return n.Entry.NumberLow() == kAbsorb2 ? -62 : t.Download(n, f); };
       },
       "Ошибка при считывании данных из второго списка", 1},
      {"parse of list 1", kAbsorb1, kAbsorb2, true, true, [&](TesterForm&, TTesterDownload& d) { d = corrupt; },
       "Ошибка при разборе данных из первого списка: ", 1},
      {"parse of list 2", kAbsorb1, kAbsorb2, false, true, [&](TesterForm&, TTesterDownload& d) { d = corrupt; },
       "Ошибка при разборе данных из второго списка: ", 1},
      {"template no workbook", kAbsorb1, kAbsorb2, true, true,
       [](TesterForm& t, TTesterDownload&) { std::ofstream(t.dir_ / "Шаблон (Ток абсорбции).xlsx") << "no zip"; },
       "Шаблон \"Шаблон (Ток абсорбции).xlsx\" не читается", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The instrument's settings again (the port case spoils them).
    rig_->WriteSettings(dir_ / "LINK.INI");
    LoadLinkParams((dir_ / "LINK.INI").string());
    // Removes the absorption template, so only the last case finds a file there, and that file is
    // no workbook.
    fs::remove(dir_ / "Шаблон (Ток абсорбции).xlsx");
    seen_import_.clear();
    TTesterDownload download = [this](TLinkNode& n, std::string& f) { return Download(n, f); };
    if (c.setup) c.setup(*this, download);
    // Types and the importer are set again after the reload, and the checks below compare against
    // &HostImport.
    linklib::LinkParams.Types = "$0E";
    linklib::LinkParams.Import = &HostImport;
    auto form = Form(download);
    Select(*form, 1, c.entry1);
    Select(*form, 2, c.entry2);
    form->List1->setChecked(c.use1);
    form->List2->setChecked(c.use2);
    ui_.shown.clear();
    opened_.clear();
    form->BuildReport->click();
    ASSERT_EQ(ui_.shown.size(), 1u);
    // rfind(prefix, 0) == 0 means the message starts with the prefix. The parse messages go on
    // with a reason after ": ".
    EXPECT_EQ(ui_.shown[0].rfind(c.message, 0), 0u) << ui_.shown[0];
    EXPECT_EQ(seen_import_.size(), static_cast<std::size_t>(c.downloads));
    for (TLinkImportFunc f : seen_import_) EXPECT_EQ(f, nullptr);
    EXPECT_EQ(linklib::LinkParams.Import, &HostImport);
    // Even a failed build must re-enable the controls, close the port and restore the importer.
    EXPECT_TRUE(form->BuildReport->isEnabled() && form->Tree1->isEnabled() && form->List1->isEnabled());
    EXPECT_FALSE(LinkObj()->IsPortOpen());
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(Reports().empty());
    // Removes any tester files a failed case left in the work folder before the next case.
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".msm") fs::remove(e.path());
  }
}

// A workbook that cannot be handed to a program stays written; the message gives
// its full path and opens its folder on Yes, and says so when the folder does not
// open either.
TEST_F(TesterForm, WorkbookTheDesktopCannotOpenIsKeptAndNamed) {
  // The host's Open reports that no program took the workbook.
  open_answer_ = false;
  auto form = Form();
  Select(*form, 1, kReturn1);
  Select(*form, 2, kReturn2);
  struct TCase {
    std::int32_t answer;
    bool folder_opens;
  };
  // Each of the two answers is tried with the folder opening and with it failing.
  for (const TCase c : {TCase{mrYes, true}, TCase{mrNo, true}, TCase{mrYes, false}, TCase{mrNo, false}}) {
    SCOPED_TRACE(std::to_string(c.answer) + (c.folder_opens ? " folder opens" : " folder does not open"));
    ui_.shown.clear();
    ui_.answer = c.answer;
    folder_answer_ = c.folder_opens;
    opened_.clear();
    folders_.clear();
    form->BuildReport->click();
    ASSERT_EQ(opened_.size(), 1u);
    // The message carries the workbook's full path. A second message appears only on Yes when the
    // folder cannot be opened.
    std::vector<std::string> want = {"Не могу загрузить Excel!\nОтчет записан в файл " + opened_[0].string() +
                                     "\nОткрыть папку с отчетом?"};
    if (c.answer == mrYes && !c.folder_opens)
      want.push_back("Не удалось открыть папку с отчетом: " + (dir_ / "reports").string());
    EXPECT_EQ(ui_.shown, want);
    EXPECT_TRUE(fs::exists(opened_[0]));
    // The folder is asked for only on Yes.
    EXPECT_EQ(folders_, c.answer == mrYes ? std::vector{dir_ / "reports"} : std::vector<fs::path>{});
  }
  // A report a program takes asks nothing, under a name of its own.
  const fs::path before = opened_[0];
  open_answer_ = true;
  ui_.shown.clear();
  form->BuildReport->click();
  ASSERT_EQ(opened_.size(), 2u);
  // Each build writes under a new name, so the earlier workbooks stay.
  EXPECT_NE(opened_[1], before);
  EXPECT_TRUE(ui_.shown.empty());
  // The four kept workbooks plus this one.
  EXPECT_EQ(Reports().size(), 5u);
}

TEST_F(TesterForm, OpenTesterReportShowsTheWindowModally) {
  bool seen = false;
  // The zero-delay timer fires inside the modal loop that OpenTesterReport starts. reject() ends
  // that loop, so the call below returns. If the ASSERT fails, it leaves only the lambda; `seen`
  // then stays false and the check after the call catches it.
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TFormVornTecterReport*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    seen = true;
    EXPECT_EQ(form->SelectedNode(1), tree_.Root());
    EXPECT_EQ(form->SelectedNode(2), tree_.Root());
    Select(*form, 1, kAbsorb1);
    Select(*form, 2, kAbsorb2);
    if (const char* shots = std::getenv("TARNEL_SHOT_DIR"))
      form->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/tester_report.png"));
    form->BuildReport->click();
    form->reject();
  });
  OpenTesterReport(tree_, [this](TLinkNode& n, std::string& f) { return Download(n, f); });
  EXPECT_TRUE(seen);
  // The click inside the lambda built a workbook, which the host's Open received.
  EXPECT_EQ(opened_.size(), 1u) << (ui_.shown.empty() ? std::string() : ui_.shown.front());
}

// The desktop's own host: without a display it launches nothing; with no opener on
// the PATH the workbook is named as one no program took.
TEST_F(TesterForm, TheDesktopHostLaunchesNothingOffscreenAndNamesTheWorkbookWithoutAnOpener) {
  // The desktop's own answers, only the folders are the test's.
  TTesterSheetHost host;
  // Only the folders are set; Open and OpenFolder are left empty.
  host.TemplatesFolder = [this] { return dir_.Path(); };
  host.ReportsFolder = [this] { return dir_ / "reports"; };
  SetTesterSheetHost(host);
  auto form = Form();
  Select(*form, 1, kAbsorb1);
  Select(*form, 2, kAbsorb2);
  {
    // With the second argument true, no message is expected and the opener must not have run. With
    // false, the not-loaded message and the folder message are expected.
    test::TDesktopPath path(dir_, true);
    form->BuildReport->click();
    EXPECT_TRUE(ui_.shown.empty()) << ui_.shown.front();
    EXPECT_FALSE(path.OpenerRan());
    EXPECT_EQ(Reports().size(), 1u);
  }
  {
    test::TDesktopPath path(dir_, false);
    // Yes makes the build try the folder, which gives the second message.
    ui_.answer = mrYes;
    form->BuildReport->click();
    ASSERT_EQ(Reports().size(), 2u);
    ASSERT_EQ(ui_.shown.size(), 2u);
    // Only the prefix is compared, since the file name is generated.
    EXPECT_EQ(
        ui_.shown[0].rfind("Не могу загрузить Excel!\nОтчет записан в файл " + (dir_ / "reports").string() + "/", 0),
        0u)
        << ui_.shown[0];
    // Nor does its folder open: no opener.
    EXPECT_EQ(ui_.shown[1], "Не удалось открыть папку с отчетом: " + (dir_ / "reports").string());
  }
}

namespace {

// Every file passed to RecordImport; the test expects it to stay empty.
std::vector<std::string> g_imported;
std::int32_t RecordImport(const char* file, std::int32_t) {
  g_imported.push_back(file);
  return 1;
}

}  // namespace

TEST_F(TesterForm, TheReadingWindowsItemReportsOnATesterWithoutItsImporter) {
  DestroyLinkObj();  // the window makes its own
  // Writes into the section named by LinkDeviceName(150) the same Types value that SetUp sets
  // directly.
  TIniFile(dir_ / "LINK.INI").WriteString(LinkDeviceName(150), "Types", "$0E");
  g_imported.clear();
  // Device type 150 is paired with RecordImport. After the device is tested, the window installs
  // that importer, as the ASSERT below checks.
  const TLinkTypeEntry pairs[] = {{150, &RecordImport}};
  ASSERT_EQ(OpenReadingWindow((dir_ / "LINK.INI").string(), (dir_ / "work").string(), pairs, 1), 1);
  T_ImportDlg& w = *ReadingWindow();
  // Reads the device, so the window's model knows it is type 150.
  w.BtnTest->click();
  ASSERT_EQ(w.Model().DeviceType(), 150);
  const TLinkImportFunc window_import = linklib::LinkParams.Import;
  ASSERT_EQ(window_import, &RecordImport);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TFormVornTecterReport*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    seen = true;
    // Selects by entry number over the window's own tree, not the fixture's.
    for (const auto& child : w.Model().Tree.Root()->Children) {
      if (child->Entry.NumberLow() == kAbsorb1) form->Tree1->setCurrentItem(form->ItemOf(1, child.get()));
      if (child->Entry.NumberLow() == kAbsorb2) form->Tree2->setCurrentItem(form->ItemOf(2, child.get()));
    }
    form->BuildReport->click();
    form->reject();
  });
  // Opens the report modally; the timer above drives it and closes it.
  w.ItemVornTesterReportClick();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ui_.shown.empty()) << ui_.shown.front();
  ASSERT_EQ(opened_.size(), 1u);
  // B21 is list 1, phase A at 10 s, for the absorption-current curves at kv 1.
  EXPECT_NEAR(std::stod(Cell(SheetXml(*ReadWholeFile(opened_[0]), "Данные"), "B21")), Sample(27, 1, 0, 10), 1e-9);
  // The downloads were the report's: the host's importer saw none, and has its
  // place back.
  EXPECT_TRUE(g_imported.empty());
  EXPECT_EQ(linklib::LinkParams.Import, window_import);
  // Closes the reading window this test opened.
  CloseReadingWindow(1);
}
