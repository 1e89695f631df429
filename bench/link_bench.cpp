// Throughput of the instrument protocol's checksum over block-sized and large
// buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "import/link/link_protocol.h"

static void BM_CalcCheckSum(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
  // i * 13 truncated to a byte cycles through all 256 values, since 13 is odd.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  for (auto _ : state) benchmark::DoNotOptimize(tarnel::CalcCheckSum(bytes.data(), bytes.size()));
  // Bytes processed let the report show checksum throughput for the 71-byte, 4 KiB and 1 MiB
  // sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalcCheckSum)->Arg(71)->Arg(4096)->Arg(1 << 20);

BENCHMARK_MAIN();
