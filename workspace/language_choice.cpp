/*
 * Lists the language libraries of a directory and stores the chosen one. FindLanguageLibraries
 * collects the names with a library extension and sorts them. It then probes each through
 * OpenLanguageModule and keeps only those it opens, with the display name it reports.
 * WriteLanguageChoice writes the file name to the Main section read at the next start.
 */
#include "workspace/language_choice.h"

#include <algorithm>
#include <system_error>

#include "plantdb/language_module.h"
#include "platform/dynlib.h"
#include "platform/files/inifile.h"
#include "workspace/main_settings.h"

namespace tarnel {
namespace {

// Compares the extension case-insensitively, so "Russian.DLL" counts; a name that is only an
// extension, such as ".so", does not.
bool IsLibraryName(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".dll" || ext == ".so";
}

}  // namespace

std::vector<TLanguageEntry> FindLanguageLibraries(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // Any directory error ends the scan quietly, so a missing directory yields an empty list rather
  // than an exception.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsLibraryName(name) && it->is_regular_file(ec)) files.push_back(name);
  }
  // Sorting before probing gives file-name order whatever order the directory returns.
  std::sort(files.begin(), files.end());
  std::vector<TLanguageEntry> found;
  for (const auto& file : files) {
    std::string name;
    // The probe binds nothing of the running language: only the handle is kept, and
    // released at once.
    TLibHandle lib = OpenLanguageModule(dir, file, &name);
    if (!lib) continue;
    FreeLibrary(lib);
    found.push_back({name, file});
  }
  return found;
}

bool WriteLanguageChoice(const std::filesystem::path& ini_path, const std::string& file) {
  TIniFile ini(ini_path);
  return ini.WriteString(kMainSection, "Language", file);
}

}  // namespace tarnel
