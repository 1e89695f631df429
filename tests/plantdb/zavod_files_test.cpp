#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "plantdb/forecast.h"
#include "platform/files/file_io.h"
#include "platform/program_hosts.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"
#include "tools/plantgen/plantgen.h"

namespace tarnel::test {
namespace {
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Plant names of these fixtures fit the ten characters of the oldest versions.
const char* const kWorks = R"(
today 20250601
plant Works
shop Pumps
machine 001 | type 001 | group 100 | name Pump P-1 | index P-1 | power 250 | speed 2980 2980 | classes 4455 | kinds KKSS | shaft X | elements E Motor; P Pump | start 20231101
  zamer 20240115 | on 100 | comment first
    v 1.2 1.0 0.6 / 1.4 1.1 0.7 / 2.0 1.8 1.1 / 2.2 1.9 1.2
  zamer 20240410 | on 95
    v 1.4 1.1 0.7 / 1.6 1.3 0.8 / 2.4 2.1 1.3 / 2.6 2.2 1.4
  remont 20240820 | service RMC | text Bearings / Alignment
  zamer 20240903 | on 100
    v 1.1 0.9 0.5 / 1.2 1.0 0.6 / 1.6 1.4 0.9 / 1.8 1.5 1.0
    f 0.5 0.4 0.3 / 0.5 0.4 0.3 / 0.6 0.5 0.3 / 0.7 0.5 0.4
    e 9 9 9
  zamer 20250120 | on 90
    v 1.3 1.0 0.6 / 1.4 1.2 0.7 / 1.9 1.6 1.0 / 2.1 1.8 1.1
machine 002 | type 002 | group 100 | name Pump P-2 | index P-2 | classes 5555 | kinds KKKK | elements E Motor; P Pump
  zamer 20240301
    v 2.1 1.8 1.0 / 2.3 2.0 1.1 / 2.8 2.4 1.5 / 3.0 2.6 1.6
    e 1 2 3
  zamer 20240615 | comment rising
    v 4.6 2.2 1.3 / 2.9 2.5 1.4 / 3.5 3.0 1.8 / 3.8 3.2 2.0
    f 0.8 0.6 0.4 / 0.9 0.7 0.4 / 1.1 0.8 0.5 / 1.2 0.9 0.6
shop Насосная
machine 003 | type 010 | group 100 | name Мотор | index М-3 | classes 33 | kinds KK | shaft Y | elements E Мотор
  zamer 20250110
    v 0.8 0.7 0.5 / 0.9 0.8 0.6
shop Empty
)";

// Records this installation cannot place: a machine of an unknown type with its
// children, children of a machine record that is not there, a second measurement
// and a second repair on a taken date.
const char* const kUnplaceable = R"(
today 20250601
plant Keeps
shop Shop
machine 001 | type 001 | group 100 | name Pump | index P-1 | classes 4455 | kinds KKKK | elements E Motor; P Pump
  zamer 20240115
    v 1 1 1 / 1 1 1 / 1 1 1 / 1 1 1
  zamer 20240115 | comment twin
    v 2 2 2
  remont 20240301
  remont 20240301 | text twin
  zamer 20240401
    v 1 1 1
machine 002 | type 999 | group 100 | name Strange | index S-2 | classes 55 | elements E Motor
  zamer 20240201
    v 3 3 3
    f 1 1 1
  remont 20240210 | text unknown type
  zamer 20240301
    v 4 4 4
machine 005 | type 001 | group 100 | name Gone | classes 4455 | elements E Motor; P Pump | orphan
  zamer 20240505
    v 5 5 5
  remont 20240506
machine 006 | type 001 | group 777 | name Group | classes 4455 | elements E Motor; P Pump
machine 007 | type 001 | group 100 | name Element | classes 4455 | elements E Motor; Q Queer
)";

class ZavodFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_language_dir_ = LanguageDir;
    LanguageDir = std::string(TARNEL_REFTABLES_DIR) + "/russian";
    ResetLangTexts();
    SetLangText(1, 47, "dropped ");
    SetLangText(1, 48, " in ");
    SetLangText(1, 49, ".");
    TLangDateFunctions f;
    f.TodayStored = [] { return std::string("20250601"); };
    SetLangDateFunctions(f);
    ProgramHosts().Ui = &host_;
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
  }
  void TearDown() override {
    SetPlantFileOps(nullptr);
    base_.reset();
    GlobalBase = nullptr;
    ResetSharedState();
    LanguageDir = saved_language_dir_;
    KeepTreeSorted = true;
  }

  // The directories a new plant or a delete left aside.
  std::size_t AsideDirs() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += IsAsideDirName(e.path().filename().string());
    return n;
  }
  static Files ReadDir(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files[e.path().filename().string()] = *ReadWholeFile(e.path());
    return files;
  }
  Files Generate(const char* description, const std::string& version = kCurrentSignature, const fs::path& out = {}) {
    plantgen::TBaseSpec desc = plantgen::ParseDescription(description);
    desc.Plants[0].Version = version;
    plantgen::WritePlant(desc.Plants[0], desc.Today, out.empty() ? dir_ : out);
    return ReadDir(ZavodDirPath((out.empty() ? dir_ : out).string(), desc.Plants[0].Name));
  }
  std::unique_ptr<TZavod> Load(const std::string& name) {
    auto z = std::make_unique<TZavod>(name, &view_);
    z->Load();
    return z;
  }
  static int ZamerCount(const TZavod& z) {
    int n = 0;
    for (TAgregat* a : z.GetAllAgregats()) n += a->ZamerCount();
    return n;
  }

  tarnel::test::TTempDir dir_{"tarnel_files"};
  std::string saved_language_dir_;
  TFakeView view_;
  TScriptedHost host_;
  std::unique_ptr<TGlobalBase> base_;
};

// What the loader must make of a plant of an older version: each record passed
// through the upgrade chain, the files signed as current.
Files UpgradedFiles(const Files& old_files) {
  const std::pair<const char*, TTpfKind> kinds[] = {{"p01.tpf", TTpfKind::Machines},
                                                    {"vb.tpf", TTpfKind::Measurements},
                                                    {"arch_vb.tpf", TTpfKind::Archive},
                                                    {"remont.tpf", TTpfKind::Repairs}};
  Files out = old_files;
  for (const auto& [name, kind] : kinds) {
    const std::string& f = old_files.at(name);
    const std::string sig = f.substr(0, 4);
    const std::size_t size = TpfRecSize(sig, kind);
    std::string file = kCurrentSignature;
    for (std::size_t at = 4; at + size <= f.size(); at += size) {
      std::string rec = f.substr(at, size);
      UpgradeTpfRecord(kind, sig, rec);
      file += rec;
    }
    out[name] = file;
  }
  return out;
}

TEST(TpfUpgrade, TheChainWidensTheWorkshopNameAndPadsEachRecord) {
  std::string a201(414, '\0');
  a201[1] = 3;
  a201.replace(2, 3, "007");
  a201[5] = 7;
  a201.replace(6, 10, "  Shop1   ");
  for (std::size_t i = 16; i < 414; ++i) a201[i] = static_cast<char>(i & 0x7F);
  std::string rec = a201;
  UpgradeTpfRecord(TTpfKind::Machines, "A201", rec);
  ASSERT_EQ(rec.size(), 798u);
  EXPECT_EQ(rec.substr(0, 5), a201.substr(0, 5));
  EXPECT_EQ(static_cast<int>(rec[5]), 39);
  EXPECT_EQ(rec.substr(6, 39), "Shop1" + std::string(34, ' '));
  EXPECT_EQ(rec.substr(45, 398), a201.substr(16, 398));
  EXPECT_EQ(rec.substr(443), std::string(355, '\0'));

  std::string a101 = a201.substr(0, 410);
  a101[5] = 99;  // a length beyond its field reads as the whole field
  UpgradeTpfRecord(TTpfKind::Machines, "A101", a101);
  EXPECT_EQ(a101.substr(6, 39), "Shop1" + std::string(34, ' '));
  EXPECT_EQ(a101.substr(439, 4), std::string(4, '\0'));

  struct Case {
    TTpfKind Kind;
    const char* Sig;
    std::size_t From, To;
  } cases[] = {{TTpfKind::Measurements, "A101", 293, 465}, {TTpfKind::Archive, "A202", 438, 465},
               {TTpfKind::Repairs, "A202", 355, 365},      {TTpfKind::Repairs, "A222", 365, 365},
               {TTpfKind::Measurements, "XXXX", 465, 465}, {TTpfKind::Groups, "A101", 48, 48}};
  for (const Case& c : cases) {
    std::string r(c.From, 'x');
    UpgradeTpfRecord(c.Kind, c.Sig, r);
    EXPECT_EQ(r.size(), c.To) << c.Sig;
    EXPECT_EQ(r.substr(0, c.From), std::string(c.From, 'x'));
  }
}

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

TEST_F(ZavodFilesTest, EveryVersionLoadsAndSavesAsTheCurrentOne) {
  const Files current = Generate(kWorks);
  for (const char* version : {"A222", "A202", "A201", "A101"}) {
    SCOPED_TRACE(version);
    fs::remove_all(dir_ / "Works");
    const Files old_files = Generate(kWorks, version);
    ASSERT_EQ(old_files.at("vb.tpf").substr(0, 4), version);
    auto z = Load("Works");
    EXPECT_EQ(z->Modified(), std::string(version) != "A222");
    ASSERT_EQ(z->GetAllAgregats().size(), 3u);
    EXPECT_EQ(ZamerCount(*z), 7);
    EXPECT_EQ(z->ZehCount(), 3);
    TZeh* cyr = z->FindZeh(Utf8ToCp1251("Насосная"));
    ASSERT_NE(cyr, nullptr);
    EXPECT_EQ(cyr->GetAgregat(0)->GetAgrName(), Utf8ToCp1251("Мотор"));
    const TAgregat* p1 = z->FindAgregat("001");
    ASSERT_EQ(p1->ZamerCount(), 4);
    const TZamer* both = p1->GetZamer(2);
    EXPECT_TRUE(both->HasSection2() && both->HasSection3());
    EXPECT_TRUE(both->IsArchived() == false && p1->GetZamer(0)->IsArchived());
    EXPECT_EQ(both->Section3().Value(1, 1), ExtendedToReal48(9));
    EXPECT_EQ(p1->GetRemont(0)->ZamerBefore(), p1->GetZamer(1));
    EXPECT_EQ(p1->GetRemont(0)->ZamerAfter(), both);

    z->SetModified();
    ASSERT_TRUE(z->Save());
    EXPECT_FALSE(z->Modified());
    const Files saved = ReadDir(dir_ / "Works");
    Files expected = std::string(version) == "A222" ? current : UpgradedFiles(old_files);
    if (std::string(version) == "A101") {
      // The oldest version has every machine's derived data computed anew at load.
      for (const auto& [name, bytes] : expected) WriteFile(dir_ / "Expect" / name, bytes);
      auto e = Load("Expect");
      for (TAgregat* a : e->GetAllAgregats()) a->Refresh();
      e->SetModified();
      ASSERT_TRUE(e->Save());
      expected = ReadDir(dir_ / "Expect");
      fs::remove_all(dir_ / "Expect");
      EXPECT_NE(expected.at("p01.tpf"), UpgradedFiles(old_files).at("p01.tpf"));
    }
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(saved.at(name) == bytes) << name;
    EXPECT_EQ(saved.size(), expected.size());
  }
}

TEST_F(ZavodFilesTest, AnOldPlantIsRecomputedOnlyFromTheOldestVersion) {
  Generate(kWorks, "A101");
  auto recomputed = Load("Works");
  fs::remove_all(dir_ / "Works");
  Files a202 = Generate(kWorks, "A202");
  // Spoil a derived date of machine 001 in place: A202 keeps it, A101 recomputes it.
  a202["p01.tpf"].replace(4 + 330, 8, "20991231");  // characters of ForecastDate
  WriteFile(dir_ / "Works" / "p01.tpf", a202["p01.tpf"]);
  auto kept = Load("Works");
  EXPECT_EQ(kept->FindAgregat("001")->GetForecastDateText(), "20991231");
  EXPECT_NE(recomputed->FindAgregat("001")->GetForecastDateText(), "20991231");
}

TEST_F(ZavodFilesTest, UnplaceableRecordsAreCarriedThroughLoadAndSave) {
  const Files files = Generate(kUnplaceable);
  auto z = Load("Keeps");
  EXPECT_FALSE(z->Modified());
  ASSERT_EQ(z->GetAllAgregats().size(), 1u);
  EXPECT_EQ(z->FindAgregat("001")->ZamerCount(), 2);
  EXPECT_EQ(z->FindAgregat("001")->RemontCount(), 1);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "dropped 3 in Keeps.");
  EXPECT_EQ(host_.shown[0].HelpContext, 35);
  EXPECT_EQ(z->Carried().Machines.size(), 3u);
  // A new machine does not take a key that carried records use.
  EXPECT_EQ(z->NewAgregatKey(), "003");
  z->SetModified();
  ASSERT_TRUE(z->Save());
  const Files saved = ReadDir(dir_ / "Keeps");
  for (const auto& [name, bytes] : files) EXPECT_TRUE(saved.at(name) == bytes) << name;
}

TEST_F(ZavodFilesTest, DeletedRecordsAreSkippedWithTheirSections) {
  Files files = Generate(kWorks);
  // The measurement of 3 September 2024 (three records) is the first one of vb.tpf.
  std::string& vb = files["vb.tpf"];
  ASSERT_EQ(vb.substr(4 + 6, 8), "20240903");
  vb[4] = kDeletedMark;
  WriteFile(dir_ / "Works" / "vb.tpf", vb);
  auto z = Load("Works");
  EXPECT_EQ(ZamerCount(*z), 6);
  EXPECT_EQ(z->FindAgregat("001")->GetZamer(2)->GetDate(), "20250120");
}

// A long file, its measurements with and without further sections, some deleted, some
// of an unknown machine or on a date already taken, spread over the pieces the loader
// reads at once: each measurement is placed whole or carried whole, as a plain walk
// over the file's records says, and the plant saves the same bytes.
TEST_F(ZavodFilesTest, ALongFileLoadsAsAPlainWalkOverItsRecordsSays) {
  std::mt19937 gen(7);
  std::string d = "today 20250601\nplant Long\nshop S\n";
  for (int m = 1; m <= 4; ++m) {
    d += "machine 00" + std::to_string(m) + " | type 010 | group 100 | name M | classes 33 | elements E Motor\n";
    for (int i = 0; i < 1400; ++i) {
      const int day = 20000101 + 10000 * (i / 300) + 100 * (i % 300 / 25) + i % 25;  // ascending
      d += "  zamer " + std::to_string(day) + "\n    v " + std::to_string(gen() % 9) + " 1 1\n";
      if (gen() % 3 == 0) d += "    f 1 2 3\n";
      if (gen() % 4 == 0) d += "    e 4 5 6\n";
    }
  }
  Files files = Generate(d.c_str());
  std::string& vb = files["vb.tpf"];
  constexpr std::size_t kRec = sizeof(TZamerRec);
  auto sections = [&](std::size_t at) {
    const char marker = vb[at + 14] == 0 ? '\0' : vb[at + 15];
    return std::size_t{1} + (marker == kMarkerSecond || marker == kMarkerBoth) +
           (marker == kMarkerThird || marker == kMarkerBoth);
  };
  std::vector<std::size_t> mains;
  for (std::size_t at = 4; at + kRec <= vb.size(); at += sections(at) * kRec) mains.push_back(at);
  ASSERT_GT(mains.size(), 5000u);
  // Deleted, of no machine, and on the date of the one before it (a taken date).
  for (std::size_t i = 1; i < mains.size(); ++i) {
    const std::size_t at = mains[i];
    switch (gen() % 12) {
      case 0:
        vb[at] = kDeletedMark;
        break;
      case 1:
        vb.replace(at + 2, 3, "999");
        break;
      case 2:
        if (vb.compare(at + 2, 3, vb, mains[i - 1] + 2, 3) == 0) vb.replace(at + 6, 8, vb, mains[i - 1] + 6, 8);
        break;
    }
  }
  // The end of the file cuts the last measurement short when it has sections.
  vb.resize(vb.size() - kRec);
  WriteFile(dir_ / "Long" / "vb.tpf", vb);

  std::map<std::string, std::map<std::string, std::string>> placed;  // key, date: the records
  std::string carried;
  for (const std::size_t at : mains) {
    const std::size_t n = sections(at);
    if (at + n * kRec > vb.size()) break;
    if (vb[at] == kDeletedMark) continue;
    const std::string key = vb.substr(at + 2, 3), date = vb.substr(at + 6, 8), records = vb.substr(at, n * kRec);
    if (key == "999" || !placed[key].emplace(date, records).second) carried += records;
  }
  for (const std::size_t run : {1, 2, 3, 7, 64, 0}) {
    SCOPED_TRACE(run);
    SetLoadRunRecords(run);
    auto z = Load("Long");
    SetLoadRunRecords(0);
    EXPECT_EQ(z->LoadProblem(), TZavodDirProblem::None);
    std::string expected = kCurrentSignature;
    for (const TAgregat* a : z->GetAllAgregats())
      for (const auto& [date, records] : placed[a->GetKey()]) expected += records;
    expected += carried;
    EXPECT_EQ(ZamerCount(*z), static_cast<int>(placed["001"].size() + placed["002"].size() + placed["003"].size() +
                                               placed["004"].size()));
    const std::string current = z->FileImages().Current;
    ASSERT_EQ(current.size(), expected.size());
    EXPECT_TRUE(current == expected);
  }
}

// The marks of the following sections do not count, nor their keys, in any version.
TEST_F(ZavodFilesTest, OnlyTheMainRecordDecidesInEveryVersion) {
  for (const char* version : {"A222", "A202", "A101"}) {
    SCOPED_TRACE(version);
    fs::remove_all(dir_ / "Works");
    Files files = Generate(kWorks, version);
    const std::size_t size = TpfRecSize(version, TTpfKind::Measurements);
    std::string& vb = files["vb.tpf"];
    ASSERT_EQ(vb.substr(4 + 6, 8), "20240903");
    ASSERT_EQ(vb[4 + 15], kMarkerBoth);
    for (const std::size_t section : {size, 2 * size}) {
      vb[4 + section] = kDeletedMark;
      vb.replace(4 + section + 2, 3, "777");
    }
    WriteFile(dir_ / "Works" / "vb.tpf", vb);
    auto z = Load("Works");
    EXPECT_EQ(ZamerCount(*z), 7);
    const TZamer* both = z->FindAgregat("001")->GetZamer(2);
    EXPECT_EQ(both->GetDate(), "20240903");
    EXPECT_TRUE(both->HasSection2() && both->HasSection3());
  }
}

// A file system whose operations fail from the n-th call of a kind on.
class TFailingOps : public TPlantFileOps {
 public:
  int fail_replace_at = -1, fail_write_at = -1, fail_rename_at = -1, fail_remove_at = -1;
  std::string only_under;  // fail only below this directory
  int replaces = 0, writes = 0, renames = 0, removes = 0;
  bool Hit(const fs::path& p, int& counter, int at) {
    if (!only_under.empty() && p.string().rfind(only_under, 0) != 0) return false;
    return at >= 0 && counter++ >= at;
  }
  bool ReplaceFile(const fs::path& p, std::string_view c) override {
    return !Hit(p, replaces, fail_replace_at) && TPlantFileOps::ReplaceFile(p, c);
  }
  bool WriteFile(const fs::path& p, const TFileContents& c) override {
    return !Hit(p, writes, fail_write_at) && TPlantFileOps::WriteFile(p, c);
  }
  bool RenameFile(const fs::path& f, const fs::path& t) override {
    return !Hit(f, renames, fail_rename_at) && TPlantFileOps::RenameFile(f, t);
  }
  bool RemoveFile(const fs::path& p) override {
    return !Hit(p, removes, fail_remove_at) && TPlantFileOps::RemoveFile(p);
  }
};

// A file system that dies at its n-th operation: that write leaves half its bytes
// unsynced, nothing after it happens.
class TCrashingOps : public TPlantFileOps {
 public:
  explicit TCrashingOps(int crash_at) : crash_at_(crash_at) {}
  bool Crashed() const { return crashed_; }
  bool ReplaceFile(const fs::path& p, std::string_view c) override { return Go() && TPlantFileOps::ReplaceFile(p, c); }
  bool WriteFile(const fs::path& p, const TFileContents& c) override {
    if (Go()) return TPlantFileOps::WriteFile(p, c);
    if (ops_ == crash_at_ + 1) {
      const std::string bytes = c.Bytes();
      tarnel::test::WriteFile(p, bytes.substr(0, bytes.size() / 2));
    }
    return false;
  }
  bool RenameFile(const fs::path& f, const fs::path& t) override { return Go() && TPlantFileOps::RenameFile(f, t); }
  bool RemoveFile(const fs::path& p) override { return Go() && TPlantFileOps::RemoveFile(p); }
  bool SyncDir(const fs::path& d) override { return Go() && TPlantFileOps::SyncDir(d); }
  bool RenameDir(const fs::path& f, const fs::path& t) override { return Go() && TPlantFileOps::RenameDir(f, t); }
  bool MakeDir(const fs::path& d) override { return Go() && TPlantFileOps::MakeDir(d); }
  int Operations() const { return ops_; }

 private:
  bool Go() {
    if (ops_++ >= crash_at_) crashed_ = true;
    return !crashed_;
  }
  int crash_at_, ops_ = 0;
  bool crashed_ = false;
};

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

// Measurements and repairs on random dates, some shared, the repairs in random order:
// each repair is linked, in the base and as old data, to the measurements a search of
// all of its machine's measurements finds.
TEST_F(ZavodFilesTest, RepairsAreLinkedToTheMeasurementsAroundThem) {
  std::mt19937 gen(35);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::string d = "today 20250601\nplant Links\nshop S\n";
    auto date = [&] {
      return std::to_string(20240101 + static_cast<int>(gen() % 28) + 100 * static_cast<int>(gen() % 3));
    };
    for (int m = 1; m <= 3; ++m) {
      d += "machine 00" + std::to_string(m) + " | type 010 | group 100 | name M | classes 33 | elements E Motor\n";
      std::vector<std::string> children;
      for (int i = 0; i < 25; ++i) children.push_back("  zamer " + date() + "\n    v 1 1 1\n");
      for (int i = 0; i < 3 + round; ++i) children.push_back("  remont " + date() + "\n");
      std::shuffle(children.begin(), children.end(), gen);
      for (const std::string& c : children) d += c;
    }
    fs::remove_all(dir_ / "Links");
    Generate(d.c_str());
    auto check = [&](const TZavod& z, bool old_data) {
      for (const TAgregat* a : z.GetAllAgregats()) {
        for (int i = 0; i < a->RemontCount(); ++i) {
          const TRemont* r = a->GetRemont(i);
          const TDateValue at = r->GetDateValue();
          const TDateValue prev = i > 0 ? a->GetRemont(i - 1)->GetDateValue() : kBeforeEveryDate;
          const TDateValue next = i + 1 < a->RemontCount() ? a->GetRemont(i + 1)->GetDateValue() : kAfterEveryDate;
          const TZamer* before = nullptr;
          const TZamer* after = nullptr;
          for (int k = 0; k < a->ZamerCount(); ++k) {
            const TZamer* zamer = a->GetZamer(k);
            const TDateValue v = zamer->GetDateValue();
            if ((old_data ? prev < v : prev <= v) && v < at) before = zamer;
            if (!after && at <= v && v < next) after = zamer;
          }
          EXPECT_EQ(r->ZamerBefore(), before) << a->GetKey() << " " << r->GetDate();
          EXPECT_EQ(r->ZamerAfter(), after) << a->GetKey() << " " << r->GetDate();
        }
      }
    };
    check(*Load("Links"), false);
    TIZavod old(dir_ / "Links", &view_);
    old.Load();
    check(old, true);
  }
}

// A machine's repairs that follow each other in date order go into its list together,
// others one by one: whatever the order of the repair records, the load builds the same
// plant, with the same children in the same places, linked and rated alike.
TEST_F(ZavodFilesTest, TheOrderOfTheRepairRecordsChangesNothingLoaded) {
  std::string d = "today 20250601\nplant Order\nshop S\n";
  auto day = [](int n) { return std::string(n < 10 ? "2024010" : "202401") + std::to_string(n); };
  for (int m = 1; m <= 3; ++m) {
    d += "machine 00" + std::to_string(m) + " | type 010 | group 100 | name M | classes 33 | elements E Motor\n";
    for (int n = 1; n <= 27; n += 2) d += "  zamer " + day(n) + "\n    v " + std::to_string(n % 7 + m) + " 1 1\n";
    for (int n : {1, 2, 6, 7, 8, 20, 28}) d += "  remont " + day(n) + "\n";
  }
  Generate(d.c_str());
  const fs::path repairs = ZavodDirPath(dir_.string(), "Order") / "remont.tpf";
  const std::string original = *ReadWholeFile(repairs);
  const TZavodFileImages expected = Load("Order")->FileImages();
  constexpr std::size_t kRec = sizeof(TRemontRec);
  std::vector<std::string> records;
  for (std::size_t at = 4; at + kRec <= original.size(); at += kRec) records.push_back(original.substr(at, kRec));
  ASSERT_EQ(records.size(), 21u);
  std::mt19937 gen(21);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    if (round == 0)
      std::reverse(records.begin(), records.end());
    else
      std::shuffle(records.begin(), records.end(), gen);
    std::string file = original.substr(0, 4);
    for (const std::string& r : records) file += r;
    {
      std::ofstream out(repairs, std::ios::binary | std::ios::trunc);
      out << file;
    }
    const auto z = Load("Order");
    const TZavodFileImages got = z->FileImages();
    EXPECT_EQ(got.Repairs, expected.Repairs);
    EXPECT_EQ(got.Machines, expected.Machines);
    EXPECT_EQ(got.Current, expected.Current);
    EXPECT_EQ(got.Archive, expected.Archive);
    EXPECT_TRUE(z->Carried().Repairs.empty());
  }
}

// What the load works out for many machines at once (the rating of each repair, the
// state letters, the type of each machine) is what the same steps give one at a time.
TEST_F(ZavodFilesTest, WhatTheLoadDerivesIsWhatEachMachineGivesAlone) {
  std::mt19937 gen(32);
  auto level = [&] { return std::to_string(static_cast<int>(gen() % 900) / 100.0); };
  auto values = [&](int points) {
    std::string v = "    v";
    for (int p = 0; p < points; ++p) v += std::string(p ? " /" : "") + " " + level() + " " + level() + " " + level();
    return v + "\n";
  };
  // Machines of three types in turn, so that no type follows itself.
  const struct {
    const char* Type;
    const char* Classes;
    int Points;
  } types[] = {{"001", "4455", 4}, {"010", "33", 2}, {"002", "5555", 4}};
  std::string d = "today 20250601\nplant Rated\nshop S\n";
  for (int m = 1; m <= 12; ++m) {
    const auto& t = types[m % 3];
    d += "machine " + std::string(m < 10 ? "00" : "0") + std::to_string(m) + " | type " + t.Type +
         " | group 100 | name M | classes " + t.Classes + " | elements E Motor; P Pump\n";
    for (int i = 0; i < 8; ++i) {
      const std::string day = std::to_string(20240101 + 100 * (i % 9) + static_cast<int>(gen() % 27));
      d += (i % 3 == 2 ? "  remont " + day + "\n" : "  zamer " + day + "\n" + values(t.Points));
    }
  }
  Generate(d.c_str());
  auto check = [&](const TZavod& z, bool old_data) {
    int rated = 0;
    for (TAgregat* a : z.GetAllAgregats()) {
      SCOPED_TRACE(a->GetKey());
      EXPECT_EQ(a->GetNss(), base_->FindNss(a->Record().TypeKey.Get()));
      ASSERT_NE(a->GetNss(), nullptr);
      EXPECT_EQ(a->PointCount(), a->GetNss()->PointCount());
      for (int i = 0; i < a->RemontCount(); ++i) {
        const TRemont* r = a->GetRemont(i);
        auto alone = TRemont::Create(&view_, r->Record(), a);
        alone->SetZamers(r->ZamerBefore(), r->ZamerAfter());
        EXPECT_EQ(r->GetQuality(), alone->GetQuality()) << r->GetDate();
        rated += r->ZamerBefore() && r->ZamerAfter();
      }
      if (old_data) continue;
      const std::string states = a->Record().States.Get();
      a->RecalcPointStates();
      EXPECT_EQ(a->Record().States.Get(), states);
    }
    EXPECT_GT(rated, 12);
  };
  check(*Load("Rated"), false);
  TIZavod old(dir_ / "Rated", &view_);
  old.Load();
  check(old, true);
}

// Every record goes to the machine its key names, keys of one, two and three
// characters apart, and to the first machine of a key in workshop order.
TEST_F(ZavodFilesTest, RecordsGoToTheMachineTheirKeyNames) {
  std::vector<std::string> keys = {"7", "07", "007", "70", "A", "a"};
  for (int k = 100; k < 160; ++k) keys.push_back(std::to_string(k));
  std::string d = "today 20250601\nplant Keys\n";
  auto machine = [&](const std::string& key, int zamers) {
    d += "machine " + key + " | type 010 | group 100 | name M" + key + " | classes 33 | elements E Motor\n";
    for (int i = 0; i < zamers; ++i)
      d += "  zamer 2024" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "10\n    v 1 1 1\n";
  };
  d += "shop A\n";
  for (std::size_t i = 0; i < keys.size(); ++i) machine(keys[i], 1 + static_cast<int>(i % 5));
  d += "shop B\n";
  machine("101", 0);  // a second machine of a key
  d += "  zamer 20241120\n    v 1 1 1\n";
  Generate(d.c_str());
  auto z = Load("Keys");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const TAgregat* a = z->FindAgregat(keys[i]);
    ASSERT_NE(a, nullptr) << keys[i];
    EXPECT_EQ(a->ZamerCount(), 1 + static_cast<int>(i % 5) + (keys[i] == "101")) << keys[i];
  }
  const TZeh* b = z->FindZeh("B");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->AgregatCount(), 1);
  EXPECT_EQ(b->GetAgregat(0)->ZamerCount(), 0);
  EXPECT_TRUE(z->Carried().Current.empty());
}

TEST_F(ZavodFilesTest, ThePlantOfAnotherInstallationIsNeverWritten) {
  const char* description = R"(
today 20250601
plant Other
shop S
machine 001 | type 010 | group 100 | name M | classes 33 | elements E Motor
  zamer 20240101
    v 1 1 1
  remont 20240301
  zamer 20240301
    v 1 1 1
  remont 20240501
)";
  const tarnel::test::TTempDir elsewhere("tarnel_other");
  const Files files = Generate(description, "A202", elsewhere);
  TIZavod old(elsewhere / "Other", &view_);
  old.Load();
  EXPECT_EQ(old.GetName(), "Other");
  EXPECT_FALSE(old.Modified());
  const TAgregat* a = old.FindAgregat("001");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetRemont(1)->ZamerBefore(),
            nullptr);  // the measurement on the earlier repair's date is not a candidate
  old.SetModified();
  EXPECT_TRUE(old.Save());
  EXPECT_TRUE(old.DeleteFiles());
  EXPECT_EQ(ReadDir(elsewhere / "Other"), files);

  // The same plant in the base takes that measurement as the one before.
  Generate(description, "A202");
  EXPECT_EQ(Load("Other")->FindAgregat("001")->GetRemont(1)->ZamerBefore()->GetDate(), "20240301");
  base_->LoadZavods();
  EXPECT_FALSE(IsOutsideBase(dir_ / "Other"));
  EXPECT_TRUE(IsOutsideBase(elsewhere / "Other"));
}

// A name longer than its field would be cut in every report ("Электродвигател"):
// the description is refused instead.
TEST(PlantGen, NamesLongerThanTheirFieldsAreRefused) {
  const std::string head = "plant P\nshop S\nmachine 001 | type 001 | group 100 | ";
  struct Case {
    const char* Fields;
    bool Fits;
  } cases[] = {
      {"name Насос питательный 1 | elements E Двигатель", true},     // 19 characters
      {"name Насос питательный 12 | elements E Двигатель", false},   // 20
      {"name Насос | elements E Двигатель АИР-9; P Насос", true},    // 15
      {"name Насос | elements E Электродвигатель; P Насос", false},  // 16
  };
  for (const Case& c : cases) {
    const std::string text = head + c.Fields + "\n";
    if (c.Fits)
      EXPECT_NO_THROW(plantgen::ParseDescription(text)) << c.Fields;
    else
      EXPECT_THROW(plantgen::ParseDescription(text), plantgen::TPlantGenError) << c.Fields;
  }
}

TEST_F(ZavodFilesTest, TheSampleBaseIsWhatItsDescriptionGives) {
  const fs::path sample = TARNEL_SAMPLE_BASE;
  const auto text = ReadWholeFile(sample / "sample_base.txt");
  ASSERT_TRUE(text);
  const plantgen::TBaseSpec desc = plantgen::ParseDescription(*text);
  ASSERT_GE(desc.Plants.size(), 2u);
  const fs::path out = dir_ / "regenerated";
  plantgen::WriteBase(desc, LanguageDir, out);
  std::size_t plants = 0;
  for (const auto& e : fs::directory_iterator(sample)) {
    if (!e.is_directory()) continue;
    ++plants;
    EXPECT_EQ(ReadDir(out / e.path().filename()), ReadDir(e.path())) << e.path().filename();
  }
  EXPECT_EQ(plants, desc.Plants.size());

  // The committed base loads whole, and a forced save writes it back unchanged.
  const fs::path data = dir_ / "data";
  fs::copy(sample, data, fs::copy_options::recursive);
  LanguageDir = std::string(TARNEL_REFTABLES_DIR) + "/russian";
  GlobalBase = nullptr;
  base_ = std::make_unique<TGlobalBase>(data.string(), &view_);
  GlobalBase = base_.get();
  base_->LoadZavods();
  ASSERT_EQ(base_->ZavodCount(), static_cast<int>(plants));
  EXPECT_TRUE(host_.shown.empty());
  for (int i = 0; i < base_->ZavodCount(); ++i) EXPECT_FALSE(base_->GetZavod(i)->Modified());
  ASSERT_TRUE(base_->SaveAll(true));
  for (const auto& e : fs::directory_iterator(sample)) {
    if (e.is_directory()) {
      EXPECT_EQ(ReadDir(data / e.path().filename()), ReadDir(e.path()));
    }
  }
}

// Every regular file under the data directory by its relative path, and every
// directory (as an entry without contents), so that a state can be compared and put back.
using Tree = std::map<std::string, std::optional<std::string>>;
Tree ReadTree(const fs::path& root) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink())
      t[rel] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      t[rel] = std::nullopt;
    else if (!e.is_regular_file())
      t[rel] = "special";
    else if (e.file_size() > (1 << 20))
      t[rel] = "size " + std::to_string(e.file_size());
    else
      t[rel] = *ReadWholeFile(e.path());
  }
  return t;
}
void WriteTree(const fs::path& root, const Tree& t) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const auto& [rel, data] : t) {
    if (data)
      WriteFile(root / rel, *data);
    else
      fs::create_directories(root / rel);
  }
}

// The directory of one name holds the plant's files, exactly.
Files PlantFilesIn(const fs::path& dir) {
  Files f;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return f;
  for (const std::string& name : PlantFileNames())
    if (auto data = ReadWholeFile(dir / name)) f[name] = *data;
  return f;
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

// A file system whose n-th operation of any kind fails, and only that one.
class TFailOnceOps : public TPlantFileOps {
 public:
  explicit TFailOnceOps(int fail_at) : fail_at_(fail_at) {}
  bool Failed() const { return ops_ > fail_at_; }
  bool ReplaceFile(const fs::path& p, std::string_view c) override { return Go() && TPlantFileOps::ReplaceFile(p, c); }
  bool WriteFile(const fs::path& p, const TFileContents& c) override { return Go() && TPlantFileOps::WriteFile(p, c); }
  bool RenameFile(const fs::path& f, const fs::path& t) override { return Go() && TPlantFileOps::RenameFile(f, t); }
  bool RemoveFile(const fs::path& p) override { return Go() && TPlantFileOps::RemoveFile(p); }
  bool SyncDir(const fs::path& d) override { return Go() && TPlantFileOps::SyncDir(d); }
  bool RenameDir(const fs::path& f, const fs::path& t) override { return Go() && TPlantFileOps::RenameDir(f, t); }
  bool MakeDir(const fs::path& d) override { return Go() && TPlantFileOps::MakeDir(d); }

 private:
  bool Go() { return ops_++ != fail_at_; }
  int fail_at_, ops_ = 0;
};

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

// A plant copied from Windows with its files' names in other letter cases loads from
// them, and is saved back under them.
TEST_F(ZavodFilesTest, APlantWhoseFileNamesDifferInCaseLoadsAndSavesUnderThem) {
  const Files files = Generate(kWorks);
  const TZavodFileImages plain = [&] {
    auto z = Load("Works");
    return z->FileImages();
  }();
  const fs::path plant = dir_ / "Works";
  const std::map<std::string, std::string> cased = {
      {"p01.tpf", "P01.TPF"}, {"vb.tpf", "Vb.Tpf"}, {"arch_vb.tpf", "ARCH_VB.tpf"}, {"empshops.dat", "EmpShops.DAT"}};
  for (const auto& [name, other] : cased) fs::rename(plant / name, plant / other);
  const Tree before = ReadTree(dir_);
  base_->LoadZavods();
  ASSERT_EQ(base_->ZavodCount(), 1);
  const TZavod& z = *base_->GetZavod(0);
  EXPECT_EQ(z.GetAllAgregats().size(), 3u);
  EXPECT_NE(z.FindZeh("Empty"), nullptr);
  const TZavodFileImages got = z.FileImages();
  EXPECT_TRUE(got.Machines == plain.Machines && got.Current == plain.Current && got.Archive == plain.Archive &&
              got.Repairs == plain.Repairs && got.EmptyShops == plain.EmptyShops);
  ASSERT_TRUE(base_->SaveAll(true));
  EXPECT_EQ(ReadTree(dir_), before);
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
  ProgramHosts().Ui = &host;
  SetPlantFileOps(&locked);
  base_->LoadZavods();
  SetPlantFileOps(nullptr);
  ProgramHosts().Ui = &host_;
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].Text, "cannot read \"Works\"?");
  ASSERT_EQ(base_->ZavodCount(), 1);
  EXPECT_EQ(base_->GetZavod(0)->GetAllAgregats().size(), 3u);
  EXPECT_TRUE(base_->PassedOverZavods().empty());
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
