// The load of damaged record files: what it names, what it keeps and what a save
// writes back after it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/text/codepage.h"
#include "tests/plantdb/zavod_files_support.h"

namespace tarnel::test {
namespace {
namespace fs = std::filesystem;

const char* const kPlant = R"(
today 20250601
plant Works
shop Pumps
machine 001 | type 001 | group 100 | name Pump P-1 | index P-1 | classes 4455 | kinds KKSS | elements E Motor; P Pump
  zamer 20240115
    v 1.2 1.0 0.6 / 1.4 1.1 0.7 / 2.0 1.8 1.1 / 2.2 1.9 1.2
  remont 20240820 | service RMC
  zamer 20240903
    v 1.1 0.9 0.5 / 1.2 1.0 0.6 / 1.6 1.4 0.9 / 1.8 1.5 1.0
    f 0.5 0.4 0.3 / 0.5 0.4 0.3 / 0.6 0.5 0.3 / 0.7 0.5 0.4
machine 002 | type 002 | group 100 | name Pump P-2 | index P-2 | classes 5555 | kinds KKKK | elements E Motor; P Pump
  zamer 20240301
    v 2.1 1.8 1.0 / 2.3 2.0 1.1 / 2.8 2.4 1.5 / 3.0 2.6 1.6
)";

// The plant-file fixture over one small plant written at the start.
class ZavodDamagedRecordsTest : public ZavodFilesTest {
 protected:
  void SetUp() override {
    ZavodFilesTest::SetUp();
    const plantgen::TBaseSpec desc = plantgen::ParseDescription(kPlant);
    plantgen::WritePlant(desc.Plants[0], desc.Today, dir_);
  }
  void TearDown() override {
    SetLoadRunRecords(0);
    ZavodFilesTest::TearDown();
  }
  fs::path File(const char* name) const { return dir_ / "Works" / name; }
  std::unique_ptr<TZavod> Load() {
    auto z = std::make_unique<TZavod>("Works", &view_);
    EXPECT_TRUE(z->Load());
    return z;
  }
  static int Children(const TZavod& z) {
    int n = 0;
    for (TAgregat* a : z.GetAllAgregats()) n += a->ItemCount();
    return n;
  }
};

// A record file zeroed or blanked after its signature (a disk or copy fault) holds
// records with no key and no date: each is named as dropped, in words of their own, and
// the next save writes the file without them, while the records that are whole load as
// before.
TEST_F(ZavodDamagedRecordsTest, BlankRecordsOfEachFileAreNamedAsDropped) {
  const std::map<std::string, std::string> whole = {{"p01.tpf", *ReadWholeFile(File("p01.tpf"))},
                                                    {"vb.tpf", *ReadWholeFile(File("vb.tpf"))},
                                                    {"arch_vb.tpf", *ReadWholeFile(File("arch_vb.tpf"))},
                                                    {"remont.tpf", *ReadWholeFile(File("remont.tpf"))}};
  struct Case {
    const char* file;
    std::size_t record;
    int zeroed;
    char fill = '\0';
  };
  for (const Case& c : {Case{"vb.tpf", sizeof(TZamerRec), 5}, Case{"arch_vb.tpf", sizeof(TZamerRec), 3},
                        Case{"remont.tpf", sizeof(TRemontRec), 2}, Case{"p01.tpf", sizeof(TMachineRec), 1},
                        Case{"p01.tpf", sizeof(TMachineRec), 3, ' '}, Case{"vb.tpf", sizeof(TZamerRec), 2, ' '}}) {
    SCOPED_TRACE(std::string(c.file) + (c.fill == ' ' ? " blanks" : " zeros"));
    for (const auto& [name, bytes] : whole) WriteFile(File(name.c_str()), bytes);
    const int before = Children(*Load());
    // The whole records kept, the damage appended; one file in another place of the
    // sizes: in its middle.
    std::string damaged = whole.at(c.file);
    const std::string zeros(c.record * static_cast<std::size_t>(c.zeroed), c.fill);
    if (c.zeroed == 3 && damaged.size() > 4)
      damaged.insert(4, zeros);
    else
      damaged += zeros;
    WriteFile(File(c.file), damaged);
    host_.shown.clear();
    auto z = Load();
    EXPECT_EQ(z->GetAllAgregats().size(), 2u);
    EXPECT_EQ(Children(*z), before);
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text, "blank " + std::to_string(c.zeroed) + " in Works dropped.");
    EXPECT_EQ(host_.shown[0].HelpContext, 35);
    EXPECT_TRUE(z->Carried().Empty());
    EXPECT_TRUE(z->Modified());
    ASSERT_TRUE(z->Save());
    EXPECT_EQ(*ReadWholeFile(File(c.file)), whole.at(c.file));
    host_.shown.clear();
    EXPECT_EQ(Children(*Load()), before);
    EXPECT_TRUE(host_.shown.empty());
  }
}

// A record with a key or a date is no zeroed one: of an unknown machine it is carried
// silently through load and save as before.
TEST_F(ZavodDamagedRecordsTest, ARecordWithAKeyOrADateIsCarriedSilently) {
  const std::string whole = *ReadWholeFile(File("vb.tpf"));
  for (const bool keyed : {true, false}) {
    std::string rec(sizeof(TZamerRec), '\0');
    if (keyed) {
      rec[1] = 3;
      rec.replace(2, 3, "777");
    } else {
      rec[5] = 8;
      rec.replace(6, 8, "20240101");
    }
    WriteFile(File("vb.tpf"), whole + rec);
    host_.shown.clear();
    auto z = Load();
    EXPECT_TRUE(host_.shown.empty()) << keyed;
    ASSERT_EQ(z->Carried().Current.size(), 1u) << keyed;
    EXPECT_FALSE(z->Modified());
    z->SetModified();
    ASSERT_TRUE(z->Save());
    EXPECT_EQ(*ReadWholeFile(File("vb.tpf")), whole + rec) << keyed;
  }
}

// Measurements of two machines, each with one, two and three sections, current and
// archived.
const char* const kSections = R"(
today 20250601
plant Runs
shop Pumps
machine 001 | type 001 | group 100 | name Pump P-1 | classes 4455 | kinds KKSS | elements E Motor; P Pump
  zamer 20240110
    v 1.2 1.0 0.6 / 1.4 1.1 0.7
  zamer 20240201
    v 1.3 1.0 0.6 / 1.4 1.1 0.7
    f 0.5 0.4 0.3
  remont 20240301 | service RMC
  zamer 20240401
    v 1.1 0.9 0.5 / 1.2 1.0 0.6
  zamer 20240501
    v 1.4 1.1 0.7 / 1.6 1.3 0.8
    f 0.6 0.5 0.3
    e 4 5 6
  zamer 20240601
    v 1.5 1.2 0.8 / 1.7 1.4 0.9
    f 0.7 0.5 0.4
machine 002 | type 002 | group 100 | name Pump P-2 | classes 5555 | kinds KKKK | elements E Motor; P Pump
  zamer 20240115
    v 2.1 1.8 1.0
  zamer 20240215
    v 2.3 2.0 1.1
    e 1 2 3
)";

// The measurements of a measurement file, each its one to three records.
std::vector<std::string> Measurements(const std::string& file, std::size_t size) {
  std::vector<std::string> groups;
  for (std::size_t at = 4; at + size <= file.size();) {
    const char marker = file[at + 15];
    const std::size_t n =
        1 + (marker == kMarkerSecond || marker == kMarkerBoth) + (marker == kMarkerThird || marker == kMarkerBoth);
    groups.push_back(file.substr(at, n * size));
    at += n * size;
  }
  return groups;
}

// Runs of records of blanks ('b') or of zeros ('0') put before the measurement of an
// index (the count of measurements: after the last) of a damaged file. Each blank
// record is one record and is dropped alone; every other record is kept, so that the
// next save writes what it writes after the undamaged file's load, byte for byte.
TEST_F(ZavodDamagedRecordsTest, BlankRecordsAreDroppedAloneAndEveryMeasurementStays) {
  struct Run {
    std::size_t before;
    const char* records;
  };
  struct Case {
    const char* file;
    const char* version;
    std::vector<Run> runs;
  };
  // vb.tpf holds 1, 3, 2 records of machine 001, then 1 and 2 of machine 002;
  // arch_vb.tpf 1 and 2 of machine 001.
  const Case cases[] = {
      {"vb.tpf", "A222", {{0, "bb"}}},            // before two measurements of one machine
      {"vb.tpf", "A222", {{1, "b"}}},             // before one of three sections
      {"vb.tpf", "A222", {{2, "0b"}, {4, "b"}}},  // before ones of two sections
      {"vb.tpf", "A222", {{3, "b0"}}},            // between two machines
      {"vb.tpf", "A222", {{5, "bbb"}}},           // after every measurement
      {"vb.tpf", "A222", {{0, "0"}, {1, "b0b"}, {4, "bb"}, {5, "0b"}}},
      {"arch_vb.tpf", "A222", {{0, "b"}, {1, "bb"}, {2, "b"}}},
      {"arch_vb.tpf", "A222", {{1, "0b0"}}},
      {"vb.tpf", "A202", {{0, "bb"}, {2, "b"}, {5, "0"}}},
      {"arch_vb.tpf", "A202", {{1, "b"}}},
  };
  const fs::path plant = dir_ / "Runs";
  // What a save writes after the undamaged plant's load: an old version upgraded, the
  // current one as it was.
  std::map<std::string, Files> undamaged, saved_undamaged;
  for (const char* version : {"A222", "A202"}) {
    undamaged[version] = Generate(kSections, version);
    auto z = ZavodFilesTest::Load("Runs");
    z->SetModified();
    ASSERT_TRUE(z->Save());
    saved_undamaged[version] = ReadDir(plant);
  }
  ASSERT_TRUE(saved_undamaged.at("A222") == undamaged.at("A222"));
  for (const Case& c : cases) {
    const std::size_t size = TpfRecSize(c.version, TTpfKind::Measurements);
    const std::vector<std::string> groups = Measurements(undamaged.at(c.version).at(c.file), size);
    ASSERT_EQ(groups.size(), std::string(c.file) == "vb.tpf" ? 5u : 2u);
    std::string damaged = undamaged.at(c.version).at(c.file).substr(0, 4);
    std::size_t blanks = 0;
    for (std::size_t g = 0; g <= groups.size(); ++g) {
      for (const Run& r : c.runs)
        if (r.before == g)
          for (const char* k = r.records; *k; ++k, ++blanks) damaged += std::string(size, *k == 'b' ? ' ' : '\0');
      if (g < groups.size()) damaged += groups[g];
    }
    // The current layout is read in runs of records: blanks at their ends too.
    const bool in_runs = std::string(c.version) == kCurrentSignature;
    for (const std::size_t run_records : in_runs ? std::vector<std::size_t>{0, 1, 2, 3} : std::vector<std::size_t>{0}) {
      SCOPED_TRACE(std::string(c.file) + " " + c.version + ", runs of " + std::to_string(run_records));
      SetLoadRunRecords(run_records);
      for (const auto& [name, bytes] : undamaged.at(c.version)) WriteFile(plant / name, bytes);
      WriteFile(plant / c.file, damaged);
      host_.shown.clear();
      auto z = ZavodFilesTest::Load("Runs");
      EXPECT_EQ(ZamerCount(*z), 7);
      EXPECT_TRUE(z->Carried().Empty());
      ASSERT_EQ(host_.shown.size(), 1u);
      EXPECT_NE(host_.shown[0].Text.find(std::to_string(blanks)), std::string::npos) << host_.shown[0].Text;
      z->SetModified();
      ASSERT_TRUE(z->Save());
      const Files saved = ReadDir(plant), &expected = saved_undamaged.at(c.version);
      for (const auto& [name, bytes] : expected) EXPECT_TRUE(saved.count(name) && saved.at(name) == bytes) << name;
      EXPECT_EQ(saved.size(), expected.size());
    }
  }
}

// The sample base's ТЭЦ-2 as faults leave it. vb.tpf's records 3 and 4 are ТГ-1's
// measurement of 20.05.2025 and its foundation section; arch_vb.tpf's records 0 to 3
// are «003»'s measurements of 05.06.2024 and 20.09.2024, each with its foundation
// section. A section whose marker or start a fault changed is still read as that
// measurement's; a measurement whose head is gone is set aside and named, its section
// with it, and never shown with another's section; a record of blanks with a stray byte
// in its key, whose marker place says a section follows, takes no measurement. What a
// save writes then loads and saves the same.
TEST_F(ZavodDamagedRecordsTest, TheSampleBasesDamagedMeasurementsShowNoOtherValues) {
  fs::copy(fs::path(TARNEL_SAMPLE_BASE) / "ТЭЦ-2", dir_ / "ТЭЦ-2");
  const fs::path plant = dir_ / "ТЭЦ-2";
  const Files files = ReadDir(plant);
  const std::string name = Utf8ToCp1251("ТЭЦ-2");
  const auto sound = MeasurementsByMachine(*ZavodFilesTest::Load(name));
  constexpr std::size_t kRec = sizeof(TZamerRec);
  const auto at = [](std::size_t record, std::size_t byte) { return 4 + record * kRec + byte; };
  ASSERT_EQ(files.at("vb.tpf").substr(at(4, 1), 15), "\003001\01020250520\001F");
  ASSERT_EQ(files.at("arch_vb.tpf").substr(at(2, 1), 15), "\003003\01020240920\001 ");
  std::string near_blank(kRec, ' ');
  near_blank[3] = 'x';
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::string&)> damage;
    std::vector<std::pair<std::string, std::string>> lost;  // key, date
    int named = 0;
    int whole = -1;  // the head of a measurement of two records read whole, as damaged
  };
  const auto marker = [&](char len, char m) {
    return [=](std::string& f) {
      f[at(4, 14)] = len;
      f[at(4, 15)] = m;
    };
  };
  const auto zeroed = [&](std::size_t record, std::size_t bytes) {
    return [=](std::string& f) { std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(at(record, 0)), bytes, '\0'); };
  };
  const Case cases[] = {
      {"section marker N", "vb.tpf", marker(1, 'N'), {}, 0, 3},
      {"section marker X", "vb.tpf", marker(1, 'X'), {}, 0, 3},
      {"section marker f", "vb.tpf", marker(1, 'f'), {}, 0, 3},
      {"section marker E", "vb.tpf", marker(1, 'E'), {}, 0, 3},
      {"section marker blank", "vb.tpf", marker(1, ' '), {}, 0, 3},
      {"section marker !", "vb.tpf", marker(1, '!'), {}, 0, 3},
      {"section marker quote", "vb.tpf", marker(1, '"'), {}, 0, 3},
      {"section marker length 0", "vb.tpf", marker(0, 'F'), {}, 0, 3},
      {"section marker NULs", "vb.tpf", marker(0, '\0'), {}, 0, 3},
      {"section start zeroed", "vb.tpf", zeroed(4, 16), {}, 0, 3},
      {"head zeroed", "vb.tpf", zeroed(3, 16), {{"001", "20250520"}}, 2},
      {"near-blank record first", "vb.tpf", [&](std::string& f) { f.insert(4, near_blank); }, {}, 1},
      {"a section and the next head zeroed",
       "arch_vb.tpf",
       [&](std::string& f) {
         zeroed(1, 16)(f);
         zeroed(2, 16)(f);
       },
       {{"003", "20240920"}},
       2,
       0},
      {"two measurements' records crossed",
       "arch_vb.tpf",
       [&](std::string& f) {
         const std::string a_section = f.substr(at(1, 0), kRec);
         f.replace(at(1, 0), kRec, f.substr(at(2, 0), kRec));
         f.replace(at(2, 0), kRec, a_section);
       },
       {{"003", "20240605"}, {"003", "20240920"}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [file, bytes] : files) WriteFile(plant / file, bytes);
    std::string damaged = files.at(c.file);
    c.damage(damaged);
    WriteFile(plant / c.file, damaged);
    auto want = sound;
    for (const auto& [key, date] : c.lost)
      std::erase_if(want.at(key), [&](const std::string& m) { return m.substr(0, 8) == date; });
    if (c.whole >= 0) {
      const std::string read = damaged.substr(at(static_cast<std::size_t>(c.whole), 0), 2 * kRec);
      for (std::string& m : want.at(read.substr(2, 3)))
        if (m.substr(0, 8) == read.substr(6, 8)) m = read.substr(6, 8) + read;
    }
    const std::string words =
        c.named ? "aside " + std::string(c.file) + " (" + std::to_string(c.named) + ") in " + name + ": carried." : "";
    Files saved;
    for (const int load : {1, 2}) {
      host_.shown.clear();
      auto z = ZavodFilesTest::Load(name);
      EXPECT_TRUE(MeasurementsByMachine(*z) == want) << load;
      EXPECT_EQ(host_.shown.size() == 1 ? host_.shown[0].Text : "", words) << load;
      z->SetModified();
      ASSERT_TRUE(z->Save());
      const Files written = ReadDir(plant);
      EXPECT_TRUE(load == 1 || written == saved);
      saved = written;
    }
  }
}

// A blank machine record in p01.tpf, of zeros or of blanks, in every version: blank as
// read, before the upgrade of an older layout writes the widened workshop name's length
// into it, so named with the blank records and not written back by the next save.
TEST_F(ZavodDamagedRecordsTest, ABlankMachineRecordIsNamedAndDroppedInEveryVersion) {
  for (const char* version : {"A101", "A201", "A202", "A222"}) {
    const Files files = Generate(kPlant, version);
    auto sound = Load();
    sound->SetModified();
    ASSERT_TRUE(sound->Save());
    const std::string saved = *ReadWholeFile(File("p01.tpf"));
    for (const char fill : {'\0', ' '}) {
      SCOPED_TRACE(std::string(version) + (fill == ' ' ? " blanks" : " zeros"));
      for (const auto& [name, bytes] : files) WriteFile(File(name.c_str()), bytes);
      WriteFile(File("p01.tpf"), files.at("p01.tpf") + std::string(TpfRecSize(version, TTpfKind::Machines), fill));
      host_.shown.clear();
      auto z = Load();
      EXPECT_EQ(z->GetAllAgregats().size(), 2u);
      ASSERT_EQ(host_.shown.size(), 1u);
      EXPECT_EQ(host_.shown[0].Text, "blank 1 in Works dropped.");
      EXPECT_TRUE(z->Carried().Empty());
      EXPECT_TRUE(z->Modified());
      ASSERT_TRUE(z->Save());
      EXPECT_TRUE(*ReadWholeFile(File("p01.tpf")) == saved);
      host_.shown.clear();
      Load();
      EXPECT_TRUE(host_.shown.empty());
    }
  }
}

// A file cut short inside a record (a copy or a disk that stopped): the records before
// the cut load, the piece after the last whole one is named once, in words of its own,
// and every byte of it is written back at its end by the next save, so that the file
// loses nothing more than the cut took. A head whose sections the cut took is set aside
// as one whose sections do not follow it.
TEST_F(ZavodDamagedRecordsTest, AFileCutInsideARecordIsNamedAndItsPieceKept) {
  const std::map<std::string, std::string> whole = {{"p01.tpf", *ReadWholeFile(File("p01.tpf"))},
                                                    {"vb.tpf", *ReadWholeFile(File("vb.tpf"))},
                                                    {"arch_vb.tpf", *ReadWholeFile(File("arch_vb.tpf"))},
                                                    {"remont.tpf", *ReadWholeFile(File("remont.tpf"))}};
  constexpr std::size_t kMachine = sizeof(TMachineRec), kZamer = sizeof(TZamerRec), kRepair = sizeof(TRemontRec);
  struct Case {
    const char* file;
    std::size_t cut_at;  // the bytes left
    std::size_t machines, children;
    const char* aside = "";
    bool cut_inside = true;  // inside a record, not at its end
  };
  // vb.tpf holds a measurement of two sections of machine 001, then one of machine 002.
  const Case cases[] = {
      {"p01.tpf", 4 + kMachine + 100, 1, 3},                    // in the second machine record
      {"p01.tpf", 4 + 10, 0, 0},                                // in the first
      {"vb.tpf", 4 + kZamer + 100, 2, 2, "aside vb.tpf (1)"},   // in the second section
      {"vb.tpf", 4 + kZamer, 2, 2, "aside vb.tpf (1)", false},  // after a main section that announces one
      {"vb.tpf", 4 + 3 * kZamer - 1, 2, 3},                     // one byte short
      {"arch_vb.tpf", 4 + 200, 2, 3},                           // in its only record
      {"remont.tpf", 4 + kRepair / 2, 2, 3},                    // in its only record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(c.cut_at));
    for (const auto& [name, bytes] : whole) WriteFile(File(name.c_str()), bytes);
    const std::string cut = whole.at(c.file).substr(0, c.cut_at);
    WriteFile(File(c.file), cut);
    host_.shown.clear();
    auto z = Load();
    EXPECT_EQ(z->GetAllAgregats().size(), c.machines);
    EXPECT_EQ(Children(*z), c.children);
    ASSERT_EQ(host_.shown.size(), 1u);
    std::string words = *c.aside ? std::string(c.aside) + " in Works: carried." : "";
    if (c.cut_inside) words += (words.empty() ? "" : "\n") + std::string("cut ") + c.file + " in Works: kept.";
    EXPECT_EQ(host_.shown[0].Text, words);
    EXPECT_EQ(host_.shown[0].HelpContext, 35);
    EXPECT_FALSE(z->Modified());
    z->SetModified();
    ASSERT_TRUE(z->Save());
    EXPECT_TRUE(*ReadWholeFile(File(c.file)) == cut);
    // The records of the machines the cut took are carried; a cut measurement or repair
    // changes only the passport data and repair ratings derived from it.
    if (std::string(c.file) == "p01.tpf") {
      for (const auto& [name, bytes] : whole)
        EXPECT_TRUE(name == c.file || *ReadWholeFile(File(name.c_str())) == bytes);
    }
  }
}

// A cut file of an older version: its whole records are upgraded as the save writes
// them, the piece after them is kept as it stands.
TEST_F(ZavodDamagedRecordsTest, ACutFileOfAnOlderVersionKeepsItsPieceBehindTheUpgradedRecords) {
  const Files old = Generate(kPlant, "A202");
  const std::size_t rec = TpfRecSize("A202", TTpfKind::Measurements);
  // In the second section of the first measurement.
  const std::string cut = old.at("vb.tpf").substr(0, 4 + rec + 50);
  WriteFile(File("vb.tpf"), cut);
  host_.shown.clear();
  auto z = Load();
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "aside vb.tpf (1) in Works: carried.\ncut vb.tpf in Works: kept.");
  ASSERT_TRUE(z->Save());
  const std::string saved = *ReadWholeFile(File("vb.tpf"));
  ASSERT_EQ(saved.size(), 4 + sizeof(TZamerRec) + 50);
  EXPECT_EQ(saved.substr(0, 4), kCurrentSignature);
  EXPECT_EQ(saved.substr(4, rec), cut.substr(4, rec));
  EXPECT_EQ(saved.substr(4 + rec, sizeof(TZamerRec) - rec), std::string(sizeof(TZamerRec) - rec, '\0'));
  EXPECT_EQ(saved.substr(4 + sizeof(TZamerRec)), cut.substr(4 + rec));
}

}  // namespace
}  // namespace tarnel::test
