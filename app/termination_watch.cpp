#include "app/termination_watch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>

#include "workspace/program_state.h"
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
  sa.sa_flags = SA_RESTART;
  installed_ = ::sigaction(SIGTERM, &sa, &before_) == 0;
}

TTerminationWatch::~TTerminationWatch() {
  if (installed_) ::sigaction(SIGTERM, &before_, nullptr);
  if (!notifier_) return;
  delete notifier_;
  for (int& fd : g_pair) {
    ::close(fd);
    fd = -1;
  }
}

void EndProgramWithoutAsking(QObject* context, const std::function<TTarnelMainForm*()>& frame) {
  if (Closing) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* d = qobject_cast<QDialog*>(modal)) {
    d->reject();
  } else if (modal) {
    modal->close();
  }
  // A modal window's own loop, or the start's, returns first: the frame closes from
  // the main loop, where no command is half done.
  TTarnelMainForm* main = frame();
  if (modal || !main || !main->Child() || QThread::currentThread()->loopLevel() > 1) {
    QTimer::singleShot(20, context, [context, frame] { EndProgramWithoutAsking(context, frame); });
    return;
  }
  main->CloseWithoutAsking();
}

}  // namespace tarnel
