/*
 * Checks the 1251 case mapping and text comparison against Windows results read from data files,
 * and against orderings of workshop names written out by hand. Comparison results are reduced to
 * their sign before checking, so only the sign is held to Windows.
 */
#include "platform/text/compare.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/test_data.h"

namespace tarnel {
namespace {

TEST(AnsiCase, UpperCaseOfEveryByteIsWindows) {
  for (const auto& line : testdata::Lines("platform/data/windows_1251_866.txt")) {
    auto parts = testdata::Split(line);
    // A row named CharUpper holds 257 fields: the name, then one value per byte. Hence the b + 1
    // index below, which starts at byte 1.
    if (parts[0] != "CharUpper") continue;
    ASSERT_EQ(parts.size(), 257u);
    for (int b = 1; b < 256; ++b)
      EXPECT_EQ(AnsiUpperChar(static_cast<std::uint8_t>(b)), std::stoi(parts[b + 1], nullptr, 16)) << b;
    // Only the first CharUpper row is checked. Reaching the end without one fails the test.
    return;
  }
  FAIL() << "no CharUpper row";
}

TEST(AnsiCase, LowerCaseUndoesUpperCaseForLetters) {
  EXPECT_EQ(AnsiLowerCase("\xC0\xC1\xA8 ABC"), "\xE0\xE1\xB8 abc");
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<std::uint8_t>(b);
    // Only bytes that upper-casing changes are checked, so lower-casing the upper form must give
    // back exactly the original byte.
    if (AnsiUpperChar(c) != c) {
      EXPECT_EQ(AnsiLowerCase(std::string(1, static_cast<char>(AnsiUpperChar(c)))),
                std::string(1, static_cast<char>(c)))
          << b;
    }
  }
}

TEST(AnsiCompare, AgreesWithWindowsOnRandomPairs) {
  int checked = 0;
  for (const auto& line : testdata::Lines("platform/data/compare_text_1251.txt")) {
    const auto parts = testdata::Split(line);
    ASSERT_EQ(parts.size(), 3u);
    // Both texts are stored hex-encoded, so any 1251 byte can appear in the data file.
    const std::string a = testdata::FromHex(parts[0]), b = testdata::FromHex(parts[1]);
    const int expected = std::stoi(parts[2]);
    const int got = AnsiCompareText(a, b);
    // (got > 0) - (got < 0) turns any magnitude into -1, 0 or 1. For example, got = 37 gives 1 - 0
    // = 1.
    EXPECT_EQ((got > 0) - (got < 0), expected) << parts[0] << " vs " << parts[1];
    ++checked;
  }
  // More than 1000 pairs must have been read, so an empty or truncated data file cannot pass
  // unnoticed.
  EXPECT_GT(checked, 1000);
}

TEST(AnsiCompare, WorkshopNamesSortAsOnWindows) {
  // Digits, then Latin, then Cyrillic; case, hyphens and apostrophes decide last.
  std::vector<std::string> names = {
      "\xD6\xE5\xF5-2",    // Цех-2
      "\xF6\xE5\xF5 1",    // цех 1
      "Boiler",            // Latin
      "\xC0\xE7\xEE\xF2",  // Азот
      "\xD6\xE5\xF5 2",    // Цех 2
      "boiler'",           // apostrophe
      "12",                // digits
      "\xA8\xEB\xEA\xE0",  // Ёлка
      "\xC5\xEB\xEA\xE0",  // Елка
  };
  // AnsiCompareText < 0 serves as the strict ordering for the sort, so the result is exactly the
  // order the comparison defines.
  std::sort(names.begin(), names.end(),
            [](const std::string& x, const std::string& y) { return AnsiCompareText(x, y) < 0; });
  const std::vector<std::string> expected = {
      "12",
      "Boiler",
      "boiler'",
      "\xC0\xE7\xEE\xF2",
      "\xC5\xEB\xEA\xE0",
      "\xA8\xEB\xEA\xE0",
      "\xF6\xE5\xF5 1",
      "\xD6\xE5\xF5 2",
      "\xD6\xE5\xF5-2",
  };
  EXPECT_EQ(names, expected);
  // Texts that differ only in letter case compare equal, not merely adjacent.
  EXPECT_EQ(AnsiCompareText("\xD6\xC5\xD5", "\xF6\xE5\xF5"), 0);  // ЦЕХ = цех
  EXPECT_TRUE(AnsiSameText("Pump", "PUMP"));
}

TEST(AnsiCompare, YiAndShortUSortAsTheirBaseLettersWithADiacritic) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"\xAF\xE0", "\xB2\xE0", 1},   // Їа after Іа: the diacritic decides
      {"\xAF\xE0", "\xB2\xE1", -1},  // Їа before Іб: the letters decide first
      {"\xBF", "\xAF", 0},           // ї = Ї
      {"\xA1\xE0", "\xD3\xE0", 1},   // Ўа after Уа
      {"\xA1\xE0", "\xD3\xE1", -1},  // Ўа before Уб
      {"\xA2\xE0", "\xF4", -1},      // ўа before ф
      {"\xA2", "\xA1", 0},           // ў = Ў
      {"\xAF\xE0", "\xA8\xE0", 1},   // Ї and Ё keep the order of І and Е
  };
  for (const auto& c : cases) {
    const int got = AnsiCompareText(c.a, c.b);
    // Only the sign is compared with the expected -1, 0 or 1.
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(AnsiCompare, AsciiCompareFoldsOnlyAsciiLetters) {
  // Only ASCII letters are folded: file names differing in ASCII case compare equal. The 1251
  // bytes on the next line differ in case, but they still compare unequal.
  EXPECT_EQ(CompareTextAscii("p01.TPF", "P01.tpf"), 0);
  EXPECT_NE(CompareTextAscii("\xE0", "\xC0"), 0);
  // A string that is a prefix of another sorts first.
  EXPECT_LT(CompareTextAscii("ab", "abc"), 0);
}

}  // namespace
}  // namespace tarnel
