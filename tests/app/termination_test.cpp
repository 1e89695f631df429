// A SIGTERM, as a shutdown or a logout sends it: the program ends as its own exit
// does, saving what the idle save has not written, and asks nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/composition_root.h"
#include "plantdb/global_base.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/message_dialog.h"
#include "plantdb/zavod.h"
#include "platform/files/file_io.h"
#include "tests/support/program_dir.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"
#include "workspace/program_state.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// Runs an event loop, as the program's main loop runs, until done() holds or 60 s pass.
bool RunLoopUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || waited.elapsed() > 60000) loop.quit();
  });
  poll.start(10);
  loop.exec();
  return done();
}

// Notes the close event of the object it filters.
class TCloseSeen : public QObject {
 public:
  bool Seen = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Close) Seen = true;
    return false;
  }
};

class TerminationTest : public TProgramTest {
 protected:
  TerminationTest() : TProgramTest("tarnel_term_") {}

  // A workshop added and not yet written, then a SIGTERM, with a question of the
  // program's open or not: the frame closes without a question of its own, the
  // question open is answered as its Cancel, and the next start finds the workshop.
  void EndBySignal(bool question_open) {
    Start();
    auto* services = dynamic_cast<TProgramServices*>(services_.get());
    ASSERT_NE(services, nullptr);
    services->WatchTermination();
    ASSERT_TRUE(ConfirmOnExit);
    // The idle save writes nothing here: what is on disk after, the close wrote.
    TCloseSeen close_seen;
    main_->installEventFilter(&close_seen);
    main_->SetSaveAll([&close_seen] { return close_seen.Seen ? GlobalBase->SaveAll(false) : true; });
    ASSERT_GT(GlobalBase->ZavodCount(), 0);
    TZavod* z = GlobalBase->GetZavod(0);
    const std::string plant = z->GetName();
    ASSERT_TRUE(z->NewZeh("Hall 9"));

    std::set<QWidget*> modals;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) modals.insert(w);
    });
    watch.start(5);
    std::optional<std::int32_t> answer;
    if (question_open)
      QTimer::singleShot(0, main_.get(), [&] {
        answer = LangMessageDlg("Keep the hall?", mtConfirmation, mbYes | mbNo | mbCancel, 0);
      });
    QTimer::singleShot(question_open ? 300 : 0, [] { ::raise(SIGTERM); });
    ASSERT_TRUE(RunLoopUntil([&] { return Closing && !main_->isVisible(); }));
    watch.stop();
    EXPECT_EQ(modals.size(), question_open ? 1u : 0u);
    if (question_open) {
      EXPECT_EQ(answer, std::optional<std::int32_t>(mrCancel));
    }

    // The frame's end: the lock goes, the switches are written.
    main_.reset();
    services_.reset();
    EXPECT_FALSE(fs::exists(dir_ / "Tarnel.dat"));
    EXPECT_NE(ReadWholeFile(dir_ / "Tarnel.ini").value_or("").find("ConfirmOnExit=TRUE"), std::string::npos);
    ResetProgramState();
    Start();
    ASSERT_NE(GlobalBase->FindZavod(plant), nullptr);
    EXPECT_NE(GlobalBase->FindZavod(plant)->FindZeh("Hall 9"), nullptr);
  }
};

TEST_F(TerminationTest, ASigtermEndsTheProgramAsItsExitDoesSavingWithoutAsking) { EndBySignal(false); }

TEST_F(TerminationTest, ASigtermDuringAQuestionCancelsItAndThenEndsTheProgram) { EndBySignal(true); }

// The built program on a program directory of its own, sent a SIGTERM once started:
// it exits by itself, as after its own exit, not killed by the signal.
TEST(TerminationProgramTest, TheBuiltProgramEndsOnASigtermAsOnItsExit) {
  TTempDir dir("tarnel_termrun_");
  MakeProgramDir(dir, {.Program = true, .Plants = TARNEL_SAMPLE_BASE});
  // Made before the fork: the child only changes its directory and runs the program.
  std::vector<std::string> env_text = {"QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("QT_QPA_PLATFORM=")) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string program = (dir / "tarnel").string();
  char arg0[] = "tarnel";
  char* argv[] = {arg0, nullptr};
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv, env.data());
    ::_exit(127);
  }
  // Started: its lock is taken, and with it the signal is watched.
  using namespace std::chrono_literals;
  const auto limit = std::chrono::steady_clock::now() + 120s;
  int status = 0;
  bool ended = false;
  while (!fs::exists(dir / "Tarnel.dat") && std::chrono::steady_clock::now() < limit) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(ended) << "the program ended before it was signalled";
  ASSERT_TRUE(fs::exists(dir / "Tarnel.dat"));
  ::kill(pid, SIGTERM);
  while (std::chrono::steady_clock::now() < limit) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_FALSE(fs::exists(dir / "Tarnel.dat"));
  EXPECT_NE(ReadWholeFile(dir / "Tarnel.ini").value_or("").find("ConfirmOnExit=TRUE"), std::string::npos);
}

}  // namespace
}  // namespace tarnel::test
