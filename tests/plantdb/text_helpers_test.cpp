/*
 * Pins the text helpers: trimming and padding to widths, number text under the global decimal
 * separator, day arithmetic on YYYYMMDD strings, code-page conversion, file-filter entries, the
 * memo caret column and the program directory. The fixture saves the decimal separator before each
 * test and restores it after, so a test that calls SetDecimalSeparator leaves no trace for the
 * next.
 */
#include "plantdb/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/number_format.h"

namespace tarnel {
namespace {

class TextHelpers : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DecimalSeparator(); }
  void TearDown() override { SetDecimalSeparator(saved_); }
  char saved_;
};

TEST_F(TextHelpers, TrimmingPaddingAndCentring) {
  // TrimToWidth strips blanks on both sides and then pads or cuts to the width; at width 0 the
  // trimmed text comes back as it is, so "  x " gives "x".
  EXPECT_EQ(TrimToWidth("  ab  ", 5), "ab   ");
  EXPECT_EQ(TrimToWidth("abcdef", 3), "abc");
  EXPECT_EQ(TrimToWidth("    ", 0), "");
  EXPECT_EQ(TrimToWidth("  x ", 0), "x");
  // The second argument picks the side: here 1 trims leading blanks, 2 trailing ones, and 3
  // empties an all-blank text, while mode 1 on an all-blank text keeps one blank.
  EXPECT_EQ(TrimBlanks("   ", 1), " ");
  EXPECT_EQ(TrimBlanks("   ", 3), "");
  EXPECT_EQ(TrimBlanks("  a  ", 1), "a  ");
  EXPECT_EQ(TrimBlanks("  a  ", 2), "  a");
  EXPECT_EQ(TrimTrailBlanks(" a "), " a");
  // The odd leftover goes to the right: 5 - 2 leaves 3 blanks, one before and two after; a longer
  // text is cut from the right.
  EXPECT_EQ(CenterInWidth("ab", 5), " ab  ");
  EXPECT_EQ(CenterInWidth("abcdef", 4), "abcd");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcd");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(-1), "");
  EXPECT_EQ(FillCharStr(0, 'x'), "");
  // Both fills and repeats stop at 255 characters, so 1000 fills and 200 repeats of a 3-character
  // text (600) both give 255.
  EXPECT_EQ(FillCharStr(1000, 'x').size(), 255u);
  EXPECT_EQ(StrOfChar(3, '\xC4'), "\xC4\xC4\xC4");
  EXPECT_EQ(RepeatStr("ab", 3), "ababab");
  EXPECT_EQ(RepeatStr("ab", 0), "");
  EXPECT_EQ(RepeatStr("abc", 200).size(), 255u);
  // PosOfNthChar is 1-based and gives 0 when there are fewer separators: in "a;b;c" the second ';'
  // stands at 4.
  EXPECT_EQ(TailAfterChar("a\\b\\c", '\\'), "c");
  EXPECT_EQ(TailAfterChar("abc", '\\'), "abc");
  EXPECT_EQ(PosOfNthChar("a;b;c", ';', 2), 4);
  EXPECT_EQ(PosOfNthChar("a;b;c", ';', 3), 0);
}

TEST_F(TextHelpers, NumbersToText) {
  // RealToStr1 right-aligns in the width and never cuts a longer result, and a negative value that
  // rounds to zero loses its sign.
  SetDecimalSeparator('.');
  struct Case {
    int width;
    long double x;
    const char* text;
  } cases[] = {
      {6, 2.25L, "   2.2"},                       // the half goes to the even tenth
      {6, 2.35L, "   2.4"},                       // 23.5 (not quite) rounds to 24
      {0, 5.0L, "5.0"},     {2, 12.34L, "12.3"},  // longer than the width: kept
      {4, -0.04L, " 0.0"},  {5, 0.05L, "  0.0"},  // 0.5 tenth to even 0
      {5, 0.15L, "  0.2"},
  };
  for (const auto& c : cases) EXPECT_EQ(RealToStr1(static_cast<std::uint8_t>(c.width), c.x), c.text) << c.text;
  // RealToStrFmt rounds the exact half 2.25 up to 2,3 where RealToStr1 gives 2,2, and keeps its
  // decimals past the width; IntToStrWidth pads on the left and never cuts.
  SetDecimalSeparator(',');
  EXPECT_EQ(RealToStr1(6, 2.25L), "   2,2");
  EXPECT_EQ(RealToStr1(0, 7.0L), "7,0");
  EXPECT_EQ(RealToStrFmt(2.25L, 6, 1), "   2,3");
  EXPECT_EQ(RealToStrFmt(1234.5L, 3, 2), "1234,50");
  EXPECT_EQ(IntToStrWidth(42, 5), "   42");
  EXPECT_EQ(IntToStrWidth(-123456, 3), "-123456");
}

TEST_F(TextHelpers, TextToRealTakesPointOrComma) {
  // Either mark is taken whatever the separator setting; empty text, a lone mark, letters or both
  // marks together give 0.
  for (char sep : {'.', ','}) {
    SetDecimalSeparator(sep);
    struct Case {
      const char* text;
      long double value;
    } cases[] = {
        {"1.5", 1.5L}, {"1,5", 1.5L}, {" 1.5 ", 1.5L}, {".5", 0.5L}, {",5", 0.5L},      {"", 0},
        {".", 0},      {",", 0},      {"abc", 0},      {"1,5.3", 0}, {"-2.25", -2.25L}, {"7", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToReal(c.text), c.value) << "[" << c.text << "] sep " << sep;
  }
}

// The cases cross month, year and leap-day borders both ways; the largest int16 step, 32767 days
// from 20000101, lands on 20890917.
TEST_F(TextHelpers, DateArithmetic) {
  struct Case {
    const char* date;
    int days;
    const char* result;
  } cases[] = {
      {"20000228", 1, "20000229"}, {"21000228", 1, "21000229"},  // no century rule
      {"19991231", 1, "20000101"}, {"20040301", -1, "20040229"},  {"20030301", -1, "20030228"},
      {"20040131", 1, "20040201"}, {"20040430", 1, "20040501"},   {"20040101", -1, "20031231"},
      {"20040115", 0, "20040115"}, {"20000101", 366, "20010101"}, {"20000101", 32767, "20890917"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateStrAddDays(c.date, static_cast<std::int16_t>(c.days)), c.result) << c.date;
  // A negative count leaves the date unchanged; DateStrDaysBetween counts first minus second, so
  // an earlier first date is negative.
  EXPECT_EQ(DateStrSubDays("20040301", 1), "20040229");
  EXPECT_EQ(DateStrSubDays("20040301", -5), "20040301");
  EXPECT_EQ(DateStrDaysBetween("20040301", "20040228"), 2);
  EXPECT_EQ(DateStrDaysBetween("20040228", "20040301"), -2);
  EXPECT_EQ(DateStrDaysBetween("20040301", "20040301"), 0);
  EXPECT_EQ(DateStrDaysBetween("20050101", "20040101"), 366);
}

TEST_F(TextHelpers, DaysAgreeWithStepping) {
  // Stepping one day at a time gives the same counts.
  std::string d = "19960101";
  // Each of 3000 single steps from 19960101 must agree with both the day count and the subtraction
  // back; ASSERT stops at the first mismatch.
  for (int i = 1; i <= 3000; ++i) {
    d = DateStrAddDays(d, 1);
    ASSERT_EQ(DateStrDaysBetween(d, "19960101"), i) << d;
    ASSERT_EQ(DateStrSubDays(d, static_cast<std::int16_t>(i)), "19960101");
  }
}

TEST_F(TextHelpers, InvalidDateTextsTerminateWithADefinedResult) {
  // A bad month, letters, blanks, empty text, 30 February or day 0 is rejected, passed back
  // unchanged by adding and subtracting, and 0 days from any date.
  for (const char* bad : {"20041345", "2004AB01", "        ", "", "20040230", "20040100", "AAAAAAAA"}) {
    EXPECT_EQ(DateStrAddDays(bad, 10), bad);
    EXPECT_EQ(DateStrSubDays(bad, 10), bad);
    EXPECT_EQ(DateStrDaysBetween(bad, "20040101"), 0);
    EXPECT_EQ(DateStrDaysBetween("20040101", bad), 0);
    EXPECT_FALSE(IsValidDateStr(bad));
  }
  EXPECT_EQ(DateStrSubDays("00000101", 1), "00000101");
}

TEST_F(TextHelpers, DateFromBytes) {
  // Years of 100 and more count from 1900 (104 gives 2004); two-digit ones are windowed, 97 and 99
  // in the 1900s, 0 and 4 in the 2000s.
  EXPECT_EQ(DMYToDateStr(5, 3, 97), "19970305");
  EXPECT_EQ(DMYToDateStr(5, 3, 4), "20040305");
  EXPECT_EQ(DMYToDateStr(5, 3, 104), "20040305");
  EXPECT_EQ(DMYToDateStr(5, 3, 196), "20960305");
  EXPECT_EQ(DMYToDateStr(31, 12, 99), "19991231");
  EXPECT_EQ(DMYToDateStr(1, 1, 0), "20000101");
}

TEST_F(TextHelpers, NormsAndStates) {
  struct Case {
    char k;
    long double mm_s;
  } cases[] = {{'1', 0.7L},  {'2', 1.1L},  {'3', 1.8L},  {'4', 2.8L},  {'5', 4.5L}, {'6', 7.1L},
               {'7', 11.2L}, {'8', 14.1L}, {'9', 18.0L}, {'0', 28.0L}, {'x', 7.1L}, {' ', 7.1L}};
  // Each class digit maps to its limit already rounded to Real48, any other character falls back
  // to the limit of '6', and the rounding moves it by less than 1e-10.
  for (const auto& c : cases) {
    EXPECT_EQ(NormClassLimit(c.k), RoundToReal48(c.mm_s)) << c.k;
    EXPECT_NEAR(static_cast<double>(NormClassLimit(c.k)), static_cast<double>(c.mm_s), 1e-10);
  }
  // WorstStateMark gives 0 when none of the first n characters is a mark, and reads no further
  // than the text when n is larger.
  EXPECT_EQ(WorstStateMark("\x93\x95", 2), 2);
  EXPECT_EQ(WorstStateMark("\x95\x95\x8D\x93", 4), 3);
  EXPECT_EQ(WorstStateMark("\x95\x95\x8D", 2), 1);  // only the first n count
  EXPECT_EQ(WorstStateMark("  ", 2), 0);
  EXPECT_EQ(WorstStateMark("\x95", 10), 1);

  // The record's state text is converted in place; characters the conversion leaves alone, like
  // the trailing 'x', stay.
  TMachineRec r;
  r.States.Set("\xCD\xD3\xD5\x95x");
  StateLettersToOem(r);
  EXPECT_EQ(r.States.Get(), "\x8D\x93\x95\x95x");
}

TEST_F(TextHelpers, CodePageTextsKeepTheTableLine) {
  // The byte that draws the table line passes through unchanged, and the two conversions are
  // inverse on the text that follows.
  EXPECT_EQ(AnsiToOemStr("\xCD"), "\x8D");
  EXPECT_EQ(AnsiToOemStr("a\xB3"
                         "b"),
            "a\xB3"
            "b");
  EXPECT_EQ(AnsiToOemStr("\xCD\xE0\xF1\xEE\xF1"), "\x8D\xA0\xE1\xAE\xE1");
  EXPECT_EQ(OemToAnsiStr("\x8D\xA0\xE1\xAE\xE1"), "\xCD\xE0\xF1\xEE\xF1");
}

// The pattern stands once in a filter entry, whether the language text names one
// already ("(*.das) (*.das)" was the fault) or not; the text's own gives way to it.
TEST_F(TextHelpers, FileFilterEntriesNameTheirPatternOnce) {
  // A pattern in parentheses at the end of the text and trailing blanks are dropped, then the
  // given pattern is appended after a blank (none for empty text); parentheses inside the text
  // stay.
  struct TCase {
    const char* Text;
    const char* Pattern;
    const char* Entry;
  } cases[] = {
      {"Graph templates (*.das)", "*.das", "Graph templates (*.das)"},
      {"\xD8\xE0\xE1\xEB\xEE\xED\xFB (*.das)", "*.das", "\xD8\xE0\xE1\xEB\xEE\xED\xFB (*.das)"},
      {"All files (*.*)", "*", "All files (*)"},
      {"Reports", "*.qrp", "Reports (*.qrp)"},
      {"Text files (*.txt)  ", "*.txt", "Text files (*.txt)"},
      {"Graph (old) templates", "*.das", "Graph (old) templates (*.das)"},
      {"", "*.das", "(*.das)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FileFilterEntry(c.Text, c.Pattern), c.Entry) << c.Text;
}

TEST_F(TextHelpers, CaretColumnIsCarriedBetweenFields) {
  // The column is remembered in global state, so each run starts from ResetMemoColumn; a plain
  // call gives the column plus one and a repeated column with a selection lands after it, 3 + 2 +
  // 1 = 6.
  ResetMemoColumn();
  EXPECT_EQ(MemoCaretColumn(3, 0, 0), 4);
  EXPECT_EQ(MemoCaretColumn(3, 2, 0), 6);  // same column with a selection: after it
  EXPECT_EQ(MemoCaretColumn(3, 0, 0), 4);
  EXPECT_EQ(MemoCaretColumn(10, 0, 5), 6);
  ResetMemoColumn();
  EXPECT_EQ(MemoCaretColumn(5, 1, 0), 6);  // a new column is remembered first
}

TEST_F(TextHelpers, ProgramDirIsThisProgramsDirectory) {
  // FirmInfoText is set first to see InitProgramDir empty it while filling ProgramDir without a
  // trailing '/'.
  FirmInfoText = "x";
  InitProgramDir();
  EXPECT_FALSE(ProgramDir.empty());
  EXPECT_NE(ProgramDir.back(), '/');
  EXPECT_TRUE(FirmInfoText.empty());
}

}  // namespace
}  // namespace tarnel
