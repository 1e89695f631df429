// The batch mode over generated bases: every kind writes one file per measurement
// (kind 6 one per machine unit) into a fresh output tree, side by side with three floors
// in the same run, each into a fresh tree of its own like the one the batch made (the
// same folders made, files of the same sizes). The trees are kept until the program
// ends:
// - the plain write: each file written with one write and one fsync, each folder that
//   holds files synced once at the end;
// - the plain replace: each file written to a temporary beside it, synced and renamed
//   over its name one after the other, as the batch must so that a report is whole,
//   old or absent after a crash; each folder synced once at the end;
// - the grouped replace: the same safe replace with its calls grouped a chunk of 256
//   files at a time, as the batch groups them: the chunk's temporaries written, their
//   writeback started together, each synced and closed, each renamed, then the chunk's
//   folders synced. The batch is measured against this floor.
// Every report is synced, so the disk's sync time sets the pace, and it swings from
// minute to minute on a shared disk: many short paired iterations, with the median of
// their ratios printed beside the ratio of the sums. Kinds 7, 1 and 2 run over a base
// of 1,000 measurements (1 plant, 50 machine units), kind 6, which writes one file a
// machine unit, over a base of 1,000 machine units (2 plants, 2,000 measurements), so
// that it writes as many files; over a large base (4 plants, 200,000 measurements or
// the number TARNEL_BENCH_LARGE_BATCH gives) only when that is set. The whole program
// runs kind 2 over the small base too, against a fresh process's plain read of the base
// and the grouped replace of the same files. Peak memory is the process's maximum resident set
// size so far (getrusage), reported as a counter, with the processor time per report
// file (all of it and the user part, without the kernel's file work).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_floors.h"
#include "bench/bench_memory.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "reports/batch/batch_mode.h"
#include "tests/support/program_dir.h"
#include "tools/plantgen/plantgen.h"

namespace fs = std::filesystem;
using namespace tarnel;
using tarnel::bench::MaxRssMb;
using tarnel::bench::TimeOf;

namespace {

constexpr int kShops = 10, kMachinesPerShop = 50, kZamersPerMachine = 100;
constexpr int kPlants = 4, kSmallZamersPerMachine = 20;
// The base of many machine units for kind 6: 1,000 machine units (a plant holds up to
// 999), with two measurements each.
constexpr int kUnitPlants = 2, kUnitZamersPerMachine = 2;

// The Russian library, loaded once from the first program directory; it goes after
// every base made after it.
void Language(const fs::path& dir) {
  struct TLanguage {
    explicit TLanguage(const fs::path& d) {
      if (!LoadLanguage(d, "Russian.dll")) throw std::runtime_error("the language library did not load");
    }
    ~TLanguage() { ReleaseLanguageModule(); }
  };
  static TLanguage language(dir);
}

// A program directory with the Russian library and a generated base, loaded. The
// language library is loaded once for all bases; the one benchmarked is made the
// global base.
class TBenchProgram {
 public:
  TBenchProgram(int plants, int shops, int zamers) : measurements_(plants * shops * kMachinesPerShop * zamers) {
    dir_ =
        fs::temp_directory_path() / ("tarnel_batch_bench_" + std::to_string(::getpid()) + "_" + std::to_string(plants) +
                                     "_" + std::to_string(shops) + "_" + std::to_string(zamers));
    fs::remove_all(dir_);
    // The program too, for the runs of the whole program.
    tarnel::test::MakeProgramDir(dir_, {.Program = true});
    // Generated in a child process, so that the builder's memory does not count.
    tarnel::bench::RunInChild([&] {
      plantgen::WriteBase(plantgen::SyntheticBase(plants, shops, kMachinesPerShop, zamers), dir_ / "Russian", dir_);
    });
    ProgramDir = dir_.string();
    Language(dir_);
    base_ = std::make_unique<TGlobalBase>(dir_.string(), nullptr);
    GlobalBase = base_.get();
    base_->LoadZavods();
  }
  ~TBenchProgram() {
    if (GlobalBase == base_.get()) GlobalBase = nullptr;
    base_.reset();
    fs::remove_all(dir_);
  }
  // Makes this base the program's.
  void Use() {
    ProgramDir = dir_.string();
    GlobalBase = base_.get();
  }
  fs::path Out() const { return dir_ / "out"; }
  fs::path Dir() const { return dir_; }
  int Measurements() const { return measurements_; }

 private:
  int measurements_;
  fs::path dir_;
  std::unique_ptr<TGlobalBase> base_;
};

// The measurements of the large base: TARNEL_BENCH_LARGE_BATCH as a number (50000
// say), or 200,000 when it is set otherwise.
int LargeMeasurements() {
  const char* large = std::getenv("TARNEL_BENCH_LARGE_BATCH");
  const int n = large ? std::atoi(large) : 0;
  return n > 0 ? n : kPlants * kShops * kMachinesPerShop * kZamersPerMachine;
}

TBenchProgram& Program() {
  static TBenchProgram program(kPlants, kShops,
                               std::max(1, LargeMeasurements() / (kPlants * kShops * kMachinesPerShop)));
  return program;
}

TBenchProgram& SmallProgram() {
  static TBenchProgram program(1, 1, kSmallZamersPerMachine);
  return program;
}

TBenchProgram& UnitsProgram() {
  static TBenchProgram program(kUnitPlants, kShops, kUnitZamersPerMachine);
  return program;
}

// The bases by the benchmark's second argument.
enum : int { kSmallBase = 0, kUnitsBase = 1, kLargeBase = 2 };

TBenchProgram& ProgramOf(int base) {
  return base == kUnitsBase ? UnitsProgram() : base == kLargeBase ? Program() : SmallProgram();
}

double UserCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

// The output tree as the batch left it: its folders (parents first) and files.
struct TOutputTree {
  std::vector<fs::path> Dirs;
  tarnel::bench::TFileSet Files;
};

TOutputTree ListTree(const fs::path& root) {
  TOutputTree t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::path rel = e.path().lexically_relative(root);
    if (e.is_directory())
      t.Dirs.push_back(rel);
    else if (e.is_regular_file())
      t.Files.Add(rel, static_cast<std::size_t>(e.file_size()));
  }
  return t;
}

// A file written to a temporary beside it, synced, closed and renamed over its name.
bool ReplaceAndSync(const fs::path& path, const char* data, std::size_t size) {
  const fs::path tmp = path.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

// The grouped floor: a chunk's temporaries written and left open, their writeback
// started together, each synced and closed, each renamed over its name, and then the
// chunk's folders synced.
constexpr std::size_t kChunkFiles = 256;

void GroupedReplace(const TOutputTree& tree, const fs::path& to, const std::string& bytes) {
  for (const fs::path& d : tree.Dirs)
    if (::mkdir((to / d).c_str(), 0777) != 0 && errno != EEXIST) throw std::runtime_error("a folder cannot be made");
  const std::size_t n = tree.Files.Paths.size();
  std::vector<int> fds;
  std::vector<std::string> paths, folders;
  for (std::size_t first = 0; first < n; first += kChunkFiles) {
    const std::size_t end = std::min(n, first + kChunkFiles);
    fds.clear();
    paths.clear();
    folders.clear();
    for (std::size_t i = first; i < end; ++i) {
      paths.push_back((to / tree.Files.Paths[i]).string());
      const std::string tmp = paths.back() + ".tmp";
      const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      const std::size_t size = tree.Files.Sizes[i];
      if (fd < 0 || ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
        throw std::runtime_error("a file cannot be written");
      fds.push_back(fd);
    }
    for (const int fd : fds) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (const int fd : fds)
      if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("a file cannot be synced");
    for (const std::string& p : paths) {
      if (::rename((p + ".tmp").c_str(), p.c_str()) != 0) throw std::runtime_error("a file cannot be renamed");
      std::string dir = fs::path(p).parent_path().string();
      if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(std::move(dir));
    }
    for (const std::string& f : folders)
      if (!tarnel::bench::SyncDir(f)) throw std::runtime_error("a folder cannot be synced");
  }
}

// The plain floors: the same folders made and files of the same sizes written into a
// fresh tree, each file by write(path, bytes, size), and each folder that holds files
// synced once, at the end.
template <class TWrite>
void FloorWrite(const TOutputTree& tree, const fs::path& to, const std::string& bytes, TWrite write) {
  for (const fs::path& d : tree.Dirs)
    if (::mkdir((to / d).c_str(), 0777) != 0 && errno != EEXIST) throw std::runtime_error("a folder cannot be made");
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < tree.Files.Paths.size(); ++i) {
    const fs::path file = to / tree.Files.Paths[i];
    if (!write(file, bytes.data(), tree.Files.Sizes[i])) throw std::runtime_error("a file cannot be written");
    if (folders.empty() || folders.back() != file.parent_path()) folders.push_back(file.parent_path());
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const fs::path& f : folders)
    if (!tarnel::bench::SyncDir(f)) throw std::runtime_error("a folder cannot be synced");
}

void BM_BatchKind(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  TBenchProgram& program = ProgramOf(static_cast<int>(state.range(1)));
  program.Use();
  // Every run writes a fresh tree of its own, and the trees stay until the program
  // ends (those of the large base, which fill the disk, until the benchmark ends): a
  // tree removed just before a run leaves its inodes recently freed, and ext4 without
  // a journal steps over those one by one on every allocation, so a run after a
  // removal, here or in the benchmark before, would pay for it and the others not.
  const bool large = state.range(1) == kLargeBase;
  const fs::path runs = program.Out() / ("kind" + std::to_string(kind));
  fs::remove_all(runs);
  fs::create_directories(runs);
  int run_number = 0;
  auto fresh_tree = [&] {
    const fs::path t = runs / std::to_string(run_number++);
    fs::create_directories(t);  // as the output folder is made before the batch
    return t;
  };
  std::uintmax_t files = 0, bytes_written = 0;
  tarnel::bench::TTimes batch, plain, replace, grouped;
  // Each iteration's seconds of the batch and the three floors, for the median ratios.
  std::vector<std::array<double, 4>> rounds;
  std::array<double, 4> seconds{};
  double user = 0;
  TOutputTree tree;
  auto floor = [&](tarnel::bench::TTimes& times, int step, auto write) {
    const std::string bytes(tree.Files.Largest, 'x');
    const fs::path copy = fresh_tree();
    const tarnel::bench::TTimes t = TimeOf([&] { FloorWrite(tree, copy, bytes, write); });
    times += t;
    seconds[static_cast<std::size_t>(step)] = t.Seconds;
  };
  // Each iteration runs the batch and the floors, in turn each of the four first, so
  // that a disk whose syncs speed up or slow down meanwhile weighs on all alike. One
  // batch run untimed before them gives the floors their tree, and the timed batch
  // runs find the base in memory as the floors find their bytes.
  auto run_batch = [&]() -> bool {
    const fs::path out = fresh_tree();
    state.ResumeTiming();
    bool written = false;
    const double user0 = UserCpuSeconds();
    const tarnel::bench::TTimes t = TimeOf([&] { written = WriteBatchReports(out.string() + "/", "", "", kind); });
    user += UserCpuSeconds() - user0;
    batch += t;
    seconds[0] = t.Seconds;
    state.PauseTiming();
    tree = ListTree(out);
    files = tree.Files.Paths.size();
    bytes_written = tree.Files.Bytes;
    return written;
  };
  {
    const fs::path out = fresh_tree();
    WriteBatchReports(out.string() + "/", "", "", kind);
    tree = ListTree(out);
  }
  int round = 0;
  bool written = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::array<int, 4> order = {0, 1, 2, 3};
    std::rotate(order.begin(), order.begin() + (4 - round++ % 4) % 4, order.end());
    for (int step : order) {
      if (step == 0) {
        written = run_batch() && written;
      } else if (step == 1) {
        floor(plain, step, tarnel::bench::WriteAndSync);
      } else if (step == 2) {
        floor(replace, step, ReplaceAndSync);
      } else {
        const std::string bytes(tree.Files.Largest, 'x');
        const fs::path copy = fresh_tree();
        const tarnel::bench::TTimes t = TimeOf([&] { GroupedReplace(tree, copy, bytes); });
        grouped += t;
        seconds[3] = t.Seconds;
      }
    }
    rounds.push_back(seconds);
    state.ResumeTiming();
    if (!written) {
      state.SkipWithError("a report could not be written");
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["files"] = static_cast<double>(files);
  state.counters["MB_written"] = static_cast<double>(bytes_written) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
  tarnel::bench::Ratios(state, "plain_write", batch, plain);
  state.counters["replace_ms"] = replace.Seconds * 1e3 / n;
  state.counters["x_replace"] = batch.Seconds / replace.Seconds;
  state.counters["cpu_x_replace"] = batch.CpuSeconds / replace.CpuSeconds;
  state.counters["grouped_ms"] = grouped.Seconds * 1e3 / n;
  state.counters["x_grouped"] = batch.Seconds / grouped.Seconds;
  // The median of the iterations' own ratios: a sync stall in one run weighs less.
  auto median_ratio = [&](std::size_t floor_step) {
    std::vector<double> r;
    for (const auto& x : rounds) r.push_back(x[0] / x[floor_step]);
    if (r.empty()) return 0.0;
    std::sort(r.begin(), r.end());
    return r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2;
  };
  state.counters["median_x_plain_write"] = median_ratio(1);
  state.counters["median_x_replace"] = median_ratio(2);
  state.counters["median_x_grouped"] = median_ratio(3);
  state.counters["work_cpu_ms"] = batch.CpuSeconds * 1e3 / n;
  state.counters["plain_write_cpu_ms"] = plain.CpuSeconds * 1e3 / n;
  state.counters["replace_cpu_ms"] = replace.CpuSeconds * 1e3 / n;
  const double reports = n * static_cast<double>(std::max<std::uintmax_t>(files, 1));
  state.counters["measurements"] = program.Measurements();
  state.counters["cpu_us_per_file"] = batch.CpuSeconds * 1e6 / reports;
  state.counters["user_us_per_file"] = user * 1e6 / reports;
  if (large) fs::remove_all(runs);
}

// Three iterations of each order.
constexpr int kIterations = 12;
BENCHMARK(BM_BatchKind)
    ->ArgNames({"kind", "base"})
    ->Args({7, kSmallBase})
    ->Args({6, kUnitsBase})
    ->Args({1, kSmallBase})
    ->Args({2, kSmallBase})
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

// The plant files of a program directory: what its start reads.
tarnel::bench::TFileSet PlantFilesOf(const fs::path& dir) {
  tarnel::bench::TFileSet files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_directory() && e.path().filename() != "Russian" && e.path().filename() != "out")
      for (const auto& f : fs::recursive_directory_iterator(e.path()))
        if (f.is_regular_file()) files.Add(f.path(), static_cast<std::size_t>(f.file_size()));
  return files;
}

// The whole program run for one kind without a display, from its spawn to its exit:
// its start, the load of the base, the reports and its end. Beside it, in the same
// iteration, its floor: a fresh process that reads the base's files through one
// buffer (bench/read_floor.cpp, spawn to exit), and the same tree written by the
// grouped replace, the floor the batch's writes stand against (a plain write with an
// fsync a file is slower than the grouped syncs).
void BM_BatchProgram(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  TBenchProgram& program = ProgramOf(kSmallBase);
  const tarnel::bench::TFileSet base = PlantFilesOf(program.Dir());
  const fs::path runs = program.Out() / ("program" + std::to_string(kind));
  fs::remove_all(runs);
  fs::create_directories(runs);
  int run_number = 0;
  auto fresh_tree = [&] {
    const fs::path t = runs / std::to_string(run_number++);
    fs::create_directories(t);
    return t;
  };
  const std::string tarnel_path = (program.Dir() / "tarnel").string();
  auto run_program = [&](const fs::path& out) {
    std::vector<std::string> args = {tarnel_path, "-P:" + out.string() + "/", "-R:" + std::to_string(kind)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      if (kv.rfind("DISPLAY=", 0) != 0 && kv.rfind("WAYLAND_DISPLAY=", 0) != 0 && kv.rfind("QT_QPA_PLATFORM=", 0) != 0)
        env.push_back(kv);
    }
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, tarnel_path.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage u{};
    if (rc != 0 || ::wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("the batch run failed");
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  TOutputTree tree;
  {
    const fs::path out = fresh_tree();
    run_program(out);
    tree = ListTree(out);
  }
  const std::string bytes(tree.Files.Largest, 'x');
  tarnel::bench::TTimes work, floor;
  std::vector<double> ratios;
  bool work_first = false;
  for (auto _ : state) {
    tarnel::bench::TTimes w, f;
    auto run_work = [&] {
      const fs::path out = fresh_tree();
      double cpu = 0;
      w = TimeOf([&] { cpu = run_program(out); });
      w.CpuSeconds = cpu;
    };
    auto run_floor = [&] {
      const fs::path copy = fresh_tree();
      const auto read = tarnel::bench::ReadInFreshProcess(TARNEL_READ_FLOOR, base, false);
      const tarnel::bench::TTimes write = TimeOf([&] { GroupedReplace(tree, copy, bytes); });
      f = {read.WholeSeconds + write.Seconds, read.CpuSeconds + write.CpuSeconds};
    };
    if (work_first) {
      run_work();
      run_floor();
    } else {
      run_floor();
      run_work();
    }
    work_first = !work_first;
    state.SetIterationTime(w.Seconds);
    work += w;
    floor += f;
    ratios.push_back(w.Seconds / f.Seconds);
  }
  state.counters["files"] = static_cast<double>(tree.Files.Paths.size());
  tarnel::bench::Ratios(state, "read_and_grouped", work, floor);
  state.counters["median_x_read_and_grouped"] = tarnel::bench::Median(std::move(ratios));
}
BENCHMARK(BM_BatchProgram)
    ->ArgNames({"kind"})
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Unit(benchmark::kMillisecond);

bool LargeBase() {
  const char* large = std::getenv("TARNEL_BENCH_LARGE_BATCH");
  return large && *large;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The bases before any timing, so that the peak memory printed is that of all.
  SmallProgram();
  UnitsProgram();
  // The same over a base a hundred times the size: what a report costs should not
  // depend on how many others the base holds.
  if (LargeBase()) {
    Program();
    benchmark::RegisterBenchmark("BM_BatchKind/large", BM_BatchKind)
        ->ArgNames({"kind", "base"})
        ->Args({7, kLargeBase})
        ->Args({6, kLargeBase})
        ->Args({1, kLargeBase})
        ->Args({2, kLargeBase})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  std::printf("bases: %d and %d measurements%s; peak RSS before the benchmarks %.1f MB\n",
              SmallProgram().Measurements(), UnitsProgram().Measurements(),
              LargeBase() ? (" and " + std::to_string(Program().Measurements())).c_str() : "", MaxRssMb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
