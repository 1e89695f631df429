#include "tests/plantdb/zavod_files_support.h"

namespace tarnel::test {
namespace {

TEST_F(ZavodFilesTest, PlantDirectoryCheck) {
  const Files good = Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  EXPECT_EQ(CheckZavodFiles(dir_.string(), "Works"), kZavodDirIsPlant);
  struct Case {
    const char* File;
    std::string Bytes;
  } cases[] = {{"vb.tpf", "A202"}, {"p01.tpf", "A22"}, {"p01.tpf", "B222"}, {"remont.tpf", ""}};
  for (const Case& c : cases) {
    WriteFile(plant / c.File, c.Bytes);
    EXPECT_EQ(CheckZavodFiles(dir_.string(), "Works"), 0) << c.File << " " << c.Bytes;
    WriteFile(plant / c.File, good.at(c.File));
  }
  fs::remove(plant / "arch_vb.tpf");
  EXPECT_EQ(CheckZavodFiles(dir_.string(), "Works"), 0);
}

TEST_F(ZavodFilesTest, CreateRenameAndDelete) {
  base_->BuildNode(nullptr);
  ASSERT_TRUE(base_->NewZavod(base_->GetRootNode(), Utf8ToCp1251("Завод")));
  TZavod* z = base_->GetZavod(0);
  const fs::path made = dir_ / fs::path(u8"Завод");
  EXPECT_EQ(ReadDir(made),
            (Files{{"p01.tpf", "A222"}, {"vb.tpf", "A222"}, {"arch_vb.tpf", "A222"}, {"remont.tpf", "A222"}}));
  for (const char* bad : {"..", "...", "a/b", "..\\x", "c:d", "/tmp/x", ""})
    EXPECT_FALSE(base_->NewZavod(base_->GetRootNode(), bad)) << bad;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // only the plant

  ASSERT_TRUE(z->NewZeh("Shop"));
  ASSERT_TRUE(z->Save());
  Generate(kWorks);
  for (const char* refused : {"Works", "../escape", "a/b", "  ..  "}) EXPECT_FALSE(z->Rename(refused)) << refused;
  EXPECT_FALSE(z->Rename(Utf8ToCp1251("Завод")));  // its present name
  EXPECT_EQ(z->GetName(), Utf8ToCp1251("Завод"));
  EXPECT_TRUE(fs::exists(made / "p01.tpf"));
  EXPECT_FALSE(fs::exists(dir_.Path().parent_path() / "escape"));
  EXPECT_EQ(CheckZavodFiles(dir_.string(), "Works"), kZavodDirIsPlant);

  ASSERT_TRUE(z->Rename("  Plant B "));
  EXPECT_EQ(z->GetName(), "Plant B");
  EXPECT_EQ(z->GetNode()->Text(), "Plant B");
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::exists(dir_ / "Plant B" / "empshops.dat"));
  EXPECT_FALSE(z->Modified());

  // A file that cannot be removed stays aside: the plant is gone from its name at once,
  // and the next start clears what is left.
  TFailingOps ops;
  ops.fail_remove_at = 1;
  SetPlantFileOps(&ops);
  EXPECT_TRUE(base_->RemoveZavod(z));
  SetPlantFileOps(nullptr);
  EXPECT_EQ(base_->ZavodCount(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "Plant B"));
  EXPECT_EQ(AsideDirs(), 1u);
  base_->LoadZavods();
  EXPECT_EQ(AsideDirs(), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // Works
}

// A kill at any operation of a rename, and again at any operation of the recovery that
// follows it, leaves the plant whole under one of its names, the other holding none of
// its files; a directory that was there before keeps its own files.
TEST_F(ZavodFilesTest, ARenameCutAtAnyStepLeavesThePlantWholeUnderOneName) {
  const Files plant_files = Generate(kWorks);
  struct TLayout {
    const char* What;
    bool TargetHoldsFiles;
  };
  const Tree generated = ReadTree(dir_);
  for (const TLayout layout : {TLayout{"a new name", false}, TLayout{"a directory of other files", true}}) {
    WriteTree(dir_, generated);
    if (layout.TargetHoldsFiles) WriteFile(dir_ / "Renamed" / "notes.txt", "mine");
    const Tree start = ReadTree(dir_);
    std::set<std::string> outcomes;
    for (int crash_at = 0;; ++crash_at) {
      WriteTree(dir_, start);
      base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
      GlobalBase = base_.get();
      base_->LoadZavods();
      ASSERT_EQ(base_->ZavodCount(), 1);
      TCrashingOps ops(crash_at);
      SetPlantFileOps(&ops);
      const bool renamed = base_->GetZavod(0)->Rename("Renamed");
      SetPlantFileOps(nullptr);
      const bool done = !ops.Crashed();
      if (done) {
        ASSERT_TRUE(renamed) << layout.What;
      }
      const Tree crashed = ReadTree(dir_);
      for (int recover_at = 0;; ++recover_at) {
        WriteTree(dir_, crashed);
        TCrashingOps again(recover_at);
        SetPlantFileOps(&again);
        base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
        GlobalBase = base_.get();
        base_->LoadZavods();
        SetPlantFileOps(nullptr);
        // The start after that.
        base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
        GlobalBase = base_.get();
        base_->LoadZavods();
        const std::string at = std::string(layout.What) + ", crash at " + std::to_string(crash_at) + ", then at " +
                               std::to_string(recover_at);
        ASSERT_EQ(base_->ZavodCount(), 1) << at;
        const std::string name = base_->GetZavod(0)->GetName();
        const fs::path other = dir_ / (name == "Works" ? "Renamed" : "Works");
        EXPECT_EQ(PlantFilesIn(dir_ / name), plant_files) << at;
        EXPECT_TRUE(PlantFilesIn(other).empty()) << at;
        EXPECT_FALSE(fs::exists(dir_ / kMoveRecordName)) << at;
        if (layout.TargetHoldsFiles) {
          EXPECT_EQ(*ReadWholeFile(dir_ / "Renamed" / "notes.txt"), "mine") << at;
        }
        if (done) {
          EXPECT_EQ(name, "Renamed") << at;
        }
        outcomes.insert(name);
        if (!again.Crashed()) break;
      }
      if (done) break;
    }
    EXPECT_EQ(outcomes, (std::set<std::string>{"Renamed", "Works"})) << layout.What;
  }
}

// A delete and a new plant, each cut by a crash at every operation (and the start
// after it cut again at every one of its own) or failing at every operation alone: the
// start after finds the whole plant or none of it, nothing set aside, and the name free
// for a new plant when the plant is gone; a directory's own files stay where they were.
class PlantStepsTest : public ZavodFilesTest {
 protected:
  enum class TStep { Delete, New };
  enum class TOutcome { Whole, None };

  // The plant named Works after a start, or none of it; a mix fails the test.
  TOutcome Settled(const Files& whole, const std::string& at) {
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    base_->LoadZavods();
    EXPECT_EQ(AsideDirs(), 0u) << at;
    EXPECT_TRUE(base_->PassedOverZavods().empty()) << at;
    EXPECT_FALSE(fs::exists(dir_ / kMoveRecordName)) << at;
    if (notes_) {
      EXPECT_EQ(ReadWholeFile(dir_ / "Works" / "notes.txt").value_or(""), "mine") << at;
    }
    const Files now = PlantFilesIn(dir_ / "Works");
    int named = 0;
    for (int i = 0; i < base_->ZavodCount(); ++i) named += base_->GetZavod(i)->GetName() == "Works";
    if (named > 0) {
      EXPECT_EQ(named, 1) << at;
      EXPECT_EQ(now, whole) << at;
      return TOutcome::Whole;
    }
    EXPECT_TRUE(now.empty()) << at;
    // Nothing left keeps the name from a new plant.
    EXPECT_TRUE(base_->NewZavod(base_->GetRootNode(), "Works")) << at;
    EXPECT_EQ(PlantFilesIn(dir_ / "Works").size(), 4u) << at;
    return TOutcome::None;
  }

  // The step on a fresh copy of the start state through ops; its result.
  bool Run(TStep step, const Tree& start, TPlantFileOps& ops) {
    WriteTree(dir_, start);
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    base_->LoadZavods();
    base_->BuildNode(nullptr);
    SetPlantFileOps(&ops);
    const bool done =
        step == TStep::Delete ? base_->RemoveZavod(base_->GetZavod(0)) : base_->NewZavod(base_->GetRootNode(), "Works");
    SetPlantFileOps(nullptr);
    return done;
  }

  void CheckEveryStep(TStep step, const Tree& start, const Files& whole, const char* what) {
    std::set<TOutcome> outcomes;
    for (int crash_at = 0;; ++crash_at) {
      TCrashingOps ops(crash_at);
      const bool done = Run(step, start, ops);
      const Tree crashed = ReadTree(dir_);
      for (int recover_at = 0;; ++recover_at) {
        WriteTree(dir_, crashed);
        TCrashingOps again(recover_at);
        {
          SetPlantFileOps(&again);
          TGlobalBase cut(dir_.string(), nullptr);
          GlobalBase = &cut;
          cut.LoadZavods();
          SetPlantFileOps(nullptr);
        }
        const std::string at =
            std::string(what) + ", crash at " + std::to_string(crash_at) + ", then at " + std::to_string(recover_at);
        const TOutcome o = Settled(whole, at);
        if (!ops.Crashed()) {
          EXPECT_TRUE(done) << at;
          EXPECT_EQ(o, step == TStep::Delete ? TOutcome::None : TOutcome::Whole) << at;
        }
        outcomes.insert(o);
        if (!again.Crashed()) break;
      }
      if (!ops.Crashed()) break;
    }
    EXPECT_EQ(outcomes.size(), 2u) << what;
    for (int fail_at = 0;; ++fail_at) {
      TFailOnceOps ops(fail_at);
      const bool done = Run(step, start, ops);
      const std::string at = std::string(what) + ", failing at " + std::to_string(fail_at);
      // As the step told it: a plant refused stays whole, a new plant refused is not there.
      const bool there = PlantFilesIn(dir_ / "Works").size() >= 4;
      EXPECT_EQ(there, step == TStep::Delete ? !done : done) << at;
      EXPECT_EQ(base_->ZavodCount(), step == TStep::Delete ? (done ? 0 : 1) : (done ? 2 : 1)) << at;
      const TOutcome o = Settled(whole, at);
      EXPECT_EQ(o, there ? TOutcome::Whole : TOutcome::None) << at;
      if (!ops.Failed()) {
        EXPECT_TRUE(done) << at;
        break;
      }
    }
  }
  bool notes_ = false;
};

TEST_F(PlantStepsTest, ADeleteCutOrFailingAtAnyStepLeavesTheWholePlantOrNone) {
  const Files works = Generate(kWorks);
  ASSERT_EQ(works.count("empshops.dat"), 1u);
  Tree start = ReadTree(dir_);
  CheckEveryStep(TStep::Delete, start, works, "the plant alone");
  notes_ = true;
  start["Works/notes.txt"] = "mine";
  CheckEveryStep(TStep::Delete, start, works, "the plant with a file of the user's");
}

TEST_F(PlantStepsTest, ANewPlantCutOrFailingAtAnyStepIsWholeOrNotThere) {
  // Another plant, which the steps leave alone; the new one beside it.
  Generate(kUnplaceable);
  const Files fresh = {{"p01.tpf", "A222"}, {"vb.tpf", "A222"}, {"arch_vb.tpf", "A222"}, {"remont.tpf", "A222"}};
  Tree start = ReadTree(dir_);
  CheckEveryStep(TStep::New, start, fresh, "a new name");
  start["Works"] = std::nullopt;
  CheckEveryStep(TStep::New, start, fresh, "an empty directory of the name");
  notes_ = true;
  start["Works/notes.txt"] = "mine";
  CheckEveryStep(TStep::New, start, fresh, "a directory of the user's files");
}

// A new plant whose move into a directory of the user's files breaks off with the way
// back failing too: the start after finishes the move, whatever rename it broke at.
TEST_F(PlantStepsTest, ANewPlantsBrokenMoveWithNoWayBackIsFinishedByTheNextStart) {
  Generate(kUnplaceable);
  const Files fresh = {{"p01.tpf", "A222"}, {"vb.tpf", "A222"}, {"arch_vb.tpf", "A222"}, {"remont.tpf", "A222"}};
  Tree start = ReadTree(dir_);
  start["Works/notes.txt"] = "mine";
  notes_ = true;
  for (int fail_from = 0; fail_from < 4; ++fail_from) {
    TFailingOps ops;
    ops.fail_rename_at = fail_from;  // every rename from this one on fails
    EXPECT_FALSE(Run(TStep::New, start, ops)) << fail_from;
    Settled(fresh, "renames failing from " + std::to_string(fail_from));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

// New plants and renames never take over a directory that holds files of a damaged
// plant; the user is told where it is.
TEST_F(ZavodFilesTest, ADirectoryWithTheFilesOfADamagedPlantIsNeverTakenOver) {
  const Files works = Generate(kWorks);
  fs::remove(dir_ / "Works" / "arch_vb.tpf");
  const Tree before = ReadTree(dir_);
  base_->LoadZavods();
  EXPECT_EQ(base_->ZavodCount(), 0);
  SetLangText(1, 42, "damaged plant in ");
  host_.shown.clear();
  EXPECT_FALSE(base_->NewZavod(base_->GetRootNode(), "Works"));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "damaged plant in \"" + (dir_ / "Works").string() + "\"");
  EXPECT_EQ(ReadTree(dir_), before);

  ASSERT_TRUE(base_->NewZavod(base_->GetRootNode(), "Fresh"));
  EXPECT_FALSE(base_->GetZavod(0)->Rename("Works"));
  EXPECT_TRUE(fs::exists(dir_ / "Fresh" / "p01.tpf"));
  Tree now = ReadTree(dir_);
  for (const char* f : {"Fresh", "Fresh/p01.tpf", "Fresh/vb.tpf", "Fresh/arch_vb.tpf", "Fresh/remont.tpf"})
    EXPECT_EQ(now.erase(f), 1u) << f;
  EXPECT_EQ(now, before);
}

// Directories and files that are not what a plant needs: each is named once with what
// is wrong, the other plants load, nothing on disk changes and nothing waits.
TEST_F(ZavodFilesTest, StrangeFilesAndDirectoriesAreNamedWithTheirCauseAndTheRestLoads) {
  SetLangText(1, 57, "skipped: ");
  SetLangText(23, 26, "access");
  SetLangText(23, 27, "not a file");
  SetLangText(23, 28, "too large");
  SetLangText(23, 29, "name");
  SetLangText(23, 33, "taken");
  const char* const kPlant = R"(
today 20250601
plant P
shop S
machine 001 | type 010 | group 100 | name M | classes 33 | elements E Motor
  zamer 20240101
    v 1 1 1
)";
  auto plant = [&](const std::string& name) {
    std::string d = kPlant;
    d.replace(d.find("plant P"), 7, "plant " + name);
    Generate(d.c_str());
    return dir_ / name;
  };
  plant("Good");
  // A FIFO and a device in place of plant files; a file claiming a terabyte.
  fs::remove(plant("Fifo") / "vb.tpf");
  ASSERT_EQ(::mkfifo((dir_ / "Fifo" / "vb.tpf").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((plant("ShopsFifo") / "empshops.dat").c_str(), 0644), 0);
  fs::remove(plant("Device") / "remont.tpf");
  fs::create_symlink("/dev/zero", dir_ / "Device" / "remont.tpf");
  {
    const fs::path huge = plant("Huge") / "vb.tpf";
    std::error_code ec;
    fs::resize_file(huge, std::uintmax_t{1} << 40, ec);
    // Where the file system cannot hold a sparse terabyte, the bound comes down below
    // a file of a megabyte.
    if (ec) {
      fs::resize_file(huge, 1 << 20);
      SetMemoryReadLimit(1 << 19);
    }
  }
  // Each plant file at a sparse gigabyte, its signature kept: no plant's file comes
  // near, and none is read.
  std::set<std::string> big;
  for (const char* file : {"p01.tpf", "vb.tpf", "arch_vb.tpf", "remont.tpf", "empshops.dat"}) {
    const std::string name = std::string("Big ") + file;
    const fs::path path = plant(name) / file;
    std::ofstream(path, std::ios::app).close();
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0) << file;
    big.insert(name);
  }
  // A name Windows-1251 cannot hold beside the one it would be taken for.
  plant("Plant ?");
  fs::rename(plant("Star"), dir_ / "Plant \u2605");
  // A name in the bytes of Windows-1251, as a copy from Windows leaves it.
  const std::string cp1251 = Utf8ToCp1251("Завод");
  fs::rename(plant("Cp"), dir_ / cp1251);
  // Its twin in UTF-8: the same plant name, so one of the two is set aside.
  fs::rename(plant("Twin"), dir_ / "Завод");

  const Tree before = ReadTree(dir_);
  base_->LoadZavods();
  SetMemoryReadLimit(0);
  std::set<std::string> loaded;
  for (int i = 0; i < base_->ZavodCount(); ++i) loaded.insert(base_->GetZavod(i)->GetName());
  EXPECT_EQ(loaded, (std::set<std::string>{"Good", "Plant ?", cp1251}));
  const std::vector<std::string> passed = base_->PassedOverZavods();
  // The name Windows-1251 cannot hold is named as it stands, not as the other plant.
  const std::string star = "Plant <U+2605>";
  std::set<std::string> set_aside = {"Fifo", "ShopsFifo", "Device", "Huge", star, cp1251};
  set_aside.insert(big.begin(), big.end());
  EXPECT_EQ(std::set<std::string>(passed.begin(), passed.end()), set_aside);
  ASSERT_EQ(host_.shown.size(), 1u);
  const std::string& text = host_.shown[0].Text;
  const std::vector<std::string> named_as = {"\"Fifo\" (not a file)",   "\"ShopsFifo\" (not a file)",
                                             "\"Device\" (not a file)", "\"Huge\" (too large)",
                                             "\"" + star + "\" (name)", "\"" + cp1251 + "\" (taken)"};
  for (const std::string& named : named_as) EXPECT_NE(text.find(named), std::string::npos) << named << " in " << text;
  EXPECT_EQ(text.find("\"Plant ?\""), std::string::npos) << text;
  // Nor is a third directory made for the name, new or renamed.
  EXPECT_FALSE(base_->NewZavod(base_->GetRootNode(), cp1251));
  EXPECT_FALSE(base_->FindZavod("Good")->Rename(cp1251));
  for (const std::string& name : big)
    EXPECT_NE(text.find("\"" + name + "\" (too large)"), std::string::npos) << name << " in " << text;
  // Each plant is its own directory: saving all writes each back where it came from.
  ASSERT_TRUE(base_->SaveAll(true));
  EXPECT_EQ(ReadTree(dir_), before);
  for (int i = 0; i < base_->ZavodCount(); ++i) {
    const TZavod* z = base_->GetZavod(i);
    EXPECT_EQ(z->GetAllAgregats().size(), 1u) << z->GetName();
  }
}

// A directory that cannot be read is asked about with its cause and kept out; the
// superuser's permissions do not bind, so for the superuser the file system's access
// check stands in.
TEST_F(ZavodFilesTest, AnUnreadableDirectoryIsNamedWithItsCause) {
  SetLangText(1, 52, "cannot read ");
  SetLangText(1, 53, "?");
  SetLangText(23, 26, "access");
  Generate(kWorks);
  Generate(kUnplaceable);
  class TLockedOps : public TPlantFileOps {
   public:
    explicit TLockedOps(fs::path d) : locked(std::move(d)) {}
    int DirAccess(const fs::path& dir) override { return dir == locked ? EACCES : TPlantFileOps::DirAccess(dir); }
    fs::path locked;
  } locked(dir_ / "Keeps");
  const bool root = ::geteuid() == 0;
  if (root)
    SetPlantFileOps(&locked);
  else
    fs::permissions(dir_ / "Keeps", fs::perms::none);
  host_.answers = {mrIgnore};
  base_->LoadZavods();
  SetPlantFileOps(nullptr);
  fs::permissions(dir_ / "Keeps", fs::perms::owner_all);
  ASSERT_EQ(base_->ZavodCount(), 1);
  EXPECT_EQ(base_->GetZavod(0)->GetName(), "Works");
  EXPECT_EQ(base_->PassedOverZavods(), std::vector<std::string>{"Keeps"});
  // Asked about once, its cause with its name; skipped, it is not named again.
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "cannot read \"Keeps\" (access)?");
}

// Asked about a plant it cannot read, the user mends it and answers to try again: the
// directory is looked at anew, with the file put back meanwhile.
TEST_F(ZavodFilesTest, AnAnswerToTryAgainLooksAtTheDirectoryAnew) {
  SetLangText(1, 52, "cannot read ");
  SetLangText(1, 53, "?");
  Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  fs::rename(plant / "remont.tpf", dir_ / "remont.tpf");
  class TLockedOps : public TPlantFileOps {
   public:
    int DirAccess(const fs::path& dir) override { return dir == locked ? EACCES : TPlantFileOps::DirAccess(dir); }
    fs::path locked;
  } locked;
  locked.locked = plant;
  class TMendingHost : public TScriptedHost {
   public:
    std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons, std::int32_t help,
                            std::int32_t x) override {
      TScriptedHost::MessageDlg(text, kind, buttons, help, x);
      if (mend) mend();
      mend = nullptr;
      return mrRetry;
    }
    std::function<void()> mend;
  } host;
  host.mend = [&] {
    locked.locked.clear();
    fs::rename(dir_ / "remont.tpf", plant / "remont.tpf");
  };
  UiHost() = &host;
  SetPlantFileOps(&locked);
  base_->LoadZavods();
  SetPlantFileOps(nullptr);
  UiHost() = &host_;
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].Text, "cannot read \"Works\"?");
  ASSERT_EQ(base_->ZavodCount(), 1);
  EXPECT_EQ(base_->GetZavod(0)->GetAllAgregats().size(), 3u);
  EXPECT_TRUE(base_->PassedOverZavods().empty());
}

// The plant-directory check as a user whom permissions bind: for the superuser, whom
// they do not, it runs in a child process as nobody.
std::optional<TZavodDirCheck> CheckAsUser(const fs::path& dir) {
  if (::geteuid() != 0) return CheckZavodDir(dir, true);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    const TZavodDirCheck c = CheckZavodDir(dir, true);
    ::_exit(c.Flags == kZavodDirReadError ? 128 + static_cast<int>(c.Problem) : c.Flags);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return std::nullopt;
  const int code = WEXITSTATUS(status);
  TZavodDirCheck c;
  c.Flags = static_cast<std::uint8_t>(code >= 128 ? kZavodDirReadError : code);
  if (code >= 128) c.Problem = static_cast<TZavodDirProblem>(code - 128);
  return c;
}

// A machine file that cannot be read, or written as the base opens it, is named with
// its cause like every other plant file, not taken for a damaged plant.
TEST_F(ZavodFilesTest, AMachineFileThatCannotBeReadOrWrittenIsNamedWithItsCause) {
  Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  for (const char* f : {"vb.tpf", "arch_vb.tpf", "remont.tpf"}) fs::permissions(plant / f, fs::perms::all);
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const fs::perms p01 : {read_only, fs::perms::none}) {
    fs::permissions(plant / "p01.tpf", p01);
    const std::optional<TZavodDirCheck> c = CheckAsUser(plant);
    if (!c) GTEST_SKIP() << "no user to check as";
    EXPECT_EQ(c->Flags, kZavodDirReadError) << static_cast<int>(p01);
    EXPECT_EQ(c->Problem, TZavodDirProblem::Access) << static_cast<int>(p01);
  }
  fs::permissions(plant / "p01.tpf", fs::perms::owner_read | fs::perms::owner_write);
}

// The old-data window only reads: a plant on read-only media will do for it, while
// the base opens its files for writing.
TEST_F(ZavodFilesTest, TheOldDataCheckAsksForReadingOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes read-only files";
  Generate(kWorks);
  for (const char* f : {"p01.tpf", "vb.tpf", "arch_vb.tpf", "remont.tpf"})
    fs::permissions(dir_ / "Works" / f, fs::perms::owner_read);
  EXPECT_EQ(CheckZavodDir(dir_ / "Works", false).Flags, kZavodDirIsPlant);
  const TZavodDirCheck base = CheckZavodDir(dir_ / "Works", true);
  EXPECT_EQ(base.Flags, kZavodDirReadError);
  EXPECT_EQ(base.Problem, TZavodDirProblem::Access);
  for (const char* f : {"p01.tpf", "vb.tpf", "arch_vb.tpf", "remont.tpf"})
    fs::permissions(dir_ / "Works" / f, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tarnel::test
