#include "platform/files/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/files/file_io.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_ / "Tarnel.ini"; }
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Contents() { return ReadWholeFile(path_).value_or("<missing>"); }
  ino_t Inode() {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  tarnel::test::TTempDir dir_{"tarnel_ini"};
  fs::path path_;
};

TEST_F(IniFileTest, ReadsTrickyFilesAsWindowsDoes) {
  Write(
      "; comment line\r\n"
      "  [ Main ]  \r\n"
      "  Language =  Russian.dll  \r\n"
      "quoted=\"  spaced  \"\r\n"
      "single='x'\r\n"
      "half=\"open\r\n"
      "empty=\r\n"
      "novalue\r\n"
      "language=second\r\n"
      "eq=a=b\r\n"
      "\xD1\xEB\xEE\xE2\xEE=\xE4\xE0\r\n"  // Слово=да
      "[Other]\n"
      "Language=other\n");
  TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"main", "LANGUAGE", "Russian.dll"},  // names ignore case and blanks; first key counts
      {"MAIN", "quoted", "  spaced  "},     // one pair of quotes goes
      {"Main", "single", "x"},
      {"Main", "half", "\"open"},
      {"Main", "empty", ""},
      {"Main", "novalue", "<def>"},  // a line without "=" is no key
      {"Main", "eq", "a=b"},
      {"Main", "\xF1\xeb\xee\xe2\xee", "\xE4\xE0"},  // 1251 letters fold too
      {"Other", "language", "other"},                // LF-only lines
      {"Main", "missing", "<def>"},
      {"Missing", "Language", "<def>"},
      {"Main", "; comment line", "<def>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected) << c.key;
  EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"Language", "quoted", "single", "half", "empty",
                                                               "language", "eq", "\xD1\xEB\xEE\xE2\xEE"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Other"}));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_FALSE(ini.ValueExists("Main", "nothing"));
}

// The answers Windows gives where an earlier reading of the files went wrong.
TEST_F(IniFileTest, ReadsLikeWindowsWhereLinesAndNamesAreOdd) {
  const std::string long_value(3000, 'v');
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    const char* def;
    std::string expected;
  } cases[] = {
      {"lone CR ends a line", "[Main]\rLanguage=English.dll\r[Child]\rTop=5\r", "Child", "Top", "0", "5"},
      {"lone CR, first section", "[Main]\rLanguage=English.dll\r[Child]\rTop=5", "Main", "Language", "", "English.dll"},
      {"bare key is no key", "[Main]\r\nLanguage\r\n", "Main", "Language", "Russian.dll", "Russian.dll"},
      {"padded names", "[Main]\r\nTop=3\r\n", "  Main ", " Top\t", "0", "3"},
      {"default loses trailing blanks", "", "Main", "Top", "  abc  ", "  abc"},
      {"header ends at first ]", "[Main]x]\r\nTop=4\r\n", "Main", "Top", "0", "4"},
      {"header without ]", "[ Main \r\nTop=6\r\n", "Main", "Top", "0", "6"},
      {"2047 characters at most", "[Main]\r\nLong=" + long_value + "\r\n", "Main", "Long", "",
       long_value.substr(0, 2047)},
      {"long default too", "", "Main", "Long", long_value.c_str(), long_value.substr(0, 2047)},
  };
  for (const auto& c : cases) {
    Write(c.file);
    EXPECT_EQ(TIniFile(path_).ReadString(c.section, c.key, c.def), c.expected) << c.what;
  }
  Write("[Main]\rLanguage=English.dll\r[Child]\rTop=5\r");
  EXPECT_EQ(TIniFile(path_).ReadSections(), (std::vector<std::string>{"Main", "Child"}));
}

TEST_F(IniFileTest, PaddedNamesWriteOneLine) {
  Write("[Main]\r\nTop=1\r\n");
  TIniFile ini(path_);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ini.WriteInteger(" Main ", " Left ", i));
  ASSERT_TRUE(ini.WriteString(" New ", " Key ", "v"));
  EXPECT_EQ(Contents(), "[Main]\r\nTop=1\r\nLeft=2\r\n[New]\r\nKey=v\r\n");
}

TEST_F(IniFileTest, WritesIntoCrOnlyFilesWithTheirOwnLineBreak) {
  Write("[Main]\rTop=1\r[Child]\rA=1\r");
  TIniFile ini(path_);
  ASSERT_TRUE(ini.WriteInteger("Main", "Top", 2));
  ASSERT_TRUE(ini.WriteInteger("Main", "Left", 3));
  EXPECT_EQ(Contents(), "[Main]\rTop=2\rLeft=3\r[Child]\rA=1\r");
  EXPECT_EQ(ini.ReadInteger("Child", "A", 0), 1);
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheirDefaults) {
  Write(
      "[S]\nint= 42 \nneg=-7\nhex=0x1F\ndollar=$10\nbad=12abc\nbig=99999999999\nb1=1\nb0=0\nbt=TRUE\n"
      "x=x7\nbigx=XfF\nnegx=-x10\nxonly=x\nxbad=x7g\n");
  TIniFile ini(path_);
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"int", 42}, {"neg", -7}, {"hex", 31},   {"dollar", 16}, {"bad", 5},   {"big", 5},
               {"none", 5}, {"x", 7},    {"bigx", 255}, {"negx", -16},  {"xonly", 5}, {"xbad", 5}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("S", c.key, 5), c.expected) << c.key;
  EXPECT_TRUE(ini.ReadBool("S", "b1", false));
  EXPECT_FALSE(ini.ReadBool("S", "b0", true));
  EXPECT_TRUE(ini.ReadBool("S", "bt", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("S", "bt", false));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  TIniFile ini(dir_ / "none.ini");
  EXPECT_EQ(ini.ReadString("Main", "Language", "Russian.dll"), "Russian.dll");
  EXPECT_EQ(ini.ReadInteger("Main", "Top", -1), -1);
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST_F(IniFileTest, WritingChangesOnlyTheKeysLine) {
  const std::string before = "; keep me\r\n[Main]\r\nLanguage = Russian.dll \r\nTop=1\r\n\r\n[Child]\r\nA=1\r\n";
  Write(before);
  TIniFile ini(path_);
  ASSERT_TRUE(ini.WriteString("MAIN", "language", "English.dll"));
  EXPECT_EQ(Contents(), "; keep me\r\n[Main]\r\nLanguage=English.dll\r\nTop=1\r\n\r\n[Child]\r\nA=1\r\n");
  ASSERT_TRUE(ini.WriteString("Main", "New", "x"));  // after the section's last entry
  EXPECT_EQ(Contents(), "; keep me\r\n[Main]\r\nLanguage=English.dll\r\nTop=1\r\nNew=x\r\n\r\n[Child]\r\nA=1\r\n");
  ASSERT_TRUE(ini.WriteString("Zamers", "W", "10"));  // a new section at the end
  EXPECT_EQ(
      Contents(),
      "; keep me\r\n[Main]\r\nLanguage=English.dll\r\nTop=1\r\nNew=x\r\n\r\n[Child]\r\nA=1\r\n[Zamers]\r\nW=10\r\n");
  EXPECT_EQ(ini.ReadInteger("Zamers", "W", 0), 10);
}

TEST_F(IniFileTest, WritesIntoFilesWithoutFinalLineBreakOrAtAll) {
  Write("[Main]\nTop=1");
  TIniFile ini(path_);
  ASSERT_TRUE(ini.WriteInteger("Main", "Left", 3));
  EXPECT_EQ(Contents(), "[Main]\nTop=1\nLeft=3\n");  // the file's own line breaks
  TIniFile fresh(dir_ / "new.ini");
  ASSERT_TRUE(fresh.WriteBool("Main", "Flag", true));
  EXPECT_EQ(ReadWholeFile(dir_ / "new.ini").value_or(""), "[Main]\r\nFlag=1\r\n");
}

TEST_F(IniFileTest, DeletesKeysAndSections) {
  Write("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
  TIniFile ini(path_);
  ASSERT_TRUE(ini.DeleteKey("a", "X"));
  EXPECT_EQ(Contents(), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(ini.EraseSection("A"));
  EXPECT_EQ(Contents(), "[B]\r\nz=3\r\n");
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAndSaysSo) {
  TIniFile ini(dir_ / "no_such_dir" / "x.ini");
  EXPECT_FALSE(ini.WriteString("Main", "Top", "1"));
  Write("[Main]\r\nTop=1\r\n");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  TIniFile ro(path_);
  const bool wrote = ro.WriteString("Main", "Top", "2");
  fs::permissions(dir_, fs::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(wrote);
    EXPECT_EQ(Contents(), "[Main]\r\nTop=1\r\n");
  }
}

// Only regular files are read or replaced: a FIFO or a device where a file is expected
// is refused at once (a reader would wait on it for ever), and a file larger than
// memory is refused before anything is allocated.
TEST_F(IniFileTest, OnlyRegularFilesThatFitInMemoryAreReadOrReplaced) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
  EXPECT_FALSE(ReadWholeFile(path_));
  EXPECT_EQ(errno, ENOTSUP);
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Main", "Language", "Russian.dll"), "Russian.dll");
  EXPECT_FALSE(ini.WriteString("Main", "Language", "English.dll"));
  EXPECT_TRUE(fs::is_fifo(path_));
  EXPECT_FALSE(ReadWholeFile("/dev/zero"));
  EXPECT_FALSE(ReadWholeFile(dir_));
  fs::remove(path_);

  Write(std::string(4096, 'x'));
  SetMemoryReadLimit(4096);
  EXPECT_FALSE(ReadWholeFile(path_));
  EXPECT_EQ(errno, EFBIG);
  TFileChunks chunks;
  EXPECT_FALSE(chunks.Open(path_));
  EXPECT_EQ(errno, EFBIG);
  SetMemoryReadLimit(4097);
  EXPECT_EQ(ReadWholeFile(path_)->size(), 4096u);
  EXPECT_TRUE(chunks.Open(path_));
  SetMemoryReadLimit(0);
  // A sparse file claiming a terabyte, where the file system can hold one.
  std::error_code ec;
  fs::resize_file(path_, std::uintmax_t{1} << 40, ec);
  if (!ec) {
    EXPECT_FALSE(ReadWholeFile(path_));
    EXPECT_FALSE(chunks.Open(path_));
  }
}

// A settings file past the bound of its kind, a sparse gigabyte, reads as empty at once
// and says why; neither a direct nor a held write replaces it.
TEST_F(IniFileTest, AFileLargerThanAnySettingsFileIsNotReadNorWrittenOver) {
  Write("[Main]\r\nLanguage=English.dll\r\n");
  ASSERT_EQ(::truncate(path_.c_str(), off_t{1} << 30), 0);
  for (const TIniRead mode : {TIniRead::EachCall, TIniRead::Once}) {
    TIniFile ini(path_, mode);
    EXPECT_EQ(ini.ReadString("Main", "Language", "Russian.dll"), "Russian.dll");
    EXPECT_EQ(ini.ReadError(), EFBIG);
    EXPECT_FALSE(ini.SectionExists("Main"));
    if (mode == TIniRead::EachCall) {
      EXPECT_FALSE(ini.WriteString("Main", "Top", "1"));
    } else {
      EXPECT_TRUE(ini.WriteString("Main", "Top", "1"));  // held
      EXPECT_FALSE(ini.Flush());
    }
  }
  EXPECT_EQ(fs::file_size(path_), std::uintmax_t{1} << 30);
  fs::resize_file(path_, 4);  // "[Mai"
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadError(), 0);
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Mai"});
  EXPECT_EQ(TIniFile(dir_ / "none.ini").ReadError(), 0);
}

// Read once for many keys, each call still sees the file as it stands when another
// writer has changed it, in place or by a replacement of the same size.
TEST_F(IniFileTest, EachCallSeesAnotherWritersChange) {
  Write("[Main]\r\nA=1\r\n");
  const TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "1");
  ASSERT_TRUE(ReplaceFile(path_, "[Main]\r\nA=2\r\n"));
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "2");
  Write("[Main]\r\nA=3\r\n");
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "3");
  TIniFile other(path_);
  ASSERT_TRUE(other.WriteString("Main", "A", "4"));
  EXPECT_EQ(ini.ReadString("Main", "A", ""), "4");
  EXPECT_EQ(other.ReadString("Main", "A", ""), "4");
  fs::remove(path_);
  EXPECT_EQ(ini.ReadString("Main", "A", "gone"), "gone");
  EXPECT_EQ(ini.ReadError(), ENOENT);
}

// Held writes: the same bytes as direct writes, one replacement at the end, none when
// nothing changed, and no file made when nothing was written.
TEST_F(IniFileTest, HeldWritesReplaceTheFileOnceAndOnlyWhenChanged) {
  const std::string before = "; keep\r\n[Main]\r\nTop=1\r\n[Child]\r\nA=1\r\n";
  struct TCase {
    const char* name;
    std::function<void(TIniFile&)> writes;
  };
  const std::vector<TCase> cases = {
      {"new keys and sections",
       [](TIniFile& i) {
         i.WriteInteger("Main", "Top", 5);
         i.WriteString("Main", "New", "x");
         i.WriteString("Zamers", "W", "10");
         i.DeleteKey("Child", "A");
       }},
      {"a key written twice",
       [](TIniFile& i) {
         i.WriteInteger("Main", "Top", 2);
         i.WriteInteger("Main", "Top", 3);
       }},
      {"a section erased", [](TIniFile& i) { i.EraseSection("Child"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(before);
    {
      TIniFile direct(path_);
      c.writes(direct);
    }
    const std::string expected = Contents();
    Write(before);
    const ino_t old_inode = Inode();
    TIniFile held(path_);
    held.HoldWrites();
    c.writes(held);
    EXPECT_EQ(Contents(), before);  // nothing on disk yet
    EXPECT_EQ(Inode(), old_inode);
    ASSERT_TRUE(held.Flush());
    EXPECT_EQ(Contents(), expected);
  }

  // Values written again as they stand: the file is not replaced.
  Write(before);
  const ino_t old_inode = Inode();
  {
    TIniFile held(path_);
    held.HoldWrites();
    held.WriteInteger("Main", "Top", 1);
    held.WriteString("Child", "A", "1");
    EXPECT_EQ(held.ReadInteger("Main", "Top", 0), 1);
    EXPECT_TRUE(held.Flush());
  }
  EXPECT_EQ(Inode(), old_inode);

  // A held write reads back before the flush; a missing file stays missing without
  // writes and is made by the destructor's flush with them.
  fs::remove(path_);
  {
    TIniFile held(path_);
    held.HoldWrites();
    EXPECT_FALSE(held.SectionExists("Main"));
    EXPECT_TRUE(held.Flush());
  }
  EXPECT_FALSE(fs::exists(path_));
  {
    TIniFile held(path_);
    held.HoldWrites();
    held.WriteBool("Main", "Flag", true);
    EXPECT_TRUE(held.ReadBool("Main", "Flag", false));
    EXPECT_FALSE(fs::exists(path_));
  }
  EXPECT_EQ(Contents(), "[Main]\r\nFlag=1\r\n");
}

TEST_F(IniFileTest, HeldWritesThatCannotBeFlushedSaySo) {
  TIniFile ini(dir_ / "no_such_dir" / "x.ini");
  ini.HoldWrites();
  EXPECT_TRUE(ini.WriteString("Main", "Top", "1"));
  EXPECT_FALSE(ini.Flush());
}

}  // namespace
}  // namespace tarnel
