#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/file_io.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

// What stands at the name before the replacement, or appears there meanwhile.
enum class TThere { Nothing, File, Folder, Fifo, LinkToFile, LinkToFolder };

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  void TearDown() override {
    SetReplaceStepHook(nullptr);
    SetNoReplaceRenameRefused(false);
  }
  static void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  // Makes `there` at the name; a link's target lies beside it.
  void Make(TThere there, const fs::path& name) {
    switch (there) {
      case TThere::Nothing:
        break;
      case TThere::File:
        Put(name, "old");
        break;
      case TThere::Folder:
        fs::create_directory(name);
        break;
      case TThere::Fifo:
        ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        break;
      case TThere::LinkToFile:
        Put(dir_ / "target.txt", "old");
        fs::create_symlink("target.txt", name);
        break;
      case TThere::LinkToFolder:
        fs::create_directory(dir_ / "target");
        fs::create_symlink("target", name);
        break;
    }
  }
  // The folder's names, temporaries included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  tarnel::test::TTempDir dir_{"tarnel_replace"};
};

// A file takes its name whole whatever stood there, new or a regular file (a link to
// one is replaced by the file, its target left as it was), and whether or not the file
// system has the rename that keeps a name; what else stands there is left alone and
// the replacement fails with ENOTSUP. The same when it appears while the temporary is
// written. No temporary is left in any case.
TEST_F(FileReplaceTest, AFileTakesItsNameOrLeavesWhatIsThereAlone) {
  struct TCase {
    const char* what;
    TThere before, meanwhile;
    bool replaced;
  };
  const TCase cases[] = {
      {"a new name", TThere::Nothing, TThere::Nothing, true},
      {"over a file", TThere::File, TThere::Nothing, true},
      {"over a link to a file", TThere::LinkToFile, TThere::Nothing, true},
      {"a folder", TThere::Folder, TThere::Nothing, false},
      {"a FIFO", TThere::Fifo, TThere::Nothing, false},
      {"a link to a folder", TThere::LinkToFolder, TThere::Nothing, false},
      {"a file appearing meanwhile", TThere::Nothing, TThere::File, true},
      {"a folder appearing meanwhile", TThere::Nothing, TThere::Folder, false},
      {"a FIFO appearing meanwhile", TThere::Nothing, TThere::Fifo, false},
  };
  for (const bool refused : {false, true})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (refused ? ", the rename that keeps a name refused" : ""));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      const fs::path name = dir_ / "report.txt";
      Make(c.before, name);
      SetNoReplaceRenameRefused(refused);
      SetReplaceStepHook([&](TReplaceStep step, const std::string&) {
        if (step == TReplaceStep::Synced) Make(c.meanwhile, name);
      });
      errno = 0;
      const bool ok = ReplaceFile(name, "new contents");
      const int err = errno;
      SetReplaceStepHook(nullptr);
      EXPECT_EQ(ok, c.replaced);
      const bool link = c.before == TThere::LinkToFile || c.before == TThere::LinkToFolder;
      std::vector<std::string> names = {"report.txt"};
      if (link) names.push_back(c.before == TThere::LinkToFile ? "target.txt" : "target");
      std::sort(names.begin(), names.end());
      EXPECT_EQ(Names(), names);
      if (c.replaced) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(ReadWholeFile(name).value_or(""), "new contents");
        if (link) {
          EXPECT_EQ(ReadWholeFile(dir_ / "target.txt").value_or(""), "old");
        }
      } else {
        EXPECT_EQ(err, ENOTSUP);
        const TThere kept = c.before != TThere::Nothing ? c.before : c.meanwhile;
        const fs::file_status st = fs::symlink_status(name);
        EXPECT_EQ(st.type(), kept == TThere::Folder ? fs::file_type::directory
                             : kept == TThere::Fifo ? fs::file_type::fifo
                                                    : fs::file_type::symlink);
      }
    }
}

// The folder is synced before success is said: a folder gone before its sync makes
// the replacement fail, the new file in it whole. A file system without folder syncs
// is no failure.
TEST_F(FileReplaceTest, AFolderThatCannotBeSyncedIsNoSuccess) {
  const fs::path folder = dir_ / "machine", moved = dir_ / "moved";
  fs::create_directories(folder);
  SetReplaceStepHook([&](TReplaceStep step, const std::string&) {
    if (step == TReplaceStep::Renamed) fs::rename(folder, moved);
  });
  EXPECT_FALSE(ReplaceFile(folder / "report.txt", "new contents"));
  SetReplaceStepHook(nullptr);
  EXPECT_EQ(ReadWholeFile(moved / "report.txt").value_or(""), "new contents");
  EXPECT_TRUE(ReplaceFile(moved / "report.txt", "again"));
  EXPECT_EQ(ReadWholeFile(moved / "report.txt").value_or(""), "again");
  // A folder of a file system that does not sync folders (EINVAL) has nothing to wait for.
  EXPECT_TRUE(SyncFolder("/proc"));
  EXPECT_FALSE(SyncFolder(folder));
}

// A group's files stay temporaries until it commits; then every one is synced before
// the first is renamed, and their folders are synced after the last rename. A file
// that cannot take its name fails the commit and leaves the old one alone; the others
// land, and no temporary is left. Two groups each commit their own files, and a
// ReplaceFile meanwhile is in place when it returns.
TEST_F(FileReplaceTest, AGroupSyncsItsFilesBeforeItRenamesAny) {
  const fs::path a = dir_ / "a", b = dir_ / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  Put(a / "x.txt", "old x");
  Put(a / "w.txt", "old w");
  std::vector<std::string> steps;
  SetReplaceStepHook([&](TReplaceStep step, const std::string& path) {
    const char* what = step == TReplaceStep::Written  ? "written "
                       : step == TReplaceStep::Synced ? "synced "
                                                      : "renamed ";
    steps.push_back(what + fs::path(path).filename().string());
  });
  {
    TReplaceGroup outer;
    ASSERT_TRUE(outer.Add(a / "x.txt", "new x"));
    ASSERT_TRUE(outer.Add(b / "y.txt", "new y"));
    {
      TReplaceGroup inner;
      ASSERT_TRUE(inner.Add(b / "z.txt", "new z"));
      EXPECT_TRUE(inner.Commit());
    }
    ASSERT_TRUE(ReplaceFile(a / "w.txt", "new w"));
    EXPECT_EQ(ReadWholeFile(a / "w.txt").value_or(""), "new w");
    EXPECT_EQ(ReadWholeFile(a / "x.txt").value_or(""), "old x");
    EXPECT_FALSE(fs::exists(b / "y.txt"));
    EXPECT_EQ(ReadWholeFile(b / "z.txt").value_or(""), "new z");
    EXPECT_TRUE(outer.Commit());
    EXPECT_TRUE(outer.Commit());  // nothing left waiting
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"written x.txt", "written y.txt", "written z.txt", "synced z.txt",
                                             "renamed z.txt", "written w.txt", "synced w.txt", "renamed w.txt",
                                             "synced x.txt", "synced y.txt", "renamed x.txt", "renamed y.txt"}));
  SetReplaceStepHook(nullptr);
  EXPECT_EQ(ReadWholeFile(a / "x.txt").value_or(""), "new x");
  EXPECT_EQ(ReadWholeFile(b / "y.txt").value_or(""), "new y");

  // A folder in the way of one file, another folder gone before its sync: each commit
  // names the files of its own that are not surely in place, and only those.
  fs::create_directory(a / "in the way");
  {
    TReplaceGroup group;
    std::vector<std::string> missed;
    ASSERT_TRUE(group.Add(a / "x.txt", "newer x"));
    ASSERT_TRUE(group.Add(a / "in the way", "no"));
    EXPECT_FALSE(group.Commit(&missed));
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_EQ(missed, std::vector<std::string>{(a / "in the way").string()});
    ASSERT_TRUE(group.Add(b / "y.txt", "newer y"));
    SetReplaceStepHook([&](TReplaceStep step, const std::string&) {
      if (step == TReplaceStep::Renamed) fs::rename(b, dir_ / "moved");
    });
    EXPECT_FALSE(group.Commit(&missed));
    SetReplaceStepHook(nullptr);
    EXPECT_EQ(missed, std::vector<std::string>{(b / "y.txt").string()});
    // A temporary that cannot be made: nothing waits for it.
    EXPECT_FALSE(group.Add(dir_ / "missing" / "v.txt", "v"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(group.Commit(&missed));
    EXPECT_TRUE(missed.empty());
  }
  EXPECT_EQ(ReadWholeFile(a / "x.txt").value_or(""), "newer x");
  EXPECT_TRUE(fs::is_directory(a / "in the way"));
  EXPECT_EQ(ReadWholeFile(dir_ / "moved" / "y.txt").value_or(""), "newer y");
  for (const fs::path& d : {a, dir_ / "moved"})
    for (const auto& e : fs::directory_iterator(d))
      EXPECT_FALSE(ReplacedNameOfTemporary(e.path().filename().string())) << e.path();

  // Full at its bound of files; what waits at the end is committed then.
  TReplaceGroup::SetFullAt(2);
  {
    TReplaceGroup group;
    ASSERT_TRUE(group.Add(a / "1.txt", "1"));
    EXPECT_FALSE(group.Full());
    ASSERT_TRUE(group.Add(a / "2.txt", "2"));
    EXPECT_TRUE(group.Full());
  }
  TReplaceGroup::SetFullAt(0);
  EXPECT_EQ(ReadWholeFile(a / "2.txt").value_or(""), "2");
}

// The files of the process, and its limit set for a while.
class OpenFilesLimit {
 public:
  explicit OpenFilesLimit(rlim_t files) {
    ::getrlimit(RLIMIT_NOFILE, &was_);
    rlimit now = was_;
    now.rlim_cur = files;
    set_ = ::setrlimit(RLIMIT_NOFILE, &now) == 0;
  }
  ~OpenFilesLimit() { ::setrlimit(RLIMIT_NOFILE, &was_); }
  bool Set() const { return set_; }
  static rlim_t Open() {
    rlim_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != "." ? 1 : 0;
    return n;
  }

 private:
  rlimit was_{};
  bool set_ = false;
};

// A group holds open at most a quarter of the files the process may, and when the
// process has no descriptor left for the next temporary it brings what waits into
// place first: every file lands, whatever the limit.
TEST_F(FileReplaceTest, AGroupStaysWithinTheFilesTheProcessMayHoldOpen) {
  {
    const OpenFilesLimit limit(64);
    ASSERT_TRUE(limit.Set());
    TReplaceGroup group;
    for (int i = 0; i < 16; ++i) {
      EXPECT_FALSE(group.Full()) << i;
      ASSERT_TRUE(group.Add(dir_ / (std::to_string(i) + ".txt"), "q"));
    }
    EXPECT_TRUE(group.Full());
  }
  TReplaceGroup::SetFullAt(1000);  // only the limit bounds it now
  // Said once the limit is back: a failure's message needs descriptors of its own.
  int failed_at = -1, error = 0;
  bool committed = false;
  {
    const OpenFilesLimit limit(OpenFilesLimit::Open() + 4);
    ASSERT_TRUE(limit.Set());
    TReplaceGroup group;
    for (int i = 0; i < 40 && failed_at < 0; ++i)
      if (!group.Add(dir_ / ("f" + std::to_string(i) + ".txt"), std::to_string(i))) failed_at = i, error = errno;
    committed = group.Commit();
  }
  TReplaceGroup::SetFullAt(0);
  EXPECT_EQ(failed_at, -1) << std::strerror(error);
  EXPECT_TRUE(committed);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(ReadWholeFile(dir_ / ("f" + std::to_string(i) + ".txt")).value_or(""), std::to_string(i));
  for (const std::string& name : Names()) EXPECT_FALSE(ReplacedNameOfTemporary(name)) << name;
}

TEST(ReplaceTemporaries, TheirNamesGiveTheFileTheyStandFor) {
  const std::pair<const char*, const char*> cases[] = {
      {".ma20250110.txt.123456789.tmp", "ma20250110.txt"},
      {".x.0.tmp", "x"},
      {".a.b.7.tmp", "a.b"},
      {"ma20250110.txt.1.tmp", nullptr},
      {".ma20250110.txt..tmp", nullptr},
      {".ma20250110.txt.12x.tmp", nullptr},
      {".ma20250110.txt.1234567890.tmp", nullptr},
      {"..1.tmp", nullptr},
      {".ma.txt.1.tmp~", nullptr},
      {".1.tmp", nullptr},
  };
  for (const auto& [name, of] : cases) {
    const auto got = ReplacedNameOfTemporary(name);
    if (of) {
      EXPECT_EQ(got.value_or("none"), of) << name;
    } else {
      EXPECT_FALSE(got) << name;
    }
  }
  // What ReplaceFile makes is one.
  const tarnel::test::TTempDir dir("tarnel_tmpname");
  std::string seen;
  SetReplaceStepHook([&](TReplaceStep step, const std::string&) {
    if (step != TReplaceStep::Written) return;
    for (const auto& e : fs::directory_iterator(dir)) seen = e.path().filename().string();
  });
  EXPECT_TRUE(ReplaceFile(dir / "ml20250301.txt", "x"));
  SetReplaceStepHook(nullptr);
  EXPECT_EQ(ReplacedNameOfTemporary(seen).value_or("none"), "ml20250301.txt") << seen;
}

}  // namespace
}  // namespace tarnel
