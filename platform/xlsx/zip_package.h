#pragma once
// Office Open XML packages (.docx, .xlsx) as zip archives, built and read in
// memory with libzip.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel {

// The parts (name, bytes) zipped in order; std::runtime_error when libzip fails.
std::string ZipPackage(const std::vector<std::pair<std::string, std::string>>& parts);

// No part of a package we read is larger than this.
inline constexpr std::uint64_t kMaxZipEntrySize = std::uint64_t{256} << 20;

// Reading a package back.
std::vector<std::string> ZipEntryNames(std::string_view zip_bytes);
// Nothing for an entry that is missing, damaged, or claims more bytes than its archive
// can hold or than kMaxZipEntrySize (checked before anything is allocated); why says
// which, when asked.
std::optional<std::string> ZipEntry(std::string_view zip_bytes, const std::string& name, std::string* why = nullptr);

}  // namespace tarnel
