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

// The file of dir whose name equals the given one up to ASCII letter case (data may
// come from Windows installations); the plain join when there is none.
std::filesystem::path FindFileNoCase(const std::filesystem::path& dir, std::string_view name);

}  // namespace tarnel
