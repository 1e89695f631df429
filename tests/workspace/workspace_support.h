#pragma once
// A program directory in a temporary folder with the Russian language library and a
// language directory over small reference tables; the program started on it with a
// scripted user interface, scripted query dialogs and recording report writers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/composition_root.h"
#include "plantdb/language_module.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/terminal_font.h"
#include "tests/support/desktop_path.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/program_fixture.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"
#include "workspace/program_state.h"
#include "workspace/windows/main_window.h"
#include "workspace/windows/tree_dialogs.h"
#include "workspace/windows/tree_window.h"

namespace tarnel::test {

namespace fs = std::filesystem;

class TScriptedTreeDialogs : public TTreeDialogs {
 public:
  bool QueryName(int mode, const std::string& initial, std::string& name) override {
    calls.push_back("name " + std::to_string(mode) + " " + initial);
    if (names.empty()) return false;
    name = names.front();
    names.pop_front();
    return true;
  }
  bool QueryDateRange(TDateValue& from, TDateValue& to) override {
    calls.push_back("range");
    if (!range_ok) return false;
    from = range_from;
    to = range_to;
    return true;
  }
  bool QueryDateLimit(bool measurements, const std::string& caption, TDateValue& limit) override {
    calls.push_back(std::string("limit ") + (measurements ? "zamers " : "remonts ") + caption);
    limit = date;
    return date_ok;
  }
  bool QueryStateDate(TDateValue& d) override {
    calls.push_back("state date");
    d = date;
    return date_ok;
  }
  void ShowRepairServices(TZavod&) override { calls.push_back("repair services"); }

  std::deque<std::string> names;  // one answer per name query; none: Cancel
  bool range_ok = true, date_ok = true;
  TDateValue range_from = 0, range_to = 0, date = 0;
  std::vector<std::string> calls;
};

// Runs the event loop until it has been idle (waiting) for the time.
inline void RunIdle(int ms = 30) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Long enough for a machine under heavy load; a working program is done in milliseconds.
inline constexpr int kWaitLimitMs = 30000;

// Checks done() every few milliseconds from whichever event loop runs (a modal
// dialog's too) and calls then() once it holds or the limit has passed.
inline void PollUntil(QTimer& poll, std::function<bool()> done, std::function<void()> then,
                      int limit_ms = kWaitLimitMs) {
  auto waited = std::make_shared<QElapsedTimer>();
  waited->start();
  QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, done, then, waited, limit_ms] {
    if (!done() && waited->elapsed() < limit_ms) return;
    poll.stop();
    then();
  });
  poll.start(5);
}

// Runs the event loop, idle moments included, until done() holds or the limit passes.
inline bool RunIdleUntil(const std::function<bool()>& done, int limit_ms = kWaitLimitMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  PollUntil(
      poll, done, [&loop] { loop.quit(); }, limit_ms);
  loop.exec();
  return done();
}

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qApp) app_ = std::make_unique<QApplication>(argc_, argv_);
    fs::create_symlink(fs::path(TARNEL_PROGRAM_DIR) / "Russian.so", dir_ / "Russian.so");
    fs::create_directories(dir_ / "Russian");
    fs::copy_file(fs::path(TARNEL_PROGRAM_DIR) / "Russian" / "Tarnel.html", dir_ / "Russian" / "Tarnel.html");
    WriteSmallTables(dir_ / "Russian");
    ProgramDir = dir_.string();
    ResetProgramState();
    LastToggleTick = 0;
    services_ = InstallProgramServices(false);
    // The program's wiring with the user's answers to messages scripted.
    UiHost() = &host_;
  }
  void TearDown() override {
    EndProgram(services_, main_);
    KeepTreeSorted = true;
    desktop_.reset();
    if (own_documents_) {
      unsetenv("XDG_CONFIG_HOME");
      for (const auto& [v, was] : saved_env_) setenv(v.c_str(), was.c_str(), 1);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The program's Word reports go to a documents folder of the test's own, not the
  // user's, with an opener on the PATH that offscreen launches nothing: each report
  // counts as handed to its program whatever the machine has installed.
  void UseOwnDocumentsFolder() {
    desktop_.emplace(dir_, true);
    if (const char* was = std::getenv("XDG_CONFIG_HOME")) saved_env_.emplace_back("XDG_CONFIG_HOME", was);
    fs::create_directories(dir_ / ".config");
    WriteFile(dir_ / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (dir_ / "Documents").string() + "\"\n");
    setenv("XDG_CONFIG_HOME", (dir_ / ".config").c_str(), 1);
    own_documents_ = true;
  }
  // The Word documents the program wrote there.
  std::vector<fs::path> WordDocuments() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "Documents", ec))
      if (e.path().extension() == ".docx") out.push_back(e.path());
    return out;
  }

  // The frame and the tree window, as the program entry makes them.
  void Start() {
    main_ = std::make_unique<TTarnelMainForm>();
    services_->SetMainWindow(main_.get());
    ASSERT_TRUE(Started);
    ASSERT_TRUE(main_->CreateTreeWindow(&dialogs_));
    main_->FreeSplash();
    main_->EnableWindow(true);
    main_->show();
  }
  // The save of every modified plant as a file store would do it: the names of the
  // plants written, in order; a failure while fail_saves is above zero.
  void StubSaves() {
    main_->SetSaveAll([this] {
      ++save_calls_;
      if (fail_saves_ > 0) {
        --fail_saves_;
        return false;
      }
      for (int i = 0; i < GlobalBase->ZavodCount(); ++i) {
        TZavod* z = GlobalBase->GetZavod(i);
        if (!z->Modified()) continue;
        saved_.push_back(z->GetName());
        z->SetModified(false);
      }
      return true;
    });
  }
  TChild* Child() const { return main_->Child(); }
  TTreeNode* Root() const { return GlobalBase->GetRootNode(); }
  void Select(TTreeObject* o) {
    ASSERT_NE(o->GetNode(), nullptr);
    o->GetNode()->Select();
  }
  // A plant with a workshop "Shop" holding a machine with the measurements and repairs
  // given by date, every node built.
  TAgregat* MakeMachine(const std::string& plant, const std::vector<std::string>& zamers,
                        const std::vector<std::string>& remonts) {
    Root()->Select();
    dialogs_.names = {plant};
    Child()->AddZavod(nullptr);
    TZavod* z = nullptr;
    for (int i = 0; i < GlobalBase->ZavodCount(); ++i)
      if (GlobalBase->GetZavod(i)->GetName() == plant) z = GlobalBase->GetZavod(i);
    EXPECT_NE(z, nullptr);
    z->BuildChildren();
    EXPECT_TRUE(z->NewZeh("Shop"));
    TZeh* zeh = z->FindZeh("Shop");
    zeh->BuildChildren();
    TMachineDialogs* installed = MachineDialogs();
    MachineDialogs() = &machine_dialogs_;
    machine_dialogs_.add_data = Passport("Pump", "P-1");
    zeh->NewAgregat();
    MachineDialogs() = installed;
    TAgregat* a = zeh->GetAgregat(zeh->AgregatCount() - 1);
    a->BuildChildren();
    for (const auto& d : zamers) {
      auto m = Zamer(a, d, 1.0);
      EXPECT_TRUE(a->AddZamer(m));
    }
    for (const auto& d : remonts) a->AddRemont(Remont(a, d));
    z->SetModified(false);
    return a;
  }
  static TPassportData Passport(const std::string& name, const std::string& tech) { return SamplePassport(name, tech); }

  int argc_ = 1;
  char arg0_[8] = "tarnel";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<TProgramWiring> services_;
  tarnel::test::TTempDir dir_{"tarnel_ws"};
  std::vector<std::pair<std::string, std::string>> saved_env_;
  bool own_documents_ = false;
  std::optional<TDesktopPath> desktop_;
  TScriptedHost host_;
  TScriptedTreeDialogs dialogs_;
  TScriptedDialogs machine_dialogs_;
  std::unique_ptr<TTarnelMainForm> main_;
  int save_calls_ = 0;
  int fail_saves_ = 0;
  std::vector<std::string> saved_;
};

}  // namespace tarnel::test
