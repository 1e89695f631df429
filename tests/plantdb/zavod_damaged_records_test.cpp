// The load of damaged record files: what it names, what it keeps and what a save
// writes back after it.
#include <gtest/gtest.h>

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

// What a fault that overwrites part of a measurement file leaves among its sound
// measurements: a main record whose head (mark, key, date and marker, bytes 0..15) is
// zeroed, with the sections behind it, and records of blanks with one stray byte whose
// marker place says a section follows. In every version, before, between and after
// the measurements: each sound measurement loads with its own records, and none is
// taken by a damaged record or missing; the damaged records are named by file and
// carried behind the sound ones as they are (upgraded to the current layout), so that
// what a save writes holds every byte, and a second load and save change nothing.
TEST_F(ZavodDamagedRecordsTest, RecordsThatAreNoMeasurementAreCarriedAndTakeNoMeasurement) {
  const fs::path plant = dir_ / "Runs";
  const char* const markers[] = {" ", "!", "\""};  // the second, the third or both follow
  for (const char* version : {"A101", "A201", "A202", "A222"}) {
    const Files undamaged = Generate(kSections, version);
    const Files saved_undamaged = [&] {
      auto z = ZavodFilesTest::Load("Runs");
      z->SetModified();
      EXPECT_TRUE(z->Save());
      return ReadDir(plant);
    }();
    for (const std::string file : {"vb.tpf", "arch_vb.tpf"}) {
      const bool current = file == "vb.tpf";
      const TTpfKind kind = current ? TTpfKind::Measurements : TTpfKind::Archive;
      const std::size_t size = TpfRecSize(version, kind);
      const std::vector<std::string> groups = Measurements(undamaged.at(file), size);
      const std::vector<std::string> saved = Measurements(saved_undamaged.at(file), sizeof(TZamerRec));
      ASSERT_EQ(groups.size(), saved.size());
      const auto upgraded = [&](std::string rec) {
        UpgradeTpfRecord(kind, version, rec);
        return rec;
      };
      // Near-blank record j has its stray byte at j % size and marker j / size: a few of
      // them before each measurement and after the last, one measurement's head zeroed
      // too, file after file until every offset has had every marker.
      constexpr std::size_t kPerPlace = 6;
      const std::size_t places = groups.size() + 1, per_file = kPerPlace * places, near_blanks = 3 * size;
      for (std::size_t first = 0, row = 0; first < near_blanks; first += per_file, ++row) {
        const std::size_t zeroed = row % groups.size();
        std::string damaged = undamaged.at(file).substr(0, 4), sound = kCurrentSignature, aside, cut;
        int named = 0;
        for (std::size_t place = 0, j = first; place < places; ++place) {
          for (std::size_t k = 0; k < kPerPlace && j < near_blanks; ++k, ++j) {
            std::string rec(size, ' ');
            rec.replace(14, 2, std::string(" ") + markers[j / size]);
            const std::size_t stray = j % size;
            rec[stray] = 'x';
            damaged += rec;
            // One with a key or a date waits for the sections it announces: as the
            // file's last record, the file is cut short after it.
            const bool head = (stray >= 2 && stray <= 4) || (stray >= 6 && stray <= 13);
            const bool last = place + 1 == places && (k + 1 == kPerPlace || j + 1 == near_blanks);
            if (head && last) {
              cut = upgraded(rec);
            } else {
              aside += upgraded(rec);
              ++named;
            }
          }
          if (place == groups.size()) break;
          if (place != zeroed) {
            damaged += groups[place];
            sound += saved[place];
            continue;
          }
          std::string group = groups[place];
          std::fill_n(group.begin(), 16, '\0');
          damaged += group;
          for (std::size_t at = 0; at < group.size(); at += size, ++named) aside += upgraded(group.substr(at, size));
        }
        const std::size_t run_records = std::string(version) == kCurrentSignature ? row % 4 : 0;
        SCOPED_TRACE(std::string(version) + " " + file + " from near-blank " + std::to_string(first) +
                     ", measurement " + std::to_string(zeroed) + " zeroed, runs of " + std::to_string(run_records));
        SetLoadRunRecords(run_records);
        for (const auto& [name, bytes] : undamaged) WriteFile(plant / name, bytes);
        WriteFile(plant / file, damaged);
        std::string words = "aside " + file + " (" + std::to_string(named) + ") in Runs: carried.";
        if (!cut.empty()) words += "\ncut " + file + " in Runs: kept.";
        TZavodFileImages images;
        for (const int load : {1, 2}) {
          host_.shown.clear();
          auto z = ZavodFilesTest::Load("Runs");
          EXPECT_EQ(ZamerCount(*z), 6) << load;
          ASSERT_EQ(host_.shown.size(), 1u) << load;
          EXPECT_EQ(host_.shown[0].Text, words) << load;
          // What a forced save writes; the second load reads it.
          const TZavodFileImages written = z->FileImages();
          const std::string& damaged_file = current ? written.Current : written.Archive;
          const std::string& other = current ? written.Archive : written.Current;
          EXPECT_TRUE(damaged_file == sound + aside + cut) << load;
          EXPECT_TRUE(other == saved_undamaged.at(current ? "arch_vb.tpf" : "vb.tpf")) << load;
          if (load == 2) {
            EXPECT_TRUE(written.Machines == images.Machines && written.Current == images.Current &&
                        written.Archive == images.Archive && written.Repairs == images.Repairs);
          } else if (row == 0) {
            z->SetModified();
            ASSERT_TRUE(z->Save());
            EXPECT_TRUE(*ReadWholeFile(plant / file) == damaged_file);
          } else {
            WriteFile(plant / "vb.tpf", written.Current);
            WriteFile(plant / "arch_vb.tpf", written.Archive);
            WriteFile(plant / "p01.tpf", written.Machines);
            WriteFile(plant / "remont.tpf", written.Repairs);
          }
          images = written;
        }
      }
    }
  }
}

// Each machine's measurements, by key: date and the bytes of its sections.
std::map<std::string, std::vector<std::string>> MeasurementsByMachine(const TZavod& z) {
  std::map<std::string, std::vector<std::string>> by_key;
  for (TAgregat* a : z.GetAllAgregats())
    for (int i = 0; i < a->ZamerCount(); ++i) {
      const TZamer* m = a->GetZamer(i);
      std::string bytes = m->GetDate() + RecordToBytes(m->Section1());
      if (m->HasSection2()) bytes += RecordToBytes(m->Section2());
      if (m->HasSection3()) bytes += RecordToBytes(m->Section3());
      by_key[a->GetKey()].push_back(bytes);
    }
  return by_key;
}

// The sample base's ТЭЦ-2, as a fault leaves it: the head of ТГ-1's measurement of
// 20.05.2025 zeroed (its foundation section behind it must not stand in for it), or a
// record of blanks with a stray byte in its key, whose marker place says a section
// follows, before ВД-1's measurements (it must not take the first of them).
TEST_F(ZavodDamagedRecordsTest, TheSampleBasesDamagedMeasurementsShowNoOtherValues) {
  fs::copy(fs::path(TARNEL_SAMPLE_BASE) / "ТЭЦ-2", dir_ / "ТЭЦ-2");
  const fs::path vb = dir_ / "ТЭЦ-2" / "vb.tpf";
  const std::string whole = *ReadWholeFile(vb);
  const std::string name = Utf8ToCp1251("ТЭЦ-2");
  const auto sound = MeasurementsByMachine(*ZavodFilesTest::Load(name));
  ASSERT_EQ(sound.at("001").back().substr(0, 8), "20250520");
  constexpr std::size_t kRec = sizeof(TZamerRec);
  std::string zeroed = whole;
  std::fill_n(zeroed.begin() + 4 + 3 * kRec, 16, '\0');
  std::string near_blank(kRec, ' ');
  near_blank[3] = 'x';
  struct Case {
    const char* what;
    std::string file;
    int named;
    bool lost;  // ТГ-1's measurement of 20.05.2025
  };
  for (const Case& c : {Case{"zeroed head", zeroed, 2, true},
                        Case{"near-blank record", whole.substr(0, 4) + near_blank + whole.substr(4), 1, false}}) {
    SCOPED_TRACE(c.what);
    WriteFile(vb, c.file);
    host_.shown.clear();
    auto z = ZavodFilesTest::Load(name);
    auto want = sound;
    if (c.lost) want.at("001").pop_back();
    EXPECT_EQ(MeasurementsByMachine(*z), want);
    const std::string text = host_.shown.size() == 1 ? host_.shown[0].Text : "";
    EXPECT_EQ(text, "aside vb.tpf (" + std::to_string(c.named) + ") in " + name + ": carried.");
    z->SetModified();
    ASSERT_TRUE(z->Save());
    const std::string saved = *ReadWholeFile(vb);
    EXPECT_EQ(saved.size(), c.file.size());
    EXPECT_EQ(MeasurementsByMachine(*ZavodFilesTest::Load(name)), want);
  }
}

// A file cut short inside a record (a copy or a disk that stopped): the records before
// the cut load, the piece after the last whole one is named once, in words of its own,
// and every byte of it is written back at its end by the next save, so that the file
// loses nothing more than the cut took.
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
  };
  // vb.tpf holds a measurement of two sections of machine 001, then one of machine 002.
  const Case cases[] = {
      {"p01.tpf", 4 + kMachine + 100, 1, 3},  // in the second machine record
      {"p01.tpf", 4 + 10, 0, 0},              // in the first
      {"vb.tpf", 4 + kZamer + 100, 2, 2},     // in the second section
      {"vb.tpf", 4 + kZamer, 2, 2},           // after a main section that announces one
      {"vb.tpf", 4 + 3 * kZamer - 1, 2, 3},   // one byte short
      {"arch_vb.tpf", 4 + 200, 2, 3},         // in its only record
      {"remont.tpf", 4 + kRepair / 2, 2, 3},  // in its only record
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
    EXPECT_EQ(host_.shown[0].Text, "cut " + std::string(c.file) + " in Works: kept.");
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
  EXPECT_EQ(host_.shown[0].Text, "cut vb.tpf in Works: kept.");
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
