// The exports of a language library (lang_abi.h); lang/README.md has the roles.
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "lang/lang_abi.h"
#include "lang/lang_library.h"

#define TARNEL_LANG_EXPORT extern "C" __attribute__((visibility("default")))

namespace tarnel_lang {
namespace {

void Put(unsigned char* out, std::string_view s) {
  const std::size_t n = s.size() < 255 ? s.size() : 255;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, s.data(), n);
}

std::string_view Get(const unsigned char* in) { return std::string_view(reinterpret_cast<const char*>(in + 1), in[0]); }

struct TDate {
  int Year = 0, Month = 0, Day = 0;
};

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// The civil calendar.
bool IsRealDate(const TDate& d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.Year < 1 || d.Month < 1 || d.Month > 12 || d.Day < 1) return false;
  const bool leap = (d.Year % 4 == 0 && d.Year % 100 != 0) || d.Year % 400 == 0;
  return d.Day <= kDays[d.Month - 1] + (d.Month == 2 && leap ? 1 : 0);
}

bool ParseStored(std::string_view s, TDate& d) {
  if (s.size() != 8 || !IsDigits(s)) return false;
  d = {Number(s.substr(0, 4)), Number(s.substr(4, 2)), Number(s.substr(6, 2))};
  return IsRealDate(d);
}

std::string Two(int v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }
std::string Four(int v) { return Two(v / 100) + Two(v % 100); }

std::string Stored(const TDate& d) { return Four(d.Year) + Two(d.Month) + Two(d.Day); }

std::string Display(const TDate& d, bool short_year) {
  const std::string year = short_year ? Two(d.Year % 100) : Four(d.Year);
  const char sep = kLanguage.Separator;
  if (kLanguage.Order == doMonthDayYear) return Two(d.Month) + sep + Two(d.Day) + sep + year;
  return Two(d.Day) + sep + Two(d.Month) + sep + year;
}

// A display text as the edit mask leaves it when nothing is typed: blanks, the
// mask's blank character and separators only.
bool IsEmptyDisplay(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '_' && c != kLanguage.Separator) return false;
  return true;
}

// Day and month of one or two digits, a four-digit year, the language's separator;
// blanks around the text are allowed.
bool ParseDisplay(std::string_view s, TDate& d) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  const std::size_t a = s.find(kLanguage.Separator);
  if (a == std::string_view::npos) return false;
  const std::size_t b = s.find(kLanguage.Separator, a + 1);
  if (b == std::string_view::npos) return false;
  const std::string_view p1 = s.substr(0, a), p2 = s.substr(a + 1, b - a - 1), year = s.substr(b + 1);
  if (!IsDigits(p1) || !IsDigits(p2) || p1.size() > 2 || p2.size() > 2 || year.size() != 4 || !IsDigits(year))
    return false;
  const int first = Number(p1), second = Number(p2);
  d.Year = Number(year);
  d.Month = kLanguage.Order == doMonthDayYear ? first : second;
  d.Day = kLanguage.Order == doMonthDayYear ? second : first;
  return IsRealDate(d);
}

TDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace
}  // namespace tarnel_lang

using namespace tarnel_lang;

// 1
TARNEL_LANG_EXPORT void GetString(int32_t group, int32_t index, unsigned char* out) {
  if (group < 0 || group >= kGroupCount || index < 0 || index >= kGroups[group].Count) {
    Put(out, "");
    return;
  }
  const TText& t = kGroups[group].Texts[index];
  Put(out, std::string_view(t.Bytes, t.Length));
}

// 2
TARNEL_LANG_EXPORT void GetLanguageID(unsigned char* out) { Put(out, kLanguage.Name); }

// 3
TARNEL_LANG_EXPORT void GetLanguageDir(unsigned char* out) { Put(out, kLanguage.Dir); }

// 4: one help file whatever the kind.
TARNEL_LANG_EXPORT void GetHelpFileName(uint8_t kind, unsigned char* out) {
  (void)kind;
  Put(out, kLanguage.HelpFile);
}

// 15: 1 short, otherwise long.
TARNEL_LANG_EXPORT void GetDateFormat(uint8_t kind, unsigned char* out) {
  Put(out, kind == 1 ? kLanguage.ShortFormat : kLanguage.LongFormat);
}

// 7: "YYYYMMDD" to the display form; not a date gives an empty text.
TARNEL_LANG_EXPORT void ConvertDateToStringByLanguage(const unsigned char* in, unsigned char* out) {
  TDate d;
  Put(out, ParseStored(Get(in), d) ? Display(d, false) : std::string());
}

// 8: the display form to "YYYYMMDD"; 8 blanks for an empty or invalid date.
TARNEL_LANG_EXPORT void DateUnConvert(const unsigned char* in, unsigned char* out) {
  TDate d;
  const std::string_view s = Get(in);
  Put(out, !IsEmptyDisplay(s) && ParseDisplay(s, d) ? Stored(d) : std::string(8, ' '));
}

// 9: "YYYYMMDD" to the 8-character display form with a two-digit year.
TARNEL_LANG_EXPORT void ShortDateConvert(const unsigned char* in, unsigned char* out) {
  TDate d;
  Put(out, ParseStored(Get(in), d) ? Display(d, true) : std::string());
}

// 10
TARNEL_LANG_EXPORT void ConvertedNowDate(unsigned char* out) { Put(out, Display(Today(), false)); }

// 11
TARNEL_LANG_EXPORT void UnConvertedNowDate(unsigned char* out) { Put(out, Stored(Today())); }

// 12: the edit mask of the display form (the program binds it and never calls it).
TARNEL_LANG_EXPORT void GetEditMask(unsigned char* out) { Put(out, kLanguage.EditMask); }

// 13
TARNEL_LANG_EXPORT int32_t DateIsTrue(const unsigned char* in) {
  TDate d;
  return ParseDisplay(Get(in), d) ? 1 : 0;
}

// 14 (not used by the program): the same as 7.
TARNEL_LANG_EXPORT void GetDateStr(const unsigned char* in, unsigned char* out) {
  ConvertDateToStringByLanguage(in, out);
}
