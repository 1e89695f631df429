// Inside of one language library: its texts (generated from lang/texts/<language>.txt
// by tools/langgen) and what sets the languages apart.
#pragma once

namespace tarnel_lang {

struct TText {
  unsigned char Length;
  const char* Bytes;  // Windows-1251, Length bytes
};
struct TGroup {
  int Count;
  const TText* Texts;
};
constexpr int kGroupCount = 34;
extern const TGroup kGroups[kGroupCount];

enum TDateOrder { doDayMonthYear, doMonthDayYear };

struct TLanguageInfo {
  const char* Name;         // GetLanguageID
  const char* Dir;          // GetLanguageDir
  const char* HelpFile;     // GetHelpFileName
  const char* ShortFormat;  // GetDateFormat(1)
  const char* LongFormat;   // GetDateFormat(0)
  const char* EditMask;     // GetEditMask
  TDateOrder Order;         // of the display form
  char Separator;           // of the display form
};
extern const TLanguageInfo kLanguage;

}  // namespace tarnel_lang
