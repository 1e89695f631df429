#include "app/termination_watch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "workspace/windows/main_window.h"

namespace tarnel {
namespace {

// The pair of the one watch: the handler writes to [1], the loop reads [0].
int g_pair[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pair[1], &byte, 1);
  errno = saved;
}

// The frame from the start of its constructor on: the start's questions come before
// the composition root is told of it.
TTarnelMainForm* RunningFrame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TTarnelMainForm*>(w)) return f;
  return nullptr;
}

}  // namespace

TTerminationWatch::TTerminationWatch(std::function<void()> on_request, QObject* parent)
    : QObject(parent), on_request_(std::move(on_request)) {
  if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) return;
  notifier_ = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    bool signalled = false;
    while (::read(g_pair[0], bytes, sizeof bytes) > 0) signalled = true;
    if (signalled && on_request_) on_request_();
  });
  struct sigaction sa {};
  sa.sa_handler = &OnSignal;
  sigemptyset(&sa.sa_mask);
  for (const int s : kEndSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    // A signal the starter set aside (nohup) stays so.
    if (::sigaction(kEndSignals[i], nullptr, &before_[i]) != 0 || before_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(kEndSignals[i], &sa, nullptr) == 0;
  }
}

TTerminationWatch::~TTerminationWatch() {
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
    if (installed_[i]) ::sigaction(kEndSignals[i], &before_[i], nullptr);
  if (!notifier_) return;
  delete notifier_;
  for (int& fd : g_pair) {
    ::close(fd);
    fd = -1;
  }
}

void EndProgramAtOnce(TTarnelMainForm* frame, void (*end_process)(int)) {
  // A second signal during the end waits, blocked, for the process to go.
  sigset_t all;
  sigemptyset(&all);
  for (const int s : kEndSignals) sigaddset(&all, s);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &all, &before);
  static bool ending = false;
  if (ending) return;  // a loop the save let run saw the signal again
  ending = true;
  if (!frame) frame = RunningFrame();
  if (frame) frame->EndOnSignal();
  std::fflush(nullptr);
  end_process(0);
  // Only an end of the tests' returns.
  ending = false;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace tarnel
