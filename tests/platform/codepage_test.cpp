/*
 * Checks the conversions between code pages 1251 and 866 and UTF-8 in four ways: per byte against
 * a table of Windows results read from a data file, on whole strings, by round trips, and through
 * compile-time literals. WindowsRow is the only reader of the data file. Every other test builds
 * its input in code, so a missing data file fails only the per-byte test.
 */
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include "platform/text/codepage_tables.h"

#include "tests/platform/test_data.h"

namespace tarnel {
namespace {

// Returns the hex fields that follow the first line whose first field equals name. With no such
// line it returns an empty vector, which the 256-size assertions of the caller turn into a failure
// instead of an out-of-range index.
std::vector<int> WindowsRow(const std::string& name) {
  for (const auto& line : testdata::Lines("platform/data/windows_1251_866.txt")) {
    auto parts = testdata::Split(line);
    if (parts.empty() || parts[0] != name) continue;
    std::vector<int> row;
    for (std::size_t i = 1; i < parts.size(); ++i) row.push_back(std::stoi(parts[i], nullptr, 16));
    return row;
  }
  return {};
}

TEST(CodePage, EveryByteConvertsAsWindowsDoes) {
  const auto to_oem = WindowsRow("CharToOem");
  const auto to_ansi = WindowsRow("OemToChar");
  // Both rows must hold 256 values so that indexing by every byte below stays in range.
  ASSERT_EQ(to_oem.size(), 256u);
  ASSERT_EQ(to_ansi.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(AnsiToOemChar(static_cast<std::uint8_t>(b)), to_oem[b]) << "1251 byte " << b;
    EXPECT_EQ(OemToAnsiChar(static_cast<std::uint8_t>(b)), to_ansi[b]) << "866 byte " << b;
  }
}

TEST(CodePage, WholeTextsKeepTheirLength) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string oem = AnsiToOem(all);
  ASSERT_EQ(oem.size(), 256u);
  std::string buf = all;
  // The in-place buffer form must give the same bytes as the string form of the same input.
  AnsiToOemBuff(buf.data(), buf.size());
  EXPECT_EQ(buf, oem);
  EXPECT_EQ(OemToAnsi(std::string("\x8D\xA0\xE1\xAE\xE1", 5)), "\xCD\xE0\xF1\xEE\xF1");  // Насос
}

TEST(CodePage, CyrillicLettersRoundTripBetweenTheCodePages) {
  for (int b = 0xC0; b <= 0xFF; ++b) {
    const auto c = static_cast<std::uint8_t>(b);
    EXPECT_EQ(OemToAnsiChar(AnsiToOemChar(c)), c);
  }
  EXPECT_EQ(OemToAnsiChar(AnsiToOemChar(0xA8)), 0xA8);  // Ё
  EXPECT_EQ(OemToAnsiChar(AnsiToOemChar(0xB8)), 0xB8);  // ё
}

TEST(CodePage, Utf8OfEveryAssigned1251ByteRoundTrips) {
  // The loop starts at 1, so byte 0 is not part of this round trip.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << b;
  }
  EXPECT_EQ(Cp1251ToUtf8("\xCD\xE0\xF1\xEE\xF1"), "Насос");
  EXPECT_EQ(Utf8ToCp1251("Цех №2"), "\xD6\xE5\xF5 \xB9\x32");
}

TEST(CodePage, Utf8ThatTheCodePageCannotHoldBecomesQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a\xE2\x82\xACz"), "a\x88z");  // the euro sign is in 1251
  EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xADz"), "a?z");     // a CJK character is not
  EXPECT_EQ(Utf8ToCp1251("a\xFFz"), "a?z");             // malformed byte
  EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?");               // cut sequence
  EXPECT_EQ(Utf8ToCp866("╔═╗"), "\xC9\xCD\xBB");
}

// Texts built into the program are converted by the compiler to the same bytes.
TEST(CodePage, TheCompilersConversionGivesTheRunTimeBytes) {
  // As a static_assert, a wrong compile-time conversion fails the build rather than the test run.
  static_assert(Cp1251Literal("Цех №2").View() == "\xD6\xE5\xF5 \xB9\x32");
  constexpr auto kEuro = Cp1251Literal("a\xE2\x82\xACz");
  constexpr auto kCjk = Cp1251Literal("a\xE4\xB8\xADz");
  constexpr auto kMalformed = Cp1251Literal("a\xFFz");
  constexpr auto kCut = Cp1251Literal("a\xD0");
  constexpr auto kMixed = Cp1251Literal("Замер 01.03.2024 \xC2\xA0\xE2\x84\x96 \xF0\x9F\x98\x80 ёЁ");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {kEuro.View(), "a\xE2\x82\xACz"},
      {kCjk.View(), "a\xE4\xB8\xADz"},
      {kMalformed.View(), "a\xFFz"},
      {kCut.View(), "a\xD0"},
      {kMixed.View(), "Замер 01.03.2024 \xC2\xA0\xE2\x84\x96 \xF0\x9F\x98\x80 ёЁ"},
  };
  // Each literal is compared with the run-time conversion of the same UTF-8, including the
  // unrepresentable, malformed and cut inputs, so both paths must also agree on where '?' goes.
  for (const auto& [built, utf8] : cases) EXPECT_EQ(std::string(built), Utf8ToCp1251(utf8)) << utf8;
  EXPECT_EQ(std::string(kMixed.View()).back(), '\xA8');
}

// Each code point below 0x10000 (but the surrogates) goes to the lowest byte whose
// character it is, and to '?' where no byte's is.
TEST(CodePage, EveryCodePointGoesToItsLowestByte) {
  struct TCase {
    const char* name;
    char32_t (*to_unicode)(std::uint8_t);
    std::string (*from_utf8)(std::string_view);
  };
  for (const TCase& c : {TCase{"1251", Cp1251ToUnicode, Utf8ToCp1251}, TCase{"866", Cp866ToUnicode, Utf8ToCp866}}) {
    // Filling from 255 down lets a lower byte overwrite a higher one with the same code point. If
    // bytes 0x10 and 0x80 both gave one code point, 0x80 would be written first and 0x10 would
    // win. Code points that no byte yields keep '?'.
    std::vector<int> lowest(0x10000, '?');
    for (int b = 255; b >= 0; --b) lowest[c.to_unicode(static_cast<std::uint8_t>(b))] = b;
    std::string utf8;
    std::vector<char32_t> points;
    // Surrogates are skipped because they have no valid UTF-8 form. The rest of the plane goes
    // into one string, so one call converts everything, and the size check proves one output byte
    // per code point.
    for (char32_t u = 0; u < 0x10000; ++u)
      if (u < 0xD800 || u >= 0xE000) {
        AppendUtf8(utf8, u);
        points.push_back(u);
      }
    const std::string got = c.from_utf8(utf8);
    ASSERT_EQ(got.size(), points.size()) << c.name;
    // Only the first mismatch is reported, so one wrong mapping does not flood the output.
    for (std::size_t i = 0; i < got.size(); ++i)
      if ((got[i] & 0xFF) != lowest[points[i]]) {
        ADD_FAILURE() << c.name << ": U+" << std::hex << int(points[i]) << " gives " << int(got[i] & 0xFF) << ", not "
                      << lowest[points[i]];
        break;
      }
  }
}

TEST(CodePage, BoxDrawingOf866ShowsAsBoxDrawing) {
  // These 866 bytes must map to the box-drawing characters, not to other glyphs that could share
  // the byte.
  EXPECT_EQ(Cp866ToUnicode(0xB3), U'│');
  EXPECT_EQ(Cp866ToUnicode(0xC4), U'─');
  EXPECT_EQ(Cp866ToUnicode(0xC5), U'┼');
  EXPECT_EQ(Cp866ToUnicode(0xDB), U'█');
  EXPECT_EQ(Cp866ToUtf8("\xDA\xC4\xBF"), "┌─┐");
}

}  // namespace
}  // namespace tarnel
