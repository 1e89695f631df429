#pragma once
// The link object of the library is the link stack's one link object under the
// library's policy: every failed exchange closes and reopens the port, the
// identification tries RepeatCount times itself with the automatic rate search,
// the list holds 5001 entries and stops at its room, a download uses the port the
// reading opened, and the ports pause as the library's do.
#include <cstdint>
#include <string>

#include "import/link/link_engine.h"
#include "linklib/lib_params.h"

namespace tarnel::linklib {

extern const TLinkPolicy kLibraryLink;
constexpr std::int32_t kLibraryListRoom = 5001;

using tarnel::DestroyLinkObj;
using tarnel::LinkObj;
using tarnel::RecordSamplesSize;
using tarnel::RecordSectionsSize;
using tarnel::TLink;

// The link object under the library's policy: 1 created, 2 it existed, -200
// creation failed.
int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count);

}  // namespace tarnel::linklib
