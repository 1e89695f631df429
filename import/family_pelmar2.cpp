// The measurement files of device type 220: a flat layout.
#include <algorithm>
#include <cstring>

#include "import/importer_support.h"
#include "import/link/link_texts.h"
#include "import/link_importers.h"

namespace tarnel {

using namespace importer;

std::int32_t ImportPelmar2File(const char* file_name, std::int32_t) {
  return ImportFlatFile(file_name, TFlatLayout{1364, 784, false});
}

}  // namespace tarnel
