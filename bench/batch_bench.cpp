// The batch mode over generated bases: every kind writes one file per measurement
// (kind 6 one per machine unit) into a fresh output tree, side by side with a plain
// write of that tree in the same run (the same folders made, files of the same sizes
// written, each with one write and one fsync, and as many folder syncs as the batch
// makes: one a machine unit's folder). Every report is synced, so the disk's sync time sets the pace: the kinds run
// over a base of 2,000 measurements (1 plant), and over 200,000 (4 plants) only when
// TARNEL_BENCH_LARGE_BATCH is set. Peak memory is the process's maximum resident set
// size so far (getrusage), reported as a counter, with the processor time per
// measurement (all of it and the user part, without the kernel's file work).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "reports/batch/batch_mode.h"
#include "bench/bench_floors.h"
#include "bench/bench_memory.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "tools/plantgen/plantgen.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"

namespace fs = std::filesystem;
using namespace tarnel;
using tarnel::bench::MaxRssMb;
using tarnel::bench::TimeOf;

namespace {

constexpr int kShops = 10, kMachinesPerShop = 50, kZamersPerMachine = 100;
constexpr int kPlants = 4, kSmallZamersPerMachine = 40;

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
  TBenchProgram(int plants, int shops, int zamers)
      : measurements_(plants * shops * kMachinesPerShop * zamers) {
    dir_ = fs::temp_directory_path() /
           ("tarnel_batch_bench_" + std::to_string(::getpid()) + "_" + std::to_string(measurements_));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path built = TARNEL_PROGRAM_DIR;
    fs::create_symlink(built / "Russian.so", dir_ / "Russian.so");
    fs::copy(built / "Russian", dir_ / "Russian", fs::copy_options::recursive);
    // Generated in a child process, so that the builder's memory does not count.
    const pid_t child = ::fork();
    if (child == 0) {
      plantgen::WriteBase(plantgen::SyntheticBase(plants, shops, kMachinesPerShop, zamers),
                          dir_ / "Russian", dir_);
      ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("the benchmark base could not be generated");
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
  int Measurements() const { return measurements_; }

 private:
  int measurements_;
  fs::path dir_;
  std::unique_ptr<TGlobalBase> base_;
};

TBenchProgram& Program() {
  static TBenchProgram program(kPlants, kShops, kZamersPerMachine);
  return program;
}

TBenchProgram& SmallProgram() {
  static TBenchProgram program(1, 1, kSmallZamersPerMachine);
  return program;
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

// The floor under the batch: the same folders made and files of the same sizes written
// into a fresh tree, one open, one write, one fsync and one close a file. The batch
// replaces each report through a synced temporary and syncs each machine unit's folder
// once after its reports, so the floor syncs each folder that holds files once.
void PlainWrite(const TOutputTree& tree, const fs::path& to, const std::string& bytes) {
  for (const fs::path& d : tree.Dirs)
    if (::mkdir((to / d).c_str(), 0777) != 0 && errno != EEXIST) throw std::runtime_error("a folder cannot be made");
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < tree.Files.Paths.size(); ++i) {
    const fs::path file = to / tree.Files.Paths[i];
    if (!tarnel::bench::WriteAndSync(file, bytes.data(), tree.Files.Sizes[i]))
      throw std::runtime_error("a file cannot be written");
    if (folders.empty() || folders.back() != file.parent_path()) folders.push_back(file.parent_path());
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const fs::path& f : folders)
    if (!tarnel::bench::SyncDir(f)) throw std::runtime_error("a folder cannot be synced");
}

void RunBatchKind(benchmark::State& state, TBenchProgram& program) {
  const int kind = static_cast<int>(state.range(0));
  program.Use();
  const fs::path out = program.Out();
  const fs::path copy = program.Out().string() + "_plain";
  std::uintmax_t files = 0, bytes_written = 0;
  tarnel::bench::TTimes batch, plain;
  double user = 0;
  // Each iteration pairs the batch with the floor; the floor goes first every other
  // time (over the tree the batch made before), so that a disk whose syncs speed up or
  // slow down meanwhile weighs on both alike.
  TOutputTree tree;
  auto floor = [&] {
    const std::string bytes(tree.Files.Largest, 'x');
    fs::remove_all(copy);
    fs::create_directories(copy);  // as the output folder is made before the batch
    plain += TimeOf([&] { PlainWrite(tree, copy, bytes); });
    fs::remove_all(copy);
  };
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool floor_first = round++ % 2 == 1;
    if (floor_first) floor();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    bool written = false;
    const double user0 = UserCpuSeconds();
    batch += TimeOf([&] { written = WriteBatchReports(out.string() + "/", "", "", kind); });
    user += UserCpuSeconds() - user0;
    if (!written) {
      state.SkipWithError("a report could not be written");
      break;
    }
    state.PauseTiming();
    tree = ListTree(out);
    if (!floor_first) floor();
    files = tree.Files.Paths.size();
    bytes_written = tree.Files.Bytes;
    state.ResumeTiming();
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["MB_written"] = static_cast<double>(bytes_written) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
  state.counters["work_ms"] = batch.Seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["plain_write_ms"] = plain.Seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_write"] = batch.Seconds / plain.Seconds;
  state.counters["cpu_x_plain_write"] = batch.CpuSeconds / plain.CpuSeconds;
  const double runs = static_cast<double>(state.iterations()) * program.Measurements();
  state.counters["measurements"] = program.Measurements();
  state.counters["cpu_us_per_measurement"] = batch.CpuSeconds * 1e6 / runs;
  state.counters["user_us_per_measurement"] = user * 1e6 / runs;
  fs::remove_all(out);
}

void BM_BatchKind(benchmark::State& state) { RunBatchKind(state, SmallProgram()); }
BENCHMARK(BM_BatchKind)->Arg(7)->Arg(6)->Arg(1)->Arg(2)->Iterations(4)->Unit(benchmark::kMillisecond);

// The same over a base a hundred times the size: what a measurement costs should not
// depend on how many others the base holds.
void BM_BatchKindLargeBase(benchmark::State& state) { RunBatchKind(state, Program()); }

bool LargeBase() {
  const char* large = std::getenv("TARNEL_BENCH_LARGE_BATCH");
  return large && *large;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The bases before any timing; the small one first, so that the peak memory printed
  // is that of both.
  SmallProgram();
  if (LargeBase()) {
    Program();
    benchmark::RegisterBenchmark("BM_BatchKindLargeBase", BM_BatchKindLargeBase)
        ->Arg(7)->Arg(6)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  std::printf("bases: %d%s measurements; peak RSS before the benchmarks %.1f MB\n", SmallProgram().Measurements(),
              LargeBase() ? (" and " + std::to_string(Program().Measurements())).c_str() : "", MaxRssMb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
