#pragma once
// The source form of a language's texts, read by the build into the language library.
// UTF-8, one text per line "G/I<TAB>text": the whole rest of the line after the TAB is
// the text (blanks count; a trailing CR is dropped). Lines beginning with '#', empty
// lines and lines of blanks only are skipped; a UTF-8 byte-order mark at the start is
// skipped. Escapes in a text: "\\" backslash, "\t" tab, "\n" line feed, "\xHH" the
// raw byte HH passed on unconverted (code-page-866 box drawing that report texts carry
// as stored). Everything else is converted from UTF-8 to Windows-1251.
// Errors: a malformed line or escape, g/i outside the text table, a text given twice,
// a character that 1251 cannot hold, a text longer than 255 bytes. A text longer than
// its cell in the program is a warning: the program cuts it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

struct TLangSourceMessage {
  int Line = 0;  // 1-based
  std::string Text;
};

struct TLangSource {
  // Texts by group and index (group 33 with its 51 batch-help lines), Windows-1251.
  std::array<std::vector<std::string>, 34> Texts;
  int Given = 0;  // texts the file gives
  std::vector<TLangSourceMessage> Errors;
  std::vector<TLangSourceMessage> Warnings;
};

// Index count of a group as the file addresses it (33: 4 + 51).
int LangSourceGroupCount(int group);
TLangSource ParseLangSource(std::string_view content);
// C++ source of the texts for the language library (lang/lang_library.h).
std::string LangSourceToCpp(const TLangSource& src, std::string_view origin);

}  // namespace tarnel
