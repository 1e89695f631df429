#pragma once
// Delphi's number conversions: Round (halves to even), FloatToStrF with ffFixed,
// FloatToStr, StrToFloat; and the decimal separator of the user's locale, which
// they all use. Digits come from the correctly rounded 18-digit decimal form of the
// Extended value, then are rounded half away from zero where they are cut, as the
// Delphi RTL does (2.25 with one decimal is "2.3", where printf gives "2.2").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/real48.h"

namespace tarnel {

// The separator of every conversion below; '.' until set.
char DecimalSeparator();
// Tests and sample runs set it explicitly.
void SetDecimalSeparator(char c);
// Reads the separator from the user's locale (LC_ALL, LC_NUMERIC, LANG), without
// touching the process's own locale. Each deliverable calls it once at start-up: the
// program before its first window or batch run, the link library when it is loaded.
// A locale that cannot be loaded, or whose separator is not one byte, keeps the
// separator as it is.
void InitDecimalSeparator();

// Round to the nearest integer, halves to even. What the result cannot hold
// saturates at its limits, and NaN gives 0, so that no bad value read from a file
// makes the conversion undefined.
std::int64_t DelphiRound(Extended x);
std::int32_t DelphiRound32(Extended x);

// FloatToStrF(x, ffFixed, 15, decimals): fixed-point text; a value with more than 15
// digits before the point is written as FloatToStr writes it.
std::string FormatFixed(Extended x, int decimals, char separator);
inline std::string FormatFixed(Extended x, int decimals) { return FormatFixed(x, decimals, DecimalSeparator()); }
// The same always through the 18-digit decimal form; FormatFixed takes a shorter
// integer path for few decimals that gives the same texts.
std::string FormatFixedByDigits(Extended x, int decimals, char separator);

// FloatToStr: 15 significant digits at most, no trailing zeros, exponent form
// ("1E-7", "1.5E20") below 0.00001 or from 10^15 on.
std::string FloatToStrGeneral(Extended x, char separator);
inline std::string FloatToStrGeneral(Extended x) { return FloatToStrGeneral(x, DecimalSeparator()); }

// TryStrToFloat: blanks around the number, a sign, digits with at most one separator,
// an exponent; nothing else. Thousands separators are not accepted.
std::optional<Extended> TryTextToFloat(std::string_view s, char separator);
inline std::optional<Extended> TryTextToFloat(std::string_view s) { return TryTextToFloat(s, DecimalSeparator()); }

}  // namespace tarnel
