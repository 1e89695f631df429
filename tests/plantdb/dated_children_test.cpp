/*
 * Tests two things: the eight-digit date keys converting to day values and back, and how a machine
 * keeps its measurements and repairs in date order. DatedChildrenTest adds children through the
 * machine's own AddZamer and AddRemont. That way insertion, node building, archiving behind
 * repairs and the machine's state are all exercised as in use. The fixture objects a_, zeh_,
 * zavod_ and view_ come from MachineTest.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/plant_tree_support.h"

namespace tarnel::test {
namespace {

// Values count days with 18991230 as 0, so 19000101 is 2 and 18991229 is -1.
TEST(DateKey, TextsAndValuesConvertBothWays) {
  struct Case {
    const char* Text;
    double Value;
  } cases[] = {
      {"18991230", 0}, {"19000101", 2}, {"20040229", 38046}, {"20240615", 45458}, {"18991229", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDateKey(c.Text), c.Value) << c.Text;
    EXPECT_EQ(DateToKey(c.Value), c.Text) << c.Value;
  }
  // Impossible days, wrong lengths, separators, day 00 and year 0000 all read as 0. That is the
  // same value as 18991230, so 0 also serves as "no date".
  for (const char* bad : {"20030229", "20041301", "2004010", "        ", "2004-1-1", "20040100", "00000101"})
    EXPECT_EQ(ParseDateKey(bad), 0) << bad;
  // The fraction of a day is dropped, so 38046.75 still gives 20040229.
  EXPECT_EQ(DateToKey(38046.75), "20040229");
}

// Every day of two centuries and of the first and last years reads back as written;
// a text with any of its eight characters no digit is no date, whatever the others.
TEST(DateKey, EveryDayReadsBackAndEveryNonDigitFails) {
  // The spans walk, day by day, years 1 to 3, December 1899 to March 2101 (through the century
  // years 1900, 2000 and 2100) and the last month of 9999.
  const std::pair<const char*, const char*> spans[] = {
      {"00010101", "00030101"}, {"18991201", "21010301"}, {"99981201", "99991231"}};
  for (const auto& [from, to] : spans)
    for (TDateValue v = ParseDateKey(from); v <= ParseDateKey(to); ++v) {
      const std::string key = DateToKey(v);
      ASSERT_EQ(ParseDateKey(key), v) << key;
      ASSERT_EQ(ParseDateKey(key + "XY"), v) << key;  // only the first eight count
    }
  // Each of the eight positions in turn takes a non-digit, including NUL and high-bit bytes, and
  // every such text must read as 0.
  for (std::size_t at = 0; at < 8; ++at)
    for (const char c : {'\0', ' ', '/', ':', '?', 'O', '\x80', '\xB9', '\xF9', '\xFA', '\xFF'}) {
      std::string key = "20240229";
      key[at] = c;
      EXPECT_EQ(ParseDateKey(key), 0) << at << " " << static_cast<int>(static_cast<unsigned char>(c));
    }
}

// The day after each month's last, and months 0 and 13, are no dates, in the years the
// load reads most and at the ends of the range alike.
TEST(DateKey, NoDayPastTheMonthsEnd) {
  // Large enough for the December step of 9999, which formats year 10000.
  char text[40];
  for (int y : {1, 2, 1899, 1900, 1901, 1999, 2000, 2023, 2024, 2098, 2099, 2100, 2101, 9999}) {
    for (int m = 1; m <= 12; ++m) {
      // The first day of the following month, with December rolling over to January of the next
      // year.
      std::snprintf(text, sizeof text, "%04d%02d01", m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1);
      // The month's last day, as the civil computation back from the next month's first.
      const std::string last = y == 9999 && m == 12 ? "99991231" : DateToKey(ParseDateKey(text) - 1);
      const int day = std::stoi(last.substr(6));
      std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, day);
      // The derived last day must belong to the same year and month it was computed for.
      ASSERT_EQ(last, text);
      EXPECT_NE(ParseDateKey(text), 0) << text;
      // One past the month's end, e.g. 20230229 or 20240431, must be no date.
      std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, day + 1);
      EXPECT_EQ(ParseDateKey(text), 0) << text;
      std::snprintf(text, sizeof text, "%04d%02d00", y, m);
      EXPECT_EQ(ParseDateKey(text), 0) << text;
    }
    for (const char* month : {"00", "13", "99"}) {
      std::snprintf(text, sizeof text, "%04d%s01", y, month);
      EXPECT_EQ(ParseDateKey(text), 0) << text;
    }
  }
}

// Fixture that reads the machine's child list as short labels and adds children by date text.
class DatedChildrenTest : public MachineTest {
 protected:
  // The machine's children as "M date" / "R date", in list order.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < a_->ItemCount(); ++i) {
      const TDatedClass* c = a_->GetItem(i);
      out.push_back((dynamic_cast<const TRepair*>(c) ? "R " : "M ") + c->GetDate());
    }
    return out;
  }
  void AddZ(const std::string& date, double level = 0) {
    auto z = Zamer(a_, date, level);
    ASSERT_TRUE(a_->AddZamer(z)) << date;
  }
  // AddRemont returns nothing; a taken date throws TDateTakenError, as the refused-repair test
  // shows.
  void AddR(const std::string& date) { a_->AddRemont(Remont(a_, date)); }
};

// FindDateIndex gives the insertion index, or -1 when the date is taken for that kind. A repair
// goes before a measurement of its date (20240110 gives 0, 20240201 gives 3). A measurement after
// a repair of its date is still refused (20240120).
TEST_F(DatedChildrenTest, InsertionIndexFollowsTheDateRules) {
  AddZ("20240110");
  AddR("20240120");
  AddZ("20240120");
  AddZ("20240201");
  ASSERT_EQ(Items(), (std::vector<std::string>{"M 20240110", "R 20240120", "M 20240120", "M 20240201"}));
  struct Case {
    bool Measurement;
    const char* Date;
    int Index;
  } cases[] = {
      {true, "20240101", 0},                            // before everything
      {false, "20240101", 0},  {true, "20240110", -1},  // a measurement on a measurement's date
      {false, "20240110", 0},                           // a repair goes before the measurement of its date
      {true, "20240115", 1},   {true, "20240120", -1},  // repair and measurement both taken
      {false, "20240120", -1}, {true, "20240301", 4},   // appended
      {false, "20240201", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(a_->FindDateIndex(c.Measurement, ParseDateKey(c.Date)), c.Index)
        << (c.Measurement ? "measurement " : "repair ") << c.Date;
}

// Children added out of date order must still have node children in the list's order.
TEST_F(DatedChildrenTest, ChildNodesFollowTheListOrder) {
  AddZ("20240120");
  AddR("20240120");  // before the measurement of its date
  AddZ("20240110");
  AddR("20240105");
  auto* node = static_cast<TFakeNode*>(a_->GetNode());
  ASSERT_EQ(node->Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(node->Child(i)->Data(), a_->GetItem(i)) << i;
  EXPECT_EQ(Items(), (std::vector<std::string>{"R 20240105", "M 20240110", "R 20240120", "M 20240120"}));
}

// A refused measurement stays with the caller and loses its prebuilt node, and no count changes. A
// refused repair throws, and its node is removed too.
TEST_F(DatedChildrenTest, ARefusedMeasurementCountsNothingAndLeavesNoNode) {
  AddZ("20240110");
  const auto all = a_->AllZamerCount();
  const auto current = a_->CurZamerCount();
  auto z = Zamer(a_, "20240110", 1.0);
  ASSERT_TRUE(z->NodeBuilt());
  EXPECT_FALSE(a_->AddZamer(z));
  ASSERT_NE(z, nullptr);  // the caller keeps it
  EXPECT_FALSE(z->NodeBuilt());
  EXPECT_EQ(a_->GetNode()->Count(), 1);
  EXPECT_EQ(a_->AllZamerCount(), all);
  EXPECT_EQ(a_->CurZamerCount(), current);
  AddR("20240111");
  EXPECT_THROW(a_->AddRemont(Remont(a_, "20240111")), TDateTakenError);
  EXPECT_EQ(a_->GetNode()->Count(), 2);  // the refused repair's node went with it
}

// Measurements dated before the newest repair are archived. Adding or removing repairs moves that
// line, e.g. the repair of 20240215 gives "AAcc".
TEST_F(DatedChildrenTest, RepairsArchiveEarlierMeasurementsAndTheirRemovalRestoresThem) {
  AddZ("20240101");
  AddZ("20240201");
  AddR("20240215");
  AddZ("20240301");
  AddZ("20240401");
  // One letter per measurement in list order: A archived, c current.
  auto archived = [&] {
    std::string s;
    for (int i = 0; i < a_->ZamerCount(); ++i) s += a_->GetZamer(i)->IsArchived() ? 'A' : 'c';
    return s;
  };
  EXPECT_EQ(archived(), "AAcc");
  EXPECT_EQ(a_->CurZamerCount(), 2);
  EXPECT_EQ(a_->AllZamerCount(), 4);
  EXPECT_EQ(a_->GetZamer(0)->GetCaption(), "M 01.01.2024 [arch]");
  EXPECT_EQ(a_->GetZamer(2)->GetCaption(), "M 01.03.2024");

  AddR("20240315");  // archives the one current measurement before it
  EXPECT_EQ(archived(), "AAAc");
  EXPECT_EQ(a_->CurZamerCount(), 1);
  EXPECT_EQ(a_->GetZamer(2)->GetNode()->Text(), "M 01.03.2024 [arch]");

  a_->RemoveRemont(a_->GetRemont(1));  // the last repair: back to the one before it
  EXPECT_EQ(archived(), "AAcc");
  EXPECT_EQ(a_->CurZamerCount(), 2);
  EXPECT_EQ(a_->GetZamer(2)->GetNode()->Text(), "M 01.03.2024");

  AddR("20240315");
  // After this removal the repair of 20240315 is the only one, so three measurements lie before
  // it.
  a_->RemoveRemont(a_->GetRemont(0));  // not the last: the last repair's date counts
  EXPECT_EQ(archived(), "AAAc");
  a_->RemoveRemont(a_->GetRemont(0));  // the only one: everything current
  EXPECT_EQ(archived(), "cccc");
  EXPECT_EQ(a_->CurZamerCount(), 4);
  EXPECT_EQ(a_->GetZamer(0)->GetNode()->Text(), "M 01.01.2024");
  EXPECT_TRUE(zavod_->Modified());
}

// A machine made with Create and appended directly is still loading, so a later repair does not
// archive its earlier measurement.
TEST_F(DatedChildrenTest, ALoadingMachineDoesNotArchive) {
  TAgregat* b = TAgregat::Create(a_->Record(), zeh_, &view_).release();
  zeh_->AppendAgregat(std::unique_ptr<TAgregat>(b));
  auto z = Zamer(b, "20240101");
  ASSERT_TRUE(b->AddZamer(z));
  b->AddRemont(Remont(b, "20240201"));
  EXPECT_FALSE(b->GetZamer(0)->IsArchived());
  EXPECT_EQ(b->CurZamerCount(), 1);
}

// State 0 means no children and 1 means the newest child is a repair; 2 and 3 follow the newest
// measurement's level. The machine's image is 2 plus the state, a measurement's is 6 plus its
// state, and a repair's is 10.
TEST_F(DatedChildrenTest, MachineStateAndImageFollowTheNewestChild) {
  // Norm class 5: 4.5 mm/s; 2.0 is good, 3.0 admissible, 4.5 inadmissible.
  struct Step {
    const char* What;
    const char* Date;
    double Level;
    int State;
  } steps[] = {
      {"", "", 0, 0},
      {"R", "20240101", 0, 1},  // repairs only
      {"M", "20240201", 3.0, 2},
      {"M", "20240301", 4.5, 3},
      {"R", "20240401", 0, 1},    // the newest measurement lies before the newest repair
      {"M", "20240401", 3.0, 2},  // on the repair's date: it counts again
  };
  for (const Step& s : steps) {
    if (s.What[0] == 'R') AddR(s.Date);
    if (s.What[0] == 'M') AddZ(s.Date, s.Level);
    EXPECT_EQ(a_->GetState(), s.State) << s.What << " " << s.Date;
    EXPECT_EQ(a_->GetNode()->ImageIndex(), 2 + s.State) << s.Date;
  }
  EXPECT_EQ(a_->GetZamer(1)->GetNode()->ImageIndex(), 6 + 3);
  EXPECT_EQ(a_->GetRemont(0)->GetNode()->ImageIndex(), 10);
}

// The machine caption ends with its measurement count. A measurement's comment is stored in OEM
// encoding and comes back trimmed and in parentheses, and archiving appends " [arch]".
TEST_F(DatedChildrenTest, CaptionsOfMachinesAndChildren) {
  EXPECT_EQ(a_->GetCaption(), "Pump P-1 n= 0");
  TZamerImage image;
  image.Sec1 = NewZamerRec("001", "20240301", 100, true, false);
  image.Sec1.Comment.Set(AnsiToOemStr(Utf8ToCp1251("  после ремонта ")));
  auto z = std::unique_ptr<TMeasurement>(TZamer::Create(&view_, image, a_).release());
  z->BuildNode(a_->GetNode());
  ASSERT_TRUE(a_->AddZamer(z));
  EXPECT_EQ(a_->GetCaption(), "Pump P-1 n= 1");
  EXPECT_EQ(a_->GetNode()->Text(), "Pump P-1 n= 1");
  EXPECT_EQ(Cp1251ToUtf8(a_->GetZamer(0)->GetCaption()), "M 01.03.2024 +F (после ремонта)");
  AddR("20240310");
  EXPECT_EQ(a_->GetRemont(0)->GetCaption(), "R 10.03.2024");
  EXPECT_EQ(Cp1251ToUtf8(a_->GetZamer(0)->GetCaption()), "M 01.03.2024 +F (после ремонта) [arch]");
}

// The first section's marker records which further sections exist. The second and third sections
// carry F and E, or NUL when absent.
TEST_F(DatedChildrenTest, NewMeasurementsAnnounceTheirSections) {
  struct Case {
    bool Sec2, Sec3;
    char Marker;
  } cases[] = {{false, false, 'N'}, {true, false, ' '}, {false, true, '!'}, {true, true, '"'}};
  for (const Case& c : cases) {
    TNewZamerHeader h;
    h.Key.Set("001");
    h.Date.Set("20240301");
    h.HasSec2 = c.Sec2;
    h.HasSec3 = c.Sec3;
    h.OnPercent = 0x10050;  // the low 16 bits: 80
    auto z = TZamer::CreateNew(&view_, h, a_->GetNode(), a_);
    EXPECT_EQ(z->Section1().MarkerChar(), c.Marker);
    EXPECT_EQ(z->HasSection2(), c.Sec2);
    EXPECT_EQ(z->HasSection3(), c.Sec3);
    EXPECT_EQ(z->Section1().OnPercent.Get(), 80);
    EXPECT_EQ(z->Section2().MarkerChar(), c.Sec2 ? 'F' : '\0');
    EXPECT_EQ(z->Section3().MarkerChar(), c.Sec3 ? 'E' : '\0');
    ASSERT_TRUE(z->NodeBuilt());
    EXPECT_EQ(z->GetNode()->ImageIndex(), 7);
    // The measurement was never added to the machine, so its node is removed here rather than left
    // under the machine's node.
    z->DeleteNode();
  }
}

// A date text that does not parse gets value 0, so the measurement sorts before 20240101 and its
// caption shows day 0.
TEST_F(DatedChildrenTest, AMeasurementWithoutAValidDateSortsFirst) {
  AddZ("20240101");
  auto z = Zamer(a_, "2024XX01");
  ASSERT_TRUE(a_->AddZamer(z));
  EXPECT_EQ(a_->GetZamer(0)->GetDateValue(), 0);
  EXPECT_EQ(a_->GetZamer(0)->GetCaption(), "M 30.12.1899");
}

// A date before the first measurement finds nothing; any later date finds the last measurement on
// or before it.
TEST_F(DatedChildrenTest, FindZamerAtDateTakesTheLastOnOrBefore) {
  AddZ("20240110");
  AddZ("20240120");
  EXPECT_EQ(a_->FindZamerAtDate(ParseDateKey("20240105")), nullptr);
  EXPECT_EQ(a_->FindZamerAtDate(ParseDateKey("20240110")), a_->GetZamer(0));
  EXPECT_EQ(a_->FindZamerAtDate(ParseDateKey("20240119")), a_->GetZamer(0));
  EXPECT_EQ(a_->FindZamerAtDate(ParseDateKey("20250101")), a_->GetZamer(1));
  EXPECT_EQ(a_->IndexOfZamer(a_->GetZamer(1)), 1);
  // Removal also takes the measurement's node and its share of both counts.
  a_->RemoveZamer(a_->GetZamer(0));
  EXPECT_EQ(a_->ZamerCount(), 1);
  EXPECT_EQ(a_->AllZamerCount(), 1);
  EXPECT_EQ(a_->GetNode()->Count(), 1);
}

}  // namespace
}  // namespace tarnel::test
