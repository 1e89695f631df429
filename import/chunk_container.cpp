/*
 * Walks the chunk chain of a measurement file held in memory. OpenChunkContainer checks the magic
 * and records the bytes. FindChunk starts at the first chunk after the container head and follows
 * NextChunk until a chunk of the wanted tag and version turns up. It stops at the first head that
 * is cut off, lacks its marker or does not link forward.
 */
#include "import/chunk_container.h"

#include <cstring>

namespace tarnel {

namespace {

// Little-endian whatever the host's byte order.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

int OpenChunkContainer(TChunkContainer& c, const std::uint8_t* bytes, std::size_t length) {
  // Reset first, so a failed open leaves the container marked not opened.
  c = TChunkContainer{};
  if (!bytes || length < kChunkContainerHead || Le32(bytes) != kChunkMagic) return ccNotOpened;
  c.bytes = bytes;
  c.length = length;
  c.opened = true;
  return ccOk;
}

std::size_t NextChunk(const TChunkContainer& c, std::size_t chunk) {
  if (!c.opened || chunk + kChunkHead > c.length) return chunk;
  const std::uint32_t next = Le32(c.bytes + chunk + 12);
  // The next field counts from the first chunk: a field of 100 gives offset 116.
  return next == 0 ? chunk : kChunkContainerHead + next;
}

int FindChunk(const TChunkContainer& c, std::uint32_t tag, std::uint8_t min_version, std::uint8_t* version, void* dest,
              std::size_t dest_size, std::size_t* data_pos, std::size_t* data_size) {
  if (!c.opened) return ccNotOpened;
  std::size_t chunk = kChunkContainerHead;
  for (;;) {
    // Compared before subtracting, so a chunk offset past the end cannot wrap the difference.
    if (chunk > c.length || c.length - chunk < kChunkHead) return ccNotFound;
    const std::uint8_t* h = c.bytes + chunk;
    if (Le32(h + 24) != kChunkMarker) return ccNotFound;
    const std::uint32_t size = Le32(h);
    if (size > c.length - chunk - kChunkHead) return ccNotFound;  // data past the end
    if (Le32(h + 4) == tag && h[11] >= min_version) {
      if (version) *version = h[11];
      if (data_pos) *data_pos = chunk + kChunkHead;
      if (data_size) *data_size = size;
      // A dest that is too small still gets version, position and size reported, but no data.
      if (size > dest_size) return ccTooLarge;
      if (dest && size) std::memcpy(dest, h + kChunkHead, size);
      return ccOk;
    }
    if (Le32(h + 12) == 0) return ccNotFound;
    const std::size_t next = NextChunk(c, chunk);
    // Every step must move forward, so the walk ends after at most as many steps as there are
    // bytes.
    if (next <= chunk) return ccNotFound;  // a link to itself or backwards
    chunk = next;
  }
}

}  // namespace tarnel
