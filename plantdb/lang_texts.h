#pragma once
// The program's text table: 34 groups of language texts, copied from the language
// library at start-up. Each cell has a fixed capacity; a longer text is cut to it.
// Before a load only group 25 (message dialog captions) holds texts: the built-in
// English ones.
#include <cstdint>
#include <string>
#include <string_view>

#include "plantdb/date_key.h"

namespace tarnel {

constexpr int kLangGroups = 34;
constexpr int kLangTextsTotal = 1108;
constexpr int kBatchHelpLines = 51;  // texts 33/4 .. 33/54

// Number of texts of group g (group 33: its four own texts, without the batch help).
int LangGroupCount(int group);
// Capacity of cell g/i in characters.
int LangTextCapacity(int group, int index);

// Text g/i; empty for a cell outside the table. Group 33 indexes 4..54 read the
// batch-help lines.
const std::string& LangText(int group, int index);
// Stores text g/i cut to its cell (the language load, and tests).
void SetLangText(int group, int index, std::string_view text);
// Line n (0..50) of the batch help.
const std::string& BatchHelpLine(int line);
// Empties every cell and puts back the built-in texts of group 25.
void ResetLangTexts();

// Language state, set by the language load.
extern std::string LanguageName;
extern std::string LanguageDir;
extern std::string LangShortDateFormat;
extern std::string LangLongDateFormat;
// The application's help file: ProgramDir / LanguageDir / the library's help file name.
extern std::string AppHelpFile;

}  // namespace tarnel

namespace tarnel {

// The date services of the loaded language library (stored form "YYYYMMDD" <-> the
// language's display form). Until a library binds its own, plain defaults serve:
// display "DD.MM.YYYY", short "DD.MM.YY", today from the system clock.
struct TLangDateFunctions {
  std::string (*StoredToDisplay)(std::string_view stored) = nullptr;
  std::string (*DisplayToStored)(std::string_view display) = nullptr;  // 8 blanks for an empty date
  std::string (*StoredToShort)(std::string_view stored) = nullptr;     // at most 8 characters
  std::string (*TodayDisplay)() = nullptr;
  std::string (*TodayStored)() = nullptr;
  bool (*IsValidDisplay)(std::string_view display) = nullptr;
};
// Binds the functions; a null member keeps the default.
void SetLangDateFunctions(const TLangDateFunctions& f);
void ResetLangDateFunctions();

std::string StoredDateToDisplay(std::string_view stored);
std::string DisplayToStoredDate(std::string_view display);
std::string StoredDateToShort(std::string_view stored);
std::string TodayDisplay();
std::string TodayStored();
bool IsValidDisplayDate(std::string_view display);

// A date value in a date pattern of the language library, month names included ("dd.mm.yyyy", "d mmmm
// yyyy"): d, dd, m, mm, mmm, mmmm, yy, yyyy, and text in quotes; everything else as
// it stands. Month names are those of the running language (Windows-1251).
std::string FormatLangDate(TDateValue value, std::string_view pattern);
// The language's short and long date formats (a plain default before a load).
std::string ShortDateText(TDateValue value);
std::string LongDateText(TDateValue value);

}  // namespace tarnel
