/*
 * Tests the global language texts and date functions. Text counts per group plus the batch help
 * lines make the total. Group 25 has built-in texts before any load, and a reset returns to them.
 * Stored texts are cut to their cell's length. Date conversions use defaults until a library binds
 * its own functions. Tests reset this shared state before and after use.
 */
#include "plantdb/lang_texts.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Only the groups and the batch help lines together reach the total.
TEST(LangTexts, GroupsAddUpTo1108Texts) {
  int total = 0;
  for (int g = 0; g < kLangGroups; ++g) total += LangGroupCount(g);
  EXPECT_EQ(total + kBatchHelpLines, kLangTextsTotal);
}

TEST(LangTexts, BuiltInGroup25BeforeALoad) {
  ResetLangTexts();
  EXPECT_EQ(LangText(25, 1), "Error");
  EXPECT_EQ(LangText(25, 7), "Ok");
  EXPECT_EQ(LangText(25, 4), "");
  EXPECT_EQ(LangText(25, 15), "Help");
  EXPECT_EQ(LangText(1, 0), "");
}

TEST(LangTexts, TextsAreCutToTheirCells) {
  ResetLangTexts();
  // Cells differ in length: 45 chars keep 39 here, 4 at (20,55), all 100 at (20,49) and 22 at
  // (15,52).
  SetLangText(11, 3, std::string(45, 'x'));
  EXPECT_EQ(LangText(11, 3).size(), 39u);
  SetLangText(20, 55, "abcdef");
  EXPECT_EQ(LangText(20, 55), "abcd");
  SetLangText(20, 49, std::string(100, 'y'));
  EXPECT_EQ(LangText(20, 49).size(), 100u);
  SetLangText(15, 52, std::string(30, 'z'));
  EXPECT_EQ(LangText(15, 52).size(), 22u);
  // An index past the group's count is dropped, and reading it gives an empty text.
  SetLangText(1, 999, "ignored");
  EXPECT_EQ(LangText(1, 999), "");
  SetLangText(33, 4, "3");
  EXPECT_EQ(BatchHelpLine(0), "3");
  EXPECT_EQ(LangText(33, 4), "3");
  ResetLangTexts();
  EXPECT_EQ(BatchHelpLine(0), "");
}

}  // namespace
}  // namespace tarnel

namespace tarnel {
namespace {

std::string FixedToday() { return "20260301"; }

TEST(LangDates, DefaultsUntilALibraryBindsItsOwn) {
  ResetLangDateFunctions();
  EXPECT_EQ(StoredDateToDisplay("20260315"), "15.03.2026");
  EXPECT_EQ(StoredDateToShort("20260315"), "15.03.26");
  EXPECT_EQ(DisplayToStoredDate("15.03.2026"), "20260315");
  // An empty display date becomes eight blanks, not an empty string.
  EXPECT_EQ(DisplayToStoredDate(""), "        ");
  EXPECT_TRUE(IsValidDisplayDate("29.02.2024"));
  EXPECT_FALSE(IsValidDisplayDate("30.02.2024"));
  EXPECT_EQ(TodayStored().size(), 8u);
  TLangDateFunctions f;
  f.TodayStored = FixedToday;
  SetLangDateFunctions(f);
  EXPECT_EQ(TodayStored(), "20260301");
  EXPECT_EQ(StoredDateToDisplay("20260301"), "01.03.2026");  // unbound members keep the default
  // This reset keeps the fixed today from reaching later tests.
  ResetLangDateFunctions();
}

}  // namespace
}  // namespace tarnel
