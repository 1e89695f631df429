/*
 * Implements the language's date services and date formatting. Each service calls a function the
 * language library has bound, or falls back to a built-in default: stored dates are "YYYYMMDD" and
 * the default display form is "DD.MM.YYYY". FormatLangDate builds a date text from a pattern by
 * splitting the date key into year, month and day and replacing each run of d, m or y letters.
 * Month names come from tables chosen by LanguageName.
 */
#include <array>
#include <cstdlib>
#include <ctime>

#include "platform/text/codepage.h"

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"

namespace tarnel {
namespace {

// Rearranges characters 6-7, 4-5 and 0-3 of the stored form into day, month and year; an invalid
// stored text gives an empty string.
std::string DefStoredToDisplay(std::string_view s) {
  if (!IsValidDateStr(s)) return std::string();
  return std::string(s.substr(6, 2)) + "." + std::string(s.substr(4, 2)) + "." + std::string(s.substr(0, 4));
}

std::string DefDisplayToStored(std::string_view d) {
  // An empty or all-blank display text reads as no date, which is eight blanks, as is any text not
  // shaped DD.MM.YYYY or not valid once reordered.
  if (d.find_first_not_of(' ') == std::string_view::npos) return std::string(8, ' ');
  if (d.size() != 10 || d[2] != '.' || d[5] != '.') return std::string(8, ' ');
  const std::string s = std::string(d.substr(6, 4)) + std::string(d.substr(3, 2)) + std::string(d.substr(0, 2));
  return IsValidDateStr(s) ? s : std::string(8, ' ');
}

std::string DefStoredToShort(std::string_view s) {
  if (!IsValidDateStr(s)) return std::string();
  // Keeps only characters 2-3 of the year, so the short form is at most eight characters.
  return std::string(s.substr(6, 2)) + "." + std::string(s.substr(4, 2)) + "." + std::string(s.substr(2, 2));
}

std::string DefTodayStored() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

std::string DefTodayDisplay() { return DefStoredToDisplay(DefTodayStored()); }

bool DefIsValidDisplay(std::string_view d) {
  // A display date is valid when it has the shape and also survives the trip into stored form;
  // eight blanks is the only failure result.
  return d.size() == 10 && d[2] == '.' && d[5] == '.' && DefDisplayToStored(d) != std::string(8, ' ');
}

// All members start null, so every service below uses its default until a library binds its own.
TLangDateFunctions g_fn;

}  // namespace

void SetLangDateFunctions(const TLangDateFunctions& f) { g_fn = f; }
void ResetLangDateFunctions() { g_fn = TLangDateFunctions{}; }

std::string StoredDateToDisplay(std::string_view s) {
  // Each service takes the bound function when its member is set and the default otherwise, so a
  // partial binding mixes both.
  return g_fn.StoredToDisplay ? g_fn.StoredToDisplay(s) : DefStoredToDisplay(s);
}
std::string DisplayToStoredDate(std::string_view d) {
  return g_fn.DisplayToStored ? g_fn.DisplayToStored(d) : DefDisplayToStored(d);
}
std::string StoredDateToShort(std::string_view s) {
  return g_fn.StoredToShort ? g_fn.StoredToShort(s) : DefStoredToShort(s);
}
std::string TodayDisplay() { return g_fn.TodayDisplay ? g_fn.TodayDisplay() : DefTodayDisplay(); }
std::string TodayStored() { return g_fn.TodayStored ? g_fn.TodayStored() : DefTodayStored(); }
bool IsValidDisplayDate(std::string_view d) {
  return g_fn.IsValidDisplay ? g_fn.IsValidDisplay(d) : DefIsValidDisplay(d);
}

namespace {

const std::string& MonthName(int month, bool short_form) {
  // The Russian names are converted once from UTF-8 literals to Windows-1251 on the first call,
  // matching the byte form of the language texts.
  static const std::array<std::string, 12> ru_long = [] {
    std::array<std::string, 12> a;
    const char* const n[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    for (int i = 0; i < 12; ++i) a[static_cast<std::size_t>(i)] = Utf8ToCp1251(n[i]);
    return a;
  }();
  static const std::array<std::string, 12> ru_short = [] {
    std::array<std::string, 12> a;
    const char* const n[12] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
    for (int i = 0; i < 12; ++i) a[static_cast<std::size_t>(i)] = Utf8ToCp1251(n[i]);
    return a;
  }();
  static const std::array<std::string, 12> en_long = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
  static const std::array<std::string, 12> en_short = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Any language name other than "English" gets the Russian names, including the empty name before
  // a load.
  const bool russian = LanguageName != "English";
  const auto& names = short_form ? (russian ? ru_short : en_short) : (russian ? ru_long : en_long);
  // month must be 1..12; FormatLangDate checks this before any call.
  return names[static_cast<std::size_t>(month - 1)];
}

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string FormatLangDate(TDateValue value, std::string_view f) {
  const std::string key = DateToKey(value);
  const int year = std::atoi(key.substr(0, 4).c_str());
  const int month = std::atoi(key.substr(4, 2).c_str());
  const int day = std::atoi(key.substr(6, 2).c_str());
  // A key whose month field does not read as 1..12 gives an empty text rather than an out-of-range
  // name lookup.
  if (month < 1 || month > 12) return std::string();
  std::string out;
  auto run = [&](std::size_t i, char c) {
    std::size_t n = 0;
    while (i + n < f.size() && (f[i + n] | 0x20) == c) ++n;
    return n;
  };
  for (std::size_t i = 0; i < f.size();) {
    const char c = static_cast<char>(f[i] | 0x20);
    if (f[i] == '"' || f[i] == '\'') {
      // Text between matching quotes is copied without its quotes; an unclosed quote copies the
      // rest of the pattern.
      const std::size_t end = f.find(f[i], i + 1);
      out += f.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
      i = end == std::string_view::npos ? f.size() : end + 1;
    } else if (c == 'd') {
      const std::size_t n = run(i, 'd');
      // With day 5, "d" gives "5" and "dd" or longer gives "05".
      out += n >= 2 ? Two(day) : std::to_string(day);
      i += n;
    } else if (c == 'm') {
      const std::size_t n = run(i, 'm');
      // Four or more m's give the long month name, three the short name, two a zero-padded number
      // and one the bare number.
      out += n >= 4   ? MonthName(month, false)
             : n == 3 ? MonthName(month, true)
             : n == 2 ? Two(month)
                      : std::to_string(month);
      i += n;
    } else if (c == 'y') {
      const std::size_t n = run(i, 'y');
      std::string y = std::to_string(year);
      // The year is zero-padded to four digits, so year 7 becomes "0007"; one or two y's then drop
      // its first two characters, giving "07".
      y.insert(0, y.size() < 4 ? 4 - y.size() : 0, '0');
      out += n <= 2 ? y.substr(2) : y;
      i += n;
    } else {
      out += f[i++];
    }
  }
  return out;
}

std::string ShortDateText(TDateValue value) {
  // An empty language format, as before any load, falls back to the default pattern.
  return FormatLangDate(value, LangShortDateFormat.empty() ? "dd.mm.yyyy" : LangShortDateFormat);
}
std::string LongDateText(TDateValue value) {
  return FormatLangDate(value, LangLongDateFormat.empty() ? "d mmmm yyyy" : LangLongDateFormat);
}

}  // namespace tarnel
