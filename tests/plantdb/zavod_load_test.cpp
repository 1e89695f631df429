#include "tests/plantdb/zavod_files_support.h"

namespace tarnel::test {
namespace {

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
        for (std::size_t k = 0; k < sections(at); ++k) vb.replace(at + k * kRec + 2, 3, "999");
        break;
      case 2:
        if (vb.compare(at + 2, 3, vb, mains[i - 1] + 2, 3) == 0)
          for (std::size_t k = 0; k < sections(at); ++k) vb.replace(at + k * kRec + 6, 8, vb, mains[i - 1] + 6, 8);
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

// The deletion marks of the following sections do not count, in any version.
TEST_F(ZavodFilesTest, OnlyTheMainRecordsMarkDecidesInEveryVersion) {
  for (const char* version : {"A222", "A202", "A101"}) {
    SCOPED_TRACE(version);
    fs::remove_all(dir_ / "Works");
    Files files = Generate(kWorks, version);
    const std::size_t size = TpfRecSize(version, TTpfKind::Measurements);
    std::string& vb = files["vb.tpf"];
    ASSERT_EQ(vb.substr(4 + 6, 8), "20240903");
    ASSERT_EQ(vb[4 + 15], kMarkerBoth);
    for (const std::size_t section : {size, 2 * size}) vb[4 + section] = kDeletedMark;
    WriteFile(dir_ / "Works" / "vb.tpf", vb);
    auto z = Load("Works");
    EXPECT_EQ(ZamerCount(*z), 7);
    const TZamer* both = z->FindAgregat("001")->GetZamer(2);
    EXPECT_EQ(both->GetDate(), "20240903");
    EXPECT_TRUE(both->HasSection2() && both->HasSection3());
  }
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

}  // namespace
}  // namespace tarnel::test
