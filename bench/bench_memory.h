#pragma once
// Peak memory of a benchmark program: the process's maximum resident set size so far;
// and work timed in a fresh child process, for what a program pays the first time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <stdexcept>

namespace tarnel::bench {

inline double MaxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// What a run in a fresh process took: its seconds, the processor time of the whole
// child (user and system; a steadier figure on a busy machine) and its peak memory.
struct TChildRun {
  double Seconds = 0;
  double CpuSeconds = 0;
  double MaxRssMb = 0;
};

// Runs work once in a forked child: the child's first time through, with none of
// the parent's warm heap. The seconds come back through a pipe.
template <class F>
TChildRun RunInChild(F work) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool sent = ::write(fds[1], &s, sizeof s) == static_cast<ssize_t>(sizeof s);
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  TChildRun run;
  const bool got = child > 0 && ::read(fds[0], &run.Seconds, sizeof run.Seconds) == sizeof run.Seconds;
  ::close(fds[0]);
  int status = 0;
  rusage u{};
  if (!got || ::wait4(child, &status, 0, &u) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the child run failed");
  run.MaxRssMb = static_cast<double>(u.ru_maxrss) / 1024.0;
  run.CpuSeconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  return run;
}

// Seconds of one call, and the processor seconds of this process over it.
struct TTimes {
  double Seconds = 0;
  double CpuSeconds = 0;
  TTimes& operator+=(const TTimes& o) {
    Seconds += o.Seconds;
    CpuSeconds += o.CpuSeconds;
    return *this;
  }
};

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

template <class F>
TTimes TimeOf(F work) {
  const double c0 = ProcessCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), ProcessCpuSeconds() - c0};
}

}  // namespace tarnel::bench
