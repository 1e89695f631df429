// The measurement view, the add-measurement road and the repair dialogs as plain
// rules over the plant tree: load and store of every field, the enable rules, the
// keys that move between fields, and the date rules at their limits.
#include <cmath>

#include "diagnosis/fund_diag.h"
#include "platform/number_format.h"
#include "tests/support/plant_tree_support.h"
#include "workspace/new_zamer.h"
#include "workspace/program_state.h"
#include "workspace/remont_rules.h"
#include "workspace/zamer_view_model.h"

namespace tarnel::test {
namespace {

// Type 001 of the small tables with points 2 and 4 on the foundation.
class ZamerModelTest : public MachineTest {
 protected:
  // The base is dropped first, the type table is rewritten under dir_/lang, and only then is a new
  // TGlobalBase built over that directory. Type 001 is the machine type these tests use; its
  // foundation lies at points 2 and 4.
  void SetUp() override {
    PlantTreeTest::SetUp();
    base_.reset();
    WriteFile(dir_ / "lang" / kNssFileName,
              RefTableBytes(std::vector<TNssRec>{
                  MakeType("002", "100", "02n44402023456f00r11", "1 11 dE z11. a11."),
                  MakeType("001", "100", "04n44502043456f0101r1033", "2 1122 v dEP z11m22. a1122."),
              }));
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    MakeWorksShopPump();
    // The separator is fixed so that texts typed as "17.5" are shown back in exactly that form,
    // whatever the machine's locale; a comma is still accepted on input.
    SetDecimalSeparator('.');
    // With this on, deleting asks a question first; the deletion test answers that question
    // through host_.answers.
    ConfirmOnDelete = true;
    ReportsInWord = false;
  }
  void TearDown() override {
    ResetProgramState();
    MachineTest::TearDown();
  }
  // The raw pointer is taken before AddZamer receives m, so the caller keeps a handle on the
  // measurement the machine now holds. The level sets the starting values; for example, Add(d,
  // 2.0) leaves Section1().Value(2, 2) at 2.0, which the refusal checks compare against.
  TZamer* Add(const std::string& date, double level = 1.0) {
    auto m = Zamer(a_, date, level);
    auto* z = static_cast<TZamer*>(m.get());
    EXPECT_TRUE(a_->AddZamer(m));
    return z;
  }
  // Hooks that record what the view opened.
  TZamerViewModel::THooks Hooks() {
    // Each hook appends its name to opened, in the order the view calls them. QueryNewZamer
    // returns whatever next_new gives, or nullptr when no next_new is set, which is the cancelled
    // add road.
    TZamerViewModel::THooks h;
    h.QueryNewZamer = [this](TAgregat&) -> TZamer* {
      opened.push_back("query");
      return next_new ? next_new() : nullptr;
    };
    h.DefectDiagnosis = [this](TZamer&) { opened.push_back("diag"); };
    h.FoundationWindow = [this](TZamer&, std::unique_ptr<TFundDiagResult>) { opened.push_back("fund"); };
    return h;
  }

  // The log of hook calls, for example {"query"} after one Insert in edit mode.
  std::vector<std::string> opened;
  // Lets a test create and return the measurement that the add road yields.
  std::function<TZamer*()> next_new;
};

// Lists the enabled buttons in enum order, separated by single spaces, for example "Oc Diag". The
// names array must follow TViewButton's order and hold vbCount entries.
std::string On(const TZamerViewModel& m) {
  static const char* names[vbCount] = {"Add", "Cmp",  "Del",   "Fund",     "Exc", "Param",
                                       "Oc",  "Diag", "Trend", "DiagFund", "KPD", "Other"};
  std::string s;
  for (int b = 0; b < vbCount; ++b)
    if (m.Enabled(static_cast<TViewButton>(b))) s += std::string(s.empty() ? "" : " ") + names[b];
  return s;
}

// --- load and store ---------------------------------------------------------------

TEST_F(ZamerModelTest, EveryFieldOfTheThreeSectionsAndTheParameterBlockIsStoredAndShownAgain) {
  // Level 0, with every section and the parameter block present, so that every field of the view
  // exists.
  TZamer* z = Add("20240110", 0);
  z->AddSection2();
  z->AddSection3();
  z->AddExtraBlock();
  TZamerViewModel m(Hooks());
  m.Open(z, true, false);
  ASSERT_TRUE(m.ValuesShown());
  // A distinct value in every visible field.
  auto typed = [](int f) { return std::to_string(f % 97) + ".5"; };
  // Only visible fields are typed. Hidden foundation fields of points 1 and 3 get no text and must
  // keep their 0.
  for (int e = 0; e < kValueFields; ++e)
    if (m.ValueVisible(e)) m.Fields().Values[static_cast<std::size_t>(e)] = typed(e);
  // The process parameters run up to pfBearing1, followed by one bearing field per point; this
  // type has four points.
  for (int f = 0; f < pfBearing1 + 4; ++f) m.Fields().Params[static_cast<std::size_t>(f)] = typed(200 + f);
  m.Fields().FlowUnit = 2;
  m.Fields().Comment = "  after the overhaul  ";
  m.Changed();
  ASSERT_TRUE(m.StoreZamer());

  auto v = [](const TReal48& r) { return static_cast<double>(Real48ToExtended(r)); };
  for (int p = 1; p <= 4; ++p)
    for (int d = 1; d <= 3; ++d) {
      // k is the index inside one section. The expectations place section 2 at field 42 + k and
      // section 3 at 84 + k. For example, point 2 direction 2 gives k = 4, which is field 46 on
      // the foundation, typed "46.5".
      const int k = 3 * (p - 1) + d - 1;
      EXPECT_DOUBLE_EQ(v(z->Section1().Value(p, d)), (k % 97) + 0.5) << p << d;
      EXPECT_DOUBLE_EQ(v(z->Section3().Value(p, d)), ((84 + k) % 97) + 0.5) << p << d;
      // Non-foundation points have no field and keep 0.
      EXPECT_DOUBLE_EQ(v(z->Section2().Value(p, d)), p % 2 == 0 ? ((42 + k) % 97) + 0.5 : 0.0) << p << d;
    }
  const TZamerParams par = z->GetExtra();
  // The order of this array must match the pf enum up to pfBearing1, because index f is compared
  // with typed(200 + f).
  const TReal48* process[] = {&par.InletTemp,      &par.OutletTemp, &par.OilTemp,    &par.InletPressure,
                              &par.OutletPressure, &par.Flow,       &par.MotorPower, &par.MotorCurrent,
                              &par.Voltage,        &par.RotorSpeed, &par.Density};
  for (int f = 0; f < pfBearing1; ++f) EXPECT_DOUBLE_EQ(v(*process[f]), (200 + f) % 97 + 0.5) << f;
  // Bearings take parameter fields 11 to 14, so their texts come from 211 to 214.
  for (int p = 0; p < 4; ++p) EXPECT_DOUBLE_EQ(v(par.BearingTemp[static_cast<std::size_t>(p)]), (211 + p) % 97 + 0.5);
  // A fifth bearing has no field on a four-point machine, so it stays 0.
  EXPECT_DOUBLE_EQ(v(par.BearingTemp[4]), 0.0);
  EXPECT_EQ(par.FlowUnit, 2);
  // The comment is stored trimmed and padded to 22 characters; a fresh view shows it trimmed
  // again.
  EXPECT_EQ(z->GetComment(), PadRight("after the overhaul", 22));
  EXPECT_TRUE(zavod_->Modified());

  // A fresh view shows it all again.
  TZamerViewModel again(Hooks());
  // Opened in view mode, the view must still show every stored value as the same text that was
  // typed.
  again.Open(z, false, false);
  for (int e = 0; e < kValueFields; ++e)
    if (again.ValueVisible(e)) {
      EXPECT_EQ(again.Fields().Values[static_cast<std::size_t>(e)], typed(e)) << e;
    }
  for (int f = 0; f < pfBearing1 + 4; ++f)
    EXPECT_EQ(again.Fields().Params[static_cast<std::size_t>(f)], typed(200 + f)) << f;
  EXPECT_EQ(again.Fields().FlowUnit, 2);
  EXPECT_EQ(again.Fields().Comment, "after the overhaul");
}

TEST_F(ZamerModelTest, TypedValuesAreReadWithEitherSeparatorAndRefusedWhenNoNumberOrOutOfRange) {
  struct Case {
    const char* text;
    bool accepted;
    double stored;
  };
  // The cases mark the range: 99.99 is taken, while 100 and above, negatives, non-numbers and two
  // separators are refused. An empty field stores 0, and surrounding spaces are ignored.
  const Case cases[] = {
      {"3.5", true, 3.5}, {"3,5", true, 3.5},     {"", true, 0},       {"  7 ", true, 7},
      {"0", true, 0},     {"99.99", true, 99.99}, {"100", false, 0},   {"123.4", false, 0},
      {"-5", false, 0},   {"abc", false, 0},      {"1.2.3", false, 0},
  };
  // Each case gets its own measurement on a new day, 10 January to 20 January, so a refused case
  // can check that 2.0 survived. The day always has two digits, which keeps the date eight
  // characters long.
  int day = 10;
  for (const Case& c : cases) {
    TZamer* z = Add("202401" + std::to_string(day++), 2.0);
    TZamerViewModel m(Hooks());
    m.Open(z, true, false);
    // Field 4 is k = 4 of section 1, which is Value(2, 2).
    m.Fields().Values[4] = c.text;  // point 2, direction P
    m.Changed();
    // Cleared so that only the messages of this store are counted.
    host_.shown.clear();
    EXPECT_EQ(m.StoreZamer(), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_TRUE(host_.shown.empty()) << c.text;
      EXPECT_NEAR(static_cast<double>(Real48ToExtended(z->Section1().Value(2, 2))), c.stored, 1e-9) << c.text;
      continue;
    }
    ASSERT_EQ(host_.shown.size(), 1u) << c.text;
    EXPECT_EQ(host_.shown[0].Text, LangText(1, 66));
    EXPECT_EQ(m.BadFields(), std::vector<int>{4}) << c.text;
    // Nothing stored, the field keeps its text and the window stays.
    EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(z->Section1().Value(2, 2))), 2.0) << c.text;
    EXPECT_EQ(m.Fields().Values[4], c.text);
    // Closing stores first, so the window refuses to close while the bad text remains and closes
    // once the field holds a number.
    EXPECT_FALSE(m.FormHide());
    m.Fields().Values[4] = "2.0";
    EXPECT_TRUE(m.FormHide());
  }
}

TEST_F(ZamerModelTest, TheDensityTakesBothSeparatorsAndParametersHoldingNoNumberAreRefused) {
  TZamer* z = Add("20240110");
  z->AddExtraBlock();
  TZamerViewModel m(Hooks());
  m.Open(z, true, false);
  m.Fields().Params[pfDensity] = "0,85";
  // 250.5 lies above the value fields' limit of 100, yet it is taken.
  m.Fields().Params[pfFlow] = "250.5";  // no remainder rule for process values
  m.Changed();
  ASSERT_TRUE(m.StoreZamer());
  EXPECT_NEAR(static_cast<double>(Real48ToExtended(z->GetExtra().Density)), 0.85, 1e-9);
  EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(z->GetExtra().Flow)), 250.5);
  m.Fields().Params[pfVoltage] = "380 V";
  m.Changed();
  EXPECT_FALSE(m.StoreZamer());
  // Parameter fields are numbered after the kValueFields value fields in the bad-field list.
  EXPECT_EQ(m.BadFields(), std::vector<int>{kValueFields + pfVoltage});
  // The refusal also asks for focus on the offending parameter.
  const TFocusRequest f = m.TakeFocusRequest();
  EXPECT_EQ(f.Kind, TFocusRequest::Param);
  EXPECT_EQ(f.Index, pfVoltage);
}

// The store of the close at the program's end: what the close would take is stored;
// a field it would refuse keeps the measurement's value, with no message.
TEST_F(ZamerModelTest, TheStoreAtTheEndTakesWhatTheCloseWouldAndKeepsWhatItWouldRefuse) {
  TZamer* z = Add("20240110", 2.0);
  z->AddSection3();
  z->AddExtraBlock();
  TZamerViewModel m(Hooks());
  m.Open(z, true, false);
  // Section 3 point 1 direction 2 is set to 4.5 and stored first, so the later refusal can show
  // that 4.5 is kept.
  m.Fields().Values[2 * kSectionFields + 1] = "4.5";
  m.Fields().Params[pfVoltage] = "220";
  m.Changed();
  ASSERT_TRUE(m.StoreZamer());
  // After this edit, field 0 and the flow are accepted. "abc" in field 4, 123 in the section-3
  // field and "380 V" in the voltage would be refused by the close.
  m.Fields().Values[0] = "7.5";
  m.Fields().Values[4] = "abc";
  m.Fields().Values[2 * kSectionFields + 1] = "123";
  m.Fields().Params[pfFlow] = "250.5";
  m.Fields().Params[pfVoltage] = "380 V";
  m.Fields().Comment = "typed";
  m.Changed();
  host_.shown.clear();
  // No message may appear. Accepted fields are stored, refused ones keep 2.0, 4.5 and 220, and the
  // model is no longer modified.
  m.StoreAtEnd();
  EXPECT_TRUE(host_.shown.empty());
  EXPECT_FALSE(m.Modified());
  auto v = [](const TReal48& r) { return static_cast<double>(Real48ToExtended(r)); };
  EXPECT_DOUBLE_EQ(v(z->Section1().Value(1, 1)), 7.5);
  EXPECT_DOUBLE_EQ(v(z->Section1().Value(2, 2)), 2.0);
  EXPECT_DOUBLE_EQ(v(z->Section3().Value(1, 2)), 4.5);
  EXPECT_DOUBLE_EQ(v(z->GetExtra().Flow), 250.5);
  EXPECT_DOUBLE_EQ(v(z->GetExtra().Voltage), 220);
  EXPECT_EQ(z->GetComment(), PadRight("typed", 22));
}

TEST_F(ZamerModelTest, ANewMeasurementStartsEmptyAndIsStoredOnceWithZerosWhenLeftUntouched) {
  TZamer* z = Add("20240110", 0);
  z->AddSection2();
  a_->RecalcState();
  TZamerViewModel m(Hooks());
  // The third argument opens the measurement as new: it starts modified, with empty fields instead
  // of its zeros.
  m.Open(z, true, true);
  EXPECT_TRUE(m.Modified());
  EXPECT_EQ(m.Fields().Values[0], "");
  EXPECT_EQ(m.Fields().Values[42 + 3], "");  // point 2 on the foundation
  const std::string before = a_->Record().LastZamerDate.Get();
  EXPECT_EQ(before, "20240110");
  zavod_->SetModified(false);
  // Closing an untouched new measurement still stores it, as zeros, and marks the plant modified.
  ASSERT_TRUE(m.FormHide());
  EXPECT_TRUE(zavod_->Modified());
  EXPECT_FALSE(m.Modified());
  // In view mode nothing is stored.
  TZamerViewModel v(Hooks());
  // In view mode the typed 9 is never stored, and the plant stays unmodified.
  v.Open(z, false, false);
  v.Fields().Values[0] = "9";
  v.Changed();
  zavod_->SetModified(false);
  EXPECT_TRUE(v.FormHide());
  EXPECT_FALSE(zavod_->Modified());
}

TEST_F(ZamerModelTest, AddingTheFoundationSectionEmptiesOnlyItsFieldsAndFocusesTheFirstFoundationPoint) {
  TZamer* z = Add("20240110", 3.0);
  TZamerViewModel m(Hooks());
  m.Open(z, true, false);
  m.Fields().Values[0] = "4.5";
  // Field 45 is point 2's first foundation field, which is hidden before section 2 exists.
  m.Fields().Values[42 + 3] = "stale";
  m.Changed();
  // The scripted Yes answers the question with help context 44. Section 2 is added, only its
  // fields are emptied, and field 0 keeps 4.5.
  host_.answers = {mrYes};
  m.FundBtnClick();
  ASSERT_TRUE(z->HasSection2());
  EXPECT_EQ(host_.shown.back().HelpContext, 44);
  EXPECT_EQ(m.Fields().Values[0], "4.5");
  EXPECT_EQ(m.Fields().Values[42 + 3], "");
  EXPECT_TRUE(m.Modified());
  // Focus goes to field 45, not 42, because point 1 has no foundation field.
  const TFocusRequest f = m.TakeFocusRequest();
  EXPECT_EQ(f.Kind, TFocusRequest::Value);
  EXPECT_EQ(f.Index, 42 + 3);
  // The question answered No adds nothing.
  host_.answers = {mrNo};
  m.ExcBtnClick();
  EXPECT_FALSE(z->HasSection3());
}

// --- enable rules -----------------------------------------------------------------

TEST_F(ZamerModelTest, ButtonsFollowTheModeTheSectionsAndTheInstalledWindows) {
  TZamer* plain = Add("20240110");
  TZamer* full = Add("20240210");
  full->AddSection2();
  full->AddSection3();
  full->AddExtraBlock();
  struct Case {
    TZamer* z;
    bool edit;
    bool hooks;
    const char* on;
  };
  // Once the sections and the block exist, Fund, Exc and Param turn off, and DiagFund needs
  // section 2. With empty hooks, Add, Diag and DiagFund lose their windows, leaving only Del and
  // Oc.
  const Case cases[] = {
      {plain, false, true, "Oc Diag"},
      {plain, true, true, "Add Del Fund Exc Param Oc Diag"},
      {full, false, true, "Oc Diag DiagFund"},
      {full, true, true, "Add Del Oc Diag DiagFund"},
      // Without the diagnosis windows and the add road their buttons stay off.
      {full, true, false, "Del Oc"},
  };
  for (const Case& c : cases) {
    TZamerViewModel m(c.hooks ? Hooks() : TZamerViewModel::THooks{});
    m.Open(c.z, c.edit, false);
    EXPECT_EQ(On(m), c.on) << c.z->GetDate() << " edit " << c.edit;
  }
  // Compare: exactly two checked; the trend and graphs wait for their windows.
  TZamer* third = Add("20240310");
  TZamerViewModel m(Hooks());
  m.Open(third, true, false);
  // Compare needs exactly two checked measurements: it is off with one checked, on with two and
  // off again with three.
  m.SetChecked(0, true);
  EXPECT_FALSE(m.Enabled(vbCmp));
  m.SetChecked(1, true);
  EXPECT_TRUE(m.Enabled(vbCmp));
  m.SetChecked(2, true);
  EXPECT_FALSE(m.Enabled(vbCmp));
  m.SelectClick();  // the shown one, the third, unchecked again
  EXPECT_TRUE(m.Enabled(vbCmp));
  EXPECT_FALSE(m.Enabled(vbTrend));
  EXPECT_FALSE(m.Enabled(vbKPD));
}

TEST_F(ZamerModelTest, DeletingTheOnlyMeasurementHidesTheFieldsAndDisablesTheAnalysis) {
  TZamer* z = Add("20240110");
  TZamerViewModel m(Hooks());
  m.Open(z, true, false);
  m.Fields().Values[0] = "not stored";
  m.Changed();
  // No keeps the measurement. The question holds LangText(1, 3), the display date and "?", with
  // help context 65.
  host_.answers = {mrNo};
  m.DeleteKey();
  EXPECT_EQ(a_->ZamerCount(), 1);
  EXPECT_EQ(host_.shown.back().Text, LangText(1, 3) + StoredDateToDisplay("20240110") + "?");
  EXPECT_EQ(host_.shown.back().HelpContext, 65);
  host_.answers = {mrYes};
  // After the only measurement goes, no fields are shown, the list is empty and only Add stays on.
  // Closing then succeeds even though the unstored text was never taken.
  m.DelBtnClick();
  EXPECT_EQ(a_->ZamerCount(), 0);
  EXPECT_FALSE(m.ValuesShown());
  EXPECT_TRUE(m.Items().empty());
  EXPECT_EQ(On(m), "Add");
  EXPECT_TRUE(m.FormHide());
}

TEST_F(ZamerModelTest, InsertAddsOnlyWhereTheAddButtonIsEnabled) {
  TZamer* z = Add("20240110");
  TZamer* created = nullptr;
  next_new = [&] {
    created = Add("20240120");
    return created;
  };
  TZamerViewModel view(Hooks());
  view.Open(z, false, false);
  // View mode leaves Add disabled, so Insert neither calls the hook nor adds anything.
  view.InsertKey();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(a_->ZamerCount(), 1);

  TZamerViewModel edit(Hooks());
  edit.Open(z, true, false);
  edit.InsertKey();
  EXPECT_EQ(opened, std::vector<std::string>{"query"});
  ASSERT_NE(created, nullptr);
  // The created measurement is shown at index 1, after 10 January by date, and opens as new: empty
  // and modified.
  EXPECT_EQ(edit.Zamer(), created);
  EXPECT_EQ(edit.ShownIndex(), 1);
  EXPECT_EQ(edit.Fields().Values[0], "");
  EXPECT_TRUE(edit.Modified());
  // The add road leaves the machine's loaded flag set.
  EXPECT_TRUE(a_->Loaded());
}

// --- keys -------------------------------------------------------------------------

TEST_F(ZamerModelTest, ArrowKeysWrapAtBothEndsAndSkipHiddenFoundationFields) {
  TZamer* z = Add("20240110");
  // Maps column 1–9 (three directions in each of three sections) and point 1–4 to a field index.
  // For example, column 4 point 2 gives 42 + 3 = 45.
  auto e = [](int col, int point) { return (col - 1) / 3 * kSectionFields + 3 * (point - 1) + (col - 1) % 3; };
  struct Case {
    bool sec2, sec3;
    int col, point;
    TGridKey key;
    int to_col, to_point;
  };
  using K = TGridKey;
  // Moves wrap at both ends and skip hidden columns and points. With only section 3, Right from
  // column 3 jumps to column 7. Down from column 4 point 2 skips point 3, which has no foundation
  // fields, and lands on point 4.
  const Case cases[] = {
      {false, false, 1, 1, K::Up, 1, 4},    {false, false, 1, 4, K::Down, 1, 1}, {false, false, 1, 2, K::Left, 3, 2},
      {false, false, 3, 2, K::Right, 1, 2}, {true, false, 3, 1, K::Right, 1, 1},  // point 1 has no foundation fields
      {true, false, 3, 2, K::Right, 4, 2},  {true, false, 6, 2, K::Right, 1, 2}, {true, false, 1, 1, K::Left, 3, 1},
      {true, false, 4, 2, K::Down, 4, 4},   {true, false, 5, 4, K::Down, 5, 2},  {false, true, 3, 3, K::Right, 7, 3},
      {false, true, 9, 3, K::Right, 1, 3},  {false, true, 7, 3, K::Left, 3, 3},  {false, true, 1, 3, K::Left, 9, 3},
      {true, true, 3, 1, K::Right, 7, 1},   {true, true, 9, 2, K::Right, 1, 2},  {true, true, 7, 2, K::Left, 6, 2},
      {true, true, 1, 2, K::Left, 9, 2},
  };
  for (const Case& c : cases) {
    TZamer* shown = z;
    if (c.sec2 || c.sec3) {
      // A different date is used for each section combination. The measurement is removed after
      // its case, so each case runs beside z alone.
      shown = Add(c.sec2 && c.sec3 ? "20240301" : c.sec2 ? "20240201" : "20240202");
      if (c.sec2) shown->AddSection2();
      if (c.sec3) shown->AddSection3();
    }
    TZamerViewModel m(Hooks());
    m.Open(shown, true, false);
    EXPECT_EQ(m.GridMove(e(c.col, c.point), c.key), e(c.to_col, c.to_point))
        << c.sec2 << c.sec3 << " col " << c.col << " point " << c.point;
    if (shown != z) a_->RemoveZamer(shown);
  }
  // View mode moves nothing.
  TZamerViewModel v(Hooks());
  v.Open(z, false, false);
  // In view mode the index comes back unchanged.
  EXPECT_EQ(v.GridMove(0, K::Up), 0);
}

TEST_F(ZamerModelTest, ParameterKeysRunTheTwoChains) {
  TZamer* z = Add("20240110");
  z->AddExtraBlock();
  TZamerViewModel m(Hooks());
  m.Open(z, true, false);
  // Temperatures form one chain: oil temperature leads to the first bearing, and the last bearing
  // wraps to the inlet temperature. The other chain wraps from density to inlet pressure.
  EXPECT_EQ(m.ParamMove(pfOilTemp, true), pfBearing1);
  EXPECT_EQ(m.ParamMove(pfBearing1 + 3, true), pfInletTemp);
  EXPECT_EQ(m.ParamMove(pfInletTemp, false), pfBearing1 + 3);
  EXPECT_EQ(m.ParamMove(pfBearing1, false), pfOilTemp);
  EXPECT_EQ(m.ParamMove(pfDensity, true), pfInletPressure);
  EXPECT_EQ(m.ParamMove(pfInletPressure, false), pfDensity);
  EXPECT_EQ(m.ParamMove(pfFlow, true), pfPower);
}

TEST_F(ZamerModelTest, SelectingAnotherMeasurementStoresTheShownOneFirst) {
  TZamer* first = Add("20240110");
  TZamer* last = Add("20240210");
  TZamerViewModel m(Hooks());
  m.Open(last, true, false);
  EXPECT_EQ(m.ShownIndex(), 1);
  m.Fields().Values[0] = "5.5";
  m.Changed();
  // Selecting another measurement stores the shown one first. Here the 5.5 reaches the newest
  // measurement before the first is shown.
  ASSERT_TRUE(m.SelectItem(0));
  EXPECT_EQ(m.Zamer(), first);
  EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(last->Section1().Value(1, 1))), 5.5);
  // The newest measurement changed: the machine's states follow.
  EXPECT_EQ(a_->GetPointState(1), 3);
  // A refused store keeps the measurement shown.
  m.Fields().Values[0] = "x";
  m.Changed();
  EXPECT_FALSE(m.SelectItem(1));
  EXPECT_EQ(m.Zamer(), first);
  EXPECT_TRUE(m.SelectItem(0));  // the shown one: nothing to do
}

// --- the add-measurement road -----------------------------------------------------

class TScriptedNewZamer : public TNewZamerDialogs {
 public:
  // Runs the real type model on the scripted date. It records the result of Check, and the road
  // stops when the date is unreadable, the type is refused or Check reports an error.
  bool ZamerType(TAgregat& machine, TNewZamerHeader& header) override {
    TZamerTypeModel m(machine);
    if (!type_ok || !m.SetDateText(StoredDateToDisplay(date))) return false;
    errors.push_back(m.Check());
    if (errors.back() != 0) return false;
    header = m.Header(sec2, false);
    return true;
  }
  // Records each period offered as "start-end" and answers with percent, or with Cancel when
  // percent_ok is false.
  bool Procent(const std::string& start, const std::string& end, int& p) override {
    periods.push_back(start + "-" + end);
    p = percent;
    return percent_ok;
  }
  std::string date;
  bool type_ok = true, percent_ok = true, sec2 = false;
  int percent = 80;
  std::vector<int> errors;
  std::vector<std::string> periods;
};

TEST_F(ZamerModelTest, TheDateRulesHoldAtTheirLimits) {
  Add("20240301");
  a_->AddRemont(Remont(a_, "20240401"));
  ASSERT_EQ(a_->GetRepairEndDateText(), "20240401");
  struct Case {
    const char* date;
    int error;
  };
  // The repair returns on 1 April. Earlier dates, the measurement's own 1 March included, give
  // error 1; 15 June is the last day accepted, and 16 June gives error 2.
  const Case cases[] = {
      {"20240401", 0},  // the return date itself, the day of the repair
      {"20240331", 1}, {"20240615", 0}, {"20240616", 2}, {"20240301", 1},
  };
  auto check = [&](const char* date, int error) {
    TZamerTypeModel m(*a_);
    ASSERT_TRUE(m.SetDateText(StoredDateToDisplay(date))) << date;
    host_.shown.clear();
    EXPECT_EQ(m.Check(), error) << date;
    if (error) {
      ASSERT_EQ(host_.shown.size(), 1u);
      // Each error shows LangText(31, error) with help context 77.
      EXPECT_EQ(host_.shown[0].Text, LangText(31, error));
      EXPECT_EQ(host_.shown[0].HelpContext, 77);
    }
  };
  for (const Case& c : cases) check(c.date, c.error);
  // A second measurement on a day that has one.
  Add("20240501");
  ASSERT_LE(a_->GetRepairEndDateText(), std::string("20240501"));
  // Error 3 is a second measurement on a day that already has one.
  check("20240501", 3);
  TZamerTypeModel m(*a_);
  // 31 February cannot be set, and OK stays disabled.
  EXPECT_FALSE(m.SetDateText("31.02.2024"));
  EXPECT_FALSE(m.OkEnabled());
}

// The callers clear the machine's loaded flag around the road.
TZamer* Query(TAgregat& a, TNewZamerDialogs& d) {
  a.SetLoaded(false);
  TZamer* z = QueryNewZamer(a, d);
  a.SetLoaded(true);
  return z;
}

// The first measurement asks for the machine's start date, which is scripted here as 1 December.
// It becomes both the start date and the second repair end date, and it opens the percent period.
TEST_F(ZamerModelTest, TheFirstMeasurementAsksTheStartDateWhichOpensThePercentPeriod) {
  TScriptedNewZamer d;
  d.date = "20240110";
  d.sec2 = true;
  dialogs_.ask_date = StoredDateToDisplay("20231201");
  TZamer* z = Query(*a_, d);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(a_->Record().StartDate.Get(), "20231201");
  EXPECT_EQ(a_->GetRepairEndDate2Text(), "20231201");
  EXPECT_EQ(d.periods,
            std::vector<std::string>{StoredDateToDisplay("20231201") + "-" + StoredDateToDisplay("20240110")});
  // The scripted answer of 80 is stored as the measurement's percent.
  EXPECT_EQ(z->Section1().OnPercent.Get(), 80);
  EXPECT_TRUE(z->HasSection2());
  EXPECT_EQ(a_->ZamerCount(), 1);
  EXPECT_EQ(z->Section1().Key.Get(), a_->GetKey());

  // A later one takes the period from the measurement before it; one before all
  // from the window start.
  d.date = "20240301";
  d.sec2 = false;
  ASSERT_NE(Query(*a_, d), nullptr);
  EXPECT_EQ(d.periods.back(), StoredDateToDisplay("20240110") + "-" + StoredDateToDisplay("20240301"));
  d.date = "20240105";
  ASSERT_NE(Query(*a_, d), nullptr);
  EXPECT_EQ(d.periods.back(), StoredDateToDisplay("20231201") + "-" + StoredDateToDisplay("20240105"));

  // Cancel in the percent dialog creates nothing.
  d.date = "20240401";
  // With the percent dialog cancelled, nothing is created and the count stays 3.
  d.percent_ok = false;
  EXPECT_EQ(Query(*a_, d), nullptr);
  EXPECT_EQ(a_->ZamerCount(), 3);
  // A cancelled start-date question takes the day before the measurement.
  TAgregat* b = NewMachine(zeh_, Passport("Fan", "F-1"));
  b->BuildChildren();
  // The empty answer cancels the start-date question, so the period starts on the day before the
  // measurement, 9 January.
  dialogs_.ask_date.clear();
  d.percent_ok = true;
  d.date = "20240110";
  ASSERT_NE(Query(*b, d), nullptr);
  EXPECT_EQ(d.periods.back(), StoredDateToDisplay("20240109") + "-" + StoredDateToDisplay("20240110"));
  EXPECT_EQ(ProcentPeriodText("a", "b"), LangText(18, 3) + "a" + LangText(18, 4) + "b.");
}

// The period of the percent dialog reads forward in time whichever date is older.
TEST_F(ZamerModelTest, TheProcentPeriodReadsForwardWhicheverDateIsOlder) {
  struct TCase {
    const char *start, *end, *shown_start, *shown_end;
  } cases[] = {{"20240105", "20240301", "20240105", "20240301"},
               {"20240301", "20240105", "20240105", "20240301"},  // a record older than the window start
               {"20240105", "20240105", "20240105", "20240105"},
               {"        ", "20240105", "        ", "20240105"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    // A start later than the end is swapped. A blank start stays blank at the front.
    const TProcentPeriod p = ProcentPeriod(c.start, c.end);
    EXPECT_EQ(p.Start, StoredDateToDisplay(c.shown_start));
    EXPECT_EQ(p.End, StoredDateToDisplay(c.shown_end));
  }
}

// --- the repair dialogs -----------------------------------------------------------

TEST_F(ZamerModelTest, TheRepairDialogsEnableOkUnderTheirDateRules) {
  // A date field with nothing typed shows only its mask. A machine without repairs shows that mask
  // as its last repair.
  const std::string none = EmptyDateEditText();
  EXPECT_EQ(none, "  .  .    ");
  EXPECT_EQ(LastRepairText(*a_), none);
  struct Case {
    std::string last, now, service;
    bool ok;
  };
  const std::string d0401 = StoredDateToDisplay("20240401");
  // A valid date and a non-blank service are needed. When there is a last repair, the date must
  // come after it: the same day is refused and the next day is accepted.
  const Case cases[] = {
      {none, StoredDateToDisplay("20200101"), "RS-1", true},
      {none, StoredDateToDisplay("20200101"), "   ", false},
      {d0401, d0401, "RS-1", false},
      {d0401, StoredDateToDisplay("20240402"), "RS-1", true},
      {d0401, "31.02.2024", "RS-1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NewRemontOkEnabled(c.last, c.now, c.service), c.ok) << c.last << c.now;
  a_->AddRemont(Remont(a_, "20240401"));
  EXPECT_EQ(LastRepairText(*a_), d0401);

  struct StartCase {
    const char* text;
    bool ok;
  };
  // Start dates must be real calendar days, 29 February 2024 included. Either blank mask is
  // refused.
  const StartCase starts[] = {
      {"01.03.2024", true}, {"29.02.2024", true}, {"31.02.2024", false}, {"  .  .    ", false}, {"__.__.____", false}};
  for (const StartCase& s : starts) EXPECT_EQ(StartDateOkEnabled(s.text), s.ok) << s.text;
}

TEST_F(ZamerModelTest, AnEditedRepairKeepsItsTrimmedServiceAndItsLines) {
  a_->AddRemont(Remont(a_, "20240401"));
  auto* r = static_cast<TRemont*>(a_->GetRemont(0));
  zavod_->SetModified(false);
  // The service is trimmed and cut to ten characters, "Service tw", while the lines are kept as
  // given. The plant is marked modified, and its service list shows the stored name.
  StoreRepairEdit(*r, "  Service twelve  ", {"bearing 1", "shaft"});
  EXPECT_EQ(r->GetService(), "Service tw");
  EXPECT_EQ(r->GetLines(), (std::vector<std::string>{"bearing 1", "shaft"}));
  EXPECT_TRUE(zavod_->Modified());
  EXPECT_EQ(PlantRepairServices(*a_), std::vector<std::string>{"Service tw"});
}

}  // namespace
}  // namespace tarnel::test
