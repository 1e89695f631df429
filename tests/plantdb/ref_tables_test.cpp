/*
 * Tests the reference tables: how TNssArray cuts the count fields and lettered sections out of a
 * type record's scheme strings, how TRefTables loads, sorts and looks up its group, element and
 * type tables, and which files or records make it refuse a table or set a type aside. Further
 * tests follow an unusable type through a plant load and save, check the per-language tables found
 * under TARNEL_REFTABLES_DIR, and run the source checker CheckType and reader ReadSource from
 * tools/reftables. Tables are built in memory with MakeType, MakeGroup and RefTableBytes and
 * written into temp directories, except in the language tests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/temp_dir.h"
#include "tools/reftables/reftables_source.h"

namespace tarnel::test {
namespace {

// Root of the per-language table directories, taken from the TARNEL_REFTABLES_DIR macro.
const std::filesystem::path kTables = TARNEL_REFTABLES_DIR;

TEST(NssArray, AccessorsCutTheSchemeStrings) {
  // In scheme 0 the first two characters give 8 points, 'n' begins the norm digits "45502063456",
  // 'f' the point codes (one per point: "00000011") and 'r' the rule codes. In scheme 1 the first
  // character gives 3 elements, followed by the point map "11222233"; 'v' marks a shaft direction
  // and 'd' begins the element letters "ERM".
  const TNssRec rec =
      MakeType("007", "400", "08n45502063456f00000011r10331004", "3 11222233 v dERM z11m2233m33. a11222233.");
  const TNssArray t(rec);
  EXPECT_EQ(t.GetKey(), "007");
  EXPECT_EQ(t.GetGroup(), "400");
  EXPECT_EQ(t.PointCount(), 8);
  EXPECT_EQ(t.ElementCount(), 3);
  EXPECT_EQ(t.GetPointMap(), "11222233");
  EXPECT_EQ(t.GetSectionN(), "45502063456");
  EXPECT_EQ(t.GetPointCodes(), "00000011");
  EXPECT_EQ(t.GetElementCodes(), "ERM");
  EXPECT_TRUE(t.HasShaftDir());
  // A missing section letter reads from the first character; the end gives less.
  const TNssArray bare(MakeType("1", "1", "02", "0 11"));
  EXPECT_EQ(bare.GetPointCodes(), "02");
  EXPECT_EQ(bare.GetSectionN(), "02");
  EXPECT_EQ(bare.GetElementCodes(), "");
  EXPECT_FALSE(bare.HasShaftDir());
  // The section letter is the string's last character, so nothing follows it and the result is
  // empty however long a section is asked for.
  EXPECT_EQ(SchemeSection("ab", 'b', 5), "");
  const TNssArray broken(MakeType("2", "1", "x4", "y"));
  // An unreadable count ("x4", "y") makes the accessors throw TRefTableError instead of returning
  // a number.
  EXPECT_THROW(broken.PointCount(), TRefTableError);
  EXPECT_THROW(broken.ElementCount(), TRefTableError);
}

// Every reader of the counts: blanks before the digits are read as StrToInt reads them.
TEST(NssArray, CountsAreReadOneWay) {
  const struct {
    const char* Text;
    int Points;
  } cases[] = {{"04n", 4}, {" 4n", 4}, {"14", 14}, {"4", 4}, {"4 ", -1}, {"xx", -1}, {"  ", -1}, {"", -1}};
  // The point count is the first two characters, or fewer if the text is shorter. Leading blanks
  // are accepted, but a trailing blank ("4 ") or no digit at all gives -1.
  for (const auto& c : cases) EXPECT_EQ(ReadPointCount(c.Text), c.Points) << c.Text;
  EXPECT_EQ(ReadElementCount("3 11"), 3);
  // The element count is the first character alone, so a blank there gives -1.
  EXPECT_EQ(ReadElementCount(" 11"), -1);
  const TNssArray blank(MakeType("1", "1", " 4n44502043456f0000", "1 1111 dE"));
  EXPECT_EQ(blank.PointCount(), 4);
  EXPECT_EQ(blank.GetPointCodes(), "0000");
  // A blank-led count is no problem for Validate either.
  EXPECT_TRUE(blank.Validate().empty());
}

class RefTablesFileTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh set of small, valid tables in its own temp directory.
  void SetUp() override { WriteSmallTables(dir_); }
  tarnel::test::TTempDir dir_{"tarnel_ref"};
};

TEST_F(RefTablesFileTest, LoadsSortsAndLooksUp) {
  TNssRec dup = MakeType("001", "800", "02n44402023456f00r11", "1 11 dE z11. a11.");
  TNssRec deleted = MakeType("003", "100", "02n44402023456f00r11", "1 11 dE z11. a11.");
  // A '*' in the record's first byte marks it deleted, so key 003 is not loaded.
  deleted.b[0] = '*';
  WriteFile(dir_ / "NSS.TPF",
            RefTableBytes(std::vector<TNssRec>{
                MakeType("002", "100", "02n44402023456f00r11", "1 11 dE z11. a11."),
                MakeType("001", "100", "04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."), dup, deleted}));
  // Only the upper-case NSS.TPF remains, so the load must find the type table by name without
  // regard to case.
  std::filesystem::remove(dir_ / kNssFileName);
  TRefTables t;
  t.Load(dir_);  // the file name matches up to case
  ASSERT_EQ(t.Nss.size(), 2u);
  // Types come back sorted by key: 001 before 002, although 002 was written first.
  EXPECT_EQ(t.Nss[0]->GetKey(), "001");
  EXPECT_EQ(t.FindNss("001")->GetGroup(), "100");  // the first record of a key wins
  EXPECT_EQ(t.FindNss("003"), nullptr);
  EXPECT_EQ(t.FindNaim('P')->Name.Get(), "Pump");
  EXPECT_EQ(t.FindNaim('X'), nullptr);
  // Group lookup needs the exact code, so "80" does not match "800".
  EXPECT_EQ(t.FindGroup("800")->NominalPeriod.Get(), 90);
  EXPECT_EQ(t.FindGroup("80"), nullptr);
}

TEST_F(RefTablesFileTest, UnusableTablesAreRefused) {
  struct Case {
    const char* What;
    std::function<void(const std::filesystem::path&)> Spoil;
  } cases[] = {
      {"missing", [](const auto& d) { std::filesystem::remove(d / kNaimFileName); }},
      {"signature", [](const auto& d) { WriteFile(d / kNaimFileName, "A222"); }},
      {"short", [](const auto& d) { WriteFile(d / kNssFileName, "A1"); }},
      {"all deleted",
       [](const auto& d) {
         TGroupRec g = MakeGroup("100", "x", 1);
         g.Deleted = '*';
         WriteFile(d / kGroupFileName, RefTableBytes(std::vector<TGroupRec>{g}));
       }},
      {"15 points",
       [](const auto& d) {
         // With its only type unusable, the table has no type left and the load throws. Compare
         // the next test, where one usable type lets the same kind of fault pass.
         WriteFile(d / kNssFileName, RefTableBytes(std::vector<TNssRec>{MakeType("001", "100", "15n", "1 1")}));
       }},
      {"0 points",
       [](const auto& d) {
         WriteFile(d / kNssFileName, RefTableBytes(std::vector<TNssRec>{MakeType("001", "100", "00n", "1 1")}));
       }},
      {"7 elements",
       [](const auto& d) {
         WriteFile(d / kNssFileName, RefTableBytes(std::vector<TNssRec>{MakeType("001", "100", "02n", "7 11")}));
       }},
      {"letters",
       [](const auto& d) {
         WriteFile(d / kNssFileName, RefTableBytes(std::vector<TNssRec>{MakeType("001", "100", "0x", "1 1")}));
       }},
      // A sparse gigabyte behind a good head: no table comes near, none is read.
      {"a gigabyte", [](const auto& d) { std::filesystem::resize_file(d / kNssFileName, std::uintmax_t{1} << 30); }},
  };
  for (const Case& c : cases) {
    // The good tables are rewritten before each case, so each run spoils exactly one thing.
    WriteSmallTables(dir_);
    c.Spoil(dir_);
    TRefTables t;
    EXPECT_THROW(t.Load(dir_), TRefTableError) << c.What;
  }
}

// One type that cannot be used costs only that type: the others load, the table does.
TEST_F(RefTablesFileTest, OneUnusableTypeLeavesTheOthers) {
  const std::string s1 = "1 11 dE z11. a11.";
  WriteFile(dir_ / kNssFileName,
            RefTableBytes(std::vector<TNssRec>{MakeType("001", "100", "02n44402023456f00r11", s1),
                                               MakeType("002", "100", "xxn44402023456f00r11", s1),
                                               MakeType("003", "100", "02n44402023456f00r11", "7 11 dE"),
                                               MakeType("002", "100", "02n44402023456f00r11", s1)}));
  TRefTables t;
  ASSERT_NO_THROW(t.Load(dir_));
  ASSERT_EQ(t.Nss.size(), 1u);
  EXPECT_NE(t.FindNss("001"), nullptr);
  EXPECT_EQ(t.FindNss("002"), nullptr);  // its later record does not stand in for it
  EXPECT_EQ(t.FindNss("003"), nullptr);
  // Unusable types are listed in record order, each with a reason; the element fault's reason
  // mentions "element".
  ASSERT_EQ(t.Unusable.size(), 2u);
  EXPECT_EQ(t.Unusable[0].Key, "002");
  EXPECT_EQ(t.Unusable[1].Key, "003");
  EXPECT_NE(t.Unusable[1].Why.find("element"), std::string::npos);
}

// The program starts over a table with one unusable type; that type's machines are
// left out of the tree, named once, and written back as they were stored.
class UnusableTypeTest : public PlantTreeTest {};

TEST_F(UnusableTypeTest, ItsMachinesAreCarriedAndTheOthersLoad) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  NewMachine(z->FindZeh("Shop"), Passport("Pump", "P-1"));
  // The plant is saved first, so p01.tpf exists and one more machine record can be appended to it.
  ASSERT_TRUE(z->Save());
  TMachineRec odd = z->FindAgregat("001")->Record();
  odd.Key.Set("002");
  // The appended machine has key 002 and points to type 003, which the new tables make unusable.
  odd.TypeKey.Set("003");
  const std::string odd_bytes = RecordToBytes(odd);
  const std::filesystem::path p01 = dir_ / "Works" / "p01.tpf";
  WriteFile(p01, *ReadWholeFile(p01) + odd_bytes);
  // The old base is dropped before the tables are rewritten, because a base loads its tables when
  // it is constructed.
  base_.reset();
  WriteFile(dir_ / "lang" / kNssFileName,
            RefTableBytes(std::vector<TNssRec>{
                MakeType("001", "100", "04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."),
                MakeType("003", "100", "xxn44402023456f00r11", "1 11 dE z11. a11."),
            }));
  // Texts 47 to 49 frame the count and the plant name in the message, giving "dropped 1 in
  // Works.".
  SetLangText(1, 47, "dropped ");
  SetLangText(1, 48, " in ");
  SetLangText(1, 49, ".");
  ASSERT_NO_THROW(base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_));
  GlobalBase = base_.get();
  // Messages left from building the plant are cleared, so only those from this load are counted.
  host_.shown.clear();
  base_->LoadZavods();
  ASSERT_EQ(base_->ZavodCount(), 1);
  TZavod* loaded = base_->GetZavod(0);
  ASSERT_EQ(loaded->GetAllAgregats().size(), 1u);
  EXPECT_NE(loaded->FindAgregat("001"), nullptr);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "dropped 1 in Works.");
  loaded->SetModified();
  // After a forced save, the carried record sits unchanged at the end of the file.
  ASSERT_TRUE(loaded->Save());
  const std::string saved = *ReadWholeFile(p01);
  EXPECT_EQ(saved.substr(saved.size() - odd_bytes.size()), odd_bytes);
}

TEST_F(RefTablesFileTest, ABaseWithABadTableCannotBeCreated) {
  WriteFile(dir_ / "lang" / kNssFileName, "A101");
  LanguageDir = "lang";
  TFakeView view;
  // A bad type table under the language directory makes TGlobalBase's constructor throw, so no
  // base exists.
  EXPECT_THROW(TGlobalBase(dir_.string(), &view), TRefTableError);
}

// The tables built from lang/tables.
class LanguageTablesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageTablesTest, LoadAndFillTheTypeTree) {
  LanguageDir = GetParam();
  TFakeView main_view;
  main_view.hot_track = true;
  // The base reads the tables of the language chosen through LanguageDir.
  TGlobalBase base(kTables.string(), &main_view);
  GlobalBase = &base;
  const TRefTables& t = base.Tables();
  EXPECT_GE(t.Nss.size(), 8u);
  std::set<std::string> groups;
  for (const auto& g : t.Groups) groups.insert(g->Rec.Code.Get());
  for (const auto& type : t.Nss) {
    EXPECT_TRUE(groups.count(type->GetGroup())) << type->GetKey();
    for (int i = 1; i <= type->ElementCount(); ++i) EXPECT_NE(type->GetElementNaim(i), nullptr) << type->GetKey();
    // Each loaded type is rebuilt into a record and run through the same checks as the source
    // tables, against the loaded groups and elements. None may report a problem.
    std::vector<std::string> problems = reftables::CheckType(
        [&] {
          TNssRec r;
          r.SetKey(type->GetKey());
          r.SetCode(type->GetCode());
          for (int i = 0; i < kSchemeStrings; ++i) r.SetScheme(i, type->GetScheme(i));
          r.SetGroup(type->GetGroup());
          return r;
        }(),
        reftables::TSourceTables{[&] {
                                   std::vector<TGroupRec> v;
                                   for (const auto& g : t.Groups) v.push_back(g->Rec);
                                   return v;
                                 }(),
                                 [&] {
                                   std::vector<TNaimRec> v;
                                   for (const auto& n : t.Naim) v.push_back(n->Rec);
                                   return v;
                                 }(),
                                 {}});
    EXPECT_TRUE(problems.empty()) << type->GetKey() << ": " << (problems.empty() ? "" : problems[0]);
  }
  EXPECT_NE(base.FindNaim('E'), nullptr);  // the stand-in element

  TFakeView target;
  base.FillTypeTree(&target);
  // FillTypeTree copies hot_track from the main view and adds its nodes without counting updates
  // on the target.
  EXPECT_TRUE(target.hot_track);
  EXPECT_EQ(target.updates, 0);
  ASSERT_EQ(target.TopCount(), static_cast<int>(t.Groups.size()));
  std::size_t types = 0;
  for (int g = 0; g < target.TopCount(); ++g) {
    TFakeNode* group = target.Top(g);
    // There is one top node per group, in table order, captioned with the group name trimmed and
    // turned from OEM to ANSI.
    EXPECT_EQ(group->Data(), t.Groups[static_cast<std::size_t>(g)].get());
    EXPECT_EQ(group->ImageIndex(), 0);
    EXPECT_EQ(group->Text(), OemToAnsi(TrimBlanks(t.Groups[static_cast<std::size_t>(g)]->Rec.Name.Get(), 3)));
    std::string previous_key;
    for (int i = 0; i < group->Count(); ++i) {
      TTreeNode* n = group->Child(i);
      EXPECT_EQ(n->Text(), group->Text() + " " + std::to_string(i + 1));
      auto* type = dynamic_cast<TNssArray*>(n->Data());
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(type->GetGroup(), t.Groups[static_cast<std::size_t>(g)]->Rec.Code.Get());
      // Within a group, types follow ascending key and are captioned with the group's text plus
      // their 1-based place.
      EXPECT_LT(previous_key, type->GetKey());
      previous_key = type->GetKey();
      ++types;
    }
  }
  EXPECT_EQ(types, t.Nss.size());
  // Each type is its group's only one, so that the chooser's caption names it alone;
  // the name fits a new machine's name (19 characters) whole.
  std::set<std::string> names;
  for (int g = 0; g < target.TopCount(); ++g) {
    EXPECT_EQ(target.Top(g)->Count(), 1) << target.Top(g)->Text();
    EXPECT_LE(target.Top(g)->Text().size(), 19u) << target.Top(g)->Text();
    EXPECT_TRUE(names.insert(target.Top(g)->Text()).second) << target.Top(g)->Text();
  }
  // The base is a local, so the global pointer is cleared before it goes out of scope.
  GlobalBase = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTablesTest, ::testing::Values("russian", "english"));

TEST(LanguageTables, NamesAreInBothLanguages) {
  TRefTables ru, en;
  ru.Load(kTables / "russian");
  en.Load(kTables / "english");
  ASSERT_EQ(ru.Groups.size(), en.Groups.size());
  // The Russian names are stored in code page 866, so they are converted before being compared
  // with UTF-8.
  EXPECT_EQ(Cp866ToUtf8(TrimBlanks(ru.FindNaim('P')->Name.Get(), 3)), "Насос");
  EXPECT_EQ(TrimBlanks(en.FindNaim('P')->Name.Get(), 3), "Pump");
  ASSERT_EQ(ru.Nss.size(), en.Nss.size());
  // The same types; only the pictures are labelled in the language, in lines of the
  // full width that the reports frame.
  for (std::size_t i = 0; i < ru.Nss.size(); ++i) {
    // Schemes 0 and 1 hold the type's codes and must match between languages. From scheme 2 on,
    // each line is exactly kSchemeWidth wide.
    for (int s = 0; s < 2; ++s) EXPECT_EQ(ru.Nss[i]->GetScheme(s), en.Nss[i]->GetScheme(s));
    for (int s = 2; s < kSchemeStrings; ++s) {
      EXPECT_EQ(ru.Nss[i]->GetScheme(s).size(), kSchemeWidth);
      EXPECT_EQ(en.Nss[i]->GetScheme(s).size(), kSchemeWidth);
    }
    const int points = ru.Nss[i]->PointCount();
    // Scheme 3 is expected to contain the point count written out in digits.
    EXPECT_NE(ru.Nss[i]->GetScheme(3).find(std::to_string(points)), std::string::npos) << i;
  }
}

// What each defect rule needs of a scheme, read as the diagnosis reads it.
struct TSchemeView {
  int Points = 0;
  std::vector<int> Code, Shaft, Coupling;
  std::string Group;
};

// The 'r' digits give each point's rule code. In the 'z' section each digit moves on to the next
// point and names its shaft, and an 'm' after point p marks p as a coupling start (1) and p + 1 as
// its end (-1). For example, "z11m22." over 4 points gives shafts 1,1,2,2 with Coupling[2]=1 and
// Coupling[3]=-1. Reading stops at a blank or '.', or past the last point.
TSchemeView ReadScheme(const TNssArray& t) {
  TSchemeView v;
  v.Points = t.PointCount();
  v.Group = t.GetGroup();
  v.Code.assign(static_cast<std::size_t>(v.Points) + 2, 0);
  v.Shaft = v.Coupling = v.Code;
  const std::string r = SchemeSection(t.GetScheme(0), 'r', static_cast<std::size_t>(v.Points));
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i] >= '0' && r[i] <= '9') v.Code[i + 1] = r[i] - '0';
  const std::string z = SchemeSection(t.GetScheme(1), 'z', 50);
  int p = 0;
  for (char c : z) {
    if (c == ' ' || c == '.' || p > v.Points) break;
    if (c >= '1' && c <= '9' && ++p <= v.Points) v.Shaft[static_cast<std::size_t>(p)] = c - '0';
    if (c == 'm' && p > 0 && p < v.Points)
      v.Coupling[static_cast<std::size_t>(p)] = 1, v.Coupling[static_cast<std::size_t>(p) + 1] = -1;
  }
  return v;
}

TEST(LanguageTables, EveryDefectRuleHasATypeToWorkOn) {
  TRefTables t;
  t.Load(kTables / "english");
  std::set<int> reachable;
  for (const auto& type : t.Nss) {
    const TSchemeView v = ReadScheme(*type);
    // A type with fewer than two points can satisfy none of the rules below, so it is skipped.
    if (v.Points < 2) continue;
    auto idx = [](int p) { return static_cast<std::size_t>(p); };
    bool plain_point = false;
    for (int p = 1; p <= v.Points; ++p) {
      // The tests apply to each point: code 0 at a coupling start makes defect 1 possible, two
      // neighbouring code-3 points make defect 3 possible, and any code-4 point makes defect 6
      // possible.
      if (v.Code[idx(p)] == 0 && v.Coupling[idx(p)] == 1) reachable.insert(1);
      if (p < v.Points && v.Code[idx(p)] == 3 && v.Code[idx(p + 1)] == 3) reachable.insert(3);
      if (v.Code[idx(p)] == 4) reachable.insert(6);
      if (v.Code[idx(p)] != 4) plain_point = true;
    }
    // Defect 2: group 800, a shaft with two coupling starts, one of them examined for defect 1.
    if (v.Group == "800")
      for (int s = 1; s <= 3; ++s) {
        int starts = 0;
        bool graded = false;
        for (int p = 1; p <= v.Points; ++p)
          if (v.Shaft[idx(p)] == s && v.Coupling[idx(p)] == 1) ++starts, graded |= v.Code[idx(p)] == 0;
        if (starts >= 2 && graded) reachable.insert(2);
      }
    // Defect 8: points of code 2 on two neighbouring shafts, at least three in all.
    for (int s = 1; s < 3; ++s) {
      int a = 0, b = 0;
      for (int p = 1; p <= v.Points; ++p) {
        a += v.Shaft[idx(p)] == s && v.Code[idx(p)] == 2;
        b += v.Shaft[idx(p)] == s + 1 && v.Code[idx(p)] == 2;
      }
      if (a >= 1 && b >= 1 && a + b >= 3) reachable.insert(8);
    }
    // The feature rules need only a point outside the looseness-only code; defects
    // 9 and 12 choose their points by the bearing kind of the passport.
    if (plain_point)
      for (int d : {4, 5, 7, 9, 10, 11, 12, 13, 14, 15}) reachable.insert(d);
  }
  // Every rule from 1 to 15 must be reachable by at least one type in the English tables.
  for (int d = 1; d <= 15; ++d) EXPECT_TRUE(reachable.count(d)) << "defect " << d;
  bool foundation = false, no_foundation = false, shaft = false, no_shaft = false;
  for (const auto& type : t.Nss) {
    const std::string f = type->GetPointCodes();
    (f.find('1') != std::string::npos ? foundation : no_foundation) = true;
    (type->HasShaftDir() ? shaft : no_shaft) = true;
  }
  // Across the types, the point codes must show both a point with code 1 and a type without one,
  // and shaft direction both present and absent.
  EXPECT_TRUE(foundation && no_foundation && shaft && no_shaft);
}

TEST(ReferenceSource, BadSchemesAreReported) {
  reftables::TSourceTables tables;
  tables.Groups.push_back(MakeGroup("100", "g", 10));
  tables.Elements.push_back(MakeElement('E', "e"));
  struct Case {
    const char* S0;
    const char* S1;
  } bad[] = {
      {"04n4450204345f0000r1033", "1 1111 dE z1111. a1111."},   // 10 norm digits
      {"04n44502043456f000r1033", "1 1111 dE z1111. a1111."},   // foundation codes short
      {"04n44502043456f0000r10x3", "1 1111 dE z1111. a1111."},  // a rule code no digit
      {"04n44502043456f0000r1033", "1 1121 dE z1111. a1111."},  // element 2 of one
      {"04n44502043456f0000r1033", "1 1111 dX z1111. a1111."},  // unknown element
      {"04n44502043456f0000r1033", "1 1111 dE z1114. a1111."},  // shaft 4
      {"04n44502043456f0000r1033", "1 1111 dE z111. a1111."},   // a shaft short
      {"04n44502043456f0000r1033", "1 1111 dE z1111 a1117."},   // support 7
      {"04n44502043456f0000r1033", "1 1111 dE z1111. a1111"},   // no end
      {"04n44502043456f0000r1033", "1 1111 dE z1111."},         // no supports
  };
  // Each broken scheme must draw at least one problem from CheckType.
  for (const Case& c : bad)
    EXPECT_FALSE(reftables::CheckType(MakeType("001", "100", c.S0, c.S1), tables).empty()) << c.S0 << " / " << c.S1;
  // The same scheme with a coupling mark in its shafts and a known group passes clean.
  EXPECT_TRUE(
      reftables::CheckType(MakeType("001", "100", "04n44502043456f0000r1033", "1 1111 dE z11m11. a1111."), tables)
          .empty());
  EXPECT_FALSE(
      reftables::CheckType(MakeType("001", "200", "04n44502043456f0000r1033", "1 1111 dE z1111. a1111."), tables)
          .empty());  // unknown group
}

TEST(ReferenceSource, ReadingReportsTheLineOfEveryBadRecord) {
  const tarnel::test::TTempDir dir("tarnel_refsrc");
  auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
  write("groups.txt",
        "# comment\n100 | Насосные агрегаты | 180 | 0.3 | 0.1 | 0.6\n"
        "200 | Name of more than twenty | 10 | 0 | 0 | 0\n300 | 泵 | 10 | 0 | 0 | 0\n400 | x | 1.5 | 0 | 0 | 0\n");
  // "EE" is bad because an element key is one letter.
  write("elements.txt", "E | Motor\nEE | Two\n");
  // The second 001 repeats a key, and the 002 line lacks its second scheme string.
  write("types.txt",
        "001 | 1 | 100 | 02n44402023456f00r11 | 1 11 dE z11. a11.\n"
        "001 | 1 | 100 | 02n44402023456f00r11 | 1 11 dE z11. a11.\n"
        "002 | 1 | 100 | 02n44402023456f00r11\n");
  std::vector<std::string> errors;
  const reftables::TSourceTables t = reftables::ReadSource(dir, errors);
  const std::vector<std::string> prefixes = {
      "groups.txt:3:", "groups.txt:4:", "groups.txt:5:", "elements.txt:2:", "types.txt:2:", "types.txt:3:"};
  ASSERT_EQ(errors.size(), prefixes.size());
  // Each error starts with the file name and the 1-based line of its record, in reading order.
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].rfind(prefixes[i], 0), 0u) << errors[i];
  // Bad records are left out, while good ones are kept in the returned tables.
  ASSERT_EQ(t.Groups.size(), 1u);
  EXPECT_EQ(Cp866ToUtf8(t.Groups[0].Name.Get()), "Насосные агрегаты");
  EXPECT_EQ(t.Types.size(), 1u);
}

}  // namespace
}  // namespace tarnel::test
