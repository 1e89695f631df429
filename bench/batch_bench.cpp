// The batch mode over a generated base of 200,000 measurements (2,000 machine units in
// 4 plants): every kind writes one file per measurement (kind 6 one per machine unit)
// into a fresh output tree, side by side with a plain copy of that tree (the same
// folders, files and bytes written again). Peak memory is the process's maximum
// resident set size so far (getrusage), reported as a counter. Kind 2 runs also over a
// base of 10,000 measurements, for the processor time per measurement at two sizes
// (all of it and the user part, without the kernel's file work).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "batch_mode.h"
#include "bench_memory.h"
#include "global_base.h"
#include "lang_texts.h"
#include "language_module.h"
#include "plantgen.h"
#include "text_helpers.h"
#include "ui_host.h"

namespace fs = std::filesystem;
using namespace tarnel;
using tarnel::bench::MaxRssMb;
using tarnel::bench::TimeOf;

namespace {

constexpr int kShops = 10, kMachinesPerShop = 50, kZamersPerMachine = 100;
constexpr int kPlants = 4, kSmallShops = 2;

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
  TBenchProgram(int plants, int shops) : measurements_(plants * shops * kMachinesPerShop * kZamersPerMachine) {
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
      plantgen::WriteBase(plantgen::SyntheticBase(plants, shops, kMachinesPerShop, kZamersPerMachine),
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
  static TBenchProgram program(kPlants, kShops);
  return program;
}

TBenchProgram& SmallProgram() {
  static TBenchProgram program(1, kSmallShops);
  return program;
}

double UserCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

// The tree copied file by file, each read whole and written in one call: the floor
// under writing it.
void PlainCopy(const fs::path& from, const fs::path& to) {
  std::string data;
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    // Lexically: fs::relative resolves both paths through the file system per call,
    // which would make the floor slower than the batch itself.
    const fs::path target = to / e.path().lexically_relative(from);
    if (e.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    FILE* in = std::fopen(e.path().c_str(), "rb");
    if (!in) throw std::runtime_error("an output file cannot be read");
    data.resize(static_cast<std::size_t>(e.file_size()));
    const bool read = std::fread(data.data(), 1, data.size(), in) == data.size();
    std::fclose(in);
    FILE* out = std::fopen(target.c_str(), "wb");
    const bool written = out && std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (out) std::fclose(out);
    if (!read || !written) throw std::runtime_error("an output file cannot be copied");
  }
}

void RunBatchKind(benchmark::State& state, TBenchProgram& program) {
  const int kind = static_cast<int>(state.range(0));
  program.Use();
  const fs::path out = program.Out();
  const fs::path copy = program.Out().string() + "_copy";
  std::uintmax_t files = 0, bytes = 0;
  tarnel::bench::TTimes batch, plain;
  double user = 0;
  for (auto _ : state) {
    state.PauseTiming();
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
    fs::remove_all(copy);
    fs::create_directories(copy);
    plain += TimeOf([&] { PlainCopy(out, copy); });
    fs::remove_all(copy);
    files = bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) {
        ++files;
        bytes += e.file_size();
      }
    state.ResumeTiming();
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["MB_written"] = static_cast<double>(bytes) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMb();
  state.counters["plain_copy_ms"] = plain.Seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_copy"] = batch.Seconds / plain.Seconds;
  state.counters["cpu_x_plain_copy"] = batch.CpuSeconds / plain.CpuSeconds;
  const double runs = static_cast<double>(state.iterations()) * program.Measurements();
  state.counters["measurements"] = program.Measurements();
  state.counters["cpu_us_per_measurement"] = batch.CpuSeconds * 1e6 / runs;
  state.counters["user_us_per_measurement"] = user * 1e6 / runs;
  fs::remove_all(out);
}

void BM_BatchKind(benchmark::State& state) { RunBatchKind(state, Program()); }
BENCHMARK(BM_BatchKind)->Arg(7)->Arg(6)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same work over a base a twentieth of the size: what a measurement costs should
// not depend on how many others the base holds.
void BM_BatchKindSmallBase(benchmark::State& state) { RunBatchKind(state, SmallProgram()); }
BENCHMARK(BM_BatchKindSmallBase)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Both bases before any timing; the small one first, so that the peak memory
  // printed is that of both.
  SmallProgram();
  Program();
  std::printf("bases: %d and %d measurements; peak RSS before the benchmarks %.1f MB\n",
              Program().Measurements(), SmallProgram().Measurements(), MaxRssMb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
