/*
 * Tests the language-source parser and its C++ writer. ParseLangSource turns
 * "group/index<TAB>text" lines into a table of Windows-1251 texts, together with a count of given
 * cells and per-line errors and warnings. LangSourceToCpp writes that table out as C++ source. The
 * cases cover accepted syntax, each fault with the line it is reported on, duplicate and overlong
 * texts, cells too small for their text, and byte-exact output.
 */
#include "tools/langgen/lang_source.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(LangSource, ReadsTextsWithEscapesAndConvertsTo1251) {
  // A BOM, a comment, an empty line and a blank-only line count for nothing, and the last line
  // lacks its newline; the six texts make Given 6, the empty 2/3 included.
  const TLangSource s = ParseLangSource(
      "\xEF\xBB\xBF# comment\n"
      "\n"
      "   \n"
      "0/0\tЦех  \r\n"
      "1/2\t  blanks kept\\t\\n\\\\\n"
      "10/0\t\\xC9\\xcd\\xBB box\n"
      "33/54\tlast batch-help line\n"
      "2/3\t\n"
      "3/0\ttab\tinside");
  ASSERT_TRUE(s.Errors.empty()) << s.Errors[0].Line << ": " << s.Errors[0].Text;
  EXPECT_EQ(s.Given, 6);
  // The CRLF ending is dropped but the two blanks before it are kept.
  EXPECT_EQ(s.Texts[0][0], "\xD6\xE5\xF5  ");
  EXPECT_EQ(s.Texts[1][2], "  blanks kept\t\n\\");
  // Hex digits are accepted in either case, and \xHH bytes are stored as given rather than
  // converted.
  EXPECT_EQ(s.Texts[10][0], "\xC9\xCD\xBB box");
  EXPECT_EQ(s.Texts[33][54], "last batch-help line");
  EXPECT_EQ(s.Texts[2][3], "");
  // Only the first tab separates the key; later tabs belong to the text.
  EXPECT_EQ(s.Texts[3][0], "tab\tinside");
  // A cell the source never gives reads as empty.
  EXPECT_EQ(s.Texts[0][1], "");
  EXPECT_TRUE(s.Warnings.empty());
}

TEST(LangSource, FaultsFailWithTheirLine) {
  const struct {
    const char* line;
    const char* fault;
  } cases[] = {
      {"0/0 no tab", "not \"group/index"},       {"0\ttext", "not \"group/index"},
      {"a/1\ttext", "not \"group/index"},        {" 0/1\ttext", "not \"group/index"},
      {"34/0\ttext", "outside the text table"},  {"0/8\ttext", "outside the text table"},
      {"33/55\ttext", "outside the text table"}, {"0/0\tbad \\q escape", "unknown escape"},
      {"0/0\ttrailing \\", "backslash ends"},    {"0/0\t\\x4", "two hexadecimal digits"},
      {"0/0\t\\xZ1", "two hexadecimal digits"},  {"0/0\tsnow \u2603", "U+2603 has no Windows-1251"},
      {"0/0\tbroken \xD0", "malformed UTF-8"},   {"0/0\toverlong \xC0\xAF", "malformed UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TLangSource s = ParseLangSource(std::string("# first\n") + c.line + "\n");
    ASSERT_EQ(s.Errors.size(), 1u);
    EXPECT_EQ(s.Errors[0].Line, 2);
    EXPECT_NE(s.Errors[0].Text.find(c.fault), std::string::npos) << s.Errors[0].Text;
  }
}

TEST(LangSource, TextGivenTwiceOrTooLongFailsAndOverCapacityWarns) {
  const TLangSource twice = ParseLangSource("5/1\ta\n5/1\tb\n");
  ASSERT_EQ(twice.Errors.size(), 1u);
  EXPECT_EQ(twice.Errors[0].Line, 2);
  EXPECT_NE(twice.Errors[0].Text.find("5/1 is given twice"), std::string::npos);

  // 256 bytes is one more than a length byte can hold, so this is an error rather than a warning.
  const TLangSource long_text = ParseLangSource("5/1\t" + std::string(256, 'a') + "\n");
  ASSERT_EQ(long_text.Errors.size(), 1u);
  EXPECT_NE(long_text.Errors[0].Text.find("at most 255"), std::string::npos);

  // 128 Cyrillic letters are 256 bytes of UTF-8 but 128 characters of 1251.
  std::string cyr;
  // The limit is counted after conversion, so 256 UTF-8 bytes that become 128 bytes still pass.
  for (int i = 0; i < 128; ++i) cyr += "Ж";
  EXPECT_TRUE(ParseLangSource("5/1\t" + cyr + "\n").Errors.empty());

  // Cells 11/3 and 20/55 hold 39 and 4 characters; overfilling a cell only warns.
  const TLangSource cut = ParseLangSource("11/3\t" + std::string(45, 'd') + "\n20/55\tabcdef\n");
  EXPECT_TRUE(cut.Errors.empty());
  ASSERT_EQ(cut.Warnings.size(), 2u);
  EXPECT_NE(cut.Warnings[0].Text.find("first 39"), std::string::npos);
  EXPECT_NE(cut.Warnings[1].Text.find("first 4"), std::string::npos);
  EXPECT_EQ(cut.Texts[11][3].size(), 45u);  // the program cuts, not the library
}

TEST(LangSource, GeneratedSourceHoldsEveryByte) {
  TLangSource s = ParseLangSource("0/0\t\\x00\"?\\\\\\xFF\n");
  const std::string cpp = LangSourceToCpp(s, "t.txt");
  EXPECT_NE(cpp.find("{5, \"\\000\\042\\077\\134\\377\"}"), std::string::npos);
  // Group 33 has 55 cells (33/54 is its last) and group 0 has 8, matching the range errors above.
  EXPECT_NE(cpp.find("{55, kGroup33}"), std::string::npos);
  EXPECT_NE(cpp.find("{8, kGroup0}"), std::string::npos);
}

}  // namespace
}  // namespace tarnel
