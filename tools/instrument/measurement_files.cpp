/*
 * Builds the bytes of a kind-22 measurement file for the test instrument and the tests. It starts
 * from a 1710-byte buffer prefilled with 0xEE, then writes the number, the date and a table of 42
 * presence flags and float values at fixed offsets.
 */
#include "tools/instrument/measurement_files.h"

#include <cstring>

namespace tarnel::instrument {

namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> MerloSFileBytes(std::int32_t number, int year, int month, int day,
                                          const std::vector<std::pair<int, float>>& values) {
  // Each slot k first gets flag 0 and 99.0f; each given (k, x) then sets flag 1 and x. For
  // example, k = 5 writes its flag at 608 and its float at 665 to 668.
  std::vector<std::uint8_t> b(1710, 0xEE);
  b[0] = 22;
  Put16(b, 1, static_cast<std::uint16_t>(number));
  Put16(b, 7, static_cast<std::uint16_t>(year));
  b[9] = static_cast<std::uint8_t>(month);
  b[10] = static_cast<std::uint8_t>(day);
  Put16(b, 600, 2);
  b[602] = 2;
  for (int k = 0; k < 42; ++k) {
    b[603 + static_cast<std::size_t>(k)] = 0;
    PutF32(b, 645 + 4 * static_cast<std::size_t>(k), 99.0f);
  }
  for (auto [k, x] : values) {
    b[603 + static_cast<std::size_t>(k)] = 1;
    PutF32(b, 645 + 4 * static_cast<std::size_t>(k), x);
  }
  return b;
}

}  // namespace tarnel::instrument
