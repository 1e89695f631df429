#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dynlib.h"
#include "platform/help.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

using TempDir = tarnel::test::TTempDir;

TEST(DynLib, AWindowsLibraryNameFindsTheSharedObject) {
  TempDir d;
  std::ofstream(d.Path() / "Kept.dll") << "x";
  // No "Russian.dll" exists, so the ".so" name is given even though that file is absent too.
  EXPECT_EQ(LibraryFilePath(d.Path() / "Russian.dll"), d.Path() / "Russian.so");
  EXPECT_EQ(LibraryFilePath(d.Path() / "Russian.DLL"), d.Path() / "Russian.so");
  // An existing ".dll" file keeps its own name.
  EXPECT_EQ(LibraryFilePath(d.Path() / "Kept.dll"), d.Path() / "Kept.dll");
  EXPECT_EQ(LibraryFilePath(d.Path() / "Russian.so"), d.Path() / "Russian.so");
  EXPECT_EQ(LibraryFilePath(d.Path() / "dll"), d.Path() / "dll");

  fs::copy_file(TARNEL_FIXTURE_LANG, d.Path() / "Lang.so");
  // Loading by the ".dll" name opens the copied "Lang.so".
  TLibHandle lib = LoadLibrary(d.Path() / "Lang.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(GetProcAddress(lib, "GetString"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchExport"), nullptr);
  FreeLibrary(lib);
  EXPECT_EQ(LoadLibrary(d.Path() / "Absent.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(d.Path() / "Kept.dll"), nullptr);  // not a library
  FreeLibrary(nullptr);
}

TEST(DynLib, OnlyARegularFileIsLoaded) {
  TempDir d;
  // The loader would wait on a FIFO for a writer that never comes.
  ASSERT_EQ(::mkfifo((d.Path() / "Fifo.so").c_str(), 0600), 0);
  fs::create_directory(d.Path() / "Folder.so");
  // "Fifo.dll" resolves to the FIFO "Fifo.so", so the regular-file check runs after name mapping.
  for (const char* name : {"Fifo.dll", "Folder.so"}) {
    EXPECT_EQ(LoadLibrary(d.Path() / name), nullptr) << name;
    EXPECT_NE(LastLibraryError().find("not a regular file"), std::string::npos) << name;
  }
}

TEST(Help, UrlOfAHelpContextIsTheFileWithItsAnchor) {
  EXPECT_EQ(HelpFileUrl("/opt/tar nel/Russian/Tarnel.html", 31),
            "file:///opt/tar%20nel/Russian/Tarnel.html#context-31");
  // "a#b/.." collapses away, and context 0 adds no anchor.
  EXPECT_EQ(HelpFileUrl("/opt/a#b/../x/Tarnel.html", 0), "file:///opt/x/Tarnel.html");
  EXPECT_EQ(HelpFileUrl("/opt/\xD0\xAF/h.html", 2), "file:///opt/%D0%AF/h.html#context-2");
  EXPECT_EQ(HelpFileUrl("rel/h.html", 5).rfind("file:///", 0), 0u);
  EXPECT_EQ(HelpContextAnchor(76), "context-76");
}

class HelpRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.Path() / "Tarnel.html") << "<html></html>";
    file_ = dir_.Path() / "Tarnel.html";
    HelpOpener() = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    // The clock counts milliseconds, as the 1999 and 2000 steps below show.
    SetHelpClock([this] { return now_; });
    ResetHelpRequests();
  }
  void TearDown() override {
    HelpOpener() = nullptr;
    SetHelpClock(nullptr);
    ResetHelpRequests();
  }
  TempDir dir_;
  fs::path file_;
  std::vector<std::string> opened_;
  std::int64_t now_ = 100000;
};

TEST_F(HelpRequests, ARepeatWithinTwoSecondsIsDropped) {
  EXPECT_TRUE(ShowHelpContext(file_, 3));
  // At 101999, context 4 falls inside the window: the call reports success but opens nothing.
  now_ += 1999;
  EXPECT_TRUE(ShowHelpContext(file_, 4));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], HelpFileUrl(file_, 3));
  // At 102000 the window has passed, so context 5 opens.
  now_ += 1;
  EXPECT_TRUE(ShowHelpContext(file_, 5));
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], HelpFileUrl(file_, 5));
  // The contents are not a context request.
  EXPECT_TRUE(ShowHelpContents(file_));
  // The contents open even at the same instant, because only context requests are throttled.
  EXPECT_EQ(opened_.back(), HelpFileUrl(file_, 0));
}

TEST_F(HelpRequests, WithoutAHelpFileOrViewerNothingOpens) {
  EXPECT_FALSE(HelpIsReady(""));
  EXPECT_FALSE(ShowHelpContext(dir_.Path() / "absent.html", 3));
  EXPECT_FALSE(ShowHelpContents(""));
  EXPECT_FALSE(ShowHelpContents(dir_.Path()));  // a directory is no help file
  // Past the window, with no opener set, the request fails.
  HelpOpener() = nullptr;
  now_ += 5000;
  EXPECT_FALSE(ShowHelpContext(file_, 3));
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace tarnel
