#include "lang_texts.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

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
  SetLangText(11, 3, std::string(45, 'x'));
  EXPECT_EQ(LangText(11, 3).size(), 39u);
  SetLangText(20, 55, "abcdef");
  EXPECT_EQ(LangText(20, 55), "abcd");
  SetLangText(20, 49, std::string(100, 'y'));
  EXPECT_EQ(LangText(20, 49).size(), 100u);
  SetLangText(15, 52, std::string(30, 'z'));
  EXPECT_EQ(LangText(15, 52).size(), 22u);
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
