// A large download through libLink.so as a host program makes it: the library
// loaded with dlopen, one measurement found by name and downloaded over TCP from
// the test instrument, handed to the host's importer.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "linklib/link.h"
#include "tools/instrument/instrument.h"

namespace fs = std::filesystem;
using namespace tarnel;

namespace {

using TDownload = int32_t (*)(char*, int32_t, int32_t, const char*, const TLinkTypeEntry*, int32_t);

// The host's importer: deletes the file handed to it (a missing one sets ec instead of throwing)
// and reports success, so files do not pile up over iterations.
int32_t Import(const char* file, int32_t) {
  std::error_code ec;
  fs::remove(file, ec);
  return 1;
}

void BM_LibraryDownload(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  instrument::TInstrument inst;
  inst.block_payload = 4096;
  std::vector<std::uint8_t> payload(size);
  for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  // The name "Big" is the one the download asks for below.
  inst.AddEntry(instrument::MakeEntry(12, 0, 12, 0, "Big", 2024, 5, 6, 7, 8, 9), payload);
  const std::string address =
      "127.78." + std::to_string((::getpid() >> 8) & 0xFF) + "." + std::to_string((::getpid() & 0xFF) | 1);
  instrument::TTcpServer server(inst);
  std::string error;
  if (!server.Start(21173, &error, address)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("linklib_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream ini(dir / "LINK.INI", std::ios::binary);
    ini << "[Main]\r\nStatus=3\r\nIP=" << address << "\r\n[Parameters]\r\nRepeatCount=3\r\n";
  }
  const fs::path cwd = fs::current_path();
  // Changed before the library is loaded and restored after the loop, so the library works inside
  // the temporary folder.
  fs::current_path(dir);
  void* lib = dlopen(TARNEL_LIBLINK, RTLD_NOW | RTLD_LOCAL);
  auto download = lib ? reinterpret_cast<TDownload>(dlsym(lib, "DownloadLinkRoute")) : nullptr;
  if (!download) {
    state.SkipWithError("libLink.so cannot be loaded");
  } else {
    // Entry type 5 is handed to Import. The count 1 passed with it below is this array's length.
    const TLinkTypeEntry pairs[] = {{5, &Import}};
    char path[LINK_SETTINGS_PATH_SIZE] = {};
    std::snprintf(path, sizeof path, "%s", (dir / "LINK.INI").c_str());
    for (auto _ : state) {
      if (download(path, 0, 0, "Big", pairs, 1) != 1) {
        state.SkipWithError("download failed");
        break;
      }
    }
    // Size × iterations: e.g. 10 iterations at 1 MiB report 10 MiB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  }
  fs::current_path(cwd);
  fs::remove_all(dir);
}
// Reported in wall time, which includes the time spent waiting on the server.
BENCHMARK(BM_LibraryDownload)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
