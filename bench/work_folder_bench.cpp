// The removal of unfinished downloads at a start, over a work folder of 0 or 50,000
// files (finished measurement files in 50 folders of 1,000, a tenth of them a folder
// deeper, and one unfinished download made again before each iteration), against
// its floor in the same iteration: every folder of the tree read with readdir and
// nothing else, the least any search of the tree does.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/link_run.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

// A program folder whose work folder holds that many files.
class TWorkFolder {
 public:
  explicit TWorkFolder(int files) {
    dir_ = fs::temp_directory_path() / ("tarnel_work_folder_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    work_ = tarnel::LinkWorkDir(dir_.string());
    fs::create_directories(work_);
    for (int i = 0; i < files; ++i) {
      fs::path folder = work_ / ("Route " + std::to_string(i % 50));
      if (i % 10 == 0) folder /= "Line";
      if (i < 100) fs::create_directories(folder);
      std::ofstream(folder / ("Vib#" + std::to_string(i) + "_20240506_070809.msm")) << "bytes";
    }
  }
  ~TWorkFolder() { fs::remove_all(dir_); }
  const fs::path& Dir() const { return dir_; }
  void LeaveUnfinished() const { std::ofstream(work_ / "Route 7" / "Vib#7_20240506_070809.msm.part") << "by"; }

  // Every folder below the work folder read to its end; the entries seen.
  long ReadAll() const {
    long n = 0;
    std::vector<std::string> folders{work_.string()};
    while (!folders.empty()) {
      const std::string folder = std::move(folders.back());
      folders.pop_back();
      DIR* d = ::opendir(folder.c_str());
      if (!d) continue;
      while (const dirent* e = ::readdir(d)) {
        ++n;
        if (e->d_type == DT_DIR && e->d_name[0] != '.') folders.push_back(folder + '/' + e->d_name);
      }
      ::closedir(d);
    }
    return n;
  }

 private:
  fs::path dir_, work_;
};

void BM_RemoveUnfinishedDownloads(benchmark::State& state) {
  const TWorkFolder work(static_cast<int>(state.range(0)));
  double floor_s = 0, work_s = 0;
  for (auto _ : state) {
    work.LeaveUnfinished();
    auto t0 = TClock::now();
    benchmark::DoNotOptimize(work.ReadAll());
    floor_s += std::chrono::duration<double>(TClock::now() - t0).count();
    t0 = TClock::now();
    tarnel::RemoveUnfinishedDownloads(work.Dir().string());
    const double s = std::chrono::duration<double>(TClock::now() - t0).count();
    state.SetIterationTime(s);
    work_s += s;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ms"] = 1e3 * work_s / n;
  state.counters["floor_ms"] = 1e3 * floor_s / n;
  state.counters["x_floor"] = work_s / floor_s;
}
BENCHMARK(BM_RemoveUnfinishedDownloads)
    ->Arg(0)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
