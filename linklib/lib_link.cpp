#include "linklib/lib_link.h"

#include "import/link/link_util.h"
#include "import/link/reading_model.h"
#include "platform/text/codepage.h"

namespace tarnel::linklib {

const TLinkPolicy kLibraryLink = {
    &kLibrarySettings, true, -1, true, true, kLibraryListRoom, 4096, true, leRouteCrc, true,
};

std::string ListFullText(std::int32_t kept, std::int32_t first_left, std::int32_t last_left) {
  return FormatLinkText(ReadingNoteBuiltin(TReadingNote::ListLeftOut),
                        {std::to_string(kept), std::to_string(first_left), std::to_string(last_left)});
}

int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count) {
  return tarnel::CreateLinkObj(settings_path, work_dir, pairs, pair_count, kLibraryLink);
}

}  // namespace tarnel::linklib
