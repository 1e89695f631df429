#include "import/link/link_texts.h"

#include <filesystem>
#include <system_error>

#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "platform/text/codepage_tables.h"
#include "platform/text/shortstring.h"

namespace tarnel {

namespace linklang {
// The built-in texts' 1251 bytes are made by the compiler, not converted before main.
#define LINK_TEXT(section, key, text) std::string key{Cp1251Literal(text).View()};
#include "import/link/link_texts.def"
#undef LINK_TEXT
}  // namespace linklang

const std::vector<TLinkTextDef>& LinkTextTable() {
  static const std::vector<TLinkTextDef> table = {
#define LINK_TEXT(section, key, text) {#section, #key, text, &linklang::key},
#include "import/link/link_texts.def"
#undef LINK_TEXT
  };
  return table;
}

void LoadLinkTexts(const std::string& file) {
  const TIniFile ini(file, TIniRead::Once);
  // Only a key the file holds replaces a text: a default read back loses its
  // trailing blanks, and some built-in texts end in one.
  for (const TLinkTextDef& d : LinkTextTable())
    if (auto v = ini.Find(d.section, d.key)) *d.text = ShortStr(*v);
}

namespace {
constexpr const char* kCurrentLinkLng = "./link.lng";
std::string g_language_file;
}  // namespace

std::string LinkLngFile() {
  std::error_code ec;
  if (g_language_file.empty() || std::filesystem::exists(kCurrentLinkLng, ec)) return kCurrentLinkLng;
  return g_language_file;
}

void SetLanguageLinkFile(const std::string& file) {
  g_language_file = file;
  if (LinkLngFile() != kCurrentLinkLng) LoadLinkTexts(g_language_file);
}

void ResetLinkTexts() {
  for (const TLinkTextDef& d : LinkTextTable()) *d.text = Utf8ToCp1251(d.builtin_utf8);
}

}  // namespace tarnel
