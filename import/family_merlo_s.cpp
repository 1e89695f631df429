// The measurement files of device type 120.
#include <algorithm>
#include <cstring>

#include "import/importer_support.h"
#include "import/link/link_texts.h"
#include "import/link_importers.h"

namespace tarnel {

using namespace importer;

std::int32_t ImportMerloSFile(const char* file_name, std::int32_t) {
  const std::filesystem::path file = PathOf(file_name);
  ClearImportError();
  std::optional<TBytes> b = ReadBytes(file, 1710);
  bool accepted = b && b->size() == 1710 && (*b)[0] == 22 && U16(b->data() + 600) == 2 && (*b)[602] == 2;
  if (accepted) {
    bool any = false;
    for (int k = 0; k < kImportValues; ++k) any = any || (*b)[603 + static_cast<std::size_t>(k)] != 0;
    accepted = any;
  }
  Remove(file);
  if (!accepted) {
    Refuse(linklang::ErrorProcessingDataStr);
    return 0;
  }
  const std::uint8_t* p = b->data();
  TImportRecord r;
  r.Number = static_cast<std::int16_t>(U16(p + 1));
  r.Month = p[9];
  r.Day = p[10];
  // The flag of value k is the byte at 603 + k, the one the acceptance test reads.
  for (int k = 0; k < kImportValues; ++k)
    if (p[603 + k] != 0) Put(r, k, F32(p + 645 + 4 * k));
  return Append(r, U16(p + 7)) ? 1 : 0;
}

}  // namespace tarnel
