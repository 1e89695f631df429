// A small language library for the tests: texts "g/i", a few chosen ones longer than
// their cells, language "Fixture" with directory "Fixture" and help file "help.html".
// Built with FIXTURE_WITHOUT_GETDATESTR it lacks one of the 13 exports.
#include <cstring>
#include <string>

#include "lang/lang_abi.h"

// C linkage and default visibility keep each export's name unmangled and visible, so a loader can
// look it up by that plain name.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Writes a length-prefixed string: the first byte holds the length and the bytes follow with no
// terminator, so out needs s.size()+1 bytes and s must not exceed 255 bytes, the most one byte can
// count.
void Put(unsigned char* out, const std::string& s) {
  out[0] = static_cast<unsigned char>(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}
}  // namespace

FIXTURE_EXPORT void GetString(int32_t g, int32_t i, unsigned char* out) {
  // The library hands over all 45 bytes; cutting them to the cell is left to the caller.
  if (g == 11 && i == 3) return Put(out, std::string(45, 'x'));  // cell of 39
  if (g == 20 && i == 55) return Put(out, "abcdef");             // cell of 4
  // 255 is the longest text a length byte allows, so this cell is filled exactly.
  if (g == 1 && i == 0) return Put(out, std::string(255, 'y'));  // cell of 255
  if (g == 25 && i == 1) return Put(out, "Fixture error");
  if (g == 33 && i == 4) return Put(out, "3");
  // Any other pair yields its own numbers, e.g. GetString(7, 2, out) writes length 3 and then
  // "7/2".
  Put(out, std::to_string(g) + "/" + std::to_string(i));
}
FIXTURE_EXPORT void GetLanguageID(unsigned char* out) { Put(out, "Fixture"); }
FIXTURE_EXPORT void GetLanguageDir(unsigned char* out) { Put(out, "Fixture"); }
FIXTURE_EXPORT void GetHelpFileName(uint8_t kind, unsigned char* out) {
  Put(out, kind == 1 ? "help.html" : "other.html");
}
FIXTURE_EXPORT void GetDateFormat(uint8_t kind, unsigned char* out) { Put(out, kind == 1 ? "short" : "long"); }
FIXTURE_EXPORT void UnConvertedNowDate(unsigned char* out) { Put(out, "20010203"); }
FIXTURE_EXPORT void ConvertedNowDate(unsigned char* out) { Put(out, "today"); }
FIXTURE_EXPORT void GetEditMask(unsigned char* out) { Put(out, "mask"); }
// The input is length-prefixed too; the "D:" tag shows which export produced a result, as "S:" and
// "s:" do below.
FIXTURE_EXPORT void ConvertDateToStringByLanguage(const unsigned char* in, unsigned char* out) {
  Put(out, "D:" + std::string(reinterpret_cast<const char*>(in + 1), in[0]));
}
FIXTURE_EXPORT void DateUnConvert(const unsigned char* in, unsigned char* out) {
  Put(out, "S:" + std::string(reinterpret_cast<const char*>(in + 1), in[0]));
}
FIXTURE_EXPORT void ShortDateConvert(const unsigned char* in, unsigned char* out) {
  Put(out, "s:" + std::string(reinterpret_cast<const char*>(in + 1), in[0]));
}
// Returns 1 only for an input whose length byte is 4, whatever its bytes are.
FIXTURE_EXPORT int32_t DateIsTrue(const unsigned char* in) { return in[0] == 4; }
#ifndef FIXTURE_WITHOUT_GETDATESTR
// Same output as ConvertDateToStringByLanguage, so input "abc" gives "D:abc".
FIXTURE_EXPORT void GetDateStr(const unsigned char* in, unsigned char* out) { ConvertDateToStringByLanguage(in, out); }
#endif
