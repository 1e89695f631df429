// RunLinkFlash of libLink.so, loaded with dlopen by a host that has its own Qt
// application, against the test instrument over a pseudo-terminal: the library's
// reading window is shown modally and driven by its buttons as a user would.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "linklib/link.h"
#include "tests/support/route_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Builds the process's one QApplication on the first call and returns it on every later call. argc
// and argv are static because QApplication keeps references to them for as long as it lives. SetUp
// calls this before the library is loaded, so the library runs inside a process that already has
// the host's own application.
QApplication& App() {
  static int argc = 1;
  static char name[] = "linklib_flash_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Holds the library's entry points, each typed from its declaration in link.h. A pointer stays
// null when the library or that symbol cannot be found.
struct TLib {
  decltype(&::RunLinkFlash) RunLinkFlash = nullptr;
  decltype(&::SetLinkPriborTypes) SetLinkPriborTypes = nullptr;
  decltype(&::CreateLinkObj) CreateLinkObj = nullptr;
  decltype(&::DestroyLinkObj) DestroyLinkObj = nullptr;
};

// dlopen counts references, so each SetUp after the first gets the already loaded library back.
// The handle is never closed, so the library stays loaded for the rest of the process. RTLD_NOW
// resolves every symbol at load. If loading fails, all four pointers stay null and SetUp's
// assertion stops the test.
TLib Bind() {
  TLib l;
  void* lib = dlopen(TARNEL_LIBLINK, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return l;
  l.RunLinkFlash = reinterpret_cast<decltype(l.RunLinkFlash)>(dlsym(lib, "RunLinkFlash"));
  l.SetLinkPriborTypes = reinterpret_cast<decltype(l.SetLinkPriborTypes)>(dlsym(lib, "SetLinkPriborTypes"));
  l.CreateLinkObj = reinterpret_cast<decltype(l.CreateLinkObj)>(dlsym(lib, "CreateLinkObj"));
  l.DestroyLinkObj = reinterpret_cast<decltype(l.DestroyLinkObj)>(dlsym(lib, "DestroyLinkObj"));
  return l;
}

// Records the file name and type of each file the library hands to HostImport. SetUp clears it
// before each test.
std::vector<std::pair<std::string, std::int32_t>> g_imported;
// Records a file only if it exists, then removes it whatever happened, so the work folder does not
// fill up. It answers 1 to every call.
int32_t LINK_CALL HostImport(const char* file, int32_t type) {
  if (fs::exists(file)) g_imported.emplace_back(fs::path(file).filename().string(), type);
  std::error_code ec;
  fs::remove(file, ec);
  return 1;
}

// Looks a widget up by its object name and returns null when the window has no child of that type
// and name.
template <class T>
T* Find(QDialog* dlg, const char* name) {
  return dlg->findChild<T*>(QString::fromLatin1(name));
}

class FlashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    lib = Bind();
    ASSERT_TRUE(lib.RunLinkFlash && lib.SetLinkPriborTypes);
    fs::create_directories(dir / "work");
    g_imported.clear();
    // This device type matches the 120 given to SetLinkPriborTypes in Start and the type paired
    // with HostImport in Flash.
    sim.inst.device.device_type = 120;
  }
  // Called after each test has added its entries and faults to sim, and before Flash.
  void Start() {
    ASSERT_TRUE(sim.Start(TWire::Pty));
    sim.WriteSettings(dir / "LINK.INI", 1);
    std::string ini = (dir / "LINK.INI").string();
    // Pads the path with NULs to the buffer's exact size, so the memcpy fills all of settings and
    // leaves the path terminated whenever it is shorter than the buffer.
    ini.resize(LINK_SETTINGS_PATH_SIZE);
    std::memcpy(settings, ini.c_str(), ini.size());
    ASSERT_EQ(lib.SetLinkPriborTypes(settings, 120, 14), 1);
  }
  // Runs RunLinkFlash; `drive` acts on the window once it is shown.
  std::int32_t Flash(std::function<void(QDialog&)> drive) {
    // RunLinkFlash shows its window modally and runs that window's event loop. The single-shot
    // timer therefore fires inside that call, 50 ms after it starts, and finds the window as the
    // active modal widget. If no window is up yet, nothing retries: driven stays false and the
    // check after the call fails.
    bool driven = false;
    QTimer::singleShot(50, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      driven = true;
      drive(*dlg);
    });
    // Maps device type 120 to HostImport. The count passed to RunLinkFlash is 1, matching this
    // single pair.
    const TLinkTypeEntry pairs[] = {{120, &HostImport}};
    const std::int32_t r = lib.RunLinkFlash(settings, nullptr, (dir / "work").c_str(), pairs, 1);
    EXPECT_TRUE(driven);
    return r;
  }

  TLib lib;
  tarnel::test::TTempDir dir{"libflash"};
  char settings[LINK_SETTINGS_PATH_SIZE] = {};
  TRouteInstrument sim;
};

TEST_F(FlashTest, ListReadAndDownloadsGoToTheHostsImporter) {
  for (std::uint16_t n : {40, 31, 32})
    sim.inst.AddEntry(instrument::MakeEntry(n, 0, n, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(90, n & 0xFF));
  Start();
  // Starts at -1, so the check against 3 fails if the callback never reached this point.
  int listed = -1;
  std::string shot = tarnel::test::TestOutputFile("library_reading_window.png");
  const std::int32_t r = Flash([&](QDialog& dlg) {
    Find<QPushButton>(&dlg, "BtnTest")->click();
    auto* tree = Find<QTreeWidget>(&dlg, "TreeView");
    // The count is read right after the click returns, so the list read must have finished inside
    // the click. The three entries, 40, 31 and 32, are expected as children of the first top-level
    // item.
    listed = tree->topLevelItemCount() ? tree->topLevelItem(0)->childCount() : 0;
    tree->setCurrentItem(tree->topLevelItem(0));
    Find<QPushButton>(&dlg, "BtnLoad")->click();
    dlg.grab().save(QString::fromStdString(shot));
    auto* save = Find<QPushButton>(&dlg, "BtnSave");
    // When Save cannot be pressed, the window is rejected instead, and the result then fails the
    // check against 1.
    if (save->isVisible() && save->isEnabled())
      save->click();
    else
      dlg.reject();
  });
  EXPECT_EQ(r, 1);  // closed with Save
  EXPECT_EQ(listed, 3);
  ASSERT_EQ(g_imported.size(), 3u);
  for (const auto& [file, type] : g_imported) {
    EXPECT_EQ(type, 120);
    EXPECT_EQ(fs::path(file).extension(), ".msm");
  }
}

TEST_F(FlashTest, StopButtonStopsAListRead) {
  for (std::uint16_t n = 1; n <= 40; ++n)
    sim.inst.AddEntry(instrument::MakeEntry(n, 0, n, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(60, n & 0xFF));
  // Each list block comes late: the list read runs long enough to be stopped.
  sim.inst.faults.push_back({instrument::TFaultKind::Delay, lcReadList, -1, -1, 60});
  Start();
  bool stop_enabled = false;
  int listed = -1;
  const std::int32_t r = Flash([&](QDialog& dlg) {
    auto* stop = Find<QPushButton>(&dlg, "BtnStop");
    // This timer fires 600 ms later, while the BtnTest click below is still inside its slowed list
    // read. It notes whether Stop was enabled at that moment, then presses it.
    QTimer::singleShot(600, [&, stop] {
      stop_enabled = stop->isEnabled();
      stop->click();
    });
    Find<QPushButton>(&dlg, "BtnTest")->click();
    listed = Find<QTreeWidget>(&dlg, "TreeView")->topLevelItemCount();
    // Nobody can answer the close question here: it lets the window go.
    Find<QPushButton>(&dlg, "BtnExit")->click();
  });
  EXPECT_EQ(r, 2);  // cancelled
  EXPECT_TRUE(stop_enabled);
  EXPECT_EQ(listed, 0);
  // With 40 entries and every list reply delayed, a low command count shows that the read ended
  // early.
  EXPECT_LT(sim.inst.Commands(), 30);
  EXPECT_TRUE(g_imported.empty());
}

TEST_F(FlashTest, ASelectedMeasurementIsReadAsTheSelectionDialogWouldOfferWithoutADisplay) {
  for (std::uint16_t n : {40, 31, 32})
    sim.inst.AddEntry(instrument::MakeEntry(n, 0, n, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(90, n & 0xFF));
  Start();
  {
    // Appends a selection section to the LINK.INI that Start wrote, before the window reads it.
    std::ofstream f(dir / "LINK.INI", std::ios::app | std::ios::binary);
    f << "[SelectNode]\r\nSelectIndex=1\r\nSelectCountNode=2\r\n";
  }
  const std::int32_t r = Flash([&](QDialog& dlg) {
    Find<QPushButton>(&dlg, "BtnTest")->click();
    auto* tree = Find<QTreeWidget>(&dlg, "TreeView");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    Find<QPushButton>(&dlg, "BtnLoad")->click();
    Find<QPushButton>(&dlg, "BtnSave")->click();
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g_imported.size(), 2u);  // the first and the one after it
}

TEST_F(FlashTest, AHostHoldingTheLinkObjectGetsTheWindowEveryTime) {
  sim.inst.AddEntry(instrument::MakeEntry(40, 0, 40, 22, "", 2021, 3, 4, 9, 30, 0), Bytes(90, 1));
  Start();
  // The host takes its own hold on the link object before both runs, and DestroyLinkObj below
  // releases it.
  ASSERT_EQ(lib.CreateLinkObj(settings, "", nullptr, 0), 1);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Flash fails the test when no window came up.
    EXPECT_EQ(Flash([](QDialog& dlg) { Find<QPushButton>(&dlg, "BtnExit")->click(); }), 2);
  }
  // The host's own reference is the last: this frees the object, and a new one is made.
  lib.DestroyLinkObj(0);
  EXPECT_EQ(lib.CreateLinkObj(settings, "", nullptr, 0), 1);
  lib.DestroyLinkObj(0);
}

}  // namespace
}  // namespace tarnel::test
