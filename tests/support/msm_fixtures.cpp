/*
 * Builds measurement files in memory for tests: flat files with fixed offsets, chunked files whose
 * headers chain to the next chunk, and the Tovik chunk set made from the same values. Integers go
 * in low byte first through the Put helpers, and every buffer starts zeroed, so any byte not
 * written stays 0.
 */
#include "tests/support/msm_fixtures.h"

#include <chrono>
#include <cstring>

#include "tools/instrument/measurement_files.h"

namespace tarnel::test {

// Low byte first: 0x1234 written at at gives 0x34, then 0x12.
void Put16(TBytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(TBytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutF32(TBytes& b, std::size_t at, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  Put32(b, at, u);
}

TBytes MerloSFile(const TMsmValues& v) {
  return instrument::MerloSFileBytes(v.number, v.year, v.month, v.day, v.values);
}

namespace {

std::uint32_t SecondsOf(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days day{year(y) / month(static_cast<unsigned>(m)) / static_cast<unsigned>(d)};
  const sys_days base{year(1999) / December / 31};
  // Whole days after 1999-12-31, plus 5 h 0 min 7 s: 2000-01-01 gives 86400 + 18007 = 104407.
  return static_cast<std::uint32_t>((day - base).count() * 86400 + 3600 * 5 + 7);
}

TBytes FlatFile(const TMsmValues& v, std::size_t size, std::size_t presence, bool tovik2) {
  TBytes b(size, 0);
  Put32(b, 8, static_cast<std::uint32_t>(v.number));
  Put32(b, 104, SecondsOf(v.year, v.month, v.day));
  for (auto [k, x] : v.values) {
    // Each key picks a presence byte, a bit in it and a float slot: key 4 gives p 2 and d 2, so
    // bit 1 of presence byte 1, and offset 164, or 1004 in the second layout.
    const int p = k / 3 + 1, d = k % 3 + 1;
    b[presence + static_cast<std::size_t>(p - 1)] |= static_cast<std::uint8_t>(1u << (d - 1));
    const std::size_t at = tovik2 ? 988 + 12 * static_cast<std::size_t>(p - 1) + 4 * static_cast<std::size_t>(d - 1)
                                  : 116 + 36 * static_cast<std::size_t>(p - 1) + 12 * static_cast<std::size_t>(d - 1);
    PutF32(b, at, x);
  }
  return b;
}

}  // namespace

TBytes Pelmar2File(const TMsmValues& v) { return FlatFile(v, 1364, 784, false); }
TBytes Tovik2File(const TMsmValues& v) { return FlatFile(v, 1380, 844, true); }

TBytes ChunkFile(const std::vector<TChunkSpec>& chunks) {
  TBytes b(9 + 16, 0);
  Put32(b, 9, 0x45ADC346);
  std::vector<std::size_t> starts;
  // Starts are counted from the first chunk header, not from the file start, because the 25-byte
  // prefix is left out of pos: data of 20 and 512 bytes gives starts 0 and 48.
  std::size_t pos = 0;
  for (const TChunkSpec& c : chunks) {
    starts.push_back(pos);
    pos += 28 + c.data.size();
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const TChunkSpec& c = chunks[i];
    TBytes h(28, 0);
    Put32(h, 0, static_cast<std::uint32_t>(c.data.size()));
    Put32(h, 4, c.tag);
    h[11] = c.version;
    // A negative next means the following chunk's start, or 0 for the last chunk.
    const std::int64_t next =
        c.next >= 0 ? c.next : (i + 1 < chunks.size() ? static_cast<std::int64_t>(starts[i + 1]) : 0);
    Put32(h, 12, static_cast<std::uint32_t>(next));
    if (c.marker) Put32(h, 24, 0xC0BAAB0C);
    b.insert(b.end(), h.begin(), h.end());
    b.insert(b.end(), c.data.begin(), c.data.end());
  }
  return b;
}

std::vector<TChunkSpec> TovikChunks(const TMsmValues& v) {
  TBytes c1(512, 0), c8(10, 0), c7(4, 0), c5(1900, 0);
  Put32(c1, 240, static_cast<std::uint32_t>(v.number));
  c8[0] = static_cast<std::uint8_t>(v.day);
  c8[2] = static_cast<std::uint8_t>(v.month);
  Put16(c8, 4, static_cast<std::uint16_t>(v.year));
  for (auto [k, x] : v.values) {
    // Each key has a 44-byte record, with its float at 16 and a flag of 1 at 40.
    PutF32(c5, 44 * static_cast<std::size_t>(k) + 16, x);
    Put32(c5, 44 * static_cast<std::size_t>(k) + 40, 1);
  }
  PutF32(c5, 44 * 10 + 16, 77.0f);  // a value without its present flag
  // The name, cut at 44 bytes, ends exactly at the chunk's end of 1900.
  std::memcpy(c5.data() + 1856, v.name.data(), std::min<std::size_t>(v.name.size(), 44));
  return {{3, TBytes(20, 0x33)}, {1, c1}, {8, c8}, {7, c7}, {5, c5}};
}

TBytes TovikFile(const TMsmValues& v) { return ChunkFile(TovikChunks(v)); }

}  // namespace tarnel::test
