// A SIGTERM (a shutdown, a logout), SIGINT or SIGHUP: the program ends at once, saving
// what the idle save has not written, and asks nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/composition_root.h"
#include "plantdb/global_base.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/message_dialog.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "platform/files/file_io.h"
#include "tests/support/program_dir.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"
#include "workspace/program_state.h"
#include "workspace/tree_nodes.h"
#include "workspace/windows/main_window.h"
#include "workspace/windows/tree_window.h"
#include "workspace/windows/zamer_window.h"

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

// What the end left when it came to end the process; the tests' end of the process
// notes it and lets the case go on.
struct TEndSeen {
  bool Ended = false;
  int Code = -1;
  bool LockGone = false;
  std::string Ini;
  bool ModalOpen = false;
};
TEndSeen g_end;
fs::path g_end_dir;

void NoteEnd(int code) {
  g_end.Ended = true;
  g_end.Code = code;
  g_end.LockGone = !fs::exists(g_end_dir / "Tarnel.dat");
  g_end.Ini = ReadWholeFile(g_end_dir / "Tarnel.ini").value_or("");
  QWidget* modal = QApplication::activeModalWidget();
  g_end.ModalOpen = modal != nullptr;
  // Only so that the case can unwind: the program's end never returns here.
  if (auto* d = qobject_cast<QDialog*>(modal)) QTimer::singleShot(0, d, &QDialog::reject);
}

class TerminationTest : public TProgramTest {
 protected:
  TerminationTest() : TProgramTest("tarnel_term_") {}

  // A workshop added and not yet written, then a signal, with a question of the
  // program's open or not: the end saves, writes Tarnel.ini and drops the lock from
  // the loop turn that sees the signal, before any question is answered or window
  // closed, and the next start finds the workshop.
  void EndBySignal(int signal, bool question_open, const std::string& hall) {
    Start();
    auto* services = dynamic_cast<TProgramServices*>(services_.get());
    ASSERT_NE(services, nullptr);
    g_end = {};
    g_end_dir = dir_.Path();
    // Read by the start: what is there after, the end wrote.
    fs::remove(dir_ / "Tarnel.ini");
    services->WatchTermination(&NoteEnd);
    ASSERT_TRUE(ConfirmOnExit);
    // The idle save writes nothing here: what is on disk after, the end wrote.
    main_->SetSaveAll([] { return Closing ? GlobalBase->SaveAll(false) : true; });
    ASSERT_GT(GlobalBase->ZavodCount(), 0);
    TZavod* z = GlobalBase->GetZavod(0);
    const std::string plant = z->GetName();
    ASSERT_TRUE(z->NewZeh(hall));

    std::optional<std::int32_t> answer;
    if (question_open)
      QTimer::singleShot(0, main_.get(), [&] {
        answer = LangMessageDlg("Keep the hall?", mtConfirmation, mbYes | mbNo | mbCancel, 0);
      });
    QTimer::singleShot(question_open ? 300 : 0, [signal] { ::raise(signal); });
    ASSERT_TRUE(RunLoopUntil([&] { return g_end.Ended && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(g_end.Code, 0);
    EXPECT_EQ(g_end.ModalOpen, question_open);
    EXPECT_TRUE(g_end.LockGone);
    EXPECT_NE(g_end.Ini.find("ConfirmOnExit=TRUE"), std::string::npos);
    EXPECT_NE(g_end.Ini.find("[Child]"), std::string::npos);

    main_.reset();
    services_.reset();
    ResetProgramState();
    Start();
    ASSERT_NE(GlobalBase->FindZavod(plant), nullptr);
    EXPECT_NE(GlobalBase->FindZavod(plant)->FindZeh(hall), nullptr);
  }
};

TEST_F(TerminationTest, ASignalEndsTheProgramFromTheLoopTurnThatSeesItSavingWithoutAsking) {
  int hall = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    for (const bool question_open : {false, true}) {
      SCOPED_TRACE(testing::Message() << "signal " << signal << (question_open ? ", a question open" : ""));
      EndBySignal(signal, question_open, "Hall " + std::to_string(++hall));
      EndProgram(services_, main_);
      if (HasFatalFailure()) return;
    }
}

// A measurement view open with values typed, one of them no number: the end stores the
// view as its close would, with the field it would refuse left as it was and no box.
TEST_F(TerminationTest, TheEndStoresAnOpenMeasurementViewAsItsCloseWould) {
  Start();
  auto* services = dynamic_cast<TProgramServices*>(services_.get());
  ASSERT_NE(services, nullptr);
  g_end = {};
  g_end_dir = dir_.Path();
  services->WatchTermination(&NoteEnd);
  // The idle save writes nothing here: what is on disk after, the end wrote.
  main_->SetSaveAll([] { return Closing ? GlobalBase->SaveAll(false) : true; });
  const TMeasurementPlace place = FindMeasurement(*GlobalBase, "001", "20240115");
  ASSERT_NE(place.Zamer, nullptr);
  const TZamerValues before = place.Zamer->GetValues();
  const std::string comment = place.Zamer->GetComment();
  bool typed = false, box = false;
  QTimer::singleShot(0, main_.get(), [&] {
    for (TTreeObject* o : {static_cast<TTreeObject*>(place.Zavod), static_cast<TTreeObject*>(place.Zeh),
                           static_cast<TTreeObject*>(place.Agregat)})
      if (o->GetNode() && !o->GetNode()->Expanded()) main_->Child()->ToggleTreeNode(o->GetNode(), true);
    place.Zamer->GetNode()->Select();
    main_->Child()->RunItem(isZamer, "n42");
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* view = dynamic_cast<TZamerForm*>(modal);
    if (typed) {
      // A box over the view: answered, and the view let close, so that the case ends.
      if (modal && !view) {
        box = true;
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      } else if (view && box && g_end.Ended) {
        view->ValueEdit(1)->selectAll();
        QTest::keyClick(view->ValueEdit(1), Qt::Key_Backspace);
        view->reject();
      }
      return;
    }
    if (!view) return;
    typed = true;
    for (const auto& [edit, text] : {std::pair{view->ValueEdit(0), "7.5"}, std::pair{view->ValueEdit(1), "abc"},
                                     std::pair{view->CommentEdit(), "typed"}}) {
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    ::raise(SIGTERM);
  });
  poll.start(10);
  ASSERT_TRUE(RunLoopUntil([&] { return g_end.Ended && !QApplication::activeModalWidget(); }));
  poll.stop();
  EXPECT_TRUE(g_end.ModalOpen);
  EXPECT_FALSE(box);

  main_.reset();
  services_.reset();
  ResetProgramState();
  Start();
  const TMeasurementPlace after = FindMeasurement(*GlobalBase, "001", "20240115");
  ASSERT_NE(after.Zamer, nullptr);
  const TZamerValues values = after.Zamer->GetValues();
  EXPECT_EQ(Real48ToExtended(values[0]), Real48ToExtended(ExtendedToReal48(7.5)));
  EXPECT_EQ(values[1], before[1]);
  for (std::size_t i = 2; i < values.size(); ++i) EXPECT_EQ(values[i], before[i]) << i;
  EXPECT_NE(after.Zamer->GetComment(), comment);
  EXPECT_EQ(TrimToWidth(after.Zamer->GetComment(), 0), "typed");
}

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
