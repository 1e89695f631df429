#pragma once
// The language libraries beside the program, probed one by one without touching the
// running language, and the choice stored for the next start.
#include <filesystem>
#include <string>
#include <vector>

namespace tarnel {

struct TLanguageEntry {
  std::string Name;  // the library's display name, Windows code page
  std::string File;  // its file name in the directory
};

// Every library ("*.dll", and "*.so" as the libraries are built here) of the directory
// that the language module accepts, in file-name order.
std::vector<TLanguageEntry> FindLanguageLibraries(const std::filesystem::path& dir);

// Key Language of section Main of the settings file; false when it could not be written.
bool WriteLanguageChoice(const std::filesystem::path& ini_path, const std::string& file);

}  // namespace tarnel
