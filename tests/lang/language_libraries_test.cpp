// Our Russian and English libraries as the program loads them from its directory.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/ui_host.h"
#include "platform/files/file_io.h"
#include "tests/support/shared_state.h"
#include "tools/langgen/lang_source.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

class LanguageLibraries : public ::testing::Test {
 protected:
  // Unloads the library and resets shared state after each test, so globals such as LanguageName
  // never carry over into the next test.
  void TearDown() override {
    ReleaseLanguageModule();
    ResetSharedState();
  }
};

TEST_F(LanguageLibraries, RussianLoadsUnderItsWindowsNameWithItsDates) {
  ASSERT_TRUE(LoadLanguage(TARNEL_PROGRAM_DIR, "Russian.dll"));
  EXPECT_EQ(LanguageName, "Russian");
  EXPECT_EQ(LanguageDir, "Russian");
  // The help path is the program directory, then the language directory, then the help file name
  // the library reports.
  EXPECT_EQ(AppHelpFile, (fs::path(TARNEL_PROGRAM_DIR) / "Russian" / "Tarnel.html").string());
  EXPECT_EQ(LangShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(LangLongDateFormat, "d mmmm yyyy");
  // Stored dates are eight characters, yyyymmdd; the short form keeps two year digits, so
  // "20240305" becomes "05.03.24".
  EXPECT_EQ(StoredDateToDisplay("20240305"), "05.03.2024");
  EXPECT_EQ(StoredDateToShort("20240305"), "05.03.24");
  // An impossible date such as 30 February, or an all-blank stored date, displays as empty.
  EXPECT_EQ(StoredDateToDisplay("20240230"), "");
  EXPECT_EQ(StoredDateToDisplay("        "), "");
  EXPECT_EQ(DisplayToStoredDate("05.03.2024"), "20240305");
  // Surrounding blanks and one-digit day or month fields are accepted.
  EXPECT_EQ(DisplayToStoredDate(" 5.3.2024 "), "20240305");
  // Empty, blank-field and impossible display dates all store as eight blanks.
  EXPECT_EQ(DisplayToStoredDate("  .  .    "), "        ");
  EXPECT_EQ(DisplayToStoredDate(""), "        ");
  EXPECT_EQ(DisplayToStoredDate("31.04.2024"), "        ");
  EXPECT_TRUE(IsValidDisplayDate("29.02.2024"));
  EXPECT_FALSE(IsValidDisplayDate("29.02.2023"));
  // 1900 is rejected while 2000 is accepted below, matching the Gregorian century rule.
  EXPECT_FALSE(IsValidDisplayDate("29.02.1900"));
  EXPECT_FALSE(IsValidDisplayDate("03/05/2024"));
  // A two-digit year is refused on input even though StoredDateToShort produces one.
  EXPECT_FALSE(IsValidDisplayDate("05.03.24"));
  EXPECT_FALSE(IsValidDisplayDate(""));
  EXPECT_EQ(TodayDisplay(), StoredDateToDisplay(TodayStored()));
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Formats the local date the same way as a stored date so the two strings compare directly.
  std::strftime(today, sizeof today, "%Y%m%d", &tm);
  EXPECT_EQ(TodayStored(), today);
}

TEST_F(LanguageLibraries, EnglishShowsMonthFirst) {
  ASSERT_TRUE(LoadLanguage(TARNEL_PROGRAM_DIR, "English.dll"));
  EXPECT_EQ(LanguageName, "English");
  EXPECT_EQ(LanguageDir, "English");
  EXPECT_EQ(LangShortDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(LangLongDateFormat, "mmmm d, yyyy");
  EXPECT_EQ(StoredDateToDisplay("20241231"), "12/31/2024");
  EXPECT_EQ(StoredDateToShort("20241231"), "12/31/24");
  EXPECT_EQ(DisplayToStoredDate("12/31/2024"), "20241231");
  // Under mm/dd order, 31 is read as the month and makes the date invalid.
  EXPECT_EQ(DisplayToStoredDate("31/12/2024"), "        ");
  EXPECT_TRUE(IsValidDisplayDate("02/29/2000"));
  EXPECT_FALSE(IsValidDisplayDate("13/01/2024"));
  EXPECT_EQ(TodayDisplay(), StoredDateToDisplay(TodayStored()));
}

// The library hands the program exactly the texts of its source file, each cut to its cell.
TEST_F(LanguageLibraries, EveryTextOfTheSourceReachesTheTable) {
  for (const char* lang : {"Russian", "English"}) {
    std::string file = lang;
    // Source files are named by the lower-cased language, e.g. "Russian" reads "russian.txt" and
    // loads "Russian.dll".
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto content = ReadWholeFile(fs::path(TARNEL_LANG_TEXTS_DIR) / (file + ".txt"));
    ASSERT_TRUE(content.has_value()) << file;
    const TLangSource src = ParseLangSource(*content);
    ASSERT_TRUE(src.Errors.empty()) << lang;
    // Every cell must be given in the source, so no cell is left empty only by omission.
    ASSERT_EQ(src.Given, kLangTextsTotal) << lang;
    ASSERT_TRUE(LoadLanguage(TARNEL_PROGRAM_DIR, std::string(lang) + ".dll"));
    int non_empty = 0;
    for (int g = 0; g < kLangGroups; ++g) {
      for (int i = 0; i < LangSourceGroupCount(g); ++i) {
        const std::string& want = src.Texts[g][i];
        // substr keeps the whole text when the capacity exceeds its length, so only overlong texts
        // are shortened.
        const std::string cut = want.substr(0, static_cast<std::size_t>(LangTextCapacity(g, i)));
        EXPECT_EQ(LangText(g, i), cut) << lang << " " << g << "/" << i;
        non_empty += !LangText(g, i).empty();
      }
    }
    // Guards against a library that loads but hands back mostly empty texts.
    EXPECT_GT(non_empty, 1000) << lang;
    ReleaseLanguageModule();
    // Both the module and the text table are cleared so the next language's checks cannot read
    // this one's texts.
    ResetLangTexts();
  }
}

// Every help context of the messages and windows has its topic in both help files.
TEST(LanguageHelpFiles, HoldAnAnchorPerHelpContext) {
  std::set<int> contexts;
  for (int c = 1; c <= 79; ++c) contexts.insert(c);
  // Contexts 1 to 79 minus these six leaves 73 that each help file must hold.
  for (int c : {30, 40, 55, 62, 66, 67}) contexts.erase(c);
  for (const char* lang : {"Russian", "English"}) {
    SCOPED_TRACE(lang);
    const auto html = ReadWholeFile(fs::path(TARNEL_PROGRAM_DIR) / lang / "Tarnel.html");
    ASSERT_TRUE(html);
    std::set<int> found;
    // A topic counts only if its heading has a non-empty title and is followed by a paragraph of
    // at least 20 characters without markup.
    const std::regex topic(R"re(<h2 id="context-(\d+)">[^<]+</h2>\s*<p>[^<]{20,}</p>)re");
    for (std::sregex_iterator it(html->begin(), html->end(), topic), end; it != end; ++it)
      found.insert(std::stoi((*it)[1]));
    // Set equality fails on extra context anchors as well as on missing ones.
    EXPECT_EQ(found, contexts);
  }
}

}  // namespace
}  // namespace tarnel
