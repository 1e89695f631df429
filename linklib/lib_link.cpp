/*
 * Binds the shared link stack's object creation to the library's policy, so each link object made
 * through this namespace carries the library's retry, list and port rules.
 */
#include "linklib/lib_link.h"

#include "import/link/link_util.h"

namespace tarnel::linklib {

const TLinkPolicy kLibraryLink = {
    .settings = &kLibrarySettings,
    .reopen_on_retry = true,
    .pause_after_failed_read = false,
    .retry_failure = -1,
    .identify_by_attempts = true,
    .port_pauses = true,
    .list_capacity = kLibraryListRoom,
    .list_clear_last = 4096,
    .list_by_protocol = true,
    .route_file_error = leRouteCrc,
    .download_on_open_port = true,
};

int CreateLinkObj(const std::string& settings_path, const std::string& work_dir, const TLinkTypeEntry* pairs,
                  int pair_count) {
  // The shared creator's result passes through unchanged.
  return tarnel::CreateLinkObj(settings_path, work_dir, pairs, pair_count, kLibraryLink);
}

}  // namespace tarnel::linklib
