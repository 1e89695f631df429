// LinkSetup of libLink.so on the host's own Qt application: the dialog shows the
// file's values, Ok writes them back in the library's terms, Cancel writes nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "linklib/link.h"
#include "tests/support/display_rows.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "linklib_setup_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

using TLinkSetup = int32_t (*)(char*, int32_t, int32_t);

TLinkSetup SetupExport() {
  void* lib = dlopen(TARNEL_LIBLINK, RTLD_NOW | RTLD_LOCAL);
  return lib ? reinterpret_cast<TLinkSetup>(dlsym(lib, "LinkSetup")) : nullptr;
}

std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Acts on the dialog once it is up, then closes it with the named button.
void WhenShown(std::function<void(QDialog&)> act, const char* button, QPoint* where = nullptr) {
  QTimer::singleShot(50, [=] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    if (where) *where = dlg->pos();
    act(*dlg);
    // For looking at the dialog by hand.
    if (const char* shots = std::getenv("TARNEL_SCREENSHOT_DIR"))
      dlg->grab().save(QString::fromLocal8Bit(shots) + "/linksetup.png");
    if (auto* b = dlg->findChild<QPushButton*>(button)) b->click();
  });
}

class LinkSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ini = dir / "LINK.INI";
    std::snprintf(path, sizeof path, "%s", ini.c_str());
    setup = SetupExport();
    ASSERT_NE(setup, nullptr) << dlerror();
  }
  tarnel::test::TTempDir dir{"linksetup"};
  fs::path ini;
  char path[LINK_SETTINGS_PATH_SIZE] = {};
  TLinkSetup setup = nullptr;
};

}  // namespace

TEST_F(LinkSetupTest, OkWritesTheShownValuesBack) {
  {
    std::ofstream f(ini, std::ios::binary);
    f << "[Main]\r\nBaudRate=7\r\nStatus=0\r\nComPort=2\r\n";
  }
  int shown_speed = -1, shown_repeat = -1, visible_tabs = -1;
  bool second_page_enabled = true;
  QPoint where;
  WhenShown(
      [&](QDialog& d) {
        const auto groups = d.findChildren<QButtonGroup*>();
        // Port type, COM port, speed, LPT port in creation order.
        ASSERT_EQ(groups.size(), 4);
        shown_speed = groups[2]->checkedId();
        auto* repeat = d.findChild<QSpinBox*>();
        shown_repeat = repeat->value();
        auto* pages = d.findChild<QTabWidget*>();
        visible_tabs = pages->tabBar()->isVisible() ? 1 : 0;
        second_page_enabled = pages->widget(1)->isEnabled();
        groups[0]->button(3)->click();  // Ethernet
        d.findChild<QLineEdit*>("EditIP")->setText("10.1.2.3");
        repeat->setValue(4);
      },
      "BtnOk", &where);
  EXPECT_EQ(setup(path, 30, 40), 1);
  EXPECT_EQ(shown_speed, 0);   // "BaudRate" 7 shows the automatic choice
  EXPECT_EQ(shown_repeat, 5);  // the dialog's default when the file has none
  EXPECT_EQ(visible_tabs, 0);
  EXPECT_FALSE(second_page_enabled);
  EXPECT_EQ(where, QPoint(30, 40));
  const std::string text = ReadText(ini);
  for (const char* line : {"Status=3", "ComPort=2", "BaudRate=0", "IP=10.1.2.3", "RepeatCount=4", "HelpFile=LINK.HLP",
                           "TempDir=Temp", "LptDosDriver=0", "LptPort=1"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(LinkSetupTest, CancelWritesNothing) {
  WhenShown([](QDialog& d) { d.findChild<QLineEdit*>("EditIP")->setText("1.1.1.1"); }, "BtnCancel");
  EXPECT_EQ(setup(path, -1, -1), 0);
  EXPECT_FALSE(fs::exists(ini));
}

TEST_F(LinkSetupTest, EmptyPathBecomesTheHostsLinkIni) {
  char empty[LINK_SETTINGS_PATH_SIZE] = {};
  WhenShown([](QDialog&) {}, "BtnCancel");
  EXPECT_EQ(setup(empty, -1, -1), 0);
  char self[512] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(std::string(empty), (fs::path(self).parent_path() / "LINK.INI").string());
}

// A host's own application that started with no screen: the dialog, which would end
// the host there, answers as cancelled. The case runs again in a process of its own
// whose application starts on a framebuffer that is not there.
TEST(LinkSetupWithoutAScreen, TheHostsApplicationWithNoScreenGetsTheCancel) {
  if (std::getenv("TARNEL_SETUP_WITHOUT_SCREEN")) {
    App();
    ASSERT_EQ(QGuiApplication::primaryScreen(), nullptr);
    const TLinkSetup setup = SetupExport();
    ASSERT_NE(setup, nullptr) << dlerror();
    const tarnel::test::TTempDir dir("linksetup_noscreen");
    char path[LINK_SETTINGS_PATH_SIZE] = {};
    std::snprintf(path, sizeof path, "%s", (dir / "LINK.INI").c_str());
    EXPECT_EQ(setup(path, -1, -1), 0);
    EXPECT_FALSE(fs::exists(dir / "LINK.INI"));
    return;
  }
  const tarnel::test::TTempDir dir("linksetup_noscreen_run");
  char self[512] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string cmd = std::string("env TARNEL_SETUP_WITHOUT_SCREEN=1 'QT_QPA_PLATFORM=") +
                          tarnel::test::kLinuxFbWithoutScreen + "' " + tarnel::test::LinuxFbLeaksEnv(dir) + " '" +
                          self + "' --gtest_filter=LinkSetupWithoutAScreen.* >'" + (dir / "out").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir / "out");
}
