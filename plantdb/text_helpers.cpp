/*
 * Provides text and date helpers: blank trimming and padding, number-to-text and text-to-number
 * conversion with the locale's decimal separator, OEM/ANSI conversion, state marks and norm class
 * limits. Dates are eight-digit YYYYMMDD texts in a calendar where every year divisible by 4 is a
 * leap year. They are turned into day counts from year 0 and back, so adding days and taking
 * differences are plain integer arithmetic. Two pieces of state live here: the directory globals
 * set by InitProgramDir, and the caret column remembered by MemoCaretColumn.
 */
#include "plantdb/text_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/files/program_dir.h"
#include "platform/number_format.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"

namespace tarnel {

std::string ProgramDir;
std::string FirmInfoText;

namespace {

// Holds the column last returned by MemoCaretColumn. It is 0 until the first call and after
// ResetMemoColumn.
std::int32_t g_memo_column = 0;

bool IsLeap(int year) { return year % 4 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

struct Ymd {
  int y, m, d;
};

bool ParseDate(std::string_view s, Ymd& out) {
  // Only the first eight characters are checked and read, so anything after them is ignored. For
  // example, "20240229" is valid and "20230229" is not.
  if (s.size() < 8) return false;
  for (int i = 0; i < 8; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  auto num = [&](int from, int len) {
    int v = 0;
    for (int i = from; i < from + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  out = {num(0, 4), num(4, 2), num(6, 2)};
  // The month range is tested first because DaysInMonth indexes its table by month.
  return out.m >= 1 && out.m <= 12 && out.d >= 1 && out.d <= DaysInMonth(out.y, out.m);
}

// Days since 1 January of year 0 in the div-4 calendar.
std::int64_t DayNumber(const Ymd& t) {
  // (y+3)/4 counts the leap years 0, 4, 8 and so on before year y: 0 for year 0, 1 for years 1 to
  // 4, and 2 for year 5.
  std::int64_t n = std::int64_t{t.y} * 365 + (t.y + 3) / 4;
  for (int m = 1; m < t.m; ++m) n += DaysInMonth(t.y, m);
  return n + t.d - 1;
}

Ymd FromDayNumber(std::int64_t n) {
  // 1461 days in every 4 years, the first of them a leap year.
  Ymd t{static_cast<int>(n / 1461) * 4, 1, 1};
  // After the whole 4-year blocks, at most three year steps follow. For example, day 366 passes
  // leap year 0 and gives 1 January of year 1.
  n %= 1461;
  while (n >= (IsLeap(t.y) ? 366 : 365)) n -= IsLeap(t.y) ? 366 : 365, ++t.y;
  while (n >= DaysInMonth(t.y, t.m)) n -= DaysInMonth(t.y, t.m), ++t.m;
  t.d = static_cast<int>(n) + 1;
  return t;
}

std::string FormatDate(const Ymd& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.y, t.m, t.d);
  return buf;
}

std::string AddDays(std::string_view d, std::int32_t n) {
  Ymd t;
  // An invalid date text comes back unchanged rather than failing.
  if (!ParseDate(d, t)) return ShortStr(std::string(d));
  const std::int64_t day = DayNumber(t) + n;
  if (day < 0) return ShortStr(std::string(d));  // before year 0: no such date text
  return FormatDate(FromDayNumber(day));
}

}  // namespace

void InitProgramDir() {
  ProgramDir = ProgramFileDirectory().string();
  while (ProgramDir.size() > 1 && ProgramDir.back() == '/') ProgramDir.pop_back();
  FirmInfoText.clear();
}

std::string TrimToWidth(std::string_view s, std::uint8_t width) {
  std::string r = TrimBlanks(s, 3);
  // A width of 0 leaves the trimmed text as it is. Otherwise the text is cut or blank-padded to
  // exactly that width.
  if (width > 0) r.resize(width, ' ');
  return r;
}

std::string TrimBlanks(std::string_view s, std::uint8_t flags) {
  // Flag value 2 trims trailing blanks and flag value 1 trims leading ones. Leading trimming stops
  // at one character, so "   " with flag 1 alone stays " ".
  if (flags & 2)
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (flags & 1)
    while (s.size() > 1 && s.front() == ' ') s.remove_prefix(1);
  if ((flags & 3) == 3 && s == " ") s = {};
  return ShortStr(std::string(s));
}

std::string TrimTrailBlanks(std::string_view s) { return TrimBlanks(s, 2); }

std::string TrimBothBlanks(std::string_view s) { return TrimBlanks(s, 3); }

std::string Blanks(std::int32_t n) { return FillCharStr(n, ' '); }

std::string FillCharStr(std::int32_t n, char c) {
  return n <= 0 ? std::string() : std::string(std::min<std::size_t>(n, kShortStringMax), c);
}

std::string StrOfChar(std::uint8_t n, char c) { return std::string(n, c); }

std::string PadRight(std::string_view s, std::uint8_t width) {
  std::string r(s.substr(0, std::min<std::size_t>(s.size(), width)));
  r.resize(width, ' ');
  return r;
}

std::string CenterInWidth(std::string_view s, std::uint8_t width) {
  if (s.size() >= width) return std::string(s.substr(0, width));
  const std::size_t d = width - s.size();
  // An odd surplus puts the extra blank on the right, so "ab" in width 5 gets one blank before it
  // and two after.
  return std::string(d / 2, ' ') + std::string(s) + std::string(d - d / 2, ' ');
}

std::string RepeatStr(std::string_view s, std::int32_t n) {
  std::string r;
  for (std::int32_t i = 0; i < n && r.size() < kShortStringMax; ++i) r += s;
  return ShortStr(std::move(r));
}

std::string TailAfterChar(std::string_view s, char c) {
  const std::size_t p = s.rfind(c);
  return std::string(p == std::string_view::npos ? s : s.substr(p + 1));
}

std::int32_t PosOfNthChar(std::string_view s, char c, std::int32_t n) {
  std::int32_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == c && ++seen == n) return static_cast<std::int32_t>(i + 1);
  return 0;
}

std::string RealToStr1(std::uint8_t width, Extended x) {
  // Rounds to one decimal with the current rounding mode. When the resulting text has no
  // separator, a separator and a 0 are appended.
  const Extended r = std::nearbyint(10 * x) / 10;
  std::string t = FloatToStrGeneral(r);
  if (t.find(DecimalSeparator()) == std::string::npos) {
    t += DecimalSeparator();
    t += '0';
  }
  if (t.size() < width) t.insert(0, width - t.size(), ' ');
  return ShortStr(std::move(t));
}

std::string RealToStrFmt(Extended value, std::int32_t width, std::int32_t decimals) {
  // The text is formatted with '.', padded, and only then is that first '.' swapped for the
  // locale's separator.
  std::string t = FormatFixed(RoundToReal48(value), decimals, '.');
  if (width > 0 && t.size() < static_cast<std::size_t>(width)) t.insert(0, width - t.size(), ' ');
  const std::size_t dot = t.find('.');
  if (dot != std::string::npos) t[dot] = DecimalSeparator();
  return ShortStr(std::move(t));
}

std::string IntToStrWidth(std::int32_t n, std::int32_t width) {
  std::string t = std::to_string(n);
  if (width > 0 && t.size() < static_cast<std::size_t>(width)) t.insert(0, width - t.size(), ' ');
  return ShortStr(std::move(t));
}

std::optional<Extended> TryTextToReal(std::string_view s) {
  // Empty text, a lone separator and all-blank text read as 0, not as a failure.
  if (s.empty() || s == "." || s == ",") return 0;
  std::string t = TrimBlanks(s, 3);
  if (t.empty()) return 0;
  const char sep = DecimalSeparator();
  if (auto p = t.find(','); p != std::string::npos) t[p] = sep;
  // Only the first comma and the first point become the separator. A leading separator gets a 0
  // before it, so ",5" reads as 0.5.
  if (auto p = t.find('.'); p != std::string::npos) t[p] = sep;
  if (!t.empty() && t[0] == sep) t.insert(0, 1, '0');
  return TryTextToFloat(t, sep);
}

Extended TextToReal(std::string_view s) { return TryTextToReal(s).value_or(0); }

bool IsValidDateStr(std::string_view d) {
  Ymd t;
  return ParseDate(d, t);
}

std::string DateStrAddDays(std::string_view d, std::int16_t n) { return AddDays(d, n); }

std::string DateStrSubDays(std::string_view d, std::int16_t n) {
  return n <= 0 ? ShortStr(std::string(d)) : AddDays(d, -static_cast<std::int32_t>(n));
}

std::int32_t DateStrDaysBetween(std::string_view a, std::string_view b) {
  Ymd ta, tb;
  if (!ParseDate(a, ta) || !ParseDate(b, tb)) return 0;
  return static_cast<std::int32_t>(DayNumber(ta) - DayNumber(tb));
}

std::string DMYToDateStr(std::uint8_t day, std::uint8_t month, std::uint8_t year) {
  // Two-digit years 96 to 99 fall in the 1900s and all others in the 2000s, so day 5, month 3,
  // year 98 gives "19980305".
  const char* century = year >= 96 && year <= 99 ? "19" : "20";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%02d%02d%02d", century, year % 100, month % 100, day % 100);
  return buf;
}

namespace {
Extended ComputeNormClassLimit(char k) {
  Extended v;
  switch (k) {
    case '1':
      v = 0.7L;
      break;
    case '2':
      v = 1.1L;
      break;
    case '3':
      v = 1.8L;
      break;
    case '4':
      v = 2.8L;
      break;
    case '5':
      v = 4.5L;
      break;
    case '7':
      v = 11.2L;
      break;
    case '8':
      v = 14.1L;
      break;
    case '9':
      v = 18.0L;
      break;
    case '0':
      v = 28.0L;
      break;
    default:
      v = 7.1L;
      break;
  }
  return RoundToReal48(v);
}
}  // namespace

Extended NormClassLimit(char k) {
  // Asked for every point of every machine's state: each class's limit rounded once.
  static const auto limits = [] {
    std::array<Extended, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = ComputeNormClassLimit(static_cast<char>(c));
    return t;
  }();
  return limits[static_cast<unsigned char>(k)];
}

std::int32_t WorstStateMark(std::string_view oem, std::int32_t n) {
  std::int32_t m = 0;
  // A count of 0 or less checks nothing and gives 0. The scan returns as soon as it meets an ngBad
  // mark.
  const std::size_t end = std::min<std::size_t>(oem.size(), n > 0 ? static_cast<std::size_t>(n) : 0);
  for (std::size_t i = 0; i < end; ++i) {
    const int mark = StateMarkOf(static_cast<std::uint8_t>(oem[i]));
    if (mark == ngBad) return ngBad;
    m = std::max(m, mark);
  }
  return m;
}

void StateLettersToOem(TMachineRec& r) {
  for (char& ch : r.States.chars) {
    switch (static_cast<std::uint8_t>(ch)) {
      case 0xCD:
        ch = static_cast<char>(kStateBad);
        break;
      case 0xD3:
        ch = static_cast<char>(kStateAcceptable);
        break;
      case 0xD5:
        ch = static_cast<char>(kStateGood);
        break;
      default:
        break;
    }
  }
}

std::string AnsiToOemStr(std::string_view s) {
  std::string r;
  AppendAnsiToOem(r, s);
  return r;
}

void AppendAnsiToOem(std::string& out, std::string_view s) {
  const std::size_t at = out.size();
  out += s;
  for (std::size_t i = at; i < out.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(out[i]);
    // Only the newly appended part is converted, and bytes equal to 0xB3 are kept as they are.
    if (c != 0xB3) out[i] = static_cast<char>(AnsiToOemChar(c));
  }
}

std::string OemToAnsiStr(std::string_view s) { return OemToAnsi(s); }

std::string FileFilterEntry(std::string_view text, std::string_view pattern) {
  auto trim_end = [](std::string_view& t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  };
  trim_end(text);
  const std::size_t open = text.rfind('(');
  // A trailing pattern in parentheses is dropped before the new one is appended. "Tables (*.old)"
  // with "*.tpf" gives "Tables (*.tpf)", and empty text gives just "(*.tpf)".
  if (!text.empty() && text.back() == ')' && open != std::string_view::npos) {
    text = text.substr(0, open);
    trim_end(text);
  }
  std::string out(text);
  if (!out.empty()) out += ' ';
  return out + "(" + std::string(pattern) + ")";
}

std::int32_t MemoCaretColumn(std::int32_t sel_start, std::int32_t sel_length, std::int32_t line_start) {
  const std::int32_t c = sel_start - line_start + 1;
  // When the column equals the one last returned and text is selected, the selection's end plus 1
  // is returned instead, and the stored column is left unchanged. For example, with a line start
  // of 10, a selection start of 14 gives 5, and a repeat call with length 3 gives 18.
  if (c == g_memo_column && sel_length > 0) return sel_start + sel_length + 1;
  g_memo_column = c;
  return c;
}

void ResetMemoColumn() { g_memo_column = 0; }

}  // namespace tarnel
