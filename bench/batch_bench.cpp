// The batch mode over a generated base of 200,000 measurements (2,000 machine units in
// 4 plants): every kind writes one file per measurement (kind 6 one per machine unit)
// into a fresh output tree, side by side with a plain copy of that tree (the same
// folders, files and bytes written again). Peak memory is the process's maximum
// resident set size so far (getrusage), reported as a counter.
#include <benchmark/benchmark.h>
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

constexpr int kPlants = 4, kShops = 10, kMachinesPerShop = 50, kZamersPerMachine = 100;

// A program directory with the Russian library and the generated base, loaded.
class TBenchProgram {
 public:
  TBenchProgram() {
    dir_ = fs::temp_directory_path() / ("tarnel_batch_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path built = TARNEL_PROGRAM_DIR;
    fs::create_symlink(built / "Russian.so", dir_ / "Russian.so");
    fs::copy(built / "Russian", dir_ / "Russian", fs::copy_options::recursive);
    // Generated in a child process, so that the builder's memory does not count.
    const pid_t child = ::fork();
    if (child == 0) {
      plantgen::WriteBase(plantgen::SyntheticBase(kPlants, kShops, kMachinesPerShop, kZamersPerMachine),
                          dir_ / "Russian", dir_);
      ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("the benchmark base could not be generated");
    ProgramDir = dir_.string();
    if (!LoadLanguage(dir_, "Russian.dll")) throw std::runtime_error("the language library did not load");
    base_ = std::make_unique<TGlobalBase>(dir_.string(), nullptr);
    GlobalBase = base_.get();
    base_->LoadZavods();
  }
  ~TBenchProgram() {
    base_.reset();
    GlobalBase = nullptr;
    ReleaseLanguageModule();
    fs::remove_all(dir_);
  }
  fs::path Out() const { return dir_ / "out"; }

 private:
  fs::path dir_;
  std::unique_ptr<TGlobalBase> base_;
};

TBenchProgram& Program() {
  static TBenchProgram program;
  return program;
}

// The tree copied file by file, each read whole and written in one call: the floor
// under writing it.
void PlainCopy(const fs::path& from, const fs::path& to) {
  std::string data;
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(e.path(), from);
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

void BM_BatchKind(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const fs::path out = Program().Out();
  const fs::path copy = Program().Out().string() + "_copy";
  std::uintmax_t files = 0, bytes = 0;
  tarnel::bench::TTimes batch, plain;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    bool written = false;
    batch += TimeOf([&] { written = WriteBatchReports(out.string() + "/", "", "", kind); });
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
  fs::remove_all(out);
}
BENCHMARK(BM_BatchKind)->Arg(7)->Arg(6)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Program();  // before any timing
  std::printf("base: %d measurements; peak RSS before the benchmarks %.1f MB\n",
              kPlants * kShops * kMachinesPerShop * kZamersPerMachine, MaxRssMb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
