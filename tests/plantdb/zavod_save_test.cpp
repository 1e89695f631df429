#include "tests/plantdb/zavod_files_support.h"

namespace tarnel::test {
namespace {

// The change the crash tests save: every plant file changes and the empty-workshop
// file goes.
void ChangeWorks(TZavod& z) {
  z.RemoveZeh(z.FindZeh("Pumps"));
  z.RemoveZeh(z.FindZeh("Empty"));
}

TEST_F(ZavodFilesTest, ASaveThatFailsBeforeItsCommitLeavesTheOldFilesAndAfterItTheNew) {
  const Files before = Generate(kWorks);
  for (int write_at : {0, 2, 4}) {
    auto z = Load("Works");
    z->RemoveZeh(z->FindZeh("Pumps"));
    TFailingOps ops;
    ops.fail_write_at = write_at;
    SetPlantFileOps(&ops);
    EXPECT_FALSE(z->Save());
    EXPECT_TRUE(z->Modified());
    SetPlantFileOps(nullptr);
    EXPECT_EQ(ReadDir(dir_ / "Works"), before) << write_at;  // no staged file left either
  }
  // A rename that fails comes after the commit: the next load finishes the save.
  auto z = Load("Works");
  z->RemoveZeh(z->FindZeh("Pumps"));
  TFailingOps ops;
  ops.fail_rename_at = 1;
  SetPlantFileOps(&ops);
  EXPECT_FALSE(z->Save());
  SetPlantFileOps(nullptr);
  EXPECT_TRUE(HasTransactionLeftovers(dir_ / "Works", PlantFileNames()));
  EXPECT_EQ(Load("Works")->GetAllAgregats().size(), 1u);
  EXPECT_FALSE(HasTransactionLeftovers(dir_ / "Works", PlantFileNames()));
  EXPECT_TRUE(Load("Works")->Save());
}

TEST_F(ZavodFilesTest, ASaveCutAtAnyStepReloadsAsTheWholeOldOrTheWholeNewPlant) {
  const Files before = Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  std::vector<Files> reloaded;
  for (int crash_at = 0;; ++crash_at) {
    fs::remove_all(plant);
    fs::create_directories(plant);
    for (const auto& [name, data] : before) WriteFile(plant / name, data);
    auto z = Load("Works");
    ChangeWorks(*z);
    TCrashingOps ops(crash_at);
    SetPlantFileOps(&ops);
    const bool saved = z->Save();
    SetPlantFileOps(nullptr);
    z.reset();
    if (!ops.Crashed()) {
      ASSERT_TRUE(saved);
      break;
    }
    EXPECT_FALSE(saved);
    // The next start: the base loads the plant.
    base_->LoadZavods();
    ASSERT_EQ(base_->ZavodCount(), 1) << crash_at;
    EXPECT_FALSE(HasTransactionLeftovers(plant, PlantFileNames())) << crash_at;
    reloaded.push_back(ReadDir(plant));
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
  }
  const Files after = ReadDir(plant);
  ASSERT_NE(after, before);
  int old_ones = 0, new_ones = 0;
  for (std::size_t i = 0; i < reloaded.size(); ++i) {
    if (reloaded[i] == before)
      ++old_ones;
    else if (reloaded[i] == after)
      ++new_ones;
    else
      ADD_FAILURE() << "a mix after a crash at operation " << i;
  }
  EXPECT_GT(old_ones, 0);
  EXPECT_GT(new_ones, 0);
}

TEST_F(ZavodFilesTest, AProcessKilledDuringItsSavesLeavesTheWholeOldOrTheWholeNewPlant) {
  const Files before = Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  Files after;
  {
    auto z = Load("Works");
    ChangeWorks(*z);
    ASSERT_TRUE(z->Save());
    after = ReadDir(plant);
  }
  const fs::path va = dir_ / "vA", vb = dir_ / "vB", marker = dir_ / "started";
  for (const auto& [path, files] : {std::pair{va, &before}, std::pair{vb, static_cast<const Files*>(&after)}}) {
    fs::create_directories(path);
    for (const auto& [name, data] : *files) WriteFile(path / name, data);
  }
  std::mt19937 rng(20250601);
  int olds = 0, news = 0;
  for (int run = 0; run < 30; ++run) {
    std::string a0 = TARNEL_SAVE_CHILD, a1 = plant.string(), a2 = va.string(), a3 = vb.string(), a4 = marker.string();
    char* args[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, args[0], nullptr, nullptr, args, environ), 0);
    for (int i = 0; i < 2000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A synced save takes from milliseconds to a few hundred on different disks: the
    // moments of the kill spread wider from run to run.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (20000 + run * 12000)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
    fs::remove(marker);
    auto z = Load("Works");
    EXPECT_FALSE(HasTransactionLeftovers(plant, PlantFileNames()));
    const Files now = ReadDir(plant);
    if (now == before)
      ++olds;
    else if (now == after)
      ++news;
    else
      ADD_FAILURE() << "a mix of old and new files after run " << run;
  }
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
  std::printf("%d runs ended old, %d new\n", olds, news);
}

// Contents made in pieces reach the file whole and in order, pieces of record size
// across the writer's buffer and pieces larger than it alike.
TEST_F(ZavodFilesTest, ContentsMadeInPiecesAreWrittenAsMade) {
  const TFileContents contents([](TFileSink& out) {
    out.Append("A222");
    for (int i = 0; i < 3000; ++i) out.Append(std::string(465, static_cast<char>('a' + i % 26)));
    out.Append(std::string(700000, 'z'));
    out.Append("");
    out.Append("end");
  });
  const std::string bytes = contents.Bytes();
  ASSERT_EQ(bytes.size(), 4 + 3000 * 465 + 700000 + 3u);
  const fs::path file = dir_ / "pieces";
  ASSERT_TRUE(PlantFileOps().WriteFile(file, contents));
  EXPECT_EQ(*ReadWholeFile(file), bytes);
}

TEST_F(ZavodFilesTest, ATornOrForeignCommitRecordIsDroppedAndNamesOnlyThePlantsFiles) {
  const Files before = Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  WriteFile(dir_ / "outside.txt", "keep");
  // A record cut short, one that would rename outside the plant, and staged files.
  for (const std::string& record : {std::string("TARNEL-SAVE 1\nW p01.tpf p01.tpf\n"),
                                    std::string("TARNEL-SAVE 1\nW p01.tpf ../outside.txt\nEND 1 00000000\n")}) {
    WriteFile(plant / kCommitRecordName, record);
    WriteFile(plant / ".p01.tpf.new", "A222garbage");
    WriteFile(plant / ".vb.tpf.123456.tmp", "A222");
    WriteFile(plant / ".notes.new", "mine");
    auto z = Load("Works");
    EXPECT_EQ(z->GetAllAgregats().size(), 3u);
    Files now = ReadDir(plant);
    EXPECT_EQ(now.erase(".notes.new"), 1u);  // not a plant file: left alone
    EXPECT_EQ(now, before);
    EXPECT_EQ(*ReadWholeFile(dir_ / "outside.txt"), "keep");
  }
}

TEST_F(ZavodFilesTest, SaveAllGoesOnAfterAFailingPlant) {
  Generate(kWorks);
  Generate(kUnplaceable);
  base_->LoadZavods();
  ASSERT_EQ(base_->ZavodCount(), 2);
  TFailingOps ops;
  ops.fail_write_at = 0;
  ops.only_under = (dir_ / "Keeps").string();
  SetPlantFileOps(&ops);
  std::vector<TZavod*> failed;
  EXPECT_FALSE(base_->SaveAll(true, &failed));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->GetName(), "Keeps");
  EXPECT_TRUE(failed[0]->Modified());
  for (int i = 0; i < 2; ++i) {
    if (base_->GetZavod(i) != failed[0]) {
      EXPECT_FALSE(base_->GetZavod(i)->Modified());
    }
  }
}

// At the program's end a base whose plants are all saved is left to the process's end,
// its objects whole and its nodes gone; one with a plant unsaved is destroyed as at any
// close, its files as they were.
TEST_F(ZavodFilesTest, TheProgramsEndLeavesOnlyAWhollySavedBaseUndestroyed) {
  const Files files = Generate(kWorks);
  for (const bool unsaved : {true, false}) {
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    base_->LoadZavods();
    ASSERT_EQ(base_->ZavodCount(), 1);
    ASSERT_GT(view_.TopCount(), 0);
    TZavod* works = base_->GetZavod(0);
    works->SetModified(unsaved);
    EXPECT_EQ(TGlobalBase::EndWithProgram(std::move(base_)), !unsaved);
    EXPECT_EQ(GlobalBase, nullptr);
    EXPECT_EQ(view_.TopCount(), 0);
    // Left whole, the plant is still there to read (the address sanitizer would see a
    // destroyed one).
    if (!unsaved) {
      EXPECT_EQ(works->GetName(), "Works");
      EXPECT_FALSE(works->GetAllAgregats().empty());
    }
    EXPECT_EQ(ReadDir(dir_ / "Works"), files);
  }
}

TEST_F(ZavodFilesTest, WorkshopsWithoutMachinesGoToTheirOwnFile) {
  Generate(kWorks);
  auto z = Load("Works");
  ASSERT_NE(z->FindZeh("Empty"), nullptr);
  EXPECT_EQ(z->FindZeh("Empty")->AgregatCount(), 0);
  ASSERT_TRUE(z->NewZeh(Utf8ToCp1251("Новый")));
  ASSERT_TRUE(z->Save());
  EXPECT_EQ(*ReadWholeFile(dir_ / "Works" / "empshops.dat"),
            "Empty" + std::string(34, ' ') + "\r\n" + Utf8ToCp1251("Новый") + std::string(34, ' ') + "\r\n");
  z->RemoveZeh(z->FindZeh("Empty"));
  z->RemoveZeh(z->FindZeh(Utf8ToCp1251("Новый")));
  ASSERT_TRUE(z->Save());
  EXPECT_FALSE(fs::exists(dir_ / "Works" / "empshops.dat"));
}

// A save that brings a file into being (the workshops without machines), cut at any
// step: the base loads what the recovery leaves, as a load of the settled directory
// from scratch reads it.
TEST_F(ZavodFilesTest, AStartAfterASaveCutAtAnyStepReadsTheFilesTheRecoveryLeft) {
  Generate(kWorks);
  const fs::path plant = dir_ / "Works";
  {
    auto z = Load("Works");
    z->RemoveZeh(z->FindZeh("Empty"));
    ASSERT_TRUE(z->Save());
  }
  ASSERT_FALSE(fs::exists(plant / "empshops.dat"));
  const Tree start = ReadTree(dir_);
  std::set<bool> spare_seen;
  for (int crash_at = 0;; ++crash_at) {
    WriteTree(dir_, start);
    auto z = Load("Works");
    ASSERT_TRUE(z->NewZeh("Spare"));
    z->RemoveZeh(z->FindZeh("Pumps"));
    TCrashingOps ops(crash_at);
    SetPlantFileOps(&ops);
    const bool saved = z->Save();
    SetPlantFileOps(nullptr);
    z.reset();
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    base_->LoadZavods();
    ASSERT_EQ(base_->ZavodCount(), 1) << crash_at;
    EXPECT_FALSE(HasTransactionLeftovers(plant, PlantFileNames())) << crash_at;
    const TZavod& loaded = *base_->GetZavod(0);
    const bool spare = loaded.FindZeh("Spare") != nullptr;
    EXPECT_EQ(spare, fs::exists(plant / "empshops.dat")) << crash_at;
    spare_seen.insert(spare);
    const TZavodFileImages got = loaded.FileImages(), plain = Load("Works")->FileImages();
    EXPECT_TRUE(got.Machines == plain.Machines && got.Current == plain.Current && got.Archive == plain.Archive &&
                got.Repairs == plain.Repairs && got.EmptyShops == plain.EmptyShops)
        << crash_at;
    if (!ops.Crashed()) {
      ASSERT_TRUE(saved);
      break;
    }
  }
  EXPECT_EQ(spare_seen, (std::set<bool>{false, true}));
}

// Commit records of a sparse gigabyte are none a save or a rename wrote: dropped as
// torn at once, without being read, and the plant loads as it stands.
TEST_F(ZavodFilesTest, CommitRecordsOfAGigabyteAreTornRecords) {
  const Files works = Generate(kWorks);
  for (const fs::path& record : {dir_ / "Works" / kCommitRecordName, dir_ / kMoveRecordName}) {
    WriteFile(record, "TARNEL");
    ASSERT_EQ(::truncate(record.c_str(), off_t{1} << 30), 0);
  }
  base_->LoadZavods();
  ASSERT_EQ(base_->ZavodCount(), 1);
  EXPECT_EQ(PlantFilesIn(dir_ / "Works"), works);
  EXPECT_FALSE(fs::exists(dir_ / "Works" / kCommitRecordName));
  EXPECT_FALSE(fs::exists(dir_ / kMoveRecordName));
}

}  // namespace
}  // namespace tarnel::test
