// The logic behind the machine dialogs and the clearing of the bases, without windows:
// default norms, row grouping, passport and controls, the OK rules, the values kept for
// the next new machine, the clearing pass and the language libraries found.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "plantdb/language_module.h"
#include "platform/files/inifile.h"
#include "tests/support/plant_tree_support.h"
#include "tests/support/temp_dir.h"
#include "workspace/clearing_bases.h"
#include "workspace/language_choice.h"
#include "workspace/machine_passport.h"

namespace tarnel::test {
namespace {

// Power 100 falls in the 75..499 band, which gives class 5, stored at entry 4. Foundation 0
// (weakened) raises the class by one and foundation 2 (reinforced) lowers it by one. Points 6 and
// 11 fall in groups 2 and 3.
TEST(DefaultNormIndexTest, WorkedExampleAndFoundations) {
  const std::string p = "12305103456";
  EXPECT_EQ(DefaultNormIndex(p, 100, 4, 1), 4);   // K = 5, D = 4, group 1: class 5
  EXPECT_EQ(DefaultNormIndex(p, 100, 4, 0), 5);   // weakened: one class higher
  EXPECT_EQ(DefaultNormIndex(p, 100, 4, 2), 3);   // reinforced: one lower
  EXPECT_EQ(DefaultNormIndex(p, 100, 6, 1), 5);   // group 2 (n <= C = 10): A2 + D
  EXPECT_EQ(DefaultNormIndex(p, 100, 11, 1), 6);  // group 3
}

TEST(DefaultNormIndexTest, PowerBandsChooseTheBaseClass) {
  // s8..s11 = 3, 4, 5, 6; point 1 of group 1 with A1 = 1 gives class K.
  const std::string p = "12305103456";
  const struct {
    std::int32_t power;
    int entry;
  } cases[] = {{0, 2}, {14, 2}, {15, 3}, {74, 3}, {75, 4}, {499, 4}, {500, 5}, {100000, 5}};
  for (const auto& c : cases) EXPECT_EQ(DefaultNormIndex(p, c.power, 1, 1), c.entry) << c.power;
}

TEST(DefaultNormIndexTest, ClassZeroIsTheTenthEntryAndClassesBeyondHaveNone) {
  // A1 = 1, K = 1: class 1 with the normal foundation, 0 reinforced.
  EXPECT_EQ(DefaultNormIndex("10005101111", 1, 1, 2), 9);
  // A3 = 9, K = 9 weakened: R = 18, no entry; and a class below 0.
  EXPECT_GE(DefaultNormIndex("11905109999", 1, 11, 0), kNormEntries);
  // A class below 0 gives a negative index.
  EXPECT_LT(DefaultNormIndex("50005100001", 1, 1, 2), 0);
  // Class and entry convert both ways for every entry: class 0 is entry 9, and class k is entry k
  // - 1 otherwise.
  for (int k = 0; k < kNormEntries; ++k) EXPECT_EQ(NormEntryOfClass(ClassOfNormEntry(k)), k);
}

TEST(PassportRowsTest, PointsAreGroupedByElement) {
  // Character i of the map is the element of point i + 1. Rows list element 1's points (1, 3) and
  // then element 2's points (2, 4). FirstRow is an element's first row, or -1 when the element has
  // no points.
  const TPassportRows r = PassportRows("1212", 4);
  EXPECT_EQ(r.Points, (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(r.FirstRow[0], 0);
  EXPECT_EQ(r.FirstRow[1], 2);
  EXPECT_EQ(r.FirstRow[2], -1);
  // Points past the count, and a map shorter than the count, make no rows.
  EXPECT_EQ(PassportRows("11223", 4).Points, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(PassportRows("12", 14).Points, (std::vector<int>{1, 2}));
}

// Reference tables in memory: elements E and P; type "012" with points 1..4 on the
// elements 1, 2, 1, 2 and a shaft direction, type "013" with 12 points where element 2
// holds points 10 and 12 and element 2's code is unknown.
class PassportLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto add_naim = [&](char code, const std::string& name) {
      auto n = std::make_unique<TNaimItem>();
      n->Rec = MakeElement(code, name);
      tables_.Naim.push_back(std::move(n));
    };
    add_naim('E', "Motor");
    add_naim('P', "Pump");
    auto g = std::make_unique<TGroupItem>();
    // The group name is padded with blanks so that the tests can show that new passports trim it.
    g->Rec = MakeGroup("100", "  Pumps  ", 180);
    tables_.Groups.push_back(std::move(g));
    tables_.Nss.push_back(std::make_unique<TNssArray>(MakeType("012", "100", "04n12305103456f0000", "2 1212 v dEP")));
    tables_.Nss.push_back(std::make_unique<TNssArray>(MakeType("013", "100", "12n44512043456f", "2 111111111212 dEX")));
  }
  const TNssArray& Type(const char* key) const { return *tables_.FindNss(key); }
  const TGroupRec& Group() const { return tables_.Groups[0]->Rec; }
  // A type 012 passport with padded name and index. Each point holds a kind and a norm class, for
  // example point 1 is kind 1 with class 3.
  TPassportData Data() const {
    TPassportData d;
    d.TypeKey = "012";
    d.AgrName = "Pump 1             ";
    d.TechIndex = "  T-17 ";
    d.Power = 100;
    d.EngineSpeed = 1500;
    d.MechSpeed = 1500;
    d.Shaft = 2;
    d.Foundation = 1;
    d.ElementCount = 2;
    d.PointCount = 4;
    d.Elements[0] = {'E', "M-1"};
    d.Elements[1] = {'P', "N-2"};
    d.Points[0] = {1, 3};
    d.Points[1] = {0, 0};
    d.Points[2] = {0, 7};
    d.Points[3] = {1, 9};
    return d;
  }
  TRefTables tables_;
};

TEST_F(PassportLogicTest, EditModeShowsEveryRowWithItsOwnPointAndStoresItBack) {
  // Edit mode: row 0 is point 1, class 3, entry 2. Row 2 is point 2, class 0, which is stored at
  // entry 9. Row 3 is point 4, class 9, entry 8.
  const TPassportControls c = PassportToControls(Data(), tables_, false);
  ASSERT_EQ(c.Rows.size(), 4u);
  const int points[] = {1, 3, 2, 4}, kinds[] = {1, 0, 0, 1}, norms[] = {2, 6, 9, 8};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(c.Rows[r].Point, points[r]);
    EXPECT_EQ(c.Rows[r].KindEntry, kinds[r]);
    EXPECT_EQ(c.Rows[r].NormEntry, norms[r]);
  }
  EXPECT_EQ(c.ElementFirstRow[0], 0);
  EXPECT_EQ(c.ElementFirstRow[1], 2);
  EXPECT_EQ(c.Name, "Pump 1");
  EXPECT_EQ(c.TechIndex, "T-17");
  EXPECT_TRUE(c.ShaftShown);
  // The passport's Shaft 2 shows as entry 1 of the combo.
  EXPECT_EQ(c.ShaftEntry, 1);
  EXPECT_EQ(c.Elements[1].Code, "P");
  // ElementCount is 2, so the third element's control stays hidden.
  EXPECT_FALSE(c.Elements[2].Shown);
  EXPECT_TRUE(PassportOkEnabled(c));

  TPassportData back = Data();
  // The points are cleared first, so everything compared afterwards must come back from the
  // controls.
  for (auto& p : back.Points) p = {};
  ControlsToPassport(c, back);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(back.Points[p].Kind, Data().Points[p].Kind) << p;
    EXPECT_EQ(back.Points[p].NormClass, Data().Points[p].NormClass) << p;
  }
  // Names are stored padded with blanks again, though the controls hold them trimmed.
  EXPECT_EQ(back.AgrName, "Pump 1             ");
  EXPECT_EQ(back.TechIndex, "T-17               ");
  EXPECT_EQ(back.Shaft, 2);
}

TEST_F(PassportLogicTest, AddModeTakesTheDefaultNormsOfThePowerShown) {
  TPassportData d = Data();
  d.Power = 100;
  d.Foundation = 0;
  // Add mode ignores the stored classes and takes the defaults from the power shown and the
  // foundation.
  const TPassportControls c = PassportToControls(d, tables_, true);
  // Params 12305103456, power 100, weakened: class 6 on element 1's points 1 and 3 (group 1).
  for (const auto& row : c.Rows)
    EXPECT_EQ(row.NormEntry, DefaultNormIndex("12305103456", 100, row.Point, 0)) << row.Point;
  // Power 100 with foundation 0 gives class 6, stored at entry 5, for point 1 in row 0.
  EXPECT_EQ(c.Rows[0].NormEntry, 5);
}

TEST_F(PassportLogicTest, OkNeedsEveryFieldAndASelectionInEveryShownCombo) {
  const TPassportControls good = PassportToControls(Data(), tables_, false);
  const struct {
    const char* what;
    std::function<void(TPassportControls&)> change;
  } cases[] = {
      {"blank name", [](TPassportControls& c) { c.Name = "   "; }},
      {"blank technical index", [](TPassportControls& c) { c.TechIndex = ""; }},
      {"power 0", [](TPassportControls& c) { c.Power = 0; }},
      {"engine speed 0", [](TPassportControls& c) { c.EngineSpeed = 0; }},
      {"mechanism speed 0", [](TPassportControls& c) { c.MechSpeed = 0; }},
      {"norm without entry", [](TPassportControls& c) { c.Rows[2].NormEntry = -1; }},
      {"element without selection", [](TPassportControls& c) { c.Elements[1].Code.clear(); }},
  };
  // Each case starts from a valid set of controls and breaks exactly one field.
  for (const auto& k : cases) {
    TPassportControls c = good;
    k.change(c);
    EXPECT_FALSE(PassportOkEnabled(c)) << k.what;
  }
  // A computed class beyond the entries leaves the norm empty, and OK with it.
  TPassportControls c = good;
  c.NormParams = "11900009999";
  c.Power = 1000;
  c.Foundation = 0;
  // ApplyDefaultNorms recomputes the norms from NormParams, Power and Foundation, and a class
  // beyond the entries leaves the norm at -1.
  ApplyDefaultNorms(c);
  EXPECT_EQ(c.Rows[0].NormEntry, -1);
  EXPECT_FALSE(PassportOkEnabled(c));
}

TEST_F(PassportLogicTest, AnElementCodeMissingFromTheTableSelectsNothing) {
  TPassportData d = Data();
  // 'Q' is not in the element table, so the combo shows no selection and OK stays disabled.
  d.Elements[1].Code = 'Q';
  const TPassportControls c = PassportToControls(d, tables_, false);
  EXPECT_TRUE(c.Elements[1].Code.empty());
  EXPECT_FALSE(PassportOkEnabled(c));
}

TEST_F(PassportLogicTest, TypeWithoutShaftHidesItAndNeverWritesIt) {
  TPassportData d = Data();
  d.Shaft = 0;
  // A passport whose Shaft is 0 hides the shaft control. Even with the entry forced to 1,
  // ControlsToPassport leaves Shaft at 0.
  TPassportControls c = PassportToControls(d, tables_, false);
  EXPECT_FALSE(c.ShaftShown);
  c.ShaftEntry = 1;
  ControlsToPassport(c, d);
  EXPECT_EQ(d.Shaft, 0);
}

TEST_F(PassportLogicTest, TemporarySectionIsWrittenWithItsKeysAndReadBack) {
  const tarnel::test::TTempDir dir("tarnel_tmpsec");
  TIniFile ini(dir / "Tarnel.ini");
  TPassportData d = Data();
  d.AgrName = "Fan 7              ";
  d.TechIndex = "F-7                ";
  d.Power = 55;
  d.EngineSpeed = 3000;
  d.MechSpeed = 1450;
  d.Foundation = 2;
  d.Shaft = 1;
  ASSERT_TRUE(WriteTemporarySection(ini, d));
  // The keys are checked by their exact names, the same names NewMachinePassport reads back.
  for (const char* key : {"NewMachineName", "NewMachineTechIndex", "NewMachinePower", "MewMachineRevolutionsOfEngine",
                          "MewMachineRevolutionsOfMechanism", "TypeOfFoundation", "DirectionOfShaft"})
    EXPECT_TRUE(ini.ValueExists(kTemporarySection, key)) << key;
  EXPECT_EQ(ini.ReadInteger(kTemporarySection, "MewMachineRevolutionsOfMechanism", 0), 1450);

  // The kept values come back trimmed. Power 55 gives class 4, and reinforced foundation 2 lowers
  // it to class 3.
  TPassportData n = NewMachinePassport(Type("012"), Group(), tables_, "004", "Shop", &ini);
  EXPECT_EQ(n.AgrName, "Fan 7");
  EXPECT_EQ(n.TechIndex, "F-7");
  EXPECT_EQ(n.Power, 55);
  EXPECT_EQ(n.EngineSpeed, 3000);
  EXPECT_EQ(n.MechSpeed, 1450);
  EXPECT_EQ(n.Foundation, 2);
  EXPECT_EQ(n.Shaft, 1);
  // Power 55: s9 = 4; reinforced: class 3 on group 1's points.
  EXPECT_EQ(n.Points[0].NormClass, 3);
  EXPECT_EQ(n.Points[0].Kind, 0);
}

TEST_F(PassportLogicTest, KeptShaftAndFoundationOutsideTheirChoicesReadAsTheDefault) {
  const tarnel::test::TTempDir dir("tarnel_tmpsec");
  TIniFile ini(dir / "Tarnel.ini");
  TPassportData shaftless = Data();
  shaftless.Shaft = 0;
  shaftless.Foundation = 1;
  ASSERT_TRUE(WriteTemporarySection(ini, shaftless));
  ASSERT_TRUE(ini.WriteString(kTemporarySection, "TypeOfFoundation", "7"));
  const TPassportData n = NewMachinePassport(Type("012"), Group(), tables_, "004", "Shop", &ini);
  // A kept Shaft 0 reads as 1 for a type that has a shaft direction, and a foundation of 7 reads
  // as the default 1.
  EXPECT_EQ(n.Shaft, 1);
  EXPECT_EQ(n.Foundation, 1);
  // A type without shaft direction keeps 0 whatever the file says.
  ASSERT_TRUE(ini.WriteString(kTemporarySection, "DirectionOfShaft", "2"));
  // Type 013 has no shaft direction, so its Shaft stays 0 even when the file says 2.
  EXPECT_EQ(NewMachinePassport(Type("013"), Group(), tables_, "004", "Shop", &ini).Shaft, 0);
}

TEST_F(PassportLogicTest, NewPassportWithoutPreviousValuesAndWithAnEmptySection) {
  // Without an ini file: the name comes from the group (trimmed), the shop is trimmed, power is 0,
  // foundation is 1, and every point gets class 1.
  TPassportData n = NewMachinePassport(Type("013"), Group(), tables_, "004", "  Shop  ", nullptr);
  EXPECT_EQ(n.AgrName, "Pumps");
  EXPECT_EQ(n.GroupCode, "100");
  EXPECT_EQ(n.NominalPeriod, 180);
  EXPECT_EQ(n.Key, "004");
  EXPECT_EQ(n.ZehName, "Shop");
  EXPECT_EQ(n.Power, 0);
  EXPECT_EQ(n.Foundation, 1);
  EXPECT_EQ(n.Shaft, 0);
  EXPECT_EQ(n.PointCount, 12);
  for (int p = 0; p < 12; ++p) EXPECT_EQ(n.Points[p].NormClass, 1);
  EXPECT_EQ(n.Elements[0].Code, 'E');
  EXPECT_EQ(n.Elements[1].Code, 'E');  // code X is unknown
  // Type 012 without an ini file gets Shaft 255. With an ini file whose section is empty, the name
  // and index are empty and Shaft is 1.
  EXPECT_EQ(NewMachinePassport(Type("012"), Group(), tables_, "004", "Shop", nullptr).Shaft, 255);

  const tarnel::test::TTempDir dir("tarnel_tmpsec");
  const TIniFile empty(dir / "Tarnel.ini");
  n = NewMachinePassport(Type("012"), Group(), tables_, "004", "Shop", &empty);
  EXPECT_EQ(n.AgrName, "");
  EXPECT_EQ(n.TechIndex, "");
  EXPECT_EQ(n.Foundation, 1);
  EXPECT_EQ(n.Shaft, 1);
}

TEST_F(PassportLogicTest, PreviewListsTheElementsWithTheirPoints) {
  const TTypePreview sel = TypePreview(Type("013"), Group(), tables_, false);
  EXPECT_EQ(sel.Period, "180");
  ASSERT_EQ(sel.Elements.size(), 2u);
  EXPECT_EQ(sel.Elements[0].Name, "Motor");
  // Point 11 is listed with element 1. Points are joined with a bare comma, and with a comma and a
  // space when the last argument is true.
  EXPECT_EQ(sel.Elements[0].Points, "1,2,3,4,5,6,7,8,9,11");
  EXPECT_EQ(sel.Elements[1].Name, "Motor");  // unknown code: the name of element E
  EXPECT_EQ(sel.Elements[1].Points, "10,12");
  EXPECT_EQ(TypePreview(Type("013"), Group(), tables_, true).Elements[1].Points, "10, 12");
  EXPECT_EQ(sel.Scheme.size(), 6u);
}

// Uses the MachineTest fixture's plant, base, dialog host and folder.
class TechIndexTest : public MachineTest {};

TEST_F(TechIndexTest, WarningOnlyForAnotherMachinesIndex) {
  // In edit mode the machine's own index (second argument) is not warned, while in add mode the
  // same index is. An index that no machine has is never warned.
  EXPECT_FALSE(TechIndexWarning(zavod_, "P-1", "P-1", false));  // the machine's own
  EXPECT_TRUE(TechIndexWarning(zavod_, "p-1", "P-2", false));
  EXPECT_TRUE(TechIndexWarning(zavod_, "P-1", "P-1", true));
  EXPECT_FALSE(TechIndexWarning(zavod_, "P-9", "", true));
}

TEST_F(TechIndexTest, OkTakesTheControlsAfterTheWarningAndKeepsThemForTheNextMachine) {
  const TPassportData shown = a_->GetPassport();
  TPassportControls c = PassportToControls(shown, base_->Tables(), false);
  c.Name = "Fan";
  c.Power = c.EngineSpeed = c.MechSpeed = 100;
  ASSERT_TRUE(PassportOkEnabled(c));
  TIniFile ini(dir_ / "Tarnel.ini");
  // Another machine's index in add mode: the warning, cancelled; nothing taken.
  TPassportData data = shown;
  // host_ answers the warning from the scripted list and records what it showed.
  host_.answers = {mrCancel};
  // A cancel leaves the data unchanged and writes nothing to the ini file, which is checked
  // through a default value of "none".
  EXPECT_FALSE(AcceptPassport(c, data, zavod_, c.TechIndex, true, ini));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 76));
  EXPECT_EQ(data.AgrName, shown.AgrName);
  EXPECT_EQ(ini.ReadString(kTemporarySection, "NewMachineName", "none"), "none");
  // Ignored: taken and kept.
  host_.answers = {mrIgnore};
  // Ignore takes the controls into the data and keeps the name for the next new machine.
  EXPECT_TRUE(AcceptPassport(c, data, zavod_, c.TechIndex, true, ini));
  EXPECT_EQ(TrimBlanks(data.AgrName, 3), "Fan");
  EXPECT_EQ(TrimBlanks(ini.ReadString(kTemporarySection, "NewMachineName", ""), 3), "Fan");
  // The machine's own index when editing: no question.
  host_.shown.clear();
  // In edit mode the machine's own index is accepted without asking.
  EXPECT_TRUE(AcceptPassport(c, data, zavod_, c.TechIndex, false, ini));
  EXPECT_TRUE(host_.shown.empty());
  // OK not enabled: nothing.
  c.Name.clear();
  // An empty name disables OK, so AcceptPassport returns false without showing anything.
  EXPECT_FALSE(AcceptPassport(c, data, zavod_, c.TechIndex, false, ini));
  EXPECT_TRUE(host_.shown.empty());
}

// --- clearing -----------------------------------------------------------------------

class ClearingTest : public MachineTest {
 protected:
  // Measurements on the 1st of months 1..n of 2020, repairs as given.
  TAgregat* Unit(TZeh* zeh, const std::string& name, int zamers, const std::vector<std::string>& remonts) {
    // Measurements are added before any repair, so each repair can act on the measurements that
    // already exist.
    TAgregat* a = NewMachine(zeh, Passport(name, name));
    a->BuildChildren();
    for (int m = 1; m <= zamers; ++m) {
      char d[32];
      std::snprintf(d, sizeof d, "2020%02d01", m);
      auto z = Zamer(a, d, 1.0);
      EXPECT_TRUE(a->AddZamer(z));
    }
    for (const auto& r : remonts) a->AddRemont(Remont(a, r));
    return a;
  }
  static std::vector<std::string> Dates(TAgregat* a) {
    std::vector<std::string> d;
    for (int i = 0; i < a->ItemCount(); ++i) d.push_back(a->GetItem(i)->GetDate());
    return d;
  }
};

TEST_F(ClearingTest, ByCountByDateAndBoth) {
  const struct {
    bool by_date, by_count;
    std::string limit;
    double keep;
    int left;
    std::string oldest_left;
  } cases[] = {
      {false, true, "", 6, 6, "20200501"},          // 10 measurements, the 4 oldest go
      {false, true, "", 0, 0, ""},                  // all go
      {true, false, "20200401", 0, 7, "20200401"},  // the one on the limit stays
      {true, true, "20200401", 8, 8, "20200301"},   // 3 older, only 2 may go
  };
  for (const auto& c : cases) {
    // The case's index makes each unit's name unique.
    TAgregat* a = Unit(zeh_, "U" + std::to_string(&c - cases), 10, {});
    TClearingOptions o;
    o.ZamersByDate = c.by_date;
    o.ZamersByCount = c.by_count;
    o.ZamerLimit = c.limit.empty() ? 0 : ParseDateKey(c.limit);
    o.KeepCount = c.keep;
    // Cleared so the Modified check below shows the change came from ClearBases.
    zavod_->SetModified(false);
    const TClearingResult r = ClearBases({zavod_}, o);
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(a->ZamerCount(), c.left) << c.limit << " " << c.keep;
    if (c.left > 0) {
      EXPECT_EQ(a->GetZamerObj(0)->GetDate(), c.oldest_left);
    }
    EXPECT_EQ(a->AllZamerCount(), c.left);
    EXPECT_TRUE(a->Loaded());
    EXPECT_TRUE(zavod_->Modified());
    // Removed so the next case's pass sees only its own unit.
    zeh_->RemoveAgregat(a);
  }
}

TEST_F(ClearingTest, OldRepairsGoAndTheUnitIsRecalculatedOnce) {
  TAgregat* a = Unit(zeh_, "R", 4, {"20200115", "20200315"});
  // Before clearing, only April's measurement is current, because the March repair archived the
  // ones before it.
  ASSERT_EQ(a->CurZamerCount(), 1);  // each repair archived the measurements before it
  TClearingOptions o;
  o.Remonts = true;
  o.RemontLimit = ParseDateKey("20200401");
  const TClearingResult r = ClearBases({zavod_}, o);
  // Both repairs are older than April 1st. Deleting them makes all 4 measurements current and sets
  // the first measurement date back to January 1st.
  EXPECT_EQ(r.Deleted, 2);
  EXPECT_EQ(a->RemontCount(), 0);
  EXPECT_EQ(a->ZamerCount(), 4);
  EXPECT_EQ(a->CurZamerCount(), 4);  // no repair left: every measurement current again
  EXPECT_EQ(a->Record().FirstZamerDate.Get(), "20200101");
}

TEST_F(ClearingTest, EveryPlantGivenAndOnlyThose) {
  TAgregat* here = Unit(zeh_, "H", 3, {});
  TZavod* other = NewPlant("Other");
  ASSERT_TRUE(other->NewZeh("B"));
  TZeh* b = other->FindZeh("B");
  b->BuildChildren();
  TAgregat* there = Unit(b, "T", 3, {});
  TZavod* third = NewPlant("Third");
  ASSERT_TRUE(third->NewZeh("C"));
  TAgregat* untouched = Unit(third->FindZeh("C"), "X", 3, {});
  TClearingOptions o;
  o.ZamersByDate = true;
  o.ZamerLimit = ParseDateKey("20200201");
  third->SetModified(false);
  // A limit of February 1st deletes January's measurement in each of the two plants given, 2 in
  // all. The third plant keeps its 3 measurements and is not marked modified.
  EXPECT_EQ(ClearBases({zavod_, other}, o).Deleted, 2);
  EXPECT_EQ(Dates(here), (std::vector<std::string>{"20200201", "20200301"}));
  EXPECT_EQ(Dates(there), (std::vector<std::string>{"20200201", "20200301"}));
  EXPECT_EQ(untouched->ZamerCount(), 3);
  EXPECT_FALSE(third->Modified());
}

TEST_F(ClearingTest, ThePlantsAreListedByNameAndThePassRunsOnlyWhenTheUserAgrees) {
  TZavod* b = NewPlant("beta");
  TZavod* a = NewPlant("Alpha");
  // Expected order: Alpha, beta, then the fixture's own plant.
  EXPECT_EQ(ClearingPlantList(*base_), (std::vector<TZavod*>{a, b, zavod_}));
  TAgregat* unit = Unit(zeh_, "U", 3, {});
  TClearingOptions o;
  o.ZamersByCount = true;
  o.KeepCount = 1;
  host_.answers = {mrNo};
  // A No answer returns false and deletes nothing. The question uses text 64 of section 1 and help
  // context 76.
  EXPECT_FALSE(ClearBasesAfterQuestion({zavod_}, o));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 64));
  EXPECT_EQ(host_.shown[0].HelpContext, 76);
  EXPECT_EQ(unit->ZamerCount(), 3);
  host_.answers = {mrYes};
  EXPECT_TRUE(ClearBasesAfterQuestion({zavod_}, o));
  EXPECT_EQ(unit->ZamerCount(), 1);
  // The question is the second message overall, and no failure message follows it.
  EXPECT_EQ(host_.shown.size(), 2u);  // no failure to tell
}

TEST(ClearingInputTest, OkRules) {
  // The valid starting point has only counting checked, with every other field at its default.
  TClearingInput base;
  base.ZamersByCount = true;
  EXPECT_TRUE(ClearingInputOk(base));
  const struct {
    const char* what;
    std::function<void(TClearingInput&)> change;
    bool ok;
  } cases[] = {
      {"nothing checked", [](TClearingInput& i) { i.ZamersByCount = false; }, false},
      {"chosen plants, none checked", [](TClearingInput& i) { i.AllPlants = false; }, false},
      {"chosen plants, one checked", [](TClearingInput& i) { i.AllPlants = false, i.CheckedPlants = 1; }, true},
      {"bad measurement date", [](TClearingInput& i) { i.ZamersByDate = true; }, false},
      {"good measurement date", [](TClearingInput& i) { i.ZamersByDate = i.ZamerDateValid = true; }, true},
      {"bad repair date", [](TClearingInput& i) { i.Remonts = true; }, false},
      {"negative count", [](TClearingInput& i) { i.Count = -1; }, false},
      {"count 0", [](TClearingInput& i) { i.Count = 0; }, true},
  };
  // Each case changes one field of the valid input and states whether OK should be enabled.
  for (const auto& c : cases) {
    TClearingInput in = base;
    c.change(in);
    EXPECT_EQ(ClearingInputOk(in), c.ok) << c.what;
  }
}

// --- language libraries -------------------------------------------------------------

TEST(LanguageChoiceTest, ListsTheLanguageLibrariesOnlyAndWritesTheFileName) {
  namespace fs = std::filesystem;
  const tarnel::test::TTempDir dir("tarnel_langs");
  const fs::path program(TARNEL_PROGRAM_DIR);
  // Links to the program's real libraries, along with files that have no extension, a .dll
  // pointing at the incomplete fixture and a text file named .so. Only the two real .so libraries
  // are listed, sorted by file name.
  for (const char* f : {"Russian.so", "English.so", "Russian", "English"}) fs::create_symlink(program / f, dir / f);
  fs::create_symlink(TARNEL_FIXTURE_LANG_INCOMPLETE, dir / "Other.dll");
  { std::ofstream(dir / "notes.so") << "not a library"; }
  const std::string language_before = LanguageName;
  const auto found = FindLanguageLibraries(dir);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].File, "English.so");
  EXPECT_EQ(found[1].File, "Russian.so");
  EXPECT_NE(found[0].Name, found[1].Name);
  EXPECT_FALSE(found[0].Name.empty());
  // Reading each library's name leaves the program's current language unchanged.
  EXPECT_EQ(LanguageName, language_before);

  ASSERT_TRUE(WriteLanguageChoice(dir / "Tarnel.ini", found[0].File));
  EXPECT_EQ(TIniFile(dir / "Tarnel.ini").ReadString("Main", "Language", ""), "English.so");
  // Writing into a folder that does not exist fails, and searching such a folder finds nothing.
  EXPECT_FALSE(WriteLanguageChoice(dir / "missing" / "Tarnel.ini", "English.so"));
  EXPECT_TRUE(FindLanguageLibraries(dir / "missing").empty());
}

}  // namespace
}  // namespace tarnel::test
