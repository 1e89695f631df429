#pragma once
// The language module: opens and checks a language library and its language
// directory, copies its texts into the text table, sets the language state and the
// help file, and binds the library's date functions to the date services of
// lang_texts.h. The library stays loaded until ReleaseLanguageModule at shut-down.
// The exports and how they are called are described in lang/README.md.
#include <cstdint>
#include <filesystem>
#include <string>

#include "lang/lang_abi.h"
#include "platform/dynlib.h"

namespace tarnel {

// Export names in the order they are looked up; the role of each is in lang/README.md.
constexpr int kLangExportCount = 13;
extern const char* const kLangExportNames[kLangExportCount];

// The message of a library that cannot be loaded or is incomplete.
inline constexpr const char* kLanguageLoadError = "Language dll loading error!";
constexpr std::int32_t kLanguageLoadErrorHelp = 31;

struct TLanguageModule {
  TLibHandle Handle = nullptr;
  TLangDateConvertFn StoredToDisplay = nullptr;  // ordinal 7
  TLangDateConvertFn DisplayToStored = nullptr;  // ordinal 8
  TLangDateConvertFn StoredToShort = nullptr;    // ordinal 9
  TLangDateTextFn TodayDisplay = nullptr;        // ordinal 10
  TLangDateTextFn TodayStored = nullptr;         // ordinal 11
  TLangDateTextFn EditMask = nullptr;            // ordinal 12, bound and never called
  TLangDateIsTrueFn IsValidDisplay = nullptr;    // ordinal 13
};
extern TLanguageModule LanguageModule;

// Opens directory/file and checks the library and its language directory; the handle
// (the caller releases it with FreeLibrary), or nullptr. language_name receives the
// library's language name as soon as it is known.
TLibHandle OpenLanguageModule(const std::filesystem::path& directory, const std::string& file,
                              std::string* language_name = nullptr);
// The help file and the three reference tables of directory/language_dir are there.
bool CheckLanguageDir(const std::filesystem::path& directory, const std::string& language_dir,
                      const std::string& help_file);
// The file can be read and begins with "A101".
bool IsRefTableFile(const std::filesystem::path& path);
// The start-up load; false after showing the fixed message.
bool LoadLanguage(const std::filesystem::path& directory, const std::string& file);
// Shut-down: the date services fall back to their defaults and the library is released.
void ReleaseLanguageModule();

// How many batch-help lines after line 0 the batch help shows: line 0 as a decimal
// number (1 when it is not one), at most 50.
int BatchHelpLineCount();

}  // namespace tarnel
