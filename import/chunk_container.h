#pragma once
// The chunk container of the measurement files of device types 200, 240 and 243: a
// 16-byte head with its magic, then a chain of chunks, each a 28-byte head (data
// size, tag, version, position of the next chunk from the first one, marker) and its
// data. Every range is checked against the bytes held, and the chain must move
// forward, so a damaged file cannot send the walk outside its bytes or round in a
// circle.
#include <cstddef>
#include <cstdint>

namespace tarnel {

constexpr std::uint32_t kChunkMagic = 0x45ADC346;
constexpr std::uint32_t kChunkMarker = 0xC0BAAB0C;
constexpr std::size_t kChunkContainerHead = 16;
constexpr std::size_t kChunkHead = 28;

// Results.
enum : int { ccOk = 0, ccTooLarge = 3, ccNotOpened = 4, ccNotFound = 5 };

struct TChunkContainer {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
  bool opened = false;
};

// 0 opened, 4 when the magic is wrong or the head is not all there.
int OpenChunkContainer(TChunkContainer& c, const std::uint8_t* bytes, std::size_t length);

// Looks for the first chunk of the tag with at least the version. 0 found and its
// data copied into dest (when given); 3 found but larger than dest_size (version and
// data position are still returned); 4 not opened; 5 no such chunk, or the chain
// reached a chunk without its marker, outside the bytes or not further on.
int FindChunk(const TChunkContainer& c, std::uint32_t tag, std::uint8_t min_version, std::uint8_t* version, void* dest,
              std::size_t dest_size, std::size_t* data_pos, std::size_t* data_size = nullptr);

// The offset of the chunk after the one at chunk (offsets in the container): the
// first chunk's offset plus its next-position field, or chunk itself when that
// field is 0.
std::size_t NextChunk(const TChunkContainer& c, std::size_t chunk);

}  // namespace tarnel
