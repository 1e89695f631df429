#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dynlib.h"
#include "platform/help.h"
#include "platform/program_hosts.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("tarnel_dl_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(DynLib, AWindowsLibraryNameFindsTheSharedObject) {
  TempDir d;
  std::ofstream(d.path() / "Kept.dll") << "x";
  EXPECT_EQ(LibraryFilePath(d.path() / "Russian.dll"), d.path() / "Russian.so");
  EXPECT_EQ(LibraryFilePath(d.path() / "Russian.DLL"), d.path() / "Russian.so");
  EXPECT_EQ(LibraryFilePath(d.path() / "Kept.dll"), d.path() / "Kept.dll");
  EXPECT_EQ(LibraryFilePath(d.path() / "Russian.so"), d.path() / "Russian.so");
  EXPECT_EQ(LibraryFilePath(d.path() / "dll"), d.path() / "dll");

  fs::copy_file(TARNEL_FIXTURE_LANG, d.path() / "Lang.so");
  TLibHandle lib = LoadLibrary(d.path() / "Lang.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(GetProcAddress(lib, "GetString"), nullptr);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchExport"), nullptr);
  FreeLibrary(lib);
  EXPECT_EQ(LoadLibrary(d.path() / "Absent.dll"), nullptr);
  EXPECT_EQ(LoadLibrary(d.path() / "Kept.dll"), nullptr);  // not a library
  FreeLibrary(nullptr);
}

TEST(DynLib, OnlyARegularFileIsLoaded) {
  TempDir d;
  // The loader would wait on a FIFO for a writer that never comes.
  ASSERT_EQ(::mkfifo((d.path() / "Fifo.so").c_str(), 0600), 0);
  fs::create_directory(d.path() / "Folder.so");
  for (const char* name : {"Fifo.dll", "Folder.so"}) {
    EXPECT_EQ(LoadLibrary(d.path() / name), nullptr) << name;
    EXPECT_NE(LastLibraryError().find("not a regular file"), std::string::npos) << name;
  }
}

TEST(Help, UrlOfAHelpContextIsTheFileWithItsAnchor) {
  EXPECT_EQ(HelpFileUrl("/opt/tar nel/Russian/Tarnel.html", 31),
            "file:///opt/tar%20nel/Russian/Tarnel.html#context-31");
  EXPECT_EQ(HelpFileUrl("/opt/a#b/../x/Tarnel.html", 0), "file:///opt/x/Tarnel.html");
  EXPECT_EQ(HelpFileUrl("/opt/\xD0\xAF/h.html", 2), "file:///opt/%D0%AF/h.html#context-2");
  EXPECT_EQ(HelpFileUrl("rel/h.html", 5).rfind("file:///", 0), 0u);
  EXPECT_EQ(HelpContextAnchor(76), "context-76");
}

class HelpRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.path() / "Tarnel.html") << "<html></html>";
    file_ = dir_.path() / "Tarnel.html";
    ProgramHosts().Help = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    SetHelpClock([this] { return now_; });
    ResetHelpRequests();
  }
  void TearDown() override {
    ProgramHosts().Help = nullptr;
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
  now_ += 1999;
  EXPECT_TRUE(ShowHelpContext(file_, 4));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], HelpFileUrl(file_, 3));
  now_ += 1;
  EXPECT_TRUE(ShowHelpContext(file_, 5));
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], HelpFileUrl(file_, 5));
  // The contents are not a context request.
  EXPECT_TRUE(ShowHelpContents(file_));
  EXPECT_EQ(opened_.back(), HelpFileUrl(file_, 0));
}

TEST_F(HelpRequests, WithoutAHelpFileOrViewerNothingOpens) {
  EXPECT_FALSE(HelpIsReady(""));
  EXPECT_FALSE(ShowHelpContext(dir_.path() / "absent.html", 3));
  EXPECT_FALSE(ShowHelpContents(""));
  EXPECT_FALSE(ShowHelpContents(dir_.path()));  // a directory is no help file
  ProgramHosts().Help = nullptr;
  now_ += 5000;
  EXPECT_FALSE(ShowHelpContext(file_, 3));
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace tarnel
