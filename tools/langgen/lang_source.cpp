#include "tools/langgen/lang_source.h"

#include <cstdio>
#include <map>

#include "plantdb/lang_texts.h"
#include "platform/text/codepage.h"

namespace tarnel {
namespace {

const std::map<char32_t, unsigned char>& UnicodeTo1251() {
  static const std::map<char32_t, unsigned char> m = [] {
    std::map<char32_t, unsigned char> r;
    for (int b = 0; b < 256; ++b)
      r.emplace(Cp1251ToUnicode(static_cast<std::uint8_t>(b)), static_cast<unsigned char>(b));
    return r;
  }();
  return m;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One UTF-8 character at s[p]; advances p. False for a malformed sequence.
bool DecodeUtf8(std::string_view s, std::size_t& p, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[p]);
  const int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  if (n < 0 || s.size() - p <= static_cast<std::size_t>(n)) return false;
  cp = n == 0 ? c : c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const auto t = static_cast<unsigned char>(s[p + k]);
    if ((t & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (t & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  p += n + 1;
  return true;
}

bool ParseNumber(std::string_view s, int& v) {
  if (s.empty() || s.size() > 4) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// The text of a line in 1251; the first fault in err.
bool ConvertText(std::string_view t, std::string& out, std::string& err) {
  char buf[64];
  for (std::size_t p = 0; p < t.size();) {
    if (t[p] == '\\') {
      if (p + 1 >= t.size()) {
        err = "a backslash ends the text (write \\\\ for a backslash)";
        return false;
      }
      const char e = t[p + 1];
      if (e == '\\') {
        out += '\\';
        p += 2;
      } else if (e == 't') {
        out += '\t';
        p += 2;
      } else if (e == 'n') {
        out += '\n';
        p += 2;
      } else if (e == 'x') {
        const int h = p + 3 < t.size() ? HexDigit(t[p + 2]) : -1;
        const int l = p + 3 < t.size() ? HexDigit(t[p + 3]) : -1;
        if (h < 0 || l < 0) {
          err = "\\x needs two hexadecimal digits";
          return false;
        }
        out += static_cast<char>(h * 16 + l);
        p += 4;
      } else {
        err = std::string("unknown escape \\") + e + " (known: \\\\ \\t \\n \\xHH)";
        return false;
      }
      continue;
    }
    char32_t cp = 0;
    const std::size_t at = p;
    if (!DecodeUtf8(t, p, cp)) {
      std::snprintf(buf, sizeof buf, "malformed UTF-8 at byte %zu of the text", at + 1);
      err = buf;
      return false;
    }
    const auto& m = UnicodeTo1251();
    const auto it = m.find(cp);
    if (it == m.end()) {
      std::snprintf(buf, sizeof buf, "U+%04X has no Windows-1251 character", static_cast<unsigned>(cp));
      err = buf;
      return false;
    }
    out += static_cast<char>(it->second);
  }
  return true;
}

}  // namespace

int LangSourceGroupCount(int group) { return group == 33 ? 4 + kBatchHelpLines : LangGroupCount(group); }

TLangSource ParseLangSource(std::string_view content) {
  TLangSource src;
  std::array<std::vector<bool>, kLangGroups> seen;
  for (int g = 0; g < kLangGroups; ++g) {
    src.Texts[g].assign(LangSourceGroupCount(g), std::string());
    seen[g].assign(LangSourceGroupCount(g), false);
  }
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  int line_no = 0;
  char buf[128];
  while (!content.empty()) {
    ++line_no;
    const std::size_t nl = content.find('\n');
    std::string_view line = content.substr(0, nl);
    content.remove_prefix(nl == std::string_view::npos ? content.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#' || line.find_first_not_of(' ') == std::string_view::npos) continue;
    auto error = [&](const std::string& text) { src.Errors.push_back({line_no, text}); };
    const std::size_t tab = line.find('\t');
    const std::size_t slash = line.find('/');
    int g = 0, i = 0;
    if (tab == std::string_view::npos || slash == std::string_view::npos || slash > tab ||
        !ParseNumber(line.substr(0, slash), g) || !ParseNumber(line.substr(slash + 1, tab - slash - 1), i)) {
      error("not \"group/index<TAB>text\"");
      continue;
    }
    if (g >= kLangGroups || i >= LangSourceGroupCount(g)) {
      std::snprintf(buf, sizeof buf, "%d/%d is outside the text table", g, i);
      error(buf);
      continue;
    }
    if (seen[g][i]) {
      std::snprintf(buf, sizeof buf, "%d/%d is given twice", g, i);
      error(buf);
      continue;
    }
    seen[g][i] = true;
    std::string text, err;
    if (!ConvertText(line.substr(tab + 1), text, err)) {
      std::snprintf(buf, sizeof buf, "%d/%d: ", g, i);
      error(buf + err);
      continue;
    }
    if (text.size() > 255) {
      std::snprintf(buf, sizeof buf, "%d/%d is %zu bytes long; a text holds at most 255", g, i, text.size());
      error(buf);
      continue;
    }
    const int cap = g == 33 ? 255 : LangTextCapacity(g, i);
    if (static_cast<int>(text.size()) > cap) {
      std::snprintf(buf, sizeof buf, "%d/%d is %zu characters long; the program keeps its first %d", g, i, text.size(),
                    cap);
      src.Warnings.push_back({line_no, buf});
    }
    src.Texts[g][i] = std::move(text);
    ++src.Given;
  }
  return src;
}

std::string LangSourceToCpp(const TLangSource& src, std::string_view origin) {
  std::string o;
  o += "// Generated by langgen from ";
  o += origin;
  o += "; do not edit.\n#include \"lang/lang_library.h\"\n\nnamespace tarnel_lang {\n\n";
  char buf[16];
  for (int g = 0; g < kLangGroups; ++g) {
    o += "static const TText kGroup" + std::to_string(g) + "[] = {\n";
    for (const std::string& t : src.Texts[g]) {
      o += "    {" + std::to_string(t.size()) + ", \"";
      for (const unsigned char c : t) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
          o += static_cast<char>(c);
        } else {
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          o += buf;
        }
      }
      o += "\"},\n";
    }
    o += "};\n";
  }
  o += "\nconst TGroup kGroups[kGroupCount] = {\n";
  for (int g = 0; g < kLangGroups; ++g)
    o += "    {" + std::to_string(src.Texts[g].size()) + ", kGroup" + std::to_string(g) + "},\n";
  o += "};\n\n}  // namespace tarnel_lang\n";
  return o;
}

}  // namespace tarnel
