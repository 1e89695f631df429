#pragma once
// Whole-file reading and the safe replacement of a file: the new contents go to a
// temporary file in the same directory, are synced, and are renamed over the old
// file, so a failure at any point leaves the previous file as it was.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
bool ReplaceFile(const std::filesystem::path& path, std::string_view contents);

}  // namespace tarnel
