#pragma once
// The texts of the instrument-link windows and messages. Each has a built-in
// Russian text and may be replaced from the INI file "link.lng" in the current
// directory, read once at start-up (LoadLinkTexts), or in the main program from the
// interface language's own link.lng when the current directory has none. Texts are Windows-1251 bytes of
// at most 255 characters; the variables are named after their keys.
#include <string>
#include <vector>

namespace tarnel {

namespace linklang {
#define LINK_TEXT(section, key, text) extern std::string key;
#include "import/link/link_texts.def"
#undef LINK_TEXT
}  // namespace linklang

struct TLinkTextDef {
  const char* section;
  const char* key;
  const char* builtin_utf8;
  std::string* text;
};

// Every text in the order in which the file is read.
const std::vector<TLinkTextDef>& LinkTextTable();

// Reads every key of the file (default "./link.lng"), each with its current text
// as default; a missing file or key leaves the text; a value is cut to 255 bytes.
void LoadLinkTexts(const std::string& file = "./link.lng");
// Back to the built-in texts (tests, and a library that is loaded again).
void ResetLinkTexts();

// The file the link windows read their texts from: "./link.lng" when the current
// directory holds one, else the interface language's own (SetLanguageLinkFile), else
// "./link.lng". The link library sets no language file.
std::string LinkLngFile();
// The interface language's link texts ("" for none); when the current directory has
// no link.lng of its own, the texts are read from it at once.
void SetLanguageLinkFile(const std::string& file);

}  // namespace tarnel
