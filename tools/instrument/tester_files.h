#pragma once
// Measurement files of the cable tester, built for the test instrument and the
// tests: a header, then for each channel its link, its record and its samples,
// every record sealed with its checksum.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel::instrument {

struct TTesterCurve {
  double first_s = 0, interval_ms = 1000, scale = 0.01;
  std::vector<std::int16_t> samples;
};

// A curve rising by `step` raw units a sample.
TTesterCurve TesterRamp(int n, int step, double interval_ms = 1000);
// The curves a tester records at `kv` kilovolts over 450 s, one a phase: the return
// voltage (kind 26) or the absorption current (kind 27).
std::vector<TTesterCurve> TesterPhaseCurves(int kind, int kv);

// The file of the curves; the record checksums are those of the link protocol.
std::string TesterFileBytes(const std::vector<TTesterCurve>& curves, std::uint32_t stamp);
// Seals the record of `size` bytes at `at`, its checksum at `sum`.
void SealTesterRecord(std::string& bytes, std::size_t at, std::size_t size, std::size_t sum);

}  // namespace tarnel::instrument
