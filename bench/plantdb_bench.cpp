// Loading and saving a large plant base (200,000 measurements over 2,000 machine
// units in 4 plants), side by side with what the same files cost plainly: the load
// against a plain read of the files, the first load of a process apart from the
// repeats (each first one in a fresh child process), the save against a plain write
// of the same bytes with the same syncs. The base is generated into a temporary
// folder at start. Peak memory is the process's maximum resident set size so far
// (getrusage), reported as a counter after each benchmark, and against the base.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "bench_memory.h"
#include "files/file_io.h"
#include "global_base.h"
#include "lang_texts.h"
#include "plantgen.h"
#include "zavod.h"

namespace fs = std::filesystem;
using namespace tarnel;
using tarnel::bench::MaxRssMb;
using tarnel::bench::RunInChild;
using tarnel::bench::TimeOf;
using tarnel::bench::TTimes;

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

double BaseMb() { return static_cast<double>(Base().Bytes()) / (1024.0 * 1024.0); }

void Counters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Base().Bytes()));
  state.counters["measurements"] = kPlants * kShops * kMachinesPerShop * kZamersPerMachine;
  state.counters["max_rss_MB"] = MaxRssMb();
}

// The files read into memory with one read each: the floor under the load.
void PlainRead() {
  std::string buffer;
  for (const fs::path& p : Base().Files()) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) continue;
    buffer.resize(fs::file_size(p));
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
  }
}

// First, before any other benchmark has warmed this process's heap: each iteration
// loads the base once in a fresh child, and reads its files plainly once in another.
void BM_FirstLoadOfAProcess(benchmark::State& state) {
  double load = 0, read = 0, load_cpu = 0, read_cpu = 0, peak = 0;
  for (auto _ : state) {
    const auto l = RunInChild([] {
      auto base = std::make_unique<TGlobalBase>(Base().Dir().string(), nullptr);
      GlobalBase = base.get();
      base->LoadZavods();
      benchmark::DoNotOptimize(base->ZavodCount());
    });
    const auto r = RunInChild(PlainRead);
    state.SetIterationTime(l.Seconds);
    load += l.Seconds;
    read += r.Seconds;
    load_cpu += l.CpuSeconds;
    read_cpu += r.CpuSeconds;
    peak = std::max(peak, l.MaxRssMb);
  }
  Counters(state);
  state.counters["plain_read_ms"] = read * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_read"] = load / read;
  state.counters["cpu_x_plain_read"] = load_cpu / read_cpu;
  state.counters["max_rss_MB"] = peak;
  state.counters["peak_x_base"] = peak / BaseMb();
}
BENCHMARK(BM_FirstLoadOfAProcess)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) PlainRead();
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

// The repeated loads of one process, each beside a plain read of the files.
void BM_LoadBase(benchmark::State& state) {
  TTimes read, load;
  for (auto _ : state) {
    std::unique_ptr<TGlobalBase> base;
    load += TimeOf([&] { base = LoadBase(); });
    benchmark::DoNotOptimize(base->ZavodCount());
    state.PauseTiming();
    base.reset();
    GlobalBase = nullptr;
    read += TimeOf(PlainRead);
    state.ResumeTiming();
  }
  Counters(state);
  state.counters["plain_read_ms"] = read.Seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_read"] = load.Seconds / read.Seconds;
  state.counters["cpu_x_plain_read"] = load.CpuSeconds / read.CpuSeconds;
}
BENCHMARK(BM_LoadBase)->Unit(benchmark::kMillisecond);

// What each plant's save writes, file by file.
std::vector<std::pair<fs::path, std::string>> SaveBytes(const TGlobalBase& base);

bool WriteAndSync(const fs::path& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

bool SyncDir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The bytes of a save written plainly over the plant files with the syncs a save
// makes: each file synced, one small synced record, three directory syncs a plant.
bool PlainWriteWithSyncs(const std::vector<std::pair<fs::path, std::string>>& files) {
  std::map<fs::path, int> dirs;
  bool ok = true;
  for (const auto& [path, data] : files) {
    ok = WriteAndSync(path, data) && ok;
    ++dirs[path.parent_path()];
  }
  for (const auto& d : dirs) {
    const fs::path record = d.first / "bench.record";
    ok = SyncDir(d.first) && WriteAndSync(record, "W p01.tpf p01.tpf\n") && SyncDir(d.first) && ok;
    ok = fs::remove(record) && SyncDir(d.first) && ok;
  }
  return ok;
}

// The save of every plant, forced, each beside a plain write of the same bytes with
// the same syncs.
void BM_SaveBase(benchmark::State& state) {
  auto base = LoadBase();
  const auto files = SaveBytes(*base);
  TTimes plain, save;
  for (auto _ : state) {
    save += TimeOf([&] {
      if (!base->SaveAll(true)) state.SkipWithError("a plant could not be saved");
    });
    state.PauseTiming();
    plain += TimeOf([&] {
      if (!PlainWriteWithSyncs(files)) state.SkipWithError("a plain write failed");
    });
    state.ResumeTiming();
  }
  Counters(state);
  state.counters["plain_write_synced_ms"] = plain.Seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["x_plain_write_synced"] = save.Seconds / plain.Seconds;
  state.counters["cpu_x_plain_write_synced"] = save.CpuSeconds / plain.CpuSeconds;
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_SaveBase)->Unit(benchmark::kMillisecond);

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
