// The plant tree's rules without its window: the item set and enabled items of each
// node kind, the commands missing their window, the items the keys run, the archive
// purge of both trees, records dropped from the import list, and the date defaults of
// the query dialogs.
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/fund_diag.h"
#include "import/import_services.h"
#include "tests/support/plant_tree_support.h"
#include "workspace/date_texts.h"
#include "workspace/program_state.h"
#include "workspace/record_drop.h"
#include "workspace/tree_click_guard.h"
#include "workspace/tree_menus.h"
#include "workspace/tree_nodes.h"
#include "workspace/tree_queries.h"
#include "workspace/window_services.h"

namespace tarnel::test {
namespace {

// Adds helpers that put measurements and repairs on a machine and read a node's menu, over the
// base_, zavod_, zeh_ and a_ the base fixture provides.
class TreeRulesTest : public MachineTest {
 protected:
  // Program state is reset before the base teardown, so what a test sets there does not reach the
  // next test.
  void TearDown() override {
    ResetProgramState();
    MachineTest::TearDown();
  }
  // The raw pointer is taken before the add, since the test keeps using it; a failed add shows up
  // as a test failure.
  TZamer* AddZamer(TAgregat* a, const std::string& date) {
    auto m = Zamer(a, date, 1.0);
    auto* z = static_cast<TZamer*>(m.get());
    EXPECT_TRUE(a->AddZamer(m));
    return z;
  }
  // The pointer is taken before std::move hands ownership to the machine, which keeps the repair
  // alive afterwards.
  TRemont* AddRemont(TAgregat* a, const std::string& date) {
    auto r = Remont(a, date);
    TRemont* p = r.get();
    a->AddRemont(std::move(r));
    return p;
  }
  // "name" per visible item, "name-" when it is offered disabled.
  std::vector<std::string> Offered(const TNodeObject* data) {
    std::vector<std::string> items;
    const TItemSet* set = menus_.UpdateFor(data);
    // A null set, as for no node, gives an empty list.
    if (!set) return items;
    // Hidden items are left out altogether, so the list follows the set's order of visible items.
    for (const TMenuItem& i : set->Items)
      if (i.Visible) items.push_back(i.Name + (ItemOffered(i) ? "" : "-"));
    return items;
  }
  // Gives "missing", "hidden", "on" or "off" for one named item, so one check tells an item absent
  // from the set from one hidden or disabled.
  std::string State(const TNodeObject* data, const std::string& name) {
    const TItemSet* set = menus_.UpdateFor(data);
    const TMenuItem* i = set ? set->Find(name) : nullptr;
    if (!i) return "missing";
    if (!i->Visible) return "hidden";
    return ItemOffered(*i) ? "on" : "off";
  }

  // One menu object serves every node. UpdateFor refreshes it for the node asked, so each check
  // asks again rather than holding an older set.
  TTreeMenus menus_;
};

// Lists each kind's visible items with "-" for disabled ones, first with only the machine dialogs,
// then without them, then with every window and import service set.
TEST_F(TreeRulesTest, EachNodeKindHasItsItemSetAndItsCommandsWithoutWindowsAreOff) {
  // Only the scripted machine dialogs are there: no other window, no import.
  AddZamer(a_, "20240101");
  AddRemont(a_, "20240201");
  // With no windows set, the root's n07 and n04 are off; both come on below once the windows are
  // there.
  EXPECT_EQ(Offered(base_.get()), (std::vector<std::string>{"n01", "n07-", "n02", "n03", "n04-", "n05", "n06"}));
  EXPECT_EQ(Offered(zavod_), (std::vector<std::string>{"n113", "n11", "n12", "n13", "n14", "n15", "n16", "n17", "n18",
                                                       "n19", "GetEntListItem", "n110", "n111", "n112", "n114"}));
  EXPECT_EQ(Offered(zeh_), (std::vector<std::string>{"n211", "n21", "n22", "n23", "n24", "n25", "n26", "n27",
                                                     "GetDepListItem", "n28", "n29", "n210", "n214"}));
  EXPECT_EQ(Offered(a_), (std::vector<std::string>{"n31", "n32", "n33", "n34", "n35-", "n312-", "n311-",
                                                   "NImportBelvar-", "n36", "n37", "n310-", "n39", "n38"}));
  EXPECT_EQ(Offered(a_->GetZamer(0)), (std::vector<std::string>{"n41", "n42", "n43", "n44", "n45", "n46-", "n47-"}));
  // n54 is off: the one measurement, 20240101, lies before the repair, 20240201, with none after
  // it.
  EXPECT_EQ(Offered(a_->GetRemont(0)), (std::vector<std::string>{"n51-", "n52-", "n53", "n55", "n54-"}));
  TMeasurementsGroup measurements;
  TRepairsGroup repairs;
  // Each group node has a single item; the repairs group's is off until the windows are set.
  EXPECT_EQ(Offered(&measurements), std::vector<std::string>{"N56"});
  EXPECT_EQ(Offered(&repairs), std::vector<std::string>{"N57-"});
  // No node gives no item set at all.
  EXPECT_EQ(menus_.UpdateFor(nullptr), nullptr);
  EXPECT_EQ(menus_.UpdateFor(a_)->HelpContext, 7);
  EXPECT_EQ(menus_.UpdateFor(base_.get())->HelpContext, 4);

  // Without the machine dialogs the passport and measurement commands go off too.
  MachineDialogs() = nullptr;
  // Without the machine dialogs, the passport and measurement items of the machine, measurement
  // and workshop go off.
  EXPECT_EQ(State(a_, "n31"), "off");
  EXPECT_EQ(State(a_, "n34"), "off");
  EXPECT_EQ(State(a_->GetZamer(0), "n41"), "off");
  EXPECT_EQ(State(zeh_, "n23"), "off");

  // Every window and service there: their commands are on.
  class TImports : public TImportServices {
   public:
    // No collector is ever made; what counts for the menu is which tags Offers accepts.
    std::unique_ptr<TImportCollector> CreateCollector() override { return nullptr; }
    // Every tag but 4 is offered. In the machine's list below, NImportBelvar is the one import
    // item still off while n35, n312, n311 and n310 come on.
    bool Offers(int tag) const override { return tag != 4; }
    bool ShowCollector(TImportCollector&) override { return false; }
    bool ImportFromDrassoQuenby(TImportCollector&) override { return false; }
    int ImportFromLinkDevices(const std::string&, TImportCollector&) override { return 0; }
    bool ImportFromBelvar(const std::string&, TImportCollector&) override { return false; }
    QWidget* CreateImportList(QWidget*, std::unique_ptr<TImportCollector>, const std::vector<std::string>&) override {
      return nullptr;
    }
  } imports;
  // The scripted dialogs go back in, so the passport items are on again.
  MachineDialogs() = &dialogs_;
  ImportServices() = &imports;
  TWorkspaceWindows& w = WorkspaceWindows();
  // The callables do nothing. The items come on because the windows are set.
  w.ClearingBases = [] {};
  w.ShowAboutBox = [] {};
  w.NewRemontDialog = [](TAgregat&, TNewRemontAnswer&) { return false; };
  w.ShowRepair = [](TRemont&, bool) {};
  w.DefectDiagnosis = [](TZamer&) {};
  w.FoundationWindow = [](TZamer&, std::unique_ptr<TFundDiagResult>) {};
  EXPECT_EQ(Offered(base_.get()), (std::vector<std::string>{"n01", "n07", "n02", "n03", "n04", "n05", "n06"}));
  EXPECT_EQ(Offered(a_), (std::vector<std::string>{"n31", "n32", "n33", "n34", "n35", "n312", "n311", "NImportBelvar-",
                                                   "n36", "n37", "n310", "n39", "n38"}));
  // n54 stays off, as the only measurement still lies before the repair.
  EXPECT_EQ(Offered(a_->GetRemont(0)), (std::vector<std::string>{"n51", "n52", "n53", "n55", "n54-"}));
  // The foundation diagnosis still needs section 2.
  EXPECT_EQ(State(a_->GetZamer(0), "n46"), "on");
  EXPECT_EQ(State(a_->GetZamer(0), "n47"), "off");
  // Cleared before the local imports object goes out of scope, so nothing is left pointing at it.
  ImportServices() = nullptr;
}

TEST_F(TreeRulesTest, ItemsFollowTheNodesState) {
  // A plant's repair services: none without repairs (the one repair has a blank one).
  EXPECT_EQ(State(zavod_, "n15"), "off");
  // Adding a repair turns the plant's repair services item on.
  AddRemont(a_, "20240201");
  EXPECT_EQ(State(zavod_, "n15"), "on");

  // Paste: shown while the old-data window has its cut list, on while it holds units.
  EXPECT_EQ(State(zeh_, "n213"), "hidden");
  // Without a cut list both paste items are hidden. Installing the getter shows them, and n213 is
  // on only once the list holds an entry.
  EXPECT_EQ(State(zeh_, "n212"), "hidden");
  std::vector<std::unique_ptr<TAgregat>> cut;
  WorkspaceWindows().CutList = [&cut] { return &cut; };
  EXPECT_NE(State(zeh_, "n212"), "hidden");
  EXPECT_EQ(State(zeh_, "n213"), "off");
  // A null entry is enough to turn n213 on.
  cut.push_back(nullptr);
  EXPECT_EQ(State(zeh_, "n213"), "on");

  // A section 2 enables the foundation diagnosis; a repair between two measurements
  // its quality report.
  WorkspaceWindows().FoundationWindow = [](TZamer&, std::unique_ptr<TFundDiagResult>) {};
  // The measurement at 20240101 lies before the repair at 20240201, so n54 is off. A second one at
  // 20240301 puts the repair between two measurements, and n54 comes on.
  TZamer* before = AddZamer(a_, "20240101");
  EXPECT_EQ(State(a_->GetRemont(0), "n54"), "off");
  AddZamer(a_, "20240301");
  EXPECT_EQ(State(a_->GetRemont(0), "n54"), "on");
  // FoundationWindow is set, so n47 waits only for a section 2.
  EXPECT_EQ(State(before, "n47"), "off");
  before->AddSection2();
  EXPECT_EQ(State(before, "n47"), "on");
}

// A new machine per case. The plant tree's rule, which also drives n36, is on only when a
// measurement or a repair is older than the newest repair; the old-data rule agrees in every case
// here.
TEST_F(TreeRulesTest, DeleteArchivedIsOnWhileSomethingIsOlderThanTheNewestRepair) {
  const struct {
    std::vector<std::string> zamers, remonts;
    bool tree, old_data;
  } cases[] = {
      {{}, {}, false, false},
      {{"20240101"}, {}, false, false},
      {{"20240301"}, {"20240101"}, false, false},  // the repair before every measurement
      {{"20240101"}, {"20240301"}, true, true},    // a measurement before the repair, archived by it
      {{}, {"20240101"}, false, false},
      {{}, {"20240101", "20240201"}, true, true},  // an older repair
  };
  for (const auto& c : cases) {
    // Traces each case as measurements times 10 plus repairs, e.g. 12 for one measurement and two
    // repairs.
    SCOPED_TRACE(c.zamers.size() * 10 + c.remonts.size());
    // Named F-<count> from the workshop's machine count, so each case's machine gets its own name.
    TAgregat* a = NewMachine(zeh_, Passport("Fan", "F-" + std::to_string(zeh_->AgregatCount())));
    a->BuildChildren();
    for (const auto& d : c.zamers) AddZamer(a, d);
    for (const auto& d : c.remonts) AddRemont(a, d);
    EXPECT_EQ(ArchivePurgeOffered(*a, arBeforeNewestRepair), c.tree);
    EXPECT_EQ(State(a, "n36"), c.tree ? "on" : "off");
    EXPECT_EQ(ArchivePurgeOffered(*a, arMarkedArchived), c.old_data);
  }
  // An archived measurement: on in the old data.
  AddZamer(a_, "20240201");
  // A measurement marked archived by hand turns the old-data rule on, with no repair added here.
  EXPECT_FALSE(ArchivePurgeOffered(*a_, arMarkedArchived));
  auto m = Zamer(a_, "20240101", 1.0);
  m->SetArchived(true);
  // ASSERT, as the next check counts on the add.
  ASSERT_TRUE(a_->AddZamer(m));
  EXPECT_TRUE(ArchivePurgeOffered(*a_, arMarkedArchived));
}

// Measurements 0101, 0301, 0501 and repairs 0201, 0401 sit oldest first. The old-data rule drops
// marked measurements up to the first unmarked one, and the tree rule drops whatever is older than
// the newest repair.
TEST_F(TreeRulesTest, ThePurgeKeepsTheNewestRepairAndWhatItsRuleKeeps) {
  for (const auto& d : {"20240101", "20240301", "20240501"}) AddZamer(a_, d);
  for (const auto& d : {"20240201", "20240401"}) AddRemont(a_, d);
  // The old data's rule: the marked measurements go, up to the first one unmarked,
  // whatever their date.
  ASSERT_TRUE(a_->GetZamer(1)->IsArchived());
  // Unmarking 20240301 stops the old-data purge there: 20240101 and the older repair go, while
  // 20240301, 20240501 and the repair 20240401 remain.
  a_->GetZamer(1)->SetArchived(false);
  PurgeArchive(*a_, arMarkedArchived, &view_);
  ASSERT_EQ(a_->ZamerCount(), 2);
  EXPECT_EQ(a_->GetZamer(0)->GetDate(), "20240301");
  ASSERT_EQ(a_->RemontCount(), 1);
  EXPECT_EQ(a_->GetRemont(0)->GetDate(), "20240401");
  // This purge leaves the machine loaded and asks the view for no update.
  EXPECT_TRUE(a_->Loaded());
  EXPECT_EQ(view_.updates, 0);
  // The plant tree's: what is older than the newest repair.
  PurgeArchive(*a_, arBeforeNewestRepair, &view_);
  // The newest repair is 20240401, so 20240301 goes, while 20240501 and the repair itself stay.
  ASSERT_EQ(a_->ZamerCount(), 1);
  EXPECT_EQ(a_->GetZamer(0)->GetDate(), "20240501");
  EXPECT_EQ(a_->RemontCount(), 1);
  // Without a repair it deletes nothing.
  TAgregat* b = NewMachine(zeh_, Passport("Fan", "F-2"));
  b->BuildChildren();
  AddZamer(b, "20240101");
  // With no repair there is no date to purge before, so the measurement stays.
  PurgeArchive(*b, arBeforeNewestRepair, &view_);
  EXPECT_EQ(b->ZamerCount(), 1);
}

// Measurements and repairs have no adding item, and the root and both groups have no deleting
// item; otherwise each kind has all three.
TEST_F(TreeRulesTest, KeysRunTheDefaultTheAddingOrTheDeletingItemOfTheKind) {
  const struct {
    TItemSetKind kind;
    const char *def, *insert, *del;
  } cases[] = {
      {isRoot, "n01", "n01", nullptr},        {isZavod, "n13", "n13", "n11"},
      {isZeh, "n23", "n23", "n21"},           {isAgregat, "n34", "n34", "n32"},
      {isZamer, "n41", nullptr, "n43"},       {isRemont, "n51", nullptr, "n53"},
      {isRepairGroup, "N57", "N57", nullptr}, {isMeasurementGroup, "N56", "N56", nullptr},
  };
  // A missing item reads as "none", so expected nulls compare as text.
  auto name = [&](TItemSetKind k, TTreeKeyAction a) -> std::string {
    const TMenuItem* i = menus_.KeyItem(k, a);
    return i ? i->Name : "none";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(name(c.kind, kaDefault), c.def);
    EXPECT_EQ(name(c.kind, kaInsert), c.insert ? c.insert : "none");
    EXPECT_EQ(name(c.kind, kaDelete), c.del ? c.del : "none");
  }
  EXPECT_EQ(menus_.KeyItem(isNone, kaDefault), nullptr);
}

TEST_F(TreeRulesTest, NodesTellTheirKindTheirMachineUnitAndTheUnitsTheyCover) {
  AddZamer(a_, "20240101");
  AddRemont(a_, "20240201");
  TMeasurementsGroup measurements;
  TRepairsGroup repairs;
  EXPECT_EQ(NodeKind(base_.get()), isRoot);
  EXPECT_EQ(NodeKind(zavod_), isZavod);
  EXPECT_EQ(NodeKind(zeh_), isZeh);
  EXPECT_EQ(NodeKind(a_), isAgregat);
  EXPECT_EQ(NodeKind(a_->GetZamer(0)), isZamer);
  EXPECT_EQ(NodeKind(a_->GetRemont(0)), isRemont);
  EXPECT_EQ(NodeKind(&measurements), isMeasurementGroup);
  EXPECT_EQ(NodeKind(&repairs), isRepairGroup);
  EXPECT_EQ(NodeKind(nullptr), isNone);

  // A group node stands for the machine unit above it, only for its own kind.
  TTreeNode* m_node = a_->GetNode()->AddChild("M", &measurements);
  // The group nodes are hung under a_'s node by hand. MachineOfNode gives the unit above a group
  // only when the group's kind matches the kind asked.
  TTreeNode* r_node = a_->GetNode()->AddChild("R", &repairs);
  EXPECT_EQ(MachineOfNode(a_->GetNode(), isMeasurementGroup), a_);
  EXPECT_EQ(MachineOfNode(m_node, isMeasurementGroup), a_);
  EXPECT_EQ(MachineOfNode(r_node, isMeasurementGroup), nullptr);
  EXPECT_EQ(MachineOfNode(r_node, isRepairGroup), a_);
  // A workshop node is no machine unit and has none above it.
  EXPECT_EQ(MachineOfNode(zeh_->GetNode(), isRepairGroup), nullptr);
  EXPECT_EQ(MachineOfNode(nullptr, isRepairGroup), nullptr);

  ASSERT_TRUE(zavod_->NewZeh("Hall"));
  TZeh* hall = zavod_->FindZeh("Hall");
  hall->BuildChildren();
  TAgregat* fan = NewMachine(hall, Passport("Fan", "F-1"));
  TNodeMachines m;
  // For a plant, the units of all its workshops, here a_ and fan, with IsWorkshop false; for a
  // workshop only its own, with IsWorkshop true.
  ASSERT_TRUE(MachinesOfNode(zavod_, m));
  EXPECT_EQ(m.List.size(), 2u);
  EXPECT_FALSE(m.IsWorkshop);
  ASSERT_TRUE(MachinesOfNode(hall, m));
  EXPECT_EQ(m.List, std::vector<TAgregat*>{fan});
  EXPECT_TRUE(m.IsWorkshop);
  // A machine or the root covers no units this way, so the call returns false.
  EXPECT_FALSE(MachinesOfNode(a_, m));
  EXPECT_FALSE(MachinesOfNode(base_.get(), m));

  // A measurement found by its unit's type and its date, with the objects above it.
  TAgregat* second = NewMachine(hall, Passport("Fan", "F-2", "002"));
  // The third passport field, "002", is what FindMeasurement matches with the date, returning the
  // plant, workshop and unit above the measurement.
  TZamer* z = AddZamer(second, "20240101");
  const TMeasurementPlace p = FindMeasurement(*base_, "002", "20240101");
  EXPECT_EQ(p.Zavod, zavod_);
  EXPECT_EQ(p.Zeh, hall);
  EXPECT_EQ(p.Agregat, second);
  EXPECT_EQ(p.Zamer, z);
  EXPECT_EQ(FindMeasurement(*base_, "001", "20240101").Zamer, a_->GetZamer(0));
  // A known unit with no measurement on that date gives no measurement, and an unknown code gives
  // no unit.
  EXPECT_EQ(FindMeasurement(*base_, "002", "20240102").Zamer, nullptr);
  EXPECT_EQ(FindMeasurement(*base_, "003", "20240101").Agregat, nullptr);
}

// The date questions, answered or cancelled as set.
class TAnswers : public TTreeDialogs {
 public:
  // Name questions are always refused here; only the date questions are logged.
  bool QueryName(int, const std::string&, std::string&) override { return false; }
  bool QueryDateRange(TDateValue&, TDateValue&) override { return Ask("range"); }
  bool QueryDateLimit(bool measurements, const std::string& caption, TDateValue&) override {
    // The log tells which limit is asked and its caption, so the test sees which report asked.
    return Ask((measurements ? "zamer limit " : "remont limit ") + caption);
  }
  bool QueryStateDate(TDateValue&) override { return Ask("state date"); }
  void ShowRepairServices(TZavod&) override {}
  // Each question is logged, then gets the same preset answer.
  bool Ask(const std::string& what) {
    asked.push_back(what);
    return answer;
  }
  std::vector<std::string> asked;
  bool answer = false;
};

TEST_F(TreeRulesTest, AListReportAsksItsDatesAndStartsOnlyWithThem) {
  const struct {
    TListReportKind kind;
    std::string question;
  } cases[] = {{lrZamerDeadlines, "zamer limit " + LangText(17, 68)},
               {lrRemontDeadlines, "remont limit " + LangText(8, 13)},
               {lrMachineStates, "range"},
               {lrStateOnDate, "state date"},
               {lrMachineList, "range"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TAnswers ask;
    // With the default answer false, each report asks exactly one question, stops, and shows
    // nothing.
    StartListReport(c.kind, 1, {zeh_->GetAgregatList(), true}, ask, false);
    EXPECT_EQ(ask.asked, std::vector<std::string>{c.question});
    EXPECT_TRUE(host_.shown.empty());
  }
  // Answered over a workshop without units: the report starts and finds nothing.
  ASSERT_TRUE(zavod_->NewZeh("Empty"));
  TAnswers ask;
  ask.answer = true;
  StartListReport(lrStateOnDate, 0, {zavod_->FindZeh("Empty")->GetAgregatList(), true}, ask, false);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 31));
}

TEST_F(TreeRulesTest, APlantNameWithASlashIsToldAsSuch) {
  EXPECT_TRUE(PlantNameAllowed("Works 2"));
  EXPECT_TRUE(host_.shown.empty());
  // A slash is refused with the same message format and help context as the dialog shows for
  // forbidden signs.
  EXPECT_FALSE(PlantNameAllowed("A/B"));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 26) + "\"/\".");
  EXPECT_EQ(host_.shown[0].HelpContext, 39);
}

// The import list as the drop reads it.
class TFakeList : public TImportList {
 public:
  int LineCount() const override { return static_cast<int>(records.size()); }
  std::vector<int> SelectedLines() const override { return selected; }
  const TImportRecord& Record(int line) const override { return records[static_cast<std::size_t>(line)]; }
  // Removes every copy of the line from the selection.
  void DeselectLine(int line) override { std::erase(selected, line); }
  // Day, month and a two-digit year, such as 24 for 2024, each fit in one byte. Every value gets
  // the same tenths, so 125 reads back as 12.5.
  void Add(int day, int month, int year, std::int16_t tenths, const char* name = "") {
    TImportRecord r;
    r.Day = static_cast<std::uint8_t>(day);
    r.Month = static_cast<std::uint8_t>(month);
    r.Year = static_cast<std::uint8_t>(year);
    r.Values.fill(tenths);
    r.Name.Set(name);
    records.push_back(r);
  }
  std::vector<TImportRecord> records;
  std::vector<int> selected;
};

class RecordDropTest : public TreeRulesTest {
 protected:
  void SetUp() override {
    TreeRulesTest::SetUp();
    // Sets the text that follows a date when a unit already has a measurement on it.
    SetLangText(1, 14, " is no date of the unit");
    // The scripted percent question logs its from-to dates and pops the next preset percent; once
    // none are left it answers as cancelled.
    WorkspaceWindows().PercentDialog = [this](const std::string& from, const std::string& to, int& percent) {
      asked.push_back(from + "-" + to);
      if (percents.empty()) return false;
      percent = percents.front();
      percents.erase(percents.begin());
      return true;
    };
  }
  std::vector<std::string> asked;
  std::vector<int> percents;
  TFakeList list_;
};

TEST_F(RecordDropTest, ADropIsAcceptedOnAMeasurementForOneLineAndOnAUnitForADateItTakes) {
  TZamer* z = AddZamer(a_, "20240301");
  EXPECT_FALSE(RecordDropAccepted(list_, a_));  // an empty list
  list_.Add(5, 3, 24, 12);
  list_.Add(1, 3, 24, 12);  // the date of the measurement
  list_.Add(6, 3, 24, 12);
  EXPECT_FALSE(RecordDropAccepted(list_, a_));  // nothing selected
  list_.selected = {1};
  EXPECT_FALSE(RecordDropAccepted(list_, a_));
  EXPECT_TRUE(RecordDropAccepted(list_, z));
  list_.selected = {0};
  EXPECT_TRUE(RecordDropAccepted(list_, a_));
  list_.selected = {0, 1};  // several lines: each is checked as it is dropped
  EXPECT_TRUE(RecordDropAccepted(list_, a_));
  // A measurement takes a drop of one line only. A workshop or no node takes none.
  EXPECT_FALSE(RecordDropAccepted(list_, z));
  EXPECT_FALSE(RecordDropAccepted(list_, zeh_));
  EXPECT_FALSE(RecordDropAccepted(list_, nullptr));
  list_.selected = {2};
  // Once the measurement has a section 2 it takes no further line, and DropRecords changes
  // nothing.
  z->AddSection2();
  EXPECT_FALSE(RecordDropAccepted(list_, z));
  EXPECT_FALSE(DropRecords(list_, z, &view_));
}

TEST_F(RecordDropTest, EachRecordOnAUnitBecomesAMeasurementAfterItsPercentQuestion) {
  AddZamer(a_, "20240301");
  list_.Add(5, 3, 24, 125, "Route A");
  list_.Add(1, 3, 24, 10);  // taken: told, skipped
  list_.Add(7, 3, 24, 30);  // the question cancelled: skipped, stays selected
  list_.selected = {0, 1, 2};
  percents = {80};
  EXPECT_TRUE(DropRecords(list_, a_, &view_));
  EXPECT_EQ(asked, (std::vector<std::string>{StoredDateToDisplay("20240301") + "-" + StoredDateToDisplay("20240305"),
                                             StoredDateToDisplay("20240305") + "-" + StoredDateToDisplay("20240307")}));
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, StoredDateToShort("20240301") + " is no date of the unit!");
  // Only the added line leaves the selection; the told and the cancelled lines stay selected.
  EXPECT_EQ(list_.selected, (std::vector<int>{1, 2}));
  ASSERT_EQ(a_->ZamerCount(), 2);
  auto* added = dynamic_cast<TZamer*>(a_->FindZamerAtDate(ParseDateKey("20240305")));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Section1().OnPercent.Get(), 80);
  EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(added->GetValues()[0])), 12.5);
  EXPECT_FALSE(added->HasSection2());
  // The record's name becomes the measurement's comment, stored in OEM form.
  EXPECT_EQ(added->GetComment(), AnsiToOemStr("Route A"));
  EXPECT_TRUE(a_->Loaded());
}

TEST_F(RecordDropTest, OneRecordOnAMeasurementBecomesItsSectionTwoWhenTheUserAgrees) {
  TZamer* z = AddZamer(a_, "20240301");
  list_.Add(5, 3, 24, 40);
  list_.selected = {0};
  // Answering No leaves the measurement without section 2 and returns false; the question carries
  // help context 44.
  host_.answers = {mrNo};
  EXPECT_FALSE(DropRecords(list_, z, &view_));
  EXPECT_FALSE(z->HasSection2());
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 44);
  host_.answers = {mrYes};
  EXPECT_TRUE(DropRecords(list_, z, &view_));
  ASSERT_TRUE(z->HasSection2());
  // Tenths 40 become 4.0 in section 2, while section 1 keeps the 1.0 it was made with.
  EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(z->GetValues2()[0])), 4.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(Real48ToExtended(z->GetValues()[0])), 1.0);
  EXPECT_EQ(list_.selected, std::vector<int>{0});  // the line stays
}

// 140 ms after a toggle a click is refused. After 151 ms it is allowed and the tick is cleared to
// 0.
TEST(TreeClickGuard, ClicksCountAgain150msAfterAToggleAndNeverWhileClosing) {
  LastToggleTick = TickCount();
  EXPECT_FALSE(TreeClickAllowed());
  LastToggleTick = TickCount() - 140;
  EXPECT_FALSE(TreeClickAllowed());
  LastToggleTick = TickCount() - 151;
  EXPECT_TRUE(TreeClickAllowed());
  EXPECT_EQ(LastToggleTick, 0);
  // A tick from the future (the clock went back) does not lock the tree.
  LastToggleTick = TickCount() + 10000;
  EXPECT_TRUE(TreeClickAllowed());
  Closing = true;
  EXPECT_FALSE(TreeClickAllowed());
  // This test has no fixture, so it resets the program state itself, clearing Closing and the
  // tick.
  ResetProgramState();
}

// From 2024-02-29, one year back has no 29 February, giving 2023-02-28, and two years back gives
// 2022-02-28. An ordinary day such as 2024-06-15 keeps its day and month.
TEST(TreeDialogDates, YearAgoOfALeapDayIsTheLastDayOfFebruary) {
  TLangDateFunctions f;
  f.TodayStored = [] { return std::string("20240229"); };
  SetLangDateFunctions(f);
  EXPECT_EQ(YearsAgoDisplay(1), StoredDateToDisplay("20230228"));
  // The clearing's default: two years back.
  EXPECT_EQ(YearsAgoDisplay(2), StoredDateToDisplay("20220228"));
  f.TodayStored = [] { return std::string("20240615"); };
  SetLangDateFunctions(f);
  EXPECT_EQ(YearsAgoDisplay(2), StoredDateToDisplay("20220615"));
  // Restores the date functions, so later tests see the real today.
  ResetLangDateFunctions();
}

}  // namespace
}  // namespace tarnel::test
