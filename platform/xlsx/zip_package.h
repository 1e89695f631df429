#pragma once
// Office Open XML packages (.docx, .xlsx) as zip archives, built and read in
// memory with libzip.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel {

// The parts (name, bytes) zipped in order; std::runtime_error when libzip fails.
std::string ZipPackage(const std::vector<std::pair<std::string, std::string>>& parts);

// Reading a package back.
std::vector<std::string> ZipEntryNames(std::string_view zip_bytes);
std::optional<std::string> ZipEntry(std::string_view zip_bytes, const std::string& name);

}  // namespace tarnel
