/*
 * Holds the program's language texts in one table with 34 groups. Each group has a fixed number of
 * cells, and each cell a capacity that cuts longer texts. Group 33 reaches past its own four cells
 * into a separate array of batch-help lines. The table is built on first use with the built-in
 * captions of group 25, and the language load fills it through SetLangText.
 */
#include "plantdb/lang_texts.h"

#include <array>
#include <vector>

namespace tarnel {

std::string LanguageName;
std::string LanguageDir;
std::string LangShortDateFormat;
std::string LangLongDateFormat;
std::string AppHelpFile;

namespace {

// The counts add up to 1057, which with the 51 batch-help lines gives kLangTextsTotal of 1108.
constexpr std::array<int, kLangGroups> kCounts = {8,   77, 4,  57, 3,  40, 13, 8,  48, 51, 60, 15, 75, 60, 31, 56, 28,
                                                  103, 5,  28, 69, 16, 26, 42, 11, 16, 4,  11, 25, 4,  11, 8,  40, 4};

// Sixteen captions, matching group 25's count of 16.
const char* const kBuiltIn25[16] = {"Warning", "Error",     "Information", "Confirm", "",      "Yes",
                                    "No",      "Ok",        "Cancel",      "Abort",   "Retry", "Ignore",
                                    "All",     "No to all", "Yes to all",  "Help"};

struct Table {
  std::array<std::vector<std::string>, kLangGroups> cells;
  std::array<std::string, kBatchHelpLines> batch_help;
  Table() { Reset(); }
  void Reset() {
    for (int g = 0; g < kLangGroups; ++g) cells[g].assign(kCounts[g], std::string());
    for (auto& l : batch_help) l.clear();
    for (int i = 0; i < 16; ++i) cells[25][i] = kBuiltIn25[i];
  }
};

// Being a function-local static, the table is built on its first use, so the built-in captions are
// there whichever code asks first.
Table& TheTable() {
  static Table t;
  return t;
}

// Returned by reference for cells outside the table, so callers may keep the reference.
const std::string kEmpty;

}  // namespace

int LangGroupCount(int group) { return group >= 0 && group < kLangGroups ? kCounts[group] : 0; }

int LangTextCapacity(int group, int index) {
  switch (group) {
    case 10:
      return 37;
    case 11:
      return 39;
    case 12:
      return 36;
    case 13:
      return 20;
    case 15:
      // Example: cell 20/55 keeps at most four characters, so storing "abcdef" keeps "abcd".
      return index >= 50 && index <= 55 ? 22 : 255;
    case 20:
      return index >= 50 && index <= 60 ? 4 : 255;
    default:
      return 255;
  }
}

const std::string& LangText(int group, int index) {
  Table& t = TheTable();
  // Checked before the range test, because group 33's own count of 4 would reject indexes 4..54.
  if (group == 33 && index >= 4 && index < 4 + kBatchHelpLines) return t.batch_help[index - 4];
  if (group < 0 || group >= kLangGroups || index < 0 || index >= kCounts[group]) return kEmpty;
  return t.cells[group][index];
}

void SetLangText(int group, int index, std::string_view text) {
  Table& t = TheTable();
  const std::size_t cap = static_cast<std::size_t>(LangTextCapacity(group, index));
  // The batch-help lines take the default capacity of 255.
  const std::string_view cut = text.substr(0, std::min(text.size(), cap));
  if (group == 33 && index >= 4 && index < 4 + kBatchHelpLines) {
    t.batch_help[index - 4].assign(cut);
  } else if (group >= 0 && group < kLangGroups && index >= 0 && index < kCounts[group]) {
    t.cells[group][index].assign(cut);
  }
}

const std::string& BatchHelpLine(int line) {
  return line >= 0 && line < kBatchHelpLines ? TheTable().batch_help[line] : kEmpty;
}

void ResetLangTexts() { TheTable().Reset(); }

}  // namespace tarnel
