// The measurement files of device types 200, 240 and 243: a chunk container.
#include <algorithm>
#include <cstring>

#include "import/chunk_container.h"
#include "import/importer_support.h"
#include "import/link/link_texts.h"
#include "import/link_importers.h"

namespace tarnel {

using namespace importer;

namespace {
// The fields each chunk must hold: number (1), date (8), values and name start (5).
constexpr std::size_t kChunk1Min = 244, kChunk8Min = 6, kChunk5Min = 1856;
}  // namespace

// Reads the file, finds chunks 1, 8, 7 and 5 of its chunk container, decodes one record from them
// and appends it with its date; it returns 1 only when the record goes in.
std::int32_t ImportTovikFile(const char* file_name, std::int32_t) {
  const std::filesystem::path file = PathOf(file_name);
  ClearImportError();
  if (!IsFile(file)) {
    Refuse(linklang::ErrorTmpFileRouteStr);
    return 0;
  }
  // At most 64 MB are read.
  std::optional<TBytes> bytes = ReadBytes(file, std::size_t{64} << 20);
  if (!bytes || bytes->empty()) {
    Refuse(linklang::ErrorProcessingDataStr);
    return 0;  // kept
  }
  TChunkContainer c;
  std::uint8_t c1[512] = {}, c8[10] = {}, c7[4] = {}, c5[1900] = {};
  std::size_t s1 = 0, s8 = 0, s7 = 0, s5 = 0, pos = 0;
  std::uint8_t version = 0;
  // The container starts after a 9-byte header; pos and version are overwritten by each search,
  // and chunk 7 is found but never read.
  const bool ok = bytes->size() > 9 && OpenChunkContainer(c, bytes->data() + 9, bytes->size() - 9) == ccOk &&
                  FindChunk(c, 1, 0, &version, c1, sizeof c1, &pos, &s1) == ccOk &&
                  FindChunk(c, 8, 0, &version, c8, sizeof c8, &pos, &s8) == ccOk &&
                  FindChunk(c, 7, 0, &version, c7, sizeof c7, &pos, &s7) == ccOk &&
                  FindChunk(c, 5, 0, &version, c5, sizeof c5, &pos, &s5) == ccOk && s1 >= kChunk1Min &&
                  s8 >= kChunk8Min && s5 >= kChunk5Min;
  std::int32_t result = 0;
  if (!ok) {
    Refuse(linklang::ErrorProcessingDataStr);
  } else {
    TImportRecord r;
    // The number at offset 240 needs the 244 bytes of kChunk1Min; the day at 0, month at 2 and
    // year at 4 need the 6 of kChunk8Min.
    r.Number = static_cast<std::int32_t>(U32(c1 + 240));
    r.Day = c8[0];
    r.Month = c8[2];
    const int year = U16(c8 + 4);
    for (int k = 0; k < kImportValues; ++k) {
      // Each value cell is 44 bytes: the float at 16 and a presence word at 40; the 42 cells end
      // at byte 1848, before the name at 1856.
      const std::uint8_t* cell = c5 + 44 * k;
      if (U32(cell + 40) != 0) Put(r, k, F32(cell + 16));
    }
    // The name width is s5, capped at the buffer's 1900 bytes, minus 1856, so at most 44 bytes;
    // the kChunk5Min check keeps it from going negative.
    r.Name.Set(TrimName(reinterpret_cast<const char*>(c5 + 1856), std::min<std::size_t>(s5, 1900) - 1856));
    result = Append(r, year) ? 1 : 0;
  }
  // Reached on both outcomes of the chunk checks; the two earlier refusals return before this and
  // leave the file in place.
  Remove(file);
  return result;
}

}  // namespace tarnel
