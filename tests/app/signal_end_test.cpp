// The built program under an X server of its own, driven by xdotool into each state a
// user can leave it in, then sent a SIGTERM, SIGINT or SIGHUP: whatever is open, it
// ends by itself within seconds, with exit code 0 and nothing from the sanitizers,
// without its lock, with Tarnel.ini written, and the next load finds the base as it
// was stored before the signal, but for what an open measurement view holds, which the
// end stores as the view's close would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/files/file_io.h"
#include "tests/support/program_fixture.h"
#include "tools/instrument/instrument.h"
#include "workspace/tree_nodes.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Polls until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = TClock::now() + limit;
  while (!done()) {
    if (TClock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// An X server of the case's own, its number drawn from the case's process so that
// cases run side by side do not meet on one.
class TXServer {
 public:
  TXServer() {
    const int base = 200 + static_cast<int>(::getpid() % 700) * 10;
    for (int n = base; n < base + 10 && display_.empty(); ++n) {
      Start(n);
      if (WaitFor(
              [&] {
                return Do("getdisplaygeometry").find("1024 768") != std::string::npos ||
                       ::waitpid(pid_, nullptr, WNOHANG) == pid_;
              },
              10s) &&
          Do("getdisplaygeometry").find("1024 768") != std::string::npos)
        return;
      Stop();
    }
  }
  ~TXServer() { Stop(); }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;
  const std::string& Display() const { return display_; }

  // xdotool on this display; its output.
  std::string Do(const std::string& args) const {
    const std::string command = "DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[256];
      while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }
  // The program's windows shown (menus too), in the order X gives them.
  std::vector<std::string> Windows(pid_t program) const {
    std::vector<std::string> ids;
    std::istringstream in(Do("search --onlyvisible --pid " + std::to_string(program)));
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
  }

 private:
  void Start(int number) {
    display_ = ":" + std::to_string(number);
    pid_ = ::fork();
    if (pid_ == 0) {
      // It goes with the case, whatever ends the case; it stays up between the
      // clients (xdotool comes and goes).
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    display_.clear();
  }

  pid_t pid_ = -1;
  std::string display_;
};

enum class TState {
  Idle,
  StartQuestion,
  DeleteQuestion,
  RefusedValue,
  TypedValue,
  ReadingWindow,
  Transfer,
  TreeMenu,
  MainMenu,
  Preview,
  FileDialog,
  NodeOpening,
  TwoSignals,
  MenuExitWithPreview,  // no signal: the frame's menu exits
};

struct TRow {
  const char* Name;
  TState State;
  int Signal;
  int DelayMs = 0;  // after the key that opens a node
  // Started with SIGHUP set aside (nohup): that one is let be, and a SIGTERM ends it.
  bool HupIgnored = false;
};

std::ostream& operator<<(std::ostream& os, const TRow& r) { return os << r.Name; }

// What a load finds: every plant, workshop, machine and measurement with its values,
// but for apart's values, which the case checks apart.
std::string BaseSummary(const TZamer* apart = nullptr) {
  std::string s;
  for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
    TZavod* z = GlobalBase->GetZavod(i);
    s += "plant " + z->GetName() + "\n";
    for (int j = 0; j < z->ZehCount(); ++j) {
      TZeh* zeh = z->GetZeh(j);
      s += " shop " + zeh->GetName() + "\n";
      for (int k = 0; k < zeh->AgregatCount(); ++k) {
        TAgregat* a = zeh->GetAgregat(k);
        s += "  machine " + a->GetKey() + " " + a->GetAgrName() + "\n";
        for (int m = 0; m < a->ZamerCount(); ++m) {
          TZamer* zm = a->GetZamer(m);
          const TZamerValues v = zm->GetValues();
          s += "   zamer " + zm->GetDate() + " " +
               (zm == apart ? std::string("apart")
                            : std::string(reinterpret_cast<const char*>(v.data()), sizeof(v[0]) * v.size())) +
               "\n";
        }
      }
    }
  }
  return s;
}

// The sample measurement the tree items are run on: machine type 001, its first date.
constexpr const char* kShotMeasurement = "001 20240115 ";
TZamer* ShotMeasurement() { return FindMeasurement(*GlobalBase, "001", "20240115").Zamer; }
// What the typed-value cases type over point 1's V in its view.
constexpr double kTypedValue = 7.5;

class SignalEndTest : public TProgramTest, public ::testing::WithParamInterface<TRow> {
 protected:
  SignalEndTest() : TProgramTest("tarnel_sigend_") {}

  void SetUp() override {
    TProgramTest::SetUp();
    std::error_code ec;
    const fs::path built = TARNEL_PROGRAM_DIR;
    fs::create_hard_link(built / "tarnel", dir_ / "tarnel", ec);
    if (ec) fs::copy_file(built / "tarnel", dir_ / "tarnel");
    for (const char* module : {"TarnelPlot.so", "TarnelPrint.so"})
      if (fs::exists(built / module)) fs::create_symlink(built / module, dir_ / module);
    // The base as a load finds it before the run.
    Start();
    before_ = BaseSummary();
    before_apart_ = BaseSummary(ShotMeasurement());
    shot_before_ = ShotMeasurement()->GetValues();
    EndProgram(services_, main_);
    // The frame at the screen's corner, the measurement view beside it; the end
    // writes the keys left out here (SaveOnIdle).
    ReplaceFile(dir_ / "Tarnel.ini",
                "[Main]\r\nLanguage=Russian.dll\r\nConfirmOnExit=TRUE\r\nReportsInWord=FALSE\r\nLeft=0\r\nTop="
                "0\r\nWidth=1000\r\n"
                "Height=740\r\n[Child]\r\nLeft=0\r\nTop=0\r\nWidth=600\r\nHeight=600\r\n"
                "[Zamers]\r\nLeft=0\r\nTop=0\r\nWidth=1000\r\nHeight=700\r\n");
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    tcp_.reset();
    TProgramTest::TearDown();
  }

  void Run(const std::string& shot_item = {}, bool hup_ignored = false) {
    // The desktop bus library leaves a block at every exit under an X display.
    ReplaceFile(dir_ / "lsan.supp", "leak:libdbus-1.so\n");
    std::vector<std::string> env_text = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x_.Display(),
                                         "TARNEL_SHOT_ITEM=" + shot_item, "LC_NUMERIC=C.UTF-8",
                                         "LSAN_OPTIONS=suppressions=" + (dir_ / "lsan.supp").string()};
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      if (!v.starts_with("QT_QPA_PLATFORM=") && !v.starts_with("DISPLAY=") && !v.starts_with("TARNEL_SHOT_ITEM=") &&
          !v.starts_with("LC_NUMERIC=") && !v.starts_with("LC_ALL=") && !v.starts_with("LSAN_OPTIONS="))
        env_text.emplace_back(*e);
    }
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const std::string program = (dir_ / "tarnel").string();
    const std::string err = (dir_ / "stderr.txt").string();
    char arg0[] = "tarnel";
    char* argv[] = {arg0, nullptr};
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (hup_ignored) ::signal(SIGHUP, SIG_IGN);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      if (FILE* f = std::freopen(err.c_str(), "w", stderr); !f) ::_exit(125);
      ::execve(program.c_str(), argv, env.data());
      ::_exit(127);
    }
  }

  // The program's shown windows once they number at least count.
  std::vector<std::string> WaitForWindows(std::size_t count) {
    std::vector<std::string> w;
    WaitFor(
        [&] {
          w = x_.Windows(pid_);
          return w.size() >= count || Ended();
        },
        60s);
    return w;
  }
  bool Ended() {
    if (status_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = status;
    pid_ = -1;
    return true;
  }
  // The frame shown, its tree loaded: its window's id.
  std::string WaitForFrame() {
    std::vector<std::string> w;
    WaitFor(
        [&] {
          // Not the splash, which has the frame's title too.
          w.clear();
          for (const std::string& id : x_.Windows(pid_))
            if (x_.Do("getwindowgeometry --shell " + id).find("WIDTH=1000\n") != std::string::npos) w.push_back(id);
          return !w.empty() || Ended();
        },
        60s);
    return w.empty() ? std::string() : w.front();
  }
  // A window more than the ones given, shown: its id.
  std::string WaitForNewWindow(const std::vector<std::string>& shown) {
    std::string found;
    WaitFor(
        [&] {
          for (const std::string& w : x_.Windows(pid_))
            if (std::find(shown.begin(), shown.end(), w) == shown.end()) found = w;
          return !found.empty() || Ended();
        },
        60s);
    return found;
  }
  void Key(const std::string& window, const std::string& keys) {
    x_.Do("windowfocus --sync " + window);
    x_.Do("key --delay 30 " + keys);
  }
  void Type(const std::string& window, const std::string& text) {
    x_.Do("windowfocus --sync " + window);
    x_.Do("type --delay 30 '" + text + "'");
  }
  // At a point of the window, or of the screen.
  void Click(int x, int y, int button = 1, const std::string& window = {}) {
    x_.Do("mousemove --sync " + (window.empty() ? std::string() : "--window " + window + " ") + std::to_string(x) +
          " " + std::to_string(y) + " click " + std::to_string(button));
  }

  // What the program wrote to its error output, for a case's failure.
  std::string Err() const { return ReadWholeFile(dir_ / "stderr.txt").value_or(""); }

  // Drives the program into the row's state.
  void Drive(const TRow& row) {
    switch (row.State) {
      case TState::Idle:
      case TState::TwoSignals:
        Run({}, row.HupIgnored);
        ASSERT_FALSE(WaitForFrame().empty()) << Err();
        break;
      case TState::StartQuestion: {
        // A plant file the load cannot read: a link to itself.
        const fs::path plant = dir_ / "ТЭЦ-2" / "p01.tpf";
        fs::remove(plant);
        fs::create_symlink("p01.tpf", plant);
        Run();
        // The splash and the question.
        ASSERT_GE(WaitForWindows(2).size(), 2u) << Err();
        break;
      }
      case TState::DeleteQuestion: {
        Run(std::string(kShotMeasurement) + "n43");
        ASSERT_GE(WaitForWindows(2).size(), 2u) << Err();
        break;
      }
      case TState::RefusedValue:
      case TState::TypedValue: {
        Run(std::string(kShotMeasurement) + "n42");
        const std::vector<std::string> shown = WaitForWindows(2);
        ASSERT_GE(shown.size(), 2u) << Err();
        const std::string view = shown.back();
        if (row.State == TState::RefusedValue) {
          Key(view, "ctrl+a");
          Type(view, "abc");
          // Its close refuses the field: the error box shows and is answered.
          Key(view, "Escape");
          const std::string box = WaitForNewWindow(shown);
          ASSERT_FALSE(box.empty()) << Err();
          Key(box, "Return");
          ASSERT_TRUE(WaitFor([&] { return x_.Windows(pid_).size() == shown.size(); }, 30s)) << Err();
        } else {
          Key(view, "ctrl+a");
          Type(view, "7.5");
          std::this_thread::sleep_for(300ms);
        }
        break;
      }
      case TState::ReadingWindow:
      case TState::Transfer: {
        // The project's instrument over TCP with one long measurement, each reply
        // late: its download takes tens of seconds.
        instrument_.device.device_type = 120;
        instrument_.device.link_version = 107;
        instrument_.AddEntry(instrument::MakeEntry(31, 255, 31, 22, "", 2021, 3, 4, 9, 30, 0),
                             std::vector<std::uint8_t>(6000, 0x11));
        instrument::TFault late{instrument::TFaultKind::Delay};
        late.value = 250;
        instrument_.faults.push_back(late);
        std::string error;
        tcp_ = std::make_unique<instrument::TTcpServer>(instrument_);
        ASSERT_TRUE(tcp_->Start(0, &error)) << error;
        ReplaceFile(dir_ / "LINK.INI",
                    "[Parameters]\r\nRepeatCount=1\r\n[Main]\r\nStatus=3\r\nIP=127.0.0.1\r\n"
                    "EthernetPort=" +
                        std::to_string(tcp_->Port()) + "\r\n");
        Run(std::string(kShotMeasurement) + "n311");
        const std::vector<std::string> shown = WaitForWindows(2);
        ASSERT_GE(shown.size(), 2u) << Err();
        if (row.State == TState::Transfer) {
          // Its buttons keep to its right edge.
          const std::string reading = shown.back();
          const std::string g = x_.Do("getwindowgeometry --shell " + reading);
          const std::size_t at = g.find("WIDTH=");
          ASSERT_NE(at, std::string::npos);
          const int width = std::stoi(g.substr(at + 6));
          Click(width - 52, 52, 1, reading);  // connect
          // The list filled: its first entry chosen, then read.
          std::this_thread::sleep_for(6s);
          Click(60, 230, 1, reading);
          Click(width - 65, 223, 1, reading);
          // The read's count question: the chosen measurement.
          const std::string count = WaitForNewWindow(shown);
          ASSERT_FALSE(count.empty()) << Err();
          Key(count, "Return");
          // Its blocks coming in.
          std::this_thread::sleep_for(2s);
        }
        break;
      }
      case TState::TreeMenu: {
        const std::string frame = (Run(), WaitForFrame());
        ASSERT_FALSE(frame.empty()) << Err();
        Click(75, 76, 3);  // the root node
        ASSERT_FALSE(WaitForNewWindow({frame}).empty()) << Err();
        break;
      }
      case TState::MainMenu: {
        const std::string frame = (Run(), WaitForFrame());
        ASSERT_FALSE(frame.empty()) << Err();
        Click(45, 32);  // the first menu's title
        ASSERT_FALSE(WaitForNewWindow({frame}).empty()) << Err();
        break;
      }
      case TState::Preview:
      case TState::FileDialog:
      case TState::MenuExitWithPreview: {
        // The workshop's measurement deadlines: their date question, then the preview.
        Run(std::string(kShotMeasurement) + "n25");
        std::vector<std::string> shown = WaitForWindows(2);
        ASSERT_GE(shown.size(), 2u) << Err();
        Key(shown.back(), "Return");
        const std::string preview = WaitForNewWindow(shown);
        ASSERT_FALSE(preview.empty()) << Err();
        if (row.State == TState::FileDialog) {
          shown.push_back(preview);
          Click(254, 12, 1, preview);  // the save button
          ASSERT_FALSE(WaitForNewWindow(shown).empty()) << Err();
        }
        if (row.State == TState::MenuExitWithPreview) {
          // The preview off the frame's menu bar, then the menu's last item, the exit,
          // and Yes to its question.
          x_.Do("windowmove --sync " + preview + " 500 400");
          shown.push_back(preview);
          Click(45, 32);
          const std::string menu = WaitForNewWindow(shown);
          ASSERT_FALSE(menu.empty()) << Err();
          x_.Do("key --delay 50 Up Return");
          shown.push_back(menu);
          const std::string question = WaitForNewWindow(shown);
          ASSERT_FALSE(question.empty()) << Err();
          Key(question, "Return");
        }
        break;
      }
      case TState::NodeOpening: {
        const std::string frame = (Run(), WaitForFrame());
        ASSERT_FALSE(frame.empty()) << Err();
        Key(frame, "Down");
        std::this_thread::sleep_for(300ms);
        x_.Do("windowfocus --sync " + frame);
        x_.Do("key Right");
        std::this_thread::sleep_for(std::chrono::milliseconds(row.DelayMs));
        break;
      }
    }
  }

  TXServer x_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string before_, before_apart_;
  TZamerValues shot_before_{};
  instrument::TInstrument instrument_;
  std::unique_ptr<instrument::TTcpServer> tcp_;
};

TEST_P(SignalEndTest, EndsWithinSecondsSavingWithoutAsking) {
  const TRow& row = GetParam();
  ASSERT_FALSE(x_.Display().empty()) << "no X server";
  Drive(row);
  if (HasFatalFailure()) return;
  if (row.Signal != 0) {
    ASSERT_FALSE(Ended()) << "the program ended before it was signalled";
    ::kill(pid_, row.Signal);
    if (row.HupIgnored) {
      std::this_thread::sleep_for(1s);
      ASSERT_FALSE(Ended()) << "a SIGHUP set aside ended the program";
      ::kill(pid_, SIGTERM);
    }
  }
  if (row.State == TState::TwoSignals) {
    std::this_thread::sleep_for(5ms);
    ::kill(pid_, SIGINT);
  }
  // A few seconds, and the sanitizers' slowness; a hang waits forever.
  ASSERT_TRUE(WaitFor([&] { return Ended(); }, 20s)) << "the program did not end";
  const int status = *status_;
  EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  const std::string err = ReadWholeFile(dir_ / "stderr.txt").value_or("");
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_ / "Tarnel.dat"));
  const std::string ini = ReadWholeFile(dir_ / "Tarnel.ini").value_or("");
  EXPECT_NE(ini.find("SaveOnIdle=FALSE"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ConfirmOnExit=TRUE"), std::string::npos) << ini;

  // The plant file the start could not read back in its place, for the load.
  if (row.State == TState::StartQuestion) {
    const fs::path plant = dir_ / "ТЭЦ-2" / "p01.tpf";
    fs::remove(plant);
    fs::copy_file(fs::path(TARNEL_SAMPLE_BASE) / "ТЭЦ-2" / "p01.tpf", plant);
  }
  Start();
  if (row.State == TState::TypedValue) {
    // The view's close stores what it holds: the end stored it so.
    ASSERT_NE(ShotMeasurement(), nullptr);
    EXPECT_EQ(BaseSummary(ShotMeasurement()), before_apart_);
    TZamerValues expected = shot_before_;
    expected[0] = ExtendedToReal48(kTypedValue);
    EXPECT_EQ(ShotMeasurement()->GetValues(), expected);
  } else {
    EXPECT_EQ(BaseSummary(), before_);
  }
  if (row.State == TState::Transfer) {
    // The download the signal broke off left nothing behind in the work folder.
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "temp", ec))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

const TRow kRows[] = {
    {"Idle", TState::Idle, SIGTERM},
    {"IdleInt", TState::Idle, SIGINT},
    {"IdleHup", TState::Idle, SIGHUP},
    {"IdleHupSetAside", TState::Idle, SIGHUP, 0, true},
    {"StartQuestion", TState::StartQuestion, SIGTERM},
    {"StartQuestionHup", TState::StartQuestion, SIGHUP},
    {"DeleteQuestion", TState::DeleteQuestion, SIGTERM},
    {"RefusedValue", TState::RefusedValue, SIGTERM},
    {"TypedValue", TState::TypedValue, SIGTERM},
    {"ReadingWindow", TState::ReadingWindow, SIGTERM},
    {"ReadingWindowInt", TState::ReadingWindow, SIGINT},
    {"Transfer", TState::Transfer, SIGTERM},
    {"TreeMenu", TState::TreeMenu, SIGTERM},
    {"MainMenu", TState::MainMenu, SIGTERM},
    {"MainMenuInt", TState::MainMenu, SIGINT},
    {"Preview", TState::Preview, SIGTERM},
    {"FileDialog", TState::FileDialog, SIGTERM},
    {"NodeOpening0", TState::NodeOpening, SIGTERM, 0},
    {"NodeOpening40", TState::NodeOpening, SIGTERM, 40},
    {"NodeOpening80", TState::NodeOpening, SIGTERM, 80},
    {"NodeOpening130", TState::NodeOpening, SIGTERM, 130},
    {"NodeOpening180", TState::NodeOpening, SIGTERM, 180},
    {"TwoSignals", TState::TwoSignals, SIGTERM},
    {"MenuExitWithPreview", TState::MenuExitWithPreview, 0},
    {"TypedValueInt", TState::TypedValue, SIGINT},
};

INSTANTIATE_TEST_SUITE_P(States, SignalEndTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TRow>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace tarnel::test
