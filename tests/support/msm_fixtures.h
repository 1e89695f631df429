#pragma once
// Measurement files of the four instrument families, built from a few values, and
// the chunk container of types 200, 240 and 243 with its faults.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel::test {

using TBytes = std::vector<std::uint8_t>;

struct TMsmValues {
  std::int32_t number = 7;
  int year = 2021, month = 3, day = 4;
  // (index k = 3(p-1) + (d-1), value) pairs that are present.
  std::vector<std::pair<int, float>> values = {{0, 1.25f}, {4, 2.5f}, {41, 12.3f}};
  std::string name = "  Pump 1\t";
};

TBytes MerloSFile(const TMsmValues& v);   // type 120
TBytes Pelmar2File(const TMsmValues& v);  // type 220
TBytes Tovik2File(const TMsmValues& v);   // type 230

struct TChunkSpec {
  std::uint32_t tag;
  TBytes data;
  std::uint8_t version = 1;
  // Position of the next chunk from the first one; -1: the next in line, 0 for the
  // last.
  std::int64_t next = -1;
  bool marker = true;
};
// 9 bytes of file head, the container head and the chunks in line.
TBytes ChunkFile(const std::vector<TChunkSpec>& chunks);
// The chunks of a whole measurement.
std::vector<TChunkSpec> TovikChunks(const TMsmValues& v);
TBytes TovikFile(const TMsmValues& v);  // types 200, 240, 243

void Put16(TBytes& b, std::size_t at, std::uint16_t v);
void Put32(TBytes& b, std::size_t at, std::uint32_t v);
void PutF32(TBytes& b, std::size_t at, float v);

}  // namespace tarnel::test
