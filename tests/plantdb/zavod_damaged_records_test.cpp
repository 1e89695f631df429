// The load of damaged record files: what it names, what it keeps and what a save
// writes back after it.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

// A record file zeroed after its signature (a disk or copy fault) holds records with no
// key and no date: each is named as dropped, as the machine file's are, and the next
// save writes the file without them, while the records that are whole load as before.
TEST_F(ZavodDamagedRecordsTest, ZeroedRecordsOfEachChildFileAreNamedAsDropped) {
  const std::map<std::string, std::string> whole = {{"vb.tpf", *ReadWholeFile(File("vb.tpf"))},
                                                    {"arch_vb.tpf", *ReadWholeFile(File("arch_vb.tpf"))},
                                                    {"remont.tpf", *ReadWholeFile(File("remont.tpf"))}};
  struct Case {
    const char* file;
    std::size_t record;
    int zeroed;
  };
  for (const Case& c : {Case{"vb.tpf", sizeof(TZamerRec), 5}, Case{"arch_vb.tpf", sizeof(TZamerRec), 3},
                        Case{"remont.tpf", sizeof(TRemontRec), 2}}) {
    SCOPED_TRACE(c.file);
    for (const auto& [name, bytes] : whole) WriteFile(File(name.c_str()), bytes);
    const int before = Children(*Load());
    // The whole records kept, the damage appended; one file in another place of the
    // sizes: in its middle.
    std::string damaged = whole.at(c.file);
    const std::string zeros(c.record * static_cast<std::size_t>(c.zeroed), '\0');
    if (c.zeroed == 3 && damaged.size() > 4)
      damaged.insert(4, zeros);
    else
      damaged += zeros;
    WriteFile(File(c.file), damaged);
    host_.shown.clear();
    auto z = Load();
    EXPECT_EQ(Children(*z), before);
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text, "dropped " + std::to_string(c.zeroed) + " in Works.");
    EXPECT_EQ(host_.shown[0].HelpContext, 35);
    EXPECT_TRUE(z->Carried().Current.empty() && z->Carried().Archive.empty() && z->Carried().Repairs.empty());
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

}  // namespace
}  // namespace tarnel::test
