/*
 * Builds cable-tester files and the curves that go in them. TesterFileBytes lays out a 30-byte
 * header, then for each curve a 14-byte link, a 190-byte record and the curve's samples.
 * SealTesterRecord seals each header, link and record with the link protocol's checksum.
 */
#include "tools/instrument/tester_files.h"

#include <cmath>
#include <cstring>

#include "import/link/link_protocol.h"

namespace tarnel::instrument {

namespace {

void PutF64(std::string& b, std::size_t at, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(u >> (8 * i));
}

}  // namespace

TTesterCurve TesterRamp(int n, int step, double interval_ms) {
  TTesterCurve c;
  c.interval_ms = interval_ms;
  for (int i = 0; i < n; ++i) c.samples.push_back(static_cast<std::int16_t>(i * step));
  return c;
}

std::vector<TTesterCurve> TesterPhaseCurves(int kind, int kv) {
  std::vector<TTesterCurve> curves;
  for (int phase = 0; phase < 3; ++phase) {
    TTesterCurve c;
    c.interval_ms = 500;
    const double spread = 1.0 + 0.08 * phase;  // the phases of one cable differ a little
    // 901 samples at 500 ms intervals cover 0 to 450 s.
    for (int k = 0; k <= 900; ++k) {
      const double t = k * 0.5;
      // Return voltage rises from what remained of the charge to its peak and decays;
      // the absorption current decays from its charging peak to the leakage current.
      const double v = kind == 26 ? 40.0 * kv * spread * (1 - 0.98 * std::exp(-t / 15)) * std::exp(-t / 400)
                                  : 2.0 * kv * spread * (std::exp(-t / 40) + 0.05);
      // Samples are stored in raw units of scale. For kind 27 at kv 10, phase 0, t = 0 gives
      // 2*10*1.05 = 21.0, which is stored as 2100.
      c.samples.push_back(static_cast<std::int16_t>(std::lround(v / c.scale)));
    }
    curves.push_back(c);
  }
  return curves;
}

void SealTesterRecord(std::string& b, std::size_t at, std::size_t size, std::size_t sum) {
  // The checksum field is zeroed before the sum is taken over all size bytes, which include that
  // field. Otherwise a value from an earlier seal would enter the new sum.
  auto* p = reinterpret_cast<std::uint8_t*>(b.data()) + at;
  PutLe16(p + sum, 0);
  PutLe16(p + sum, CalcCheckSum(p, size));
}

std::string TesterFileBytes(const std::vector<TTesterCurve>& curves, std::uint32_t stamp) {
  std::string b(30, '\0');
  // The address is recomputed on every call because resize may move the string's data.
  auto p = [&](std::size_t at) { return reinterpret_cast<std::uint8_t*>(b.data()) + at; };
  PutLe32(p(8), stamp);
  PutLe32(p(20), static_cast<std::uint32_t>(curves.size()));
  PutLe32(p(24), 30);
  SealTesterRecord(b, 0, 30, 28);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const TTesterCurve& c = curves[i];
    // Offsets run on from the current end of the file. With one 3-sample curve, the link is at 30,
    // the record at 44, the samples at 234, and next is 240, the end of the file.
    const std::size_t link = b.size(), rec = link + 14, samples = rec + 190;
    const std::size_t next = samples + 2 * c.samples.size();
    b.resize(next);
    PutLe32(p(link + 4), static_cast<std::uint32_t>(rec));
    PutLe32(p(link + 8), static_cast<std::uint32_t>(next));
    SealTesterRecord(b, link, 14, 12);
    PutLe16(p(rec + 2), static_cast<std::uint16_t>(i + 1));
    PutLe32(p(rec + 4), static_cast<std::uint32_t>(c.samples.size()));
    PutF64(b, rec + 8, c.first_s);
    PutF64(b, rec + 16, c.interval_ms);
    PutF64(b, rec + 136, c.scale);
    PutLe32(p(rec + 156), static_cast<std::uint32_t>(samples));
    PutLe32(p(rec + 160), static_cast<std::uint32_t>(2 * c.samples.size()));
    SealTesterRecord(b, rec, 190, 188);
    for (std::size_t k = 0; k < c.samples.size(); ++k)
      PutLe16(p(samples + 2 * k), static_cast<std::uint16_t>(c.samples[k]));
  }
  return b;
}

}  // namespace tarnel::instrument
