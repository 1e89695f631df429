#include "platform/number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarnel {
namespace {

char g_decimal_separator = '.';

// Significant digits of |x| with the decimal exponent of the first one:
// |x| = 0.d1d2d3... * 10^(exp + 1).
struct Decimal {
  std::string digits;  // empty for zero
  int exp = 0;
  bool negative = false;
};

Decimal ToDecimal18(Extended x) {
  Decimal d;
  d.negative = std::signbit(x);
  if (x == 0.0L) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(x));
  // "d.ddddde+xx"; the point may be the C library's locale one, so skip any non-digit.
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  d.exp = *p == 'e' ? std::atoi(p + 1) : 0;
  return d;
}

// Keeps n significant digits, rounding half away from zero; may add a digit in front.
void RoundDigits(Decimal& d, int n) {
  if (d.digits.empty()) return;
  if (n <= 0) {
    if (n == 0 && d.digits[0] >= '5') {
      d.digits = "1";
      ++d.exp;
    } else {
      d.digits.clear();
    }
    return;
  }
  if (static_cast<std::size_t>(n) >= d.digits.size()) return;
  const bool up = d.digits[n] >= '5';
  d.digits.resize(n);
  if (up) {
    int i = n - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exp;
    } else {
      ++d.digits[i];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

char DigitAt(const Decimal& d, int power) {  // the digit for 10^power
  const int idx = d.exp - power;
  return idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[idx] : '0';
}

std::string FixedText(const Decimal& d, int decimals, char separator) {
  std::string s;
  if (!d.digits.empty() && d.negative) s += '-';
  for (int p = std::max(d.exp, 0); p >= 0; --p) s += DigitAt(d, p);
  if (decimals > 0) {
    s += separator;
    for (int p = -1; p >= -decimals; --p) s += DigitAt(d, p);
  }
  return s;
}

// FormatFixed for 0 to 3 decimals of |x| < 10^12, by integers: x * 10^decimals cut
// into whole and fraction exactly, rounded half away from zero. The digit path first
// rounds to 18 significant digits, which can lift a fraction just below one half (by
// less than 10^-3 here) to one half; such fractions are left to it. Empty when the
// value is outside this path.
std::optional<std::string> FixedTextByIntegers(Extended x, int decimals, char separator) {
  if (decimals < 0 || decimals > 3 || !(std::fabs(x) < 1e12L)) return std::nullopt;
  const auto [m, se] = BitsOf(x);
  const bool negative = se & 0x8000;
  // |x| = m * 2^shift_left, or m / 2^shift_right.
  const int e = static_cast<int>(se & 0x7FFF) - 16383 - 63;
  static constexpr unsigned kPow10[] = {1, 10, 100, 1000};
  using U128 = unsigned __int128;
  const U128 scaled = static_cast<U128>(m) * kPow10[decimals];  // below 2^74
  std::uint64_t whole;
  bool up;
  if (m == 0) {
    whole = 0;
    up = false;
  } else if (e >= 0) {
    whole = static_cast<std::uint64_t>(scaled << e);  // |x| < 10^12 keeps e small
    up = false;
  } else if (-e > 120) {
    whole = 0;  // below 2^-46: nothing of it shows
    up = false;
  } else {
    const int s = -e;
    const U128 one = static_cast<U128>(1) << s;
    const U128 frac = scaled & (one - 1);
    const U128 half = one >> 1;
    whole = static_cast<std::uint64_t>(scaled >> s);
    if (frac < half && frac >= half - (half >> 9)) return std::nullopt;
    up = frac >= half;
  }
  whole += up;
  std::string text;
  if (negative && whole != 0) text += '-';
  char digits[24];
  int n = 0;
  std::uint64_t w = whole;
  do {
    digits[n++] = static_cast<char>('0' + w % 10);
    w /= 10;
  } while (w != 0);
  while (n <= decimals) digits[n++] = '0';  // at least one digit before the point
  for (int i = n - 1; i >= decimals; --i) text += digits[i];
  if (decimals > 0) {
    text += separator;
    for (int i = decimals - 1; i >= 0; --i) text += digits[i];
  }
  return text;
}

}  // namespace

char DecimalSeparator() { return g_decimal_separator; }
void SetDecimalSeparator(char c) { g_decimal_separator = c; }

void InitDecimalSeparator() {
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (!loc) return;  // an unusable locale setting keeps the default '.'
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix && radix[0] && !radix[1]) g_decimal_separator = radix[0];
  freelocale(loc);
}

namespace {

template <typename T>
T SaturatingRound(Extended x) {
  if (std::isnan(x)) return 0;
  // rint rounds as nearbyint does, in the current mode, without saving and restoring
  // the floating-point environment; only the inexact flag differs, which nothing reads.
  const Extended r = std::rint(x);
  // Both limits are powers of two (less one), so the comparisons are exact.
  if (r >= static_cast<Extended>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (r <= static_cast<Extended>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(r);
}

}  // namespace

std::int64_t DelphiRound(Extended x) { return SaturatingRound<std::int64_t>(x); }
std::int32_t DelphiRound32(Extended x) { return SaturatingRound<std::int32_t>(x); }

std::string FormatFixed(Extended x, int decimals, char separator) {
  if (std::isnan(x) || std::isinf(x)) return FloatToStrGeneral(x, separator);
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  if (auto text = FixedTextByIntegers(x, decimals, separator)) return *std::move(text);
  return FormatFixedByDigits(x, decimals, separator);
}

std::string FormatFixedByDigits(Extended x, int decimals, char separator) {
  if (std::isnan(x) || std::isinf(x)) return FloatToStrGeneral(x, separator);
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  Decimal d = ToDecimal18(x);
  if (!d.digits.empty() && d.exp + 1 > 15) return FloatToStrGeneral(x, separator);
  RoundDigits(d, std::min(15, d.exp + 1 + decimals));
  return FixedText(d, decimals, separator);
}

std::string FloatToStrGeneral(Extended x, char separator) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  Decimal d = ToDecimal18(x);
  RoundDigits(d, 15);
  if (d.digits.empty()) return "0";
  if (d.exp < -5 || d.exp >= 15) {
    std::string s = d.negative ? "-" : "";
    s += d.digits[0];
    if (d.digits.size() > 1) {
      s += separator;
      s.append(d.digits, 1, std::string::npos);
    }
    s += 'E';
    s += std::to_string(d.exp);
    return s;
  }
  const int decimals = std::max(0, static_cast<int>(d.digits.size()) - 1 - d.exp);
  return FixedText(d, decimals, separator);
}

std::optional<Extended> TryTextToFloat(std::string_view s, char separator) {
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  std::string norm;
  if (i < n && (s[i] == '+' || s[i] == '-')) norm += s[i++];
  int digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++digits;
  if (i < n && s[i] == separator) {
    norm += '.';
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    int exp_digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const Extended v = strtold_l(norm.c_str(), nullptr, c_locale);
  if (std::isinf(v)) return std::nullopt;  // out of range, as StrToFloat refuses it
  return v;
}

}  // namespace tarnel
