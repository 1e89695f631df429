// Loading and saving generated plant bases of 50,000, 200,000 and 800,000 measurements
// (2,000 machine units in 4 plants), side by side with what the same files cost
// plainly, in the same run: the load against each file read to its end through one
// reused buffer of 1 MiB (and cat of the files to /dev/null), warm and cold cache
// apart; the first load of a process in a fresh child against a fresh process that
// only reads the files, through that buffer and holding them all in the pools' kind
// of memory; the save, and a load and save together, against a plain write of the same
// bytes into fresh files, one write and one fsync a file, with the same syncs. The
// floors' own times are printed. The bases are generated into a temporary folder at
// start, or kept in and reused from the folder named by TARNEL_BENCH_BASES. Peak memory
// is the process's maximum resident set size (getrusage), against the base's size. The
// warm load also stands beside another build's (TARNEL_BENCH_OTHER), timed in the same
// run over the same bases.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_floors.h"
#include "bench/bench_memory.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/zavod.h"
#include "platform/files/file_io.h"
#include "tools/plantgen/plantgen.h"

namespace fs = std::filesystem;
using namespace tarnel;
using tarnel::bench::MaxRssMb;
using tarnel::bench::Ratios;
using tarnel::bench::ReadInFreshProcess;
using tarnel::bench::RunInChild;
using tarnel::bench::TFileSet;
using tarnel::bench::TimeOf;
using tarnel::bench::TPlainReader;
using tarnel::bench::TTimes;

namespace {

constexpr int kPlants = 4, kShops = 10, kMachinesPerShop = 50;
constexpr int kMachines = kPlants * kShops * kMachinesPerShop;

// A generated base, made once and removed at exit unless kept for later runs.
class TBenchBase {
 public:
  explicit TBenchBase(int measurements) : measurements_(measurements) {
    const char* keep = std::getenv("TARNEL_BENCH_BASES");
    kept_ = keep && *keep;
    dir_ = kept_ ? fs::path(keep) / std::to_string(measurements)
                 : fs::temp_directory_path() /
                       ("tarnel_plantdb_bench_" + std::to_string(::getpid()) + "_" + std::to_string(measurements));
    if (!kept_ || !fs::exists(dir_ / "done")) Generate();
    LanguageDir = TARNEL_BENCH_TABLES;
    files_ = TFileSet::Below(dir_);
  }
  ~TBenchBase() {
    if (!kept_) fs::remove_all(dir_);
  }
  const fs::path& Dir() const { return dir_; }
  const TFileSet& Files() const { return files_; }
  std::uintmax_t Bytes() const { return files_.Bytes; }
  int Measurements() const { return measurements_; }

 private:
  void Generate() {
    fs::remove_all(dir_);
    // Generated in a child process, so that the builder's memory does not count in
    // the peak of the benchmarks.
    RunInChild([&] {
      plantgen::WriteBase(
          plantgen::SyntheticBase(kPlants, kShops, kMachinesPerShop, std::max(1, measurements_ / kMachines)),
          TARNEL_BENCH_TABLES, dir_);
    });
    if (kept_) fs::create_directory(dir_ / "done");
  }

  int measurements_;
  bool kept_ = false;
  fs::path dir_;
  TFileSet files_;
};

TBenchBase& Base(int measurements) {
  static std::map<int, std::unique_ptr<TBenchBase>> bases;
  auto& b = bases[measurements];
  if (!b) b = std::make_unique<TBenchBase>(measurements);
  return *b;
}

constexpr int kSizes[] = {50000, 200000, 800000};
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
}

std::unique_ptr<TGlobalBase> LoadBase(const TBenchBase& from) {
  auto base = std::make_unique<TGlobalBase>(from.Dir().string(), nullptr);
  GlobalBase = base.get();
  base->LoadZavods();
  return base;
}

double Mb(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void Counters(benchmark::State& state, const TBenchBase& b) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.Bytes()));
  state.counters["measurements"] = b.Measurements();
  state.counters["base_MB"] = Mb(b.Bytes());
  state.counters["max_rss_MB"] = MaxRssMb();
}

// The repeated loads of one process, each beside the plain read of the same files and
// cat of them; cold: the files' pages are dropped before each of the three.
void RunLoad(benchmark::State& state, bool cold) {
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  TPlainReader reader(b.Files());
  TTimes read, load, cat;
  if (!cold) {
    // Warm means after a load of the same base in this process: the first one pays
    // page faults the later ones do not (at 800k one iteration may be all the time
    // allows, and it would be that first one). The plain read is warmed alike.
    LoadBase(b).reset();
    GlobalBase = nullptr;
    reader.ReadAll();
  }
  for (auto _ : state) {
    if (cold) tarnel::bench::DropFromCache(b.Files());
    std::unique_ptr<TGlobalBase> base;
    load += TimeOf([&] { base = LoadBase(b); });
    benchmark::DoNotOptimize(base->ZavodCount());
    state.PauseTiming();
    base.reset();
    GlobalBase = nullptr;
    if (cold) tarnel::bench::DropFromCache(b.Files());
    read += TimeOf([&] {
      if (reader.ReadAll() != b.Bytes()) state.SkipWithError("a plain read came short");
    });
    if (cold) tarnel::bench::DropFromCache(b.Files());
    cat += TimeOf([&] { tarnel::bench::CatToNull(b.Files()); });
    state.ResumeTiming();
  }
  Counters(state, b);
  Ratios(state, "plain_read", load, read);
  state.counters["cat_ms"] = cat.Seconds * 1e3 / static_cast<double>(state.iterations());
}

// First, before any other benchmark has warmed this process's heap: each iteration
// loads the base once in a fresh child, and reads its files once in a fresh process
// that does nothing else, into one buffer (plain_read) and holding every file
// (read_and_hold: the same fresh memory as the base's bytes).
void BM_FirstLoadOfAProcess(benchmark::State& state) {
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  TTimes load, read, hold;
  double peak = 0, hold_peak = 0;
  for (auto _ : state) {
    const auto l = RunInChild([&] {
      auto base = LoadBase(b);
      benchmark::DoNotOptimize(base->ZavodCount());
    });
    const auto r = ReadInFreshProcess(TARNEL_READ_FLOOR, b.Files(), false);
    const auto h = ReadInFreshProcess(TARNEL_READ_FLOOR, b.Files(), true);
    state.SetIterationTime(l.Seconds);
    load += TTimes{l.Seconds, l.CpuSeconds};
    read += TTimes{r.Seconds, r.CpuSeconds};
    hold += TTimes{h.Seconds, h.CpuSeconds};
    peak = std::max(peak, l.MaxRssMb);
    hold_peak = std::max(hold_peak, h.MaxRssMb);
  }
  Counters(state, b);
  Ratios(state, "plain_read", load, read);
  Ratios(state, "read_and_hold", load, hold);
  state.counters["max_rss_MB"] = peak;
  state.counters["peak_x_base"] = peak / Mb(b.Bytes());
  state.counters["read_and_hold_rss_MB"] = hold_peak;
}
BENCHMARK(BM_FirstLoadOfAProcess)->Apply(Sizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadWarm(benchmark::State& state) { RunLoad(state, false); }
BENCHMARK(BM_LoadWarm)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The warm loads of a process as BM_LoadWarm makes them, printed one a line (wall and
// processor seconds): what a program started with --warm-loads=<measurements>,<loads>
// does in place of the benchmarks, so that another build of this file times its own
// loads of the same bases.
int PrintWarmLoads(int measurements, int loads) {
  const TBenchBase& b = Base(measurements);
  LoadBase(b).reset();
  GlobalBase = nullptr;
  for (int i = 0; i < loads; ++i) {
    std::unique_ptr<TGlobalBase> base;
    const TTimes t = TimeOf([&] { base = LoadBase(b); });
    benchmark::DoNotOptimize(base->ZavodCount());
    base.reset();
    GlobalBase = nullptr;
    std::printf("%.9f %.9f\n", t.Seconds, t.CpuSeconds);
  }
  return 0;
}

// What a forced save of each plant of a data directory writes, a line a plant: its name
// and each record file's size and hash. What a program started with
// --saved-bytes=<data dir> prints in place of the benchmarks, so that two builds' saves
// of the same files can be compared.
int PrintSavedBytes(const char* data_dir) {
  LanguageDir = TARNEL_BENCH_TABLES;
  TGlobalBase base(data_dir, nullptr);
  GlobalBase = &base;
  base.LoadZavods();
  for (int i = 0; i < base.ZavodCount(); ++i) {
    const TZavodFileImages f = base.GetZavod(i)->FileImages();
    std::printf("%s", base.GetZavod(i)->GetName().c_str());
    for (const std::string* bytes : {&f.Machines, &f.Current, &f.Archive, &f.Repairs, &f.EmptyShops})
      std::printf(" %zu:%zx", bytes->size(), std::hash<std::string>()(*bytes));
    std::printf("\n");
  }
  GlobalBase = nullptr;
  return 0;
}

// The warm loads of one process of a program, each made as above: their medians and
// their least times (the loads least disturbed by the machine's other work).
struct TWarmLoads {
  TTimes Median, Least;
};
TWarmLoads WarmLoadsOf(const std::string& program, int measurements, int loads) {
  const std::string cmd =
      "'" + program + "' --warm-loads=" + std::to_string(measurements) + "," + std::to_string(loads);
  FILE* out = ::popen(cmd.c_str(), "r");
  if (!out) throw std::runtime_error("cannot start " + program);
  std::vector<double> wall, cpu;
  for (double w, c; std::fscanf(out, "%lf %lf", &w, &c) == 2;) {
    wall.push_back(w);
    cpu.push_back(c);
  }
  if (::pclose(out) != 0 || static_cast<int>(wall.size()) != loads) throw std::runtime_error(program + " failed");
  return {{tarnel::bench::Median(wall), tarnel::bench::Median(cpu)},
          {*std::min_element(wall.begin(), wall.end()), *std::min_element(cpu.begin(), cpu.end())}};
}

// The warm load beside another build's, both over the same bases (TARNEL_BENCH_BASES):
// TARNEL_BENCH_OTHER names that build's plantdb_bench, built from this file. Each
// iteration runs a process of each, in turn the other one first, of seven loads each.
// The ratio of their medians and that of their least times stand with their median,
// least and greatest over the iterations.
void BM_LoadWarmBesideOtherBuild(benchmark::State& state) {
  const char* other = std::getenv("TARNEL_BENCH_OTHER");
  const char* bases = std::getenv("TARNEL_BENCH_BASES");
  if (!other || !*other || !bases || !*bases) {
    state.SkipWithError("TARNEL_BENCH_OTHER and TARNEL_BENCH_BASES name the other build and the bases");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  Base(n);  // generated before either process reads it
  char self[4096];
  const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) throw std::runtime_error("no path of this program");
  const std::string me(self, static_cast<std::size_t>(len));
  constexpr int kLoads = 7;
  std::vector<double> median_ratios, least_ratios, cpu_ratios, mine_ms, other_ms;
  bool mine_first = true;
  for (auto _ : state) {
    TWarmLoads mine, theirs;
    if (mine_first) {
      mine = WarmLoadsOf(me, n, kLoads);
      theirs = WarmLoadsOf(other, n, kLoads);
    } else {
      theirs = WarmLoadsOf(other, n, kLoads);
      mine = WarmLoadsOf(me, n, kLoads);
    }
    mine_first = !mine_first;
    state.SetIterationTime(mine.Median.Seconds);
    median_ratios.push_back(mine.Median.Seconds / theirs.Median.Seconds);
    least_ratios.push_back(mine.Least.Seconds / theirs.Least.Seconds);
    cpu_ratios.push_back(mine.Median.CpuSeconds / theirs.Median.CpuSeconds);
    mine_ms.push_back(mine.Least.Seconds * 1e3);
    other_ms.push_back(theirs.Least.Seconds * 1e3);
  }
  using tarnel::bench::Median;
  const auto spread = [&](const char* name, const std::vector<double>& v) {
    state.counters[name] = Median(v);
    state.counters[std::string(name) + "_min"] = *std::min_element(v.begin(), v.end());
    state.counters[std::string(name) + "_max"] = *std::max_element(v.begin(), v.end());
  };
  state.counters["least_ms"] = *std::min_element(mine_ms.begin(), mine_ms.end());
  state.counters["other_least_ms"] = *std::min_element(other_ms.begin(), other_ms.end());
  spread("x_other", median_ratios);
  spread("least_x_other", least_ratios);
  spread("cpu_x_other", cpu_ratios);
  state.counters["measurements"] = n;
}
BENCHMARK(BM_LoadWarmBesideOtherBuild)
    ->Arg(200000)
    ->Arg(800000)
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

void BM_LoadCold(benchmark::State& state) { RunLoad(state, true); }
BENCHMARK(BM_LoadCold)->Apply(Sizes)->Iterations(2)->Unit(benchmark::kMillisecond);

// The platform's whole-file read, beside the plain read.
void BM_ReadWholeFile(benchmark::State& state) {
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  TPlainReader reader(b.Files());
  TTimes work, plain;
  for (auto _ : state) {
    work += TimeOf([&] {
      for (const fs::path& p : b.Files().Paths) benchmark::DoNotOptimize(ReadWholeFile(p));
    });
    state.PauseTiming();
    plain += TimeOf([&] { benchmark::DoNotOptimize(reader.ReadAll()); });
    state.ResumeTiming();
  }
  Counters(state, b);
  Ratios(state, "plain_read", work, plain);
}
BENCHMARK(BM_ReadWholeFile)->Arg(200000)->Unit(benchmark::kMillisecond);

// What each plant's save writes, file by file.
std::vector<std::pair<fs::path, std::string>> SaveBytes(const TGlobalBase& base);

bool WriteAndSync(const fs::path& path, std::string_view data) {
  return tarnel::bench::WriteAndSync(path, data.data(), data.size());
}
using tarnel::bench::SyncDir;

// Where the plain write of a plant file goes: a file of its own beside it, made fresh
// for each write as the save's staged file is.
fs::path FloorPath(const fs::path& path) { return path.parent_path() / ("floor." + path.filename().string()); }
void RemoveFloorFiles(const std::vector<std::pair<fs::path, std::string>>& files) {
  for (const auto& f : files) fs::remove(FloorPath(f.first));
}

// The bytes of a save written plainly into fresh files beside the plant files, one
// write and one fsync a file, with the syncs a save makes: one small synced record and
// three directory syncs a plant.
bool PlainWriteWithSyncs(const std::vector<std::pair<fs::path, std::string>>& files) {
  std::map<fs::path, int> dirs;
  bool ok = true;
  for (const auto& [path, data] : files) {
    ok = WriteAndSync(FloorPath(path), data) && ok;
    ++dirs[path.parent_path()];
  }
  for (const auto& d : dirs) {
    const fs::path record = d.first / "bench.record";
    ok = SyncDir(d.first) && WriteAndSync(record, "W p01.tpf p01.tpf\n") && SyncDir(d.first) && ok;
    ok = fs::remove(record) && SyncDir(d.first) && ok;
  }
  return ok;
}

// The work and its floor in pairs, each pair in turn started the other way round: a
// save's syncs and the blocks its renames free weigh on whatever writes next, and the
// disk's pace drifts. The pairs' median ratio stands beside the ratio of the sums.
template <class TWork, class TFloor>
void RunPairs(benchmark::State& state, const char* floor_name, TWork work, TFloor floor) {
  TTimes work_times, floor_times;
  std::vector<double> ratios;
  bool work_first = true;
  for (auto _ : state) {
    TTimes w, f;
    if (work_first) {
      w = work();
      f = floor();
    } else {
      f = floor();
      w = work();
    }
    work_first = !work_first;
    state.SetIterationTime(w.Seconds);
    work_times += w;
    floor_times += f;
    ratios.push_back(w.Seconds / f.Seconds);
  }
  Ratios(state, floor_name, work_times, floor_times);
  state.counters[std::string("median_x_") + floor_name] = tarnel::bench::Median(std::move(ratios));
}

// The save of every plant, forced, beside a plain write of the same bytes with the
// same syncs.
void BM_SaveBase(benchmark::State& state) {
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  auto base = LoadBase(b);
  const auto files = SaveBytes(*base);
  RunPairs(
      state, "plain_write_synced",
      [&] {
        return TimeOf([&] {
          if (!base->SaveAll(true)) state.SkipWithError("a plant could not be saved");
        });
      },
      [&] {
        const TTimes t = TimeOf([&] {
          if (!PlainWriteWithSyncs(files)) state.SkipWithError("a plain write failed");
        });
        RemoveFloorFiles(files);
        return t;
      });
  Counters(state, b);
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_SaveBase)->Arg(200000)->Arg(800000)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// A load of the base and the save of every plant, forced, beside the plain read of
// its files through one buffer and the plain write of the saved bytes with the same
// syncs.
void BM_LoadAndSave(benchmark::State& state) {
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  TPlainReader reader(b.Files());
  std::vector<std::pair<fs::path, std::string>> files;
  {
    auto base = LoadBase(b);
    files = SaveBytes(*base);
  }
  GlobalBase = nullptr;
  RunPairs(
      state, "plain_read_and_write",
      [&] {
        std::unique_ptr<TGlobalBase> base;
        const TTimes t = TimeOf([&] {
          base = LoadBase(b);
          if (!base->SaveAll(true)) state.SkipWithError("a plant could not be saved");
        });
        base.reset();  // the program's end does not free the base object by object
        GlobalBase = nullptr;
        return t;
      },
      [&] {
        const TTimes t = TimeOf([&] {
          if (reader.ReadAll() != b.Bytes()) state.SkipWithError("a plain read came short");
          if (!PlainWriteWithSyncs(files)) state.SkipWithError("a plain write failed");
        });
        RemoveFloorFiles(files);
        return t;
      });
  Counters(state, b);
}
BENCHMARK(BM_LoadAndSave)->Arg(800000)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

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
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  auto base = LoadBase(b);
  const auto files = SaveBytes(*base);
  for (auto _ : state)
    for (const auto& [path, data] : files) {
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) state.SkipWithError("write failed");
      if (f) std::fclose(f);
    }
  Counters(state, b);
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_PlainWriteOfTheSavedBytes)->Arg(200000)->Unit(benchmark::kMillisecond);

// The transaction alone over the same bytes: staged and synced files, the commit
// record, the renames.
void BM_TransactionOfTheSavedBytes(benchmark::State& state) {
  const TBenchBase& b = Base(static_cast<int>(state.range(0)));
  auto base = LoadBase(b);
  const auto files = SaveBytes(*base);
  std::map<fs::path, std::vector<TTransactionFile>> by_dir;
  for (const auto& [path, data] : files) {
    const std::string name = path.filename().string();
    by_dir[path.parent_path()].push_back({name, name, data});
  }
  for (auto _ : state)
    for (const auto& [dir, list] : by_dir)
      if (!CommitFileTransaction(dir, list, {}, PlantFileNames())) state.SkipWithError("a transaction failed");
  Counters(state, b);
  base.reset();
  GlobalBase = nullptr;
}
BENCHMARK(BM_TransactionOfTheSavedBytes)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).starts_with("--warm-loads=")) {
    int measurements = 0, loads = 0;
    if (std::sscanf(argv[1], "--warm-loads=%d,%d", &measurements, &loads) != 2) return 2;
    return PrintWarmLoads(measurements, loads);
  }
  if (argc == 2 && std::string_view(argv[1]).starts_with("--saved-bytes=")) return PrintSavedBytes(argv[1] + 14);
  benchmark::Initialize(&argc, argv);
  for (int n : kSizes) {  // before any timing
    const TBenchBase& b = Base(n);
    std::printf("base of %d measurements: %zu files, %.1f MB\n", n, b.Files().Paths.size(), Mb(b.Bytes()));
  }
  std::printf("peak RSS before the benchmarks %.1f MB\n", MaxRssMb());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
