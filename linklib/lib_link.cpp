#include "lib_link.h"

#include "link_util.h"
#include "text/codepage.h"

namespace tarnel::linklib {

const TLinkPolicy kLibraryLink = {
    &kLibrarySettings, true, -1, true, true, 5001, 4096, true, true, leRouteCrc,
};

std::string ListFullText() {
  return Utf8ToCp1251("В приборе больше замеров, чем вмещает список: считаны первые " +
                      std::to_string(kLibraryLink.list_capacity) + ".");
}

int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count) {
  return tarnel::CreateLinkObj(settings_path, work_dir, pairs, pair_count, kLibraryLink);
}

}  // namespace tarnel::linklib
