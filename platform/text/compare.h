#pragma once
// Case rules and ordering of Windows-1251 texts as a Russian Windows applies them:
// AnsiUpperCase/AnsiLowerCase (CharUpperBuff/CharLowerBuff) and AnsiCompareText
// (CompareString with NORM_IGNORECASE, word sort). Word sort gives hyphens,
// apostrophes, dashes, the soft hyphen and control characters no weight of their own:
// they decide only between texts that are otherwise equal; the letters Ё, Ї and Ў
// sort as Е, І and У with a diacritic that counts after the letters.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnel {

std::uint8_t AnsiUpperChar(std::uint8_t c);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// < 0, 0, > 0 like CompareString's results less, equal, greater.
int AnsiCompareText(std::string_view a, std::string_view b);
inline bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Plain byte-wise comparison with ASCII-only case folding (CompareText); used where
// files are matched by name.
int CompareTextAscii(std::string_view a, std::string_view b);

}  // namespace tarnel
