// Loading and saving a large plant base (200,000 measurements over 2,000 machine
// units in 4 plants), next to a plain read and a plain write of the same files. The base is generated
// into a temporary folder at start. Peak memory is the process's maximum resident
// set size so far (getrusage), reported as a counter after each benchmark.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "files/file_io.h"
#include "bench_memory.h"
#include "global_base.h"
#include "lang_texts.h"
#include "plantgen.h"
#include "zavod.h"

namespace fs = std::filesystem;
using namespace tarnel;
using tarnel::bench::MaxRssMb;

namespace {

constexpr int kPlants = 4, kShops = 10, kMachinesPerShop = 50, kZamersPerMachine = 100;

// The generated base, made once and removed at exit.
class TBenchBase {
 public:
  TBenchBase() {
    dir_ = fs::temp_directory_path() / ("tarnel_plantdb_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // Generated in a child process, so that the builder's memory does not count in
    // the peak of the benchmarks.
    const pid_t child = ::fork();
    if (child == 0) {
      plantgen::WriteBase(plantgen::SyntheticBase(kPlants, kShops, kMachinesPerShop, kZamersPerMachine),
                          TARNEL_BENCH_TABLES, dir_);
      ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("the benchmark base could not be generated");
    LanguageDir = TARNEL_BENCH_TABLES;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file()) {
        files_.push_back(e.path());
        bytes_ += e.file_size();
      }
  }
  ~TBenchBase() { fs::remove_all(dir_); }
  const fs::path& Dir() const { return dir_; }
  const std::vector<fs::path>& Files() const { return files_; }
  std::uintmax_t Bytes() const { return bytes_; }

 private:
  fs::path dir_;
  std::vector<fs::path> files_;
  std::uintmax_t bytes_ = 0;
};

TBenchBase& Base() {
  static TBenchBase base;
  return base;
}

std::unique_ptr<TGlobalBase> LoadBase() {
  auto base = std::make_unique<TGlobalBase>(Base().Dir().string(), nullptr);
  GlobalBase = base.get();
  base->LoadZavods();
  return base;
}

void Counters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Base().Bytes()));
  state.counters["measurements"] = kPlants * kShops * kMachinesPerShop * kZamersPerMachine;
  state.counters["max_rss_MB"] = MaxRssMb();
}

// The files read into memory with one read each: the floor under the load.
void BM_PlainRead(benchmark::State& state) {
  std::string buffer;
  for (auto _ : state)
    for (const fs::path& p : Base().Files()) {
      FILE* f = std::fopen(p.c_str(), "rb");
      if (!f) continue;
      buffer.resize(fs::file_size(p));
      benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
      std::fclose(f);
    }
  Counters(state);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The same through the platform's whole-file read, which the loader uses.
void BM_ReadWholeFile(benchmark::State& state) {
  for (auto _ : state)
    for (const fs::path& p : Base().Files()) benchmark::DoNotOptimize(ReadWholeFile(p));
  Counters(state);
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

void BM_LoadBase(benchmark::State& state) {
  for (auto _ : state) {
    auto base = LoadBase();
    benchmark::DoNotOptimize(base->ZavodCount());
    state.PauseTiming();
    base.reset();
    GlobalBase = nullptr;
    state.ResumeTiming();
  }
  Counters(state);
}
BENCHMARK(BM_LoadBase)->Unit(benchmark::kMillisecond);

void BM_SaveBase(benchmark::State& state) {
  auto base = LoadBase();
  for (auto _ : state)
    if (!base->SaveAll(true)) state.SkipWithError("a plant could not be saved");
  Counters(state);
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_SaveBase)->Unit(benchmark::kMillisecond);

// What each plant's save writes, file by file.
std::vector<std::pair<fs::path, std::string>> SaveBytes(const TGlobalBase& base) {
  std::vector<std::pair<fs::path, std::string>> out;
  for (int i = 0; i < base.ZavodCount(); ++i) {
    const TZavod* z = base.GetZavod(i);
    const TZavodFileImages f = z->FileImages();
    const fs::path dir = ZavodDirPath(base.GetDataDir(), z->GetName());
    for (const auto& [name, data] : {std::pair{"p01.tpf", &f.Machines}, std::pair{"vb.tpf", &f.Current},
                                     std::pair{"arch_vb.tpf", &f.Archive}, std::pair{"remont.tpf", &f.Repairs}})
      out.emplace_back(dir / name, *data);
  }
  return out;
}

// The floor under the save: the same bytes written over the files, unsynced, no
// transaction.
void BM_PlainWriteOfTheSavedBytes(benchmark::State& state) {
  auto base = LoadBase();
  const auto files = SaveBytes(*base);
  for (auto _ : state)
    for (const auto& [path, data] : files) {
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) state.SkipWithError("write failed");
      if (f) std::fclose(f);
    }
  Counters(state);
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_PlainWriteOfTheSavedBytes)->Unit(benchmark::kMillisecond);

// The transaction alone over the same bytes: staged and synced files, the commit
// record, the renames.
void BM_TransactionOfTheSavedBytes(benchmark::State& state) {
  auto base = LoadBase();
  const auto files = SaveBytes(*base);
  std::map<fs::path, std::vector<TTransactionFile>> by_dir;
  for (const auto& [path, data] : files) {
    const std::string name = path.filename().string();
    by_dir[path.parent_path()].push_back({name, name, data});
  }
  for (auto _ : state)
    for (const auto& [dir, list] : by_dir)
      if (!CommitFileTransaction(dir, list, {}, PlantFileNames())) state.SkipWithError("a transaction failed");
  Counters(state);
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_TransactionOfTheSavedBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Base();  // before any timing
  std::printf("base: %zu files, %.1f MB, peak RSS before the benchmarks %.1f MB\n", Base().Files().size(),
              static_cast<double>(Base().Bytes()) / 1e6, MaxRssMb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
