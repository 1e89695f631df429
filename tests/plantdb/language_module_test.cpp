/*
 * Tests for loading a language library. OpenLanguageModule checks that a library and its language
 * directory are complete. LoadLanguage copies the library's texts and date services into the
 * program's shared state, and ReleaseLanguageModule undoes that. The fixture builds a program
 * directory in a temporary folder and points the shared UI host at a host that records each
 * message through CreateLangMessageDialog. It tears the shared state down after each test, so the
 * next one starts from the built-in texts. The last test drives the batch help line count directly
 * through SetLangText.
 */
#include "plantdb/language_module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "plantdb/lang_texts.h"
#include "plantdb/message_layout.h"
#include "plantdb/ui_host.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes exactly as given, so a table is as long as the string. An existing
// file is truncated, which lets a case overwrite a good table.
void WriteFile(const fs::path& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary);
  f << s;
}

// Measures every character 7 wide and 13 high.
class TFixedMetrics : public TMessageMetrics {
 public:
  // Each byte measures 7 wide and every string 13 high, so the layout behind each recorded caption
  // is fixed.
  TSize TextExtent(const std::string& t) const override { return {7 * static_cast<int>(t.size()), 13}; }
  TSize WrappedTextExtent(const std::string& t, int) const override { return TextExtent(t); }
  int ScreenWidth() const override { return 1024; }
};

// Records each message with the caption and button captions the dialog would show.
class TScriptedHost : public TUiHost {
 public:
  struct TShown {
    std::string Text, Caption;
    std::uint8_t Kind;
    std::uint16_t Buttons;
    std::int32_t Help, AutoClose;
    std::vector<std::string> ButtonCaptions;
  };
  std::vector<TShown> Shown;
  // Captions come from the real layout, so a test sees the words the dialog would carry. Nothing
  // is shown, and every message is answered with mrOk.
  std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons, std::int32_t help,
                          std::int32_t auto_close) override {
    const TMessageLayout l = CreateLangMessageDialog(text, kind, buttons, TFixedMetrics(), "Tarnel");
    TShown s{text, l.Caption, kind, buttons, help, auto_close, {}};
    for (const auto& b : l.Buttons) s.ButtonCaptions.push_back(b.Caption);
    Shown.push_back(s);
    return mrOk;
  }
};

// A program directory holding the fixture library as "Fixture.so" and its language
// directory "Fixture" with a help file and three good tables, which a case may spoil.
class LanguageModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Fixture");
    fs::copy_file(TARNEL_FIXTURE_LANG, dir_ / "Fixture.so");
    fs::copy_file(TARNEL_FIXTURE_LANG_INCOMPLETE, dir_ / "Incomplete.so");
    WriteFile(dir_ / "Fixture" / "help.html", "<html></html>");
    for (const char* t : {"nss.tpf", "gr_ob.tpf", "naim_m.tpf"}) WriteFile(dir_ / "Fixture" / t, "A101....");
    // Messages raised while loading go to host_ instead of a real dialog.
    UiHost() = &host_;
  }
  void TearDown() override {
    // The module is released first, so no library handle or its date services outlive the test.
    // LanguageName is cleared too, so the next test starts with no language.
    ReleaseLanguageModule();
    ResetSharedState();
    LanguageName.clear();
  }
  tarnel::test::TTempDir dir_{"tarnel_lang"};
  TScriptedHost host_;
};

TEST_F(LanguageModuleTest, RejectsIncompleteLibrariesAndLanguageDirectories) {
  struct TCase {
    const char* what;
    std::string file;
    std::function<void(const fs::path&)> spoil;
  };
  // Each case spoils one thing, and OpenLanguageModule must return null. The good tables hold
  // A101, so A222 and the 3-byte A10 show that the table's opening bytes are checked, not just
  // that the file exists.
  const std::vector<TCase> cases = {
      {"one export missing", "Incomplete.so", [](const fs::path&) {}},
      {"no such library", "Absent.dll", [](const fs::path&) {}},
      {"gr_ob.tpf missing", "Fixture.so", [](const fs::path& d) { fs::remove(d / "gr_ob.tpf"); }},
      {"naim_m.tpf begins A222", "Fixture.so", [](const fs::path& d) { WriteFile(d / "naim_m.tpf", "A222...."); }},
      {"nss.tpf empty", "Fixture.so", [](const fs::path& d) { WriteFile(d / "nss.tpf", ""); }},
      {"nss.tpf of 3 bytes", "Fixture.so", [](const fs::path& d) { WriteFile(d / "nss.tpf", "A10"); }},
      {"help file missing", "Fixture.so", [](const fs::path& d) { fs::remove(d / "help.html"); }},
      {"gr_ob.tpf a folder", "Fixture.so",
       [](const fs::path& d) {
         fs::remove(d / "gr_ob.tpf");
         fs::create_directory(d / "gr_ob.tpf");
       }},
      // Refused at once: nothing may wait for a writer that never comes.
      {"the library a FIFO", "Fifo.dll",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d.parent_path() / "Fifo.so").c_str(), 0600), 0); }},
      {"nss.tpf a FIFO", "Fixture.so",
       [](const fs::path& d) {
         fs::remove(d / "nss.tpf");
         ASSERT_EQ(::mkfifo((d / "nss.tpf").c_str(), 0600), 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path lang = dir_ / "Fixture";
    // The language directory is rebuilt for every case, so a spoil from one case never carries
    // into the next.
    fs::remove_all(lang);
    fs::create_directories(lang);
    WriteFile(lang / "help.html", "<html></html>");
    for (const char* t : {"nss.tpf", "gr_ob.tpf", "naim_m.tpf"}) WriteFile(lang / t, "A101");
    c.spoil(lang);
    EXPECT_EQ(OpenLanguageModule(dir_, c.file), nullptr);
  }
}

TEST_F(LanguageModuleTest, OpensACompleteLibraryAndReportsItsName) {
  std::string name;
  // Table names as a Windows installation may spell them.
  fs::rename(dir_ / "Fixture" / "nss.tpf", dir_ / "Fixture" / "NSS.TPF");
  // The .dll name opens Fixture.so, and the name reported is the file name without its extension.
  TLibHandle lib = OpenLanguageModule(dir_, "Fixture.dll", &name);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(name, "Fixture");
  // Opening only probes the library; the caller owns the handle and frees it.
  FreeLibrary(lib);
  EXPECT_TRUE(CheckLanguageDir(dir_, "Fixture", "help.html"));
  // An empty help file name fails the check even though the directory is complete.
  EXPECT_FALSE(CheckLanguageDir(dir_, "Fixture", ""));
}

TEST_F(LanguageModuleTest, LoadCopiesTextsCutToTheirCellsAndSetsTheLanguageState) {
  ASSERT_TRUE(LoadLanguage(dir_, "Fixture.dll"));
  EXPECT_TRUE(host_.Shown.empty());
  // These lengths are what the load keeps of each text after cutting it to its cell.
  EXPECT_EQ(LangText(11, 3), std::string(39, 'x'));
  EXPECT_EQ(LangText(20, 55), "abcd");
  EXPECT_EQ(LangText(1, 0), std::string(255, 'y'));
  EXPECT_EQ(LangText(0, 0), "0/0");
  EXPECT_EQ(LangText(28, 24), "28/24");
  EXPECT_EQ(LangText(32, 39), "32/39");
  EXPECT_EQ(LangText(33, 3), "33/3");
  EXPECT_EQ(BatchHelpLine(0), "3");
  EXPECT_EQ(BatchHelpLine(50), "33/54");
  EXPECT_EQ(LangText(25, 1), "Fixture error");
  EXPECT_EQ(LanguageName, "Fixture");
  EXPECT_EQ(LanguageDir, "Fixture");
  EXPECT_EQ(AppHelpFile, (dir_ / "Fixture" / "help.html").string());
  EXPECT_EQ(LangShortDateFormat, "short");
  EXPECT_EQ(LangLongDateFormat, "long");
  EXPECT_NE(LanguageModule.Handle, nullptr);
  EXPECT_NE(LanguageModule.EditMask, nullptr);

  // The date services go to the library.
  EXPECT_EQ(StoredDateToDisplay("20240305"), "D:20240305");
  EXPECT_EQ(DisplayToStoredDate("05.03.2024"), "S:05.03.2024");
  EXPECT_EQ(StoredDateToShort("20240305"), "s:20240305");
  EXPECT_EQ(TodayDisplay(), "today");
  EXPECT_EQ(TodayStored(), "20010203");
  EXPECT_TRUE(IsValidDisplayDate("abcd"));
  EXPECT_FALSE(IsValidDisplayDate("abc"));

  // Probing another library leaves the loaded language alone.
  std::string probed;
  // Opening another library leaves the shared language state and date services with Fixture.
  TLibHandle other = OpenLanguageModule(TARNEL_PROGRAM_DIR, "English.dll", &probed);
  ASSERT_NE(other, nullptr);
  FreeLibrary(other);
  EXPECT_EQ(probed, "English");
  EXPECT_EQ(LanguageName, "Fixture");
  EXPECT_EQ(TodayStored(), "20010203");

  // After release, the built-in conversion applies: 20240305 becomes 05.03.2024.
  ReleaseLanguageModule();
  EXPECT_EQ(LanguageModule.Handle, nullptr);
  EXPECT_EQ(StoredDateToDisplay("20240305"), "05.03.2024");
}

TEST_F(LanguageModuleTest, FailedLoadShowsTheFixedMessageWithTheBuiltInEnglishTexts) {
  // With one table gone, the load fails before any language text is taken, so the message uses the
  // built-in English texts.
  fs::remove(dir_ / "Fixture" / "gr_ob.tpf");
  EXPECT_FALSE(LoadLanguage(dir_, "Fixture.dll"));
  ASSERT_EQ(host_.Shown.size(), 1u);
  const auto& m = host_.Shown[0];
  EXPECT_EQ(m.Text, "Language dll loading error!");
  EXPECT_EQ(m.Kind, mtError);
  EXPECT_EQ(m.Buttons, mbOK);
  EXPECT_EQ(m.Help, 31);
  EXPECT_EQ(m.AutoClose, 0);
  EXPECT_EQ(m.Caption, "Error");
  EXPECT_EQ(m.ButtonCaptions, std::vector<std::string>{"Ok"});
  EXPECT_EQ(LanguageModule.Handle, nullptr);
  EXPECT_TRUE(LanguageName.empty());
}

TEST(BatchHelp, LineZeroCountsTheLinesShown) {
  // Leading blanks and a plus sign are accepted. Any trailing character, or no digits at all,
  // gives 1. Negatives give 0, and anything above 50, even past the int range, gives 50.
  const std::vector<std::pair<std::string, int>> cases = {{"3", 3},    {"A", 1},   {"", 1},    {"0", 0},
                                                          {" 12", 12}, {"50", 50}, {"51", 50}, {"99999999999", 50},
                                                          {"-2", 0},   {"3 ", 1},  {"+4", 4},  {"3a", 1}};
  for (const auto& [line0, n] : cases) {
    SetLangText(33, 4, line0);
    EXPECT_EQ(BatchHelpLineCount(), n) << '"' << line0 << '"';
  }
  // SetLangText changed the shared texts, so they are reset for later tests.
  ResetLangTexts();
}

}  // namespace
}  // namespace tarnel
