// Preloaded into a Qt Widgets program (LD_PRELOAD) by the start-up benchmark: the first
// time the program's event loop is about to wait with a main window shown, the
// monotonic clock and the process's processor seconds so far go to the descriptor
// named by TARNEL_FIRST_IDLE_FD, and the process ends there.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool MainWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QMainWindow*>(w)) return true;
  return false;
}

void AtIdle() {
  if (!MainWindowShown()) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                     static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  const char* fd = std::getenv("TARNEL_FIRST_IDLE_FD");
  if (fd) dprintf(std::atoi(fd), "%lld.%09ld %.6f\n", static_cast<long long>(now.tv_sec), now.tv_nsec, cpu);
  ::_exit(0);
}

void Watch() {
  if (auto* d = QAbstractEventDispatcher::instance()) {
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, &AtIdle);
    return;
  }
  QTimer::singleShot(0, &Watch);
}

__attribute__((constructor)) void Register() { qAddPreRoutine(&Watch); }

}  // namespace
