#pragma once
// The files of a plant directory and the record field that both the load and the rest
// of the plant file store read.
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tarnel {

inline constexpr const char* kPlantFiles[4] = {"p01.tpf", "vb.tpf", "arch_vb.tpf", "remont.tpf"};
inline constexpr const char* kEmptyShopsFile = "empshops.dat";
// The places of the record files in kPlantFiles.
enum : int { kMachinesFile = 0, kCurrentFile = 1, kArchiveFile = 2, kRepairsFile = 3 };

// The machine key of a machine, measurement or repair record (counted string of 3 at 1).
inline std::string_view RecordKey(std::string_view rec) {
  const std::size_t len = std::min<std::size_t>(static_cast<std::uint8_t>(rec[1]), 3);
  return rec.substr(2, len);
}

}  // namespace tarnel
