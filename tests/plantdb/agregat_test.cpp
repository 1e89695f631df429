#include <gtest/gtest.h>

#include "plantdb/forecast.h"
#include "tests/support/plant_tree_support.h"

namespace tarnel::test {
namespace {

std::vector<std::size_t> g_forecast_blocks;
const TMachineRec* g_forecast_rec = nullptr;
void RecordForecast(const std::vector<TZamerRec>& block) {
  g_forecast_blocks.push_back(block.size());
  g_forecast_rec = ForecastContext.Rec;
}

class AgregatTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g_forecast_blocks.clear();
    g_forecast_rec = nullptr;
    SetCalcForecast(&RecordForecast);
  }
  void TearDown() override {
    SetCalcForecast(nullptr);
    MachineTest::TearDown();
  }
  // A measurement with the given level per point (all three directions).
  TZamer* AddZ(const std::string& date, std::vector<double> levels, int on_percent = 100) {
    TZamerImage image;
    image.Sec1 = NewZamerRec(a_->GetKey(), date, static_cast<std::int16_t>(on_percent), false, false);
    for (std::size_t p = 0; p < levels.size(); ++p)
      for (int d = 1; d <= 3; ++d) image.Sec1.Value(static_cast<int>(p) + 1, d) = ExtendedToReal48(levels[p]);
    std::unique_ptr<TMeasurement> z = TZamer::Create(&view_, image, a_);
    z->BuildNode(a_->GetNode());
    auto* raw = static_cast<TZamer*>(z.get());
    EXPECT_TRUE(a_->AddZamer(z));
    return raw;
  }
  std::string Rec(const TDateField& f) const { return f.Get(); }
  std::string States() const { return a_->Record().States.Get(); }
};

const std::string X(1, static_cast<char>(kStateGood));
const std::string U(1, static_cast<char>(kStateAcceptable));
const std::string H(1, static_cast<char>(kStateBad));

TEST_F(AgregatTest, PassportRoundTrip) {
  TPassportData d = Passport(Utf8ToCp1251("Насос  "), "ABCDEFGHIJ123456789");
  d.Shaft = 2;
  d.Foundation = 0;
  d.Power = 250;
  d.Points[1] = {1, 0};
  d.PassportInt = 77;
  a_->SetPassport(d, true);
  const TMachineRec& r = a_->Record();
  EXPECT_EQ(r.TechIndex1.Get(), "ABCDEFGHIJ");
  EXPECT_EQ(r.TechIndex2.Get(), "123456789");
  EXPECT_EQ(r.ShaftFund.Get(), "YO");
  EXPECT_EQ(r.PointKinds.Get(), "KSKK" + std::string(10, ' '));
  EXPECT_EQ(r.NormClasses.Get(), "5055" + std::string(10, ' '));
  EXPECT_EQ(r.Elements[0].Get(), "EMotor" + std::string(10, ' '));
  EXPECT_EQ(r.Elements[2].Get(), std::string(16, ' '));
  EXPECT_EQ(a_->GetPointNorm(2), NormClassLimit('0'));
  const TPassportData back = a_->GetPassport();
  EXPECT_EQ(back.AgrName, Utf8ToCp1251("Насос"));
  EXPECT_EQ(back.TechIndex, "ABCDEFGHIJ123456789");
  EXPECT_EQ(back.Shaft, 2);
  EXPECT_EQ(back.Foundation, 0);
  EXPECT_EQ(back.PointCount, 4);
  EXPECT_EQ(back.ElementCount, 2);
  EXPECT_EQ(back.Points[1].Kind, 1);
  EXPECT_EQ(back.Points[1].NormClass, 0);
  EXPECT_EQ(back.Elements[1].Name, "Pump");
  EXPECT_EQ(back.PassportInt, 77);
  // A new machine starts from the defaults of a new record, the key and the workshop.
  EXPECT_EQ(a_->GetKey(), "001");
  EXPECT_EQ(Rec(r.NextZamerDate), "20240615");
  EXPECT_EQ(r.ZehName.Get(), "Shop" + std::string(35, ' '));
  EXPECT_EQ(r.NominalPeriod.Get(), 100);
}

// Start 1 January; measurements on 11 January (running half the time) and
// 31 January; a repair on 1 February archives both; a measurement on 11 February.
// Each point's letter comes from its highest direction against the point's norm
// (4.5 mm/s for the four points here), at and either side of the two limits.
TEST_F(AgregatTest, TheStateOfAPointIsItsHighestDirection) {
  struct TPoint {
    double Dirs[3];
    const std::string& Letter;
  };
  const TPoint points[] = {
      {{2.8125, 1.0, 0.0}, U},     // exactly 0.625 of the norm
      {{0.0, 0.5, 2.8124999}, X},  // just below it
      {{-1.0, -7.0, -0.5}, X},     // nothing above zero
      {{1.0, 4.5, 4.4999999}, H},  // at the norm
  };
  const TPoint more[] = {
      {{4.4999999, 0.1, 3.0}, U},  // just below the norm
      {{0.0, 0.0, 0.0}, X},
      {{0.0, -9.0, 9.0}, H},  // the last direction decides
      {{2.0, 2.81251, 2.0}, U},
  };
  for (const auto* table : {points, more}) {
    TZamerImage image;
    image.Sec1 = NewZamerRec(a_->GetKey(), table == points ? "20240111" : "20240211", 100, false, false);
    std::string expected;
    for (int p = 1; p <= 4; ++p) {
      for (int d = 1; d <= 3; ++d) image.Sec1.Value(p, d) = ExtendedToReal48(table[p - 1].Dirs[d - 1]);
      expected += table[p - 1].Letter;
    }
    std::unique_ptr<TMeasurement> z = TZamer::Create(&view_, image, a_);
    ASSERT_TRUE(a_->AddZamer(z));
    a_->RecalcPointStates();
    EXPECT_EQ(States(), expected + std::string(10, ' '));
  }
}

TEST_F(AgregatTest, RecalculationOverMeasurementsAndARepair) {
  a_->AskRepairEndDate("20240102");  // no answer: the day before
  EXPECT_EQ(Rec(a_->Record().StartDate), "20240101");
  EXPECT_EQ(Rec(a_->Record().WindowStart), "20240101");

  TZamer* z0 = AddZ("20240111", {1.0, 1.0, 1.0, 1.0}, 50);
  EXPECT_EQ(Rec(a_->Record().PrevZamerDate), kBlankDate);
  // Norm 4.5 mm/s: 1.0 good, 3.0 admissible, 4.5 at the norm, 2.8125 exactly 0.625.
  TZamer* z1 = AddZ("20240131", {1.0, 3.0, 4.5, 2.8125});
  const TMachineRec& r = a_->Record();
  EXPECT_EQ(Rec(r.FirstZamerDate), "20240111");
  EXPECT_EQ(Rec(r.PrevZamerDate), "20240111");
  EXPECT_EQ(Rec(r.LastZamerDate), "20240131");
  EXPECT_EQ(States(), X + U + H + U + std::string(10, ' '));
  EXPECT_EQ(Rec(r.ReturnDate), "20240101");
  EXPECT_EQ(r.WorkDays.Get(), 25);  // 20 days + 10 days at 50 %
  EXPECT_EQ(r.WorkDaysSinceReturn.Get(), 25);
  EXPECT_EQ(r.WorkPercent.Get(), 83);  // 25 of 30 days
  EXPECT_EQ(a_->GetPointState(0), 3);
  EXPECT_EQ(a_->GetPointState(4), 2);
  EXPECT_EQ(a_->GetState(), 3);
  EXPECT_EQ(a_->GetNode()->ImageIndex(), 5);
  ASSERT_EQ(g_forecast_blocks.back(), 2u);
  EXPECT_EQ(g_forecast_rec, &a_->Record());

  ASSERT_TRUE(a_->NewRemont({"bearing 2 replaced"}, "Mech", ParseDateKey("20240201")));
  EXPECT_TRUE(z0->IsArchived() && z1->IsArchived());
  EXPECT_EQ(a_->CurZamerCount(), 0);
  EXPECT_EQ(States(), std::string(14, static_cast<char>(kStateGood)));
  EXPECT_EQ(Rec(r.ReturnDate), "20240201");
  EXPECT_EQ(Rec(r.WindowStart), "20240201");
  EXPECT_EQ(Rec(r.StartDate), "20240101");
  EXPECT_EQ(Rec(r.ForecastDate), kBlankDate);
  EXPECT_EQ(Rec(r.NextZamerDate), "20240615");
  EXPECT_EQ(r.WorkDaysSinceReturn.Get(), 0);
  EXPECT_EQ(r.WorkDays.Get(), 25);
  EXPECT_EQ(g_forecast_blocks.back(), 0u);  // no current measurement left
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(a_->GetPointState(i), 1) << i;
  TRemont* rem = a_->GetRemont(0);
  EXPECT_EQ(rem->ZamerBefore(), z1);
  EXPECT_EQ(rem->ZamerAfter(), nullptr);
  EXPECT_EQ(rem->GetQuality(), "    ");
  EXPECT_EQ(rem->GetNode()->ImageIndex(), 10);
  EXPECT_EQ(a_->GetState(), 1);

  TZamer* z2 = AddZ("20240211", {1.0, 1.0, 1.0, 1.0});
  EXPECT_EQ(States(), X + X + X + X + std::string(10, ' '));
  EXPECT_EQ(r.WorkDays.Get(), 36);
  EXPECT_EQ(r.WorkPercent.Get(), 88);  // 36 of 41 days
  EXPECT_EQ(g_forecast_blocks.back(), 1u);
  EXPECT_EQ(rem->ZamerBefore(), z1);
  EXPECT_EQ(rem->ZamerAfter(), z2);
  EXPECT_EQ(rem->GetQuality(), X + " 35");  // 12/4.5 over 33.9375/4.5
  EXPECT_EQ(rem->GetQualityPercent(), 35);
  EXPECT_EQ(rem->GetNode()->ImageIndex(), 11);

  a_->RemoveRemont(rem);
  EXPECT_EQ(a_->CurZamerCount(), 3);
  EXPECT_FALSE(z0->IsArchived());
}

// A repair whose date text is no date (value 0) comes before every measurement: in
// the child list, in the machine's state and in the point states alike, so the
// inadmissible measurement after it keeps the machine inadmissible.
TEST_F(AgregatTest, ARepairWithAnInvalidDateComesBeforeEveryMeasurement) {
  a_->AskRepairEndDate("20240102");
  TZamer* z = AddZ("20240501", {6.0, 6.0, 6.0, 6.0});
  a_->AddRemont(Remont(a_, "2024XX01"));
  ASSERT_EQ(a_->ItemCount(), 2);
  EXPECT_NE(dynamic_cast<TRemont*>(a_->GetItem(0)), nullptr);
  EXPECT_FALSE(z->IsArchived());
  EXPECT_EQ(a_->CurZamerCount(), 1);
  EXPECT_EQ(States(), H + H + H + H + std::string(10, ' '));
  EXPECT_EQ(a_->GetState(), 3);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(a_->GetPointState(i), 3) << i;
  TRemont* rem = a_->GetRemont(0);
  EXPECT_EQ(rem->ZamerBefore(), nullptr);
  EXPECT_EQ(rem->ZamerAfter(), z);
  a_->RecalcPointStates();
  EXPECT_EQ(States(), H + H + H + H + std::string(10, ' '));
  // Taking it away again leaves the measurement as it was.
  a_->RemoveRemont(rem);
  EXPECT_FALSE(z->IsArchived());
  EXPECT_EQ(a_->GetState(), 3);
}

// The forecast calendar counts 29 February and 1 March as one day: the operating
// percent has no span to divide by and keeps its value.
TEST_F(AgregatTest, LeapDayStartGivesNoZeroSpanDivision) {
  a_->AskRepairEndDate("20240301");
  EXPECT_EQ(Rec(a_->Record().StartDate), "20240229");
  AddZ("20240301", {1.0, 1.0, 1.0, 1.0});
  EXPECT_EQ(a_->Record().WorkDays.Get(), 0);
  EXPECT_EQ(a_->Record().WorkPercent.Get(), 100);
}

TEST_F(AgregatTest, WithoutMeasurementsTheRepairOrNothingSetsTheDates) {
  ASSERT_TRUE(a_->NewRemont({}, "", ParseDateKey("20240301")));
  const TMachineRec& r = a_->Record();
  EXPECT_EQ(Rec(r.StartDate), "20240301");
  EXPECT_EQ(Rec(r.ReturnDate), "20240301");
  EXPECT_EQ(Rec(r.WindowStart), "20240301");
  EXPECT_EQ(r.Period.Get(), 100);
  EXPECT_EQ(Rec(r.LastZamerDate), kBlankDate);
  a_->RemoveRemont(a_->GetRemont(0));
  EXPECT_EQ(Rec(r.StartDate), kBlankDate);
  EXPECT_EQ(Rec(r.ReturnDate), kBlankDate);
  EXPECT_EQ(Rec(r.WindowStart), kBlankDate);
  EXPECT_EQ(Rec(r.ForecastDate), kBlankDate);
  EXPECT_EQ(a_->GetState(), 0);
}

// The repair rated its quality from the measurements on either side; once they are
// removed it must not reach for them again.
TEST_F(AgregatTest, RemovingTheMeasurementsClearsTheRepairsLinks) {
  TZamer* before = AddZ("20240201", {1, 1, 1, 1});
  TZamer* after = AddZ("20240401", {2, 2, 2, 2});
  ASSERT_TRUE(a_->NewRemont({}, "", ParseDateKey("20240301")));
  TRemont* r = a_->GetRemont(0);
  ASSERT_EQ(r->ZamerBefore(), before);
  ASSERT_EQ(r->ZamerAfter(), after);
  a_->RemoveZamer(after);
  EXPECT_EQ(r->ZamerBefore(), before);
  EXPECT_EQ(r->ZamerAfter(), nullptr);
  a_->RemoveZamer(before);  // the last one
  EXPECT_EQ(r->ZamerBefore(), nullptr);
  EXPECT_EQ(r->ZamerAfter(), nullptr);
  EXPECT_EQ(r->GetAfterPercent(), 0);
  // Also while the machine is not recalculating.
  TZamer* again = AddZ("20240401", {2, 2, 2, 2});
  a_->RecalcState();
  ASSERT_EQ(r->ZamerAfter(), again);
  a_->SetLoaded(false);
  a_->RemoveZamer(again);
  EXPECT_EQ(r->ZamerAfter(), nullptr);
  a_->SetLoaded(true);
}

TEST_F(AgregatTest, TheForecastSeesAtMostSixCurrentMeasurements) {
  for (int day = 1; day <= 8; ++day) AddZ("202401" + std::string(day < 10 ? "0" : "") + std::to_string(day), {1});
  EXPECT_EQ(g_forecast_blocks.back(), 6u);
}

TEST_F(AgregatTest, NewRepairDatesAreChecked) {
  a_->AskRepairEndDate("20240102");
  struct Case {
    const char* Date;
    bool Accepted;
  } cases[] = {
      {"20231231", false},  // before the start of the period
      {"20240616", false},  // tomorrow
      {"20240615", true},   // today
      {"20240615", false},  // taken
  };
  for (const Case& c : cases) {
    host_.shown.clear();
    EXPECT_EQ(a_->NewRemont({"x"}, "s", ParseDateKey(c.Date)), c.Accepted) << c.Date;
    EXPECT_EQ(host_.shown.size(), c.Accepted ? 0u : 1u) << c.Date;
    if (!c.Accepted) {
      EXPECT_EQ(host_.shown[0].HelpContext, 39);
    }
  }
  EXPECT_EQ(a_->RemontCount(), 1);
  const auto lines = a_->GetRemont(0)->GetLines();
  EXPECT_EQ(lines, std::vector<std::string>{"x"});
}

TEST_F(AgregatTest, PassportEditRecomputesStatesAndMarksThePlant) {
  AddZ("20240110", {3.0, 3.0, 3.0, 3.0});
  EXPECT_EQ(States().substr(0, 4), U + U + U + U);
  zavod_->SetModified(false);
  dialogs_.edit = [](TPassportData& d) { d.Points[0].NormClass = 3; };  // 1.8 mm/s
  a_->EditPassport();
  EXPECT_FALSE(dialogs_.last_new_machine);
  EXPECT_EQ(States().substr(0, 4), H + U + U + U);
  EXPECT_EQ(a_->GetZamer(0)->GetNode()->ImageIndex(), 9);
  EXPECT_TRUE(zavod_->Modified());
}

TEST_F(AgregatTest, AskRepairEndDateTakesTheAnsweredDate) {
  dialogs_.ask_date = "05.01.2024";
  a_->AskRepairEndDate("20240110");
  EXPECT_EQ(Rec(a_->Record().StartDate), "20240105");
  EXPECT_EQ(Rec(a_->Record().ReturnDate), "20240105");
  EXPECT_EQ(Rec(a_->Record().WindowStart), "20240105");
}

TEST_F(AgregatTest, MovingAMachineGivesItAndItsChildrenANewKey) {
  ASSERT_TRUE(zavod_->NewZeh("Other"));
  TZeh* other = zavod_->FindZeh("Other");
  other->BuildChildren();
  NewMachine(zeh_, Passport("Second", "P-2"));  // key 002
  AddZ("20240110", {1});
  ASSERT_TRUE(a_->NewRemont({"x"}, "", ParseDateKey("20240111")));
  std::unique_ptr<TAgregat> held = a_->Detach();
  ASSERT_EQ(held.get(), a_);
  EXPECT_FALSE(a_->NodeBuilt());
  EXPECT_EQ(zeh_->AgregatCount(), 1);
  // Its own technical index is no longer in the plant while it is detached.
  ASSERT_TRUE(a_->MoveToZeh(other, held));
  EXPECT_EQ(a_->GetKey(), "001");
  EXPECT_EQ(a_->GetZamer(0)->Section1().Key.Get(), "001");
  EXPECT_EQ(a_->GetZeh(), other);
  EXPECT_EQ(other->AgregatCount(), 1);
  EXPECT_TRUE(a_->NodeBuilt());
  EXPECT_EQ(a_->GetNode()->Parent(), other->GetNode());

  std::unique_ptr<TAgregat> again = a_->Detach();
  TAgregat* twin = NewMachine(zeh_, Passport("Twin", "P-1"));
  ASSERT_NE(twin, nullptr);
  EXPECT_FALSE(a_->MoveToZeh(other, again));  // the technical index is taken
  EXPECT_NE(again, nullptr);
}

}  // namespace
}  // namespace tarnel::test
