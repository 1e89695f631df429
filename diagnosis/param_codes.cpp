/*
 * Converts between parameter names as typed and packed integer codes, and fits polynomials of
 * degree up to two to value pairs. A code packs a kind under kParamKindMask, the point number in
 * bits 2-5 and the direction in bits 0-1. ParamNameToCode recognises a name by its first
 * character, and ParamCodeToName writes it back in the same layout from the language texts.
 * FitQuadratic builds least-squares normal equations and solves them with SolveByCramer, throwing
 * TMathError on a singular or non-finite system.
 */
#include "diagnosis/param_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plantdb/lang_texts.h"

namespace tarnel {
namespace {

// The first character of a language text, none when the text is empty.
bool FirstCharIs(char c, int group, int index) {
  const std::string& t = LangText(group, index);
  return !t.empty() && t[0] == c;
}

std::string FirstChar(int group, int index) {
  const std::string& t = LangText(group, index);
  return t.empty() ? std::string() : t.substr(0, 1);
}

std::string Int2(int n) {
  char buf[16];
  // Width 2, right-aligned: 5 gives " 5" and 12 gives "12", both of which PointNumberAt reads
  // back.
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

// The number in s[at, at + 2) with one leading blank removed; 0 when it is no
// number from 1 to 14.
int PointNumberAt(const std::string& s, std::size_t at) {
  if (s.size() <= at) return 0;
  std::string digits = s.substr(at, 2);
  // " 7" and "07" both give 7; "15", "7x" or a lone blank give 0.
  if (!digits.empty() && digits[0] == ' ') digits.erase(0, 1);
  if (digits.empty()) return 0;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 14 ? n : 0;
}

// A section letter's code: point n from characters 2-3, direction from character 4.
std::int32_t SectionCode(std::int32_t kind, const std::string& s) {
  const int n = PointNumberAt(s, 1);
  if (n == 0) return kParamNone;
  // Example: kind K, " 3" at characters 2-3 and the second direction text at character 4 give K +
  // 12 + 2. A direction matching none of the three texts adds 0. Each text is compared whole, so a
  // direction text longer than one character never matches.
  std::int32_t code = kind + 4 * n;
  const std::string dir = s.size() > 3 ? s.substr(3, 1) : std::string();
  for (int d = 1; d <= 3; ++d)
    if (dir == LangText(20, 60 + d)) {
      code += d;
      break;
    }
  return code;
}

Extended R48(Extended x) { return RoundToReal48(x); }

}  // namespace

std::int32_t ParamNameToCode(const void* context, std::int32_t spare, const std::string& s) {
  (void)spare;
  // Any non-null context yields no code.
  if (context) return kParamNone;
  for (int k = 1; k <= kFixedParams; ++k)
    if (s == LangText(20, 49 + k)) return kParamFixed + 4 * k;
  // Before the letters: a section letter may be a 'T'.
  if (s == "Time") return kParamTime;
  if (s.empty()) return kParamNone;
  // The first matching check wins. When letter texts start alike, the main section takes the name
  // before the second section, and " t" is tried before the third section's letter.
  if (FirstCharIs(s[0], 20, 21)) return SectionCode(kParamMain, s);
  if (FirstCharIs(s[0], 20, 66)) return SectionCode(kParamSecond, s);
  if (s.size() >= 2 && s[0] == ' ' && s[1] == 't') {
    const int n = PointNumberAt(s, 2);
    return n == 0 ? kParamNone : kParamBearingTemp + 4 * n;
  }
  if (FirstCharIs(s[0], 20, 67)) return SectionCode(kParamThird, s);
  return kParamNone;
}

std::string ParamCodeToName(const void* context, std::int32_t c) {
  if (context) return {};
  // Example: point 7 with direction 3 of the main kind gives the letter, " 7" and the third
  // direction text. A section code with direction 0, which ParamNameToCode returns for an unknown
  // direction, comes back as four blanks.
  const int n = (c >> 2) & 15;
  const int d = c & 3;
  const std::string blanks(4, ' ');
  switch (c & kParamKindMask) {
    case kParamFixed:
      return n >= 1 && n <= kFixedParams ? LangText(20, 49 + n) : blanks;
    case kParamBearingTemp:
      return " t" + Int2(n);
    case kParamMain:
    case kParamSecond:
    case kParamThird: {
      if (d == 0) return blanks;
      const int letter = (c & kParamKindMask) == kParamMain ? 21 : (c & kParamKindMask) == kParamSecond ? 66 : 67;
      return FirstChar(20, letter) + Int2(n) + LangText(20, 60 + d);
    }
    case kParamTime:
      return "Time";
    default:
      return blanks;
  }
}

TMathError::TMathError() : std::runtime_error(LangText(1, 36)) {}

// A non-positive p gives 1.
Extended RealPower(Extended x, int p) {
  Extended r = 1;
  for (int i = 0; i < p; ++i) r *= x;
  return r;
}

Extended Determinant3(const TMatrix3& m) {
  return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
         m[0][2] * m[1][1] * m[2][0] - m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
}

// j is 1-based; any other j returns an unchanged copy.
TMatrix3 ReplaceMatrixColumn(const TMatrix3& m, const TVector3& v, int j) {
  TMatrix3 out = m;
  if (j >= 1 && j <= 3)
    for (int i = 0; i < 3; ++i)
      out[static_cast<std::size_t>(i)][static_cast<std::size_t>(j - 1)] = v[static_cast<std::size_t>(i)];
  return out;
}

TFitResult SolveByCramer(const TMatrix3& m, const TVector3& b) {
  const Extended d = Determinant3(m);
  // Each coefficient is the determinant with column j replaced by b, divided by the full
  // determinant and rounded to a 48-bit real.
  if (d == 0 || !std::isfinite(d)) throw TMathError();
  std::array<Extended, 3> c{};
  for (int j = 1; j <= 3; ++j) {
    const Extended v = Determinant3(ReplaceMatrixColumn(m, b, j)) / d;
    if (!std::isfinite(v)) throw TMathError();
    c[static_cast<std::size_t>(j - 1)] = R48(v);
  }
  return {c[0], c[1], c[2]};
}

TFitResult FitQuadratic(const std::vector<Extended>& ys, const std::vector<Extended>& xs) {
  // Only the first min(ys, xs) pairs count. Two pairs give the line through them, with a zero
  // square coefficient. For more pairs, the normal equations are m[i][j] = Σ x^(i+j) and b[i] = Σ
  // y·x^i, each sum rounded after every addition. With no pairs the matrix is all zero, so
  // TMathError is thrown.
  const std::size_t count = std::min(ys.size(), xs.size());
  std::vector<Extended> x(count), y(count);
  for (std::size_t k = 0; k < count; ++k) {
    x[k] = R48(xs[k]);
    y[k] = R48(ys[k]);
  }
  if (count == 2) {
    if (x[1] == x[0]) throw TMathError();
    const Extended c1 = R48((y[1] - y[0]) / (x[1] - x[0]));
    const Extended c0 = R48(y[1] - c1 * x[1]);
    if (!std::isfinite(c0) || !std::isfinite(c1)) throw TMathError();
    return {c0, c1, 0};
  }
  TVector3 b{};
  TMatrix3 m{};
  for (std::size_t k = 0; k < count; ++k) {
    for (int i = 0; i < 3; ++i) {
      b[static_cast<std::size_t>(i)] = R48(b[static_cast<std::size_t>(i)] + y[k] * RealPower(x[k], i));
      for (int j = 0; j < 3; ++j)
        m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            R48(m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] + RealPower(x[k], i + j));
    }
  }
  return SolveByCramer(m, b);
}

}  // namespace tarnel
