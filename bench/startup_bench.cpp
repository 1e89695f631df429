// The program's start, whole processes: from the spawn to the first time its event
// loop waits with the main window shown (a preloaded hook reports that moment and ends
// the process). Over an empty base against a minimal Qt Widgets program that opens a
// main window, hooked the same way; over generated bases of 50,000, 200,000 and 800,000
// measurements (2,000 machine units in 4 plants) against a fresh process that only
// reads each plant file once. Each program directory is made in a temporary folder
// with the built program, its Russian language library and its plot and print modules.
// QT_QPA_PLATFORM is offscreen unless set.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_floors.h"
#include "bench/bench_memory.h"
#include "tests/support/program_dir.h"
#include "tools/plantgen/plantgen.h"

extern char** environ;

namespace fs = std::filesystem;
using tarnel::bench::Median;
using tarnel::bench::Ratios;
using tarnel::bench::ReadInFreshProcess;
using tarnel::bench::RunInChild;
using tarnel::bench::TChildRun;
using tarnel::bench::TFileSet;
using tarnel::bench::TTimes;

namespace {

constexpr int kPlants = 4, kShops = 10, kMachinesPerShop = 50;
constexpr int kMachines = kPlants * kShops * kMachinesPerShop;

// A program directory: the program, its language library and tables, and a generated
// base of that many measurements (none: an empty base).
class TProgramDir {
 public:
  explicit TProgramDir(int measurements) {
    dir_ = fs::temp_directory_path() /
           ("tarnel_startup_bench_" + std::to_string(::getpid()) + "_" + std::to_string(measurements));
    fs::remove_all(dir_);
    tarnel::test::MakeProgramDir(dir_, {.Program = true, .Modules = true});
    if (measurements > 0) Generate(measurements);
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.is_directory() && e.path().filename() != "Russian")
        for (const auto& f : fs::recursive_directory_iterator(e.path()))
          if (f.is_regular_file()) files_.Add(f.path(), static_cast<std::size_t>(f.file_size()));
  }
  ~TProgramDir() { fs::remove_all(dir_); }
  fs::path Program() const { return dir_ / "tarnel"; }
  const TFileSet& Files() const { return files_; }

 private:
  void Generate(int measurements) {
    // In a child, so that the builder's memory stays out of this process.
    RunInChild([&] {
      tarnel::plantgen::WriteBase(
          tarnel::plantgen::SyntheticBase(kPlants, kShops, kMachinesPerShop, measurements / kMachines),
          dir_ / "Russian", dir_);
    });
  }

  fs::path dir_;
  TFileSet files_;
};

TProgramDir& Dir(int measurements) {
  static std::map<int, std::unique_ptr<TProgramDir>> dirs;
  auto& d = dirs[measurements];
  if (!d) d = std::make_unique<TProgramDir>(measurements);
  return *d;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One start of a program up to its first idle moment: the seconds from the spawn and
// the processor seconds of the process by then.
TChildRun StartToIdle(const fs::path& program) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (kv.rfind("LD_PRELOAD=", 0) != 0 && kv.rfind("TARNEL_FIRST_IDLE_FD=", 0) != 0) env.push_back(kv);
  }
  env.push_back(std::string("LD_PRELOAD=") + TARNEL_FIRST_IDLE);
  env.push_back("TARNEL_FIRST_IDLE_FD=" + std::to_string(fds[1]));
  if (!std::getenv("QT_QPA_PLATFORM")) env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (auto& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::string arg0 = program.string();
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const double t0 = Now();
  const int rc = posix_spawn(&pid, arg0.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw std::runtime_error("the program could not be started");
  }
  char line[128] = {};
  pollfd p{fds[0], POLLIN, 0};
  ssize_t n = 0;
  if (::poll(&p, 1, 300000) == 1) n = ::read(fds[0], line, sizeof line - 1);
  ::close(fds[0]);
  double at = 0, cpu = 0;
  const bool idle = n > 0 && std::sscanf(line, "%lf %lf", &at, &cpu) == 2;
  if (!idle) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!idle) throw std::runtime_error("the program did not reach its event loop: " + arg0);
  return {at - t0, cpu, 0};
}

// The program over an empty base against the minimal Qt program, in pairs, each
// pair in turn started the other way round. A start takes some 50 ms and shifts with
// the machine's load from one moment to the next, so the pairs are many, and the
// median of the pairs' own ratios stands beside the ratio of the sums.
void BM_StartOverAnEmptyBase(benchmark::State& state) {
  const TProgramDir& dir = Dir(0);
  TTimes work, floor;
  std::vector<double> wall_ratios, cpu_ratios;
  bool work_first = false;
  for (auto _ : state) {
    TChildRun w, f;
    if (work_first) {
      w = StartToIdle(dir.Program());
      f = StartToIdle(TARNEL_QT_FLOOR);
    } else {
      f = StartToIdle(TARNEL_QT_FLOOR);
      w = StartToIdle(dir.Program());
    }
    work_first = !work_first;
    state.SetIterationTime(w.Seconds);
    work += TTimes{w.Seconds, w.CpuSeconds};
    floor += TTimes{f.Seconds, f.CpuSeconds};
    wall_ratios.push_back(w.Seconds / f.Seconds);
    cpu_ratios.push_back(w.CpuSeconds / f.CpuSeconds);
  }
  Ratios(state, "qt_floor", work, floor);
  state.counters["median_x_qt_floor"] = Median(std::move(wall_ratios));
  state.counters["median_cpu_x_qt_floor"] = Median(std::move(cpu_ratios));
  state.counters["work_cpu_ms"] = work.CpuSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["qt_floor_cpu_ms"] = floor.CpuSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartOverAnEmptyBase)->UseManualTime()->Iterations(31)->Unit(benchmark::kMillisecond);

// The program over a generated base, in turn with a fresh process that only reads its
// plant files, from its spawn to its exit: into one buffer (plain_read) and holding
// every file (read_and_hold).
void BM_StartToFirstIdle(benchmark::State& state) {
  const TProgramDir& dir = Dir(static_cast<int>(state.range(0)));
  TTimes work, read, hold;
  std::vector<double> wall_ratios, cpu_ratios;
  for (auto _ : state) {
    const auto r = ReadInFreshProcess(TARNEL_READ_FLOOR, dir.Files(), false);
    const auto h = ReadInFreshProcess(TARNEL_READ_FLOOR, dir.Files(), true);
    const TChildRun w = StartToIdle(dir.Program());
    state.SetIterationTime(w.Seconds);
    work += TTimes{w.Seconds, w.CpuSeconds};
    read += TTimes{r.WholeSeconds, r.CpuSeconds};
    hold += TTimes{h.WholeSeconds, h.CpuSeconds};
    wall_ratios.push_back(w.Seconds / r.WholeSeconds);
    cpu_ratios.push_back(w.CpuSeconds / r.CpuSeconds);
  }
  Ratios(state, "plain_read", work, read);
  Ratios(state, "read_and_hold", work, hold);
  state.counters["median_x_plain_read"] = Median(std::move(wall_ratios));
  state.counters["median_cpu_x_plain_read"] = Median(std::move(cpu_ratios));
  state.counters["base_MB"] = static_cast<double>(dir.Files().Bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartToFirstIdle)
    ->Arg(50000)
    ->Arg(200000)
    ->Arg(800000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
