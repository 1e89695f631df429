// Real48 and code-page conversion at the sizes a plant base has.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "plantdb/text_helpers.h"
#include "plantdb/tpf_records.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/real48.h"
#include "platform/text/codepage.h"

namespace {

using namespace tarnel;

std::vector<TReal48> RandomReals(std::size_t n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(0.0, 30.0);
  std::vector<TReal48> v(n);
  for (auto& r : v) r = ExtendedToReal48(d(rng));
  return v;
}

void BM_Real48Decode(benchmark::State& state) {
  const auto v = RandomReals(42 * 1000);  // the values of 1000 measurements
  for (auto _ : state) {
    long double sum = 0;
    for (const auto& r : v) sum += Real48ToExtended(r);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_Real48Decode);

void BM_Real48Encode(benchmark::State& state) {
  std::vector<long double> x(42 * 1000);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(0.0, 30.0);
  for (auto& e : x) e = d(rng);
  for (auto _ : state) {
    for (long double e : x) benchmark::DoNotOptimize(ExtendedToReal48(e));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}
BENCHMARK(BM_Real48Encode);

// A plant's measurement file: 200,000 records of 465 bytes.
std::string PlantSizedBuffer() {
  std::string buf(200000 * sizeof(TZamerRec), '\0');
  std::mt19937 rng(3);
  for (char& c : buf) c = static_cast<char>(rng());
  return buf;
}

void BM_AnsiToOemBuffer(benchmark::State& state) {
  std::string buf = PlantSizedBuffer();
  for (auto _ : state) {
    AnsiToOemBuff(buf.data(), buf.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_AnsiToOemBuffer)->Unit(benchmark::kMillisecond);

void BM_OemToAnsiText(benchmark::State& state) {
  const std::string buf = PlantSizedBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(OemToAnsi(buf));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buf.size()));
}
BENCHMARK(BM_OemToAnsiText)->Unit(benchmark::kMillisecond);

void BM_AnsiToOemStrShort(benchmark::State& state) {
  const std::string name = "\xCD\xE0\xF1\xEE\xF1 \xB3 \xD6\xE5\xF5 1";
  for (auto _ : state) benchmark::DoNotOptimize(AnsiToOemStr(name));
}
BENCHMARK(BM_AnsiToOemStrShort);

}  // namespace

// Fifteen keys read from a settings file of a megabyte of keys, as the link's settings
// are read: the file is read and parsed once for all of them.
void BM_IniFifteenKeysOfAMegabyte(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tarnel_ini_bench_" + std::to_string(::getpid()) + ".ini");
  std::string text;
  for (int s = 0; text.size() < (1u << 20); ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 50; ++k) text += "Key" + std::to_string(k) + "=value " + std::to_string(s * 50 + k) + "\r\n";
  }
  text += "[Main]\r\nComPort=2\r\n";
  ReplaceFile(path, text);
  // A file changed within the last moments is read again for each key: this one is left
  // to settle, as a settings file has.
  ::sleep(3);
  for (auto _ : state) {
    const TIniFile ini(path);
    int sum = 0;
    for (int k = 0; k < 15; ++k) sum += ini.ReadInteger(k == 0 ? "Main" : "Section7", k == 0 ? "ComPort" : "Key3", 0);
    benchmark::DoNotOptimize(sum);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_IniFifteenKeysOfAMegabyte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
