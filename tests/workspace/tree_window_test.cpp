// The plant tree window: item sets per node kind, expanding, the click guard, keys,
// and the commands that add, rename and delete objects or start the reports.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <algorithm>

#include "diagnosis/fund_diag.h"
#include "import/import_services.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/zavod.h"
#include "platform/text/codepage.h"
#include "tests/workspace/tree_keys_support.h"
#include "tests/workspace/workspace_support.h"
#include "workspace/window_services.h"

namespace tarnel::test {
namespace {

// The visible popup slots: "caption|enabled|default" per item, separators as "-".
std::vector<std::string> PopupItems(QMenu* popup) {
  std::vector<std::string> items;
  for (QAction* a : popup->actions()) {
    if (!a->isVisible()) continue;
    if (a->isSeparator()) {
      items.push_back("-");
      continue;
    }
    items.push_back(QStringToAnsi(a->text()) + (a->isEnabled() ? "" : " (off)") + (a->font().bold() ? " *" : ""));
  }
  return items;
}

std::string T(int g, int i, const char* marks = "") { return LangText(g, i) + marks; }

class TreeWindowTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    Start();
    StubSaves();
  }
  void TearDown() override {
    WorkspaceWindows() = TWorkspaceWindows{};
    ImportServices() = nullptr;
    WorkspaceTest::TearDown();
  }
  std::vector<std::string> ItemsOf(TTreeObject* o) {
    Select(o);
    return PopupItems(Child()->Popup());
  }
  // The next idle moment, and the plants it wrote.
  std::vector<std::string> SavedAtIdle() {
    saved_.clear();
    RunIdle();
    return saved_;
  }
};

TEST_F(TreeWindowTest, EachNodeKindOffersItsItemSetWithTheMissingWindowsDisabled) {
  // The program has the measurement and repair windows, not yet the passport ones.
  TAgregat* a = MakeMachine("Works", {"20240101", "20240301"}, {"20240201"});
  TZavod* z = a->GetZavod();
  EXPECT_EQ(ItemsOf(GlobalBase),
            (std::vector<std::string>{T(3, 0, " *"), T(3, 4), "-", T(3, 1), T(3, 2), "-", T(3, 3)}));
  // The repair service of the one repair is blank, so the plant has one.
  EXPECT_EQ(ItemsOf(z), (std::vector<std::string>{T(3, 13), T(3, 5), "-", T(3, 6, " *"), "-", T(3, 7), "-", T(3, 8),
                                                  T(3, 9), "-", T(3, 52), T(3, 10), T(3, 11), T(3, 12), T(32, 28)}));
  EXPECT_EQ(ItemsOf(a->GetZeh()),
            (std::vector<std::string>{T(3, 21), T(3, 14), "-", T(3, 15, " *"), "-", T(3, 16), T(3, 17), "-", T(3, 52),
                                      T(3, 18), T(3, 19), T(3, 20), T(32, 29)}));
  EXPECT_EQ(ItemsOf(a), (std::vector<std::string>{T(3, 22), T(3, 23), "-", T(3, 24, " *"), T(3, 25), T(3, 55), T(3, 54),
                                                  T(3, 56), T(3, 26), "-", T(3, 28), "-", T(3, 27)}));
  EXPECT_EQ(ItemsOf(a->GetZamer(0)), (std::vector<std::string>{T(3, 29, " *"), T(3, 30), T(3, 31), "-", T(3, 32),
                                                               T(3, 33), T(3, 34, " (off)")}));
  EXPECT_EQ(ItemsOf(a->GetRemont(0)), (std::vector<std::string>{T(3, 35, " *"), T(3, 36), T(3, 37), "-", T(3, 38)}));
  // F1 finds the help context of the window and of the node kind's popup.
  EXPECT_EQ(HelpContextOf(Child()->Tree()), 3);
  EXPECT_EQ(HelpContextOf(Child()->Popup()), 9);
  Select(a);
  EXPECT_EQ(HelpContextOf(Child()->Popup()), 7);
}

TEST_F(TreeWindowTest, APopupFirstAskedForAfterSeveralSelectionsShowsTheLastOne) {
  TAgregat* a = MakeMachine("Works", {"20240101", "20240301"}, {"20240201"});
  // The slots are made at the first ask; until then a selection only notes its set.
  Select(a->GetZamer(0));
  Select(a->GetZeh());
  Select(a);
  EXPECT_EQ(PopupItems(Child()->Popup()),
            (std::vector<std::string>{T(3, 22), T(3, 23), "-", T(3, 24, " *"), T(3, 25), T(3, 55), T(3, 54), T(3, 56),
                                      T(3, 26), "-", T(3, 28), "-", T(3, 27)}));
  EXPECT_EQ(Child()->Popup()->actions().size(), 26);
  // Once made, the slots follow each selection at once.
  Select(a->GetZamer(0));
  EXPECT_EQ(PopupItems(Child()->Popup()), (std::vector<std::string>{T(3, 29, " *"), T(3, 30), T(3, 31), "-", T(3, 32),
                                                                    T(3, 33), T(3, 34, " (off)")}));
}

TEST_F(TreeWindowTest, InstalledWindowsAndWritersEnableTheirItemsUnderTheNodeRules) {
  MachineDialogs() = &machine_dialogs_;
  WorkspaceWindows().ShowRepair = [](TRemont&, bool) {};
  WorkspaceWindows().FoundationWindow = [](TZamer&, std::unique_ptr<TFundDiagResult>) {};
  TAgregat* a = MakeMachine("Works", {"20240101", "20240301"}, {"20240201"});
  MachineDialogs() = &machine_dialogs_;
  // The repair lies between two measurements: its quality report is offered.
  EXPECT_EQ(ItemsOf(a->GetRemont(0)), (std::vector<std::string>{T(3, 35, " *"), T(3, 36), T(3, 37), "-", T(3, 38)}));
  // No foundation section: its diagnosis stays off.
  EXPECT_EQ(ItemsOf(a->GetZamer(0))[6], T(3, 34, " (off)"));
  EXPECT_EQ(ItemsOf(a)[0], T(3, 22));

  // Delete-archived: one repair after all measurements is off, before one is on.
  TAgregat* b = MakeMachine("Second", {"20240301"}, {"20240101"});
  EXPECT_EQ(ItemsOf(b)[8], T(3, 26, " (off)"));
  TAgregat* c = MakeMachine("Third", {}, {"20240101", "20240201"});
  EXPECT_EQ(ItemsOf(c)[8], T(3, 26));

  // A plant without repairs has its repair-services item off.
  Root()->Select();
  dialogs_.names = {"Empty"};
  Child()->AddZavod(nullptr);
  TZavod* empty = GlobalBase->GetZavod(GlobalBase->ZavodCount() - 1);
  EXPECT_EQ(ItemsOf(empty)[5], T(3, 7, " (off)"));
  EXPECT_EQ(ItemsOf(a->GetZavod())[5], T(3, 7));
}

TEST_F(TreeWindowTest, AddRenameAndDeleteOfPlantsAndWorkshopsReachTheBaseAndItsFiles) {
  Root()->Select();
  dialogs_.names = {"Works"};
  Child()->RunItem(isRoot, "n01");
  ASSERT_EQ(GlobalBase->ZavodCount(), 1);
  TZavod* z = GlobalBase->GetZavod(0);
  EXPECT_TRUE(fs::is_directory(dir_ / "Works"));
  EXPECT_EQ(z->GetNode()->Parent(), Root());
  EXPECT_EQ(dialogs_.calls.back(), "name 0 ");

  // A plant of the same name is refused with its message.
  Root()->Select();
  dialogs_.names = {"Works"};
  Child()->AddZavod(nullptr);
  EXPECT_EQ(GlobalBase->ZavodCount(), 1);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 8));
  EXPECT_EQ(host_.shown[0].HelpContext, 39);

  // A "/", "\\" or ":" in a new or renamed plant's name is told as the character it is,
  // not as a name already taken; nothing is made or renamed.
  const std::pair<const char*, const char*> signs[] = {{"A/B", "/"},   {"/", "/"},   {"Works/", "/"},   {"A:B", ":"},
                                                       {"C:\\D", ":"}, {"\\", "\\"}, {"Works\\2", "\\"}};
  for (const auto& [bad, sign] : signs) {
    SCOPED_TRACE(bad);
    host_.shown.clear();
    Root()->Select();
    dialogs_.names = {bad};
    Child()->AddZavod(nullptr);
    Select(z);
    dialogs_.names = {bad};
    Child()->RenameZavodClick(nullptr);
    EXPECT_EQ(GlobalBase->ZavodCount(), 1);
    EXPECT_EQ(z->GetName(), "Works");
    ASSERT_EQ(host_.shown.size(), 2u);
    for (const auto& m : host_.shown) EXPECT_EQ(m.Text, LangText(1, 26) + "\"" + sign + "\".");
  }
  host_.shown.clear();
  EXPECT_FALSE(fs::exists(dir_ / "A"));

  Select(z);
  dialogs_.names = {"Shop"};
  Child()->RunItem(isZavod, "n13");
  ASSERT_NE(z->FindZeh("Shop"), nullptr);
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{"Works"});
  Select(z);
  dialogs_.names = {" shop "};
  Child()->AddZeh(nullptr);
  EXPECT_EQ(host_.shown.back().Text, LangText(1, 9));

  TZeh* zeh = z->FindZeh("Shop");
  Select(zeh);
  dialogs_.names = {"Hall"};
  Child()->RunItem(isZeh, "n211");
  EXPECT_EQ(dialogs_.calls.back(), "name 3 Shop");
  EXPECT_NE(z->FindZeh("Hall"), nullptr);
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{"Works"});

  // The plant's rename goes to the plant store with the blanks trimmed; a store that
  // refuses it is told.
  Select(z);
  dialogs_.names = {"  Plant 2  "};
  host_.shown.clear();
  Child()->RunItem(isZavod, "n113");
  EXPECT_EQ(dialogs_.calls.back(), "name 2 Works");
  if (z->GetName() == "Plant 2") {
    EXPECT_TRUE(host_.shown.empty());
  } else {
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text, LangText(1, 61));
    EXPECT_EQ(host_.shown[0].HelpContext, 70);
  }

  // Deletes ask first; No changes nothing.
  zeh = z->FindZeh("Hall");
  Select(zeh);
  host_.shown.clear();
  host_.answers = {mrNo};
  Child()->RunItem(isZeh, "n21");
  EXPECT_NE(z->FindZeh("Hall"), nullptr);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 1) + "Hall?");
  EXPECT_EQ(host_.shown[0].HelpContext, 65);
  host_.answers = {mrYes};
  Child()->RunItem(isZeh, "n21");
  EXPECT_EQ(z->FindZeh("Hall"), nullptr);
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{z->GetName()});

  Select(z);
  host_.answers = {mrYes};
  const fs::path plant_dir = z->Dir();
  Child()->RunItem(isZavod, "n11");
  EXPECT_EQ(GlobalBase->ZavodCount(), 0);
  EXPECT_FALSE(fs::exists(plant_dir));
  EXPECT_EQ(host_.shown.back().Text.rfind(LangText(1, 0), 0), 0u);
}

// A new plant takes its name trimmed of blanks as a rename does; a name too long for a
// directory, or of dots only, is told as such, not as a name taken, and makes or
// renames nothing.
TEST_F(TreeWindowTest, PlantNamesAreTrimmedAlikeAndOneTooLongForADirectoryIsToldAsSuch) {
  std::string too_long = LangText(3, 44);
  if (const std::size_t at = too_long.find("%d"); at != std::string::npos) too_long.replace(at, 2, "255");
  struct TCase {
    const char* what;
    std::string typed;
    std::string name;  // empty: refused with told
    std::string told;
  } cases[] = {
      {"blanks around", " Space ", "Space", ""},
      {"260 Latin letters", std::string(260, 'a'), "", too_long},
      {"128 Cyrillic letters", std::string(128, '\xFF'), "", too_long},
      {"127 Cyrillic letters within blanks", "  " + std::string(127, '\xFF') + " ", std::string(127, '\xFF'), ""},
      {"a dot", ".", "", LangText(0, 4)},
      {"two dots within blanks", " .. ", "", LangText(0, 4)},
  };
  Root()->Select();
  dialogs_.names = {"Works"};
  Child()->AddZavod(nullptr);
  TZavod* works = GlobalBase->GetZavod(0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    host_.shown.clear();
    const int count = GlobalBase->ZavodCount();
    Root()->Select();
    dialogs_.names = {c.typed};
    Child()->AddZavod(nullptr);
    Select(works);
    dialogs_.names = {c.typed};
    Child()->RenameZavodClick(nullptr);
    if (c.name.empty()) {
      EXPECT_EQ(GlobalBase->ZavodCount(), count);
      EXPECT_EQ(works->GetName(), "Works");
      ASSERT_EQ(host_.shown.size(), 2u);
      for (const auto& m : host_.shown) EXPECT_EQ(m.Text, c.told);
      continue;
    }
    // The new plant takes the name; the rename to it is refused as a name taken.
    ASSERT_EQ(GlobalBase->ZavodCount(), count + 1);
    ASSERT_NE(GlobalBase->FindZavod(c.name), nullptr);
    EXPECT_TRUE(fs::is_directory(GlobalBase->FindZavod(c.name)->Dir()));
    EXPECT_EQ(GlobalBase->FindZavod(c.name)->Dir().filename(), ZavodDirPath("", c.name).filename());
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].Text, LangText(1, 61));
  }
  std::vector<std::string> dirs;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.is_directory() && e.path().filename() != "Russian") dirs.push_back(e.path().filename().string());
  std::sort(dirs.begin(), dirs.end());
  EXPECT_EQ(dirs, (std::vector<std::string>{"Space", "Works", Cp1251ToUtf8(std::string(127, '\xFF'))}));
}

TEST_F(TreeWindowTest, DeletingMachinesMeasurementsAndRepairsMarksThePlant) {
  TAgregat* a = MakeMachine("Works", {"20240101", "20240301"}, {"20240201"});
  TZeh* zeh = a->GetZeh();
  Select(a->GetZamer(1));
  host_.answers = {mrYes};
  Child()->RunItem(isZamer, "n43");
  EXPECT_EQ(host_.shown.back().Text, LangText(1, 3) + StoredDateToShort("20240301") + "?");
  EXPECT_EQ(a->ZamerCount(), 1);
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{"Works"});

  Select(a->GetRemont(0));
  host_.answers = {mrYes};
  Child()->RunItem(isRemont, "n53");
  EXPECT_EQ(host_.shown.back().Text, LangText(1, 4) + StoredDateToShort("20240201") + "?");
  EXPECT_EQ(a->RemontCount(), 0);
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{"Works"});

  // The Delete key on the machine, answered No, then Yes.
  Select(a);
  host_.answers = {mrNo};
  QTest::keyClick(Child()->Tree(), Qt::Key_Delete);
  EXPECT_EQ(zeh->AgregatCount(), 1);
  EXPECT_EQ(host_.shown.back().Text, LangText(1, 2) + "Pump\r\nP-1?");
  host_.answers = {mrYes};
  QTest::keyClick(Child()->Tree(), Qt::Key_Delete);
  EXPECT_EQ(zeh->AgregatCount(), 0);
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{"Works"});
}

TEST_F(TreeWindowTest, DeletingArchivedMeasurementsKeepsTheNewestRepairAndWhatFollowsIt) {
  TAgregat* a = MakeMachine("Works", {"20240101", "20240301", "20240501"}, {"20240201", "20240401"});
  Select(a);
  host_.answers = {mrYes};
  Child()->RunItem(isAgregat, "n36");
  EXPECT_EQ(host_.shown.back().HelpContext, 43);
  ASSERT_EQ(a->RemontCount(), 1);
  EXPECT_EQ(a->GetRemont(0)->GetDate(), "20240401");
  ASSERT_EQ(a->ZamerCount(), 1);
  EXPECT_EQ(a->GetZamer(0)->GetDate(), "20240501");
  EXPECT_TRUE(a->Loaded());
  EXPECT_EQ(SavedAtIdle(), std::vector<std::string>{"Works"});
}

TEST_F(TreeWindowTest, ReportItemsTakeTheChosenWriterAndTellWhenNothingWasProduced) {
  UseOwnDocumentsFolder();
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  // Word: a document in the user's documents folder.
  Select(a->GetZavod());
  dialogs_.date = 0;
  Child()->RunItem(isZavod, "n17");
  EXPECT_EQ(dialogs_.calls.back(), "limit zamers " + LangText(17, 68));
  EXPECT_TRUE(host_.shown.empty());
  EXPECT_EQ(WordDocuments().size(), 1u);

  main_->WordRepAction()->trigger();  // the preview writer from now on
  EXPECT_FALSE(ReportsInWord);
  Select(a->GetZeh());
  Child()->RunItem(isZeh, "n28");
  EXPECT_EQ(dialogs_.calls.back(), "range");
  EXPECT_TRUE(host_.shown.empty());
  EXPECT_EQ(WordDocuments().size(), 1u);
  // No machine in state 2: nothing produced.
  Child()->RunItem(isZeh, "n29");
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 42);

  // A workshop without machine units: nothing produced, the warning.
  a->GetZavod()->NewZeh("Empty");
  TZeh* empty = a->GetZavod()->FindZeh("Empty");
  Select(empty);
  host_.shown.clear();
  Child()->RunItem(isZeh, "n214");
  EXPECT_EQ(dialogs_.calls.back(), "state date");
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 31));
  EXPECT_EQ(host_.shown[0].Kind, mtWarning);
  EXPECT_EQ(host_.shown[0].HelpContext, 42);
  // A cancelled dialog starts nothing.
  dialogs_.range_ok = false;
  host_.shown.clear();
  Child()->RunItem(isZeh, "GetDepListItem");
  EXPECT_TRUE(host_.shown.empty());

  Select(a);
  Child()->RunItem(isAgregat, "n38");
  EXPECT_TRUE(host_.shown.empty());
  // A stale item of another node kind does nothing.
  Child()->RunItem(isZamer, "n45");
  EXPECT_TRUE(host_.shown.empty());
}

TEST_F(TreeWindowTest, TogglingBuildsBranchesGuardsClicksAndMovesASelectionOutOfACollapsedBranch) {
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  TZavod* z = a->GetZavod();
  auto* plant_item = static_cast<TQtTreeNode*>(z->GetNode());
  Child()->ToggleTreeNode(z->GetNode(), true);
  EXPECT_TRUE(plant_item->isExpanded());
  LastToggleTick = 0;
  Select(a->GetZamer(0));
  Child()->ToggleTreeNode(z->GetNode(), true);
  EXPECT_FALSE(plant_item->isExpanded());
  EXPECT_TRUE(z->GetNode()->Selected());
  EXPECT_FALSE(TreeClickAllowed());
  // A double click right after the toggle does nothing.
  Select(GlobalBase);
  dialogs_.calls.clear();
  dialogs_.names = {"Never"};
  Child()->TreeDblClick(static_cast<TQtTreeNode*>(GlobalBase->GetNode()));
  EXPECT_TRUE(dialogs_.calls.empty());
  LastToggleTick = TickCount() - 151;
  EXPECT_TRUE(TreeClickAllowed());
  EXPECT_EQ(LastToggleTick, 0);
}

// With plants in the base the tree opens on them: the root is open with its plants
// and their marks, and the first click on the root's mark closes it.
TEST_F(TreeWindowTest, AStartWithPlantsShowsTheRootOpenOnThem) {
  MakeMachine("Works", {"20240101"}, {});
  ASSERT_TRUE(GlobalBase->SaveAll(true));
  main_.reset();
  ResetProgramState();
  Start();
  auto* root = static_cast<TQtTreeNode*>(Root());
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isExpanded());
  ASSERT_EQ(root->childCount(), 1);
  auto* plant = static_cast<TQtTreeNode*>(root->child(0));
  EXPECT_EQ(plant->Data(), GlobalBase->GetZavod(0));
  EXPECT_EQ(plant->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_FALSE(plant->isExpanded());
  TPlantTree* tree = Child()->Tree();
  tree->resize(400, 300);
  LastToggleTick = 0;
  const QRect r = tree->visualItemRect(root);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() - tree->indentation() / 2, r.center().y()));
  EXPECT_FALSE(root->isExpanded());
  EXPECT_EQ(root->childCount(), 1);
}

TEST_F(TreeWindowTest, ASecondClickOnTheExpandMarkWithin150msIsIgnored) {
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  auto* item = static_cast<TQtTreeNode*>(a->GetZavod()->GetNode());
  TPlantTree* tree = Child()->Tree();
  Child()->ToggleTreeNode(Root(), true);
  LastToggleTick = 0;
  const QRect r = tree->visualItemRect(item);
  const QPoint mark(r.left() - tree->indentation() / 2, r.center().y());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, mark);
  EXPECT_TRUE(item->isExpanded());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, mark);
  EXPECT_TRUE(item->isExpanded());
  LastToggleTick = TickCount() - 200;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, mark);
  EXPECT_FALSE(item->isExpanded());
}

class TFakeImports : public TImportServices {
 public:
  std::unique_ptr<TImportCollector> CreateCollector() override { return std::make_unique<TImportCollector>(); }
  bool ShowCollector(TImportCollector& c) override {
    TImportRecord r;
    r.Number = 7;
    r.Day = 5;
    r.Month = 3;
    r.Year = 24;
    r.Name.Set("Route A");
    c.Records.push_back(r);
    r.Number = 8;
    r.Name.Set("");
    c.Records.push_back(r);
    return true;
  }
  bool ImportFromDrassoQuenby(TImportCollector&) override { return false; }
  int ImportFromLinkDevices(const std::string&, TImportCollector&) override { return -69; }
  bool ImportFromBelvar(const std::string&, TImportCollector&) override { return false; }
  QWidget* CreateImportList(QWidget*, std::unique_ptr<TImportCollector> c, const std::vector<std::string>& l) override {
    kept = std::move(c);
    lines = l;
    return nullptr;
  }
  std::unique_ptr<TImportCollector> kept;
  std::vector<std::string> lines;
};

TEST_F(TreeWindowTest, ImportsFillTheImportListOrEndQuietlyOnFailure) {
  TFakeImports imports;
  ImportServices() = &imports;
  TAgregat* a = MakeMachine("Works", {}, {});
  Select(a);
  Child()->RunItem(isAgregat, "n311");  // the instruments: a failure
  EXPECT_EQ(imports.kept, nullptr);
  Child()->RunItem(isAgregat, "n35");
  ASSERT_NE(imports.kept, nullptr);
  EXPECT_EQ(imports.kept->Records.size(), 2u);
  const std::string date = StoredDateToDisplay("20240305");
  EXPECT_EQ(imports.lines, (std::vector<std::string>{LangText(22, 14) + "7" + LangText(22, 13) + date + " (Route A)",
                                                     LangText(22, 14) + "8" + LangText(22, 13) + date}));
}

TEST_F(TreeWindowTest, InWebStyleASingleClickActsOnANodeWithoutChildren) {
  Root()->Select();
  dialogs_.names = {"Works"};
  Child()->AddZavod(nullptr);
  Child()->ToggleTreeNode(Root(), true);
  LastToggleTick = 0;
  auto* plant = static_cast<TQtTreeNode*>(GlobalBase->GetZavod(0)->GetNode());
  TPlantTree* tree = Child()->Tree();
  const QPoint text = ItemTextRect(tree, plant).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, text);
  EXPECT_TRUE(plant->Selected());
  EXPECT_EQ(GlobalBase->GetZavod(0)->ZehCount(), 0);  // not in web style
  main_->WebAction()->trigger();
  ASSERT_TRUE(InWebStyle);
  dialogs_.names = {"Shop"};
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, text);
  EXPECT_EQ(GlobalBase->GetZavod(0)->ZehCount(), 1);
  // Now it has children: the click on its text opens the branch instead.
  LastToggleTick = 0;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, text);
  EXPECT_TRUE(plant->isExpanded());
  EXPECT_EQ(GlobalBase->GetZavod(0)->ZehCount(), 1);
}

// A web-style click opens or closes a branch from the node's text only: the rest of
// its row selects it and nothing more.
TEST_F(TreeWindowTest, InWebStyleABranchTogglesFromItsTextOnly) {
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  auto* plant = static_cast<TQtTreeNode*>(a->GetZavod()->GetNode());
  Child()->ToggleTreeNode(Root(), true);
  main_->WebAction()->trigger();
  ASSERT_TRUE(InWebStyle);
  TPlantTree* tree = Child()->Tree();
  tree->resize(400, 300);
  const QRect text = ItemTextRect(tree, plant);
  const QPoint past(tree->viewport()->width() - 4, text.center().y());
  ASSERT_FALSE(text.contains(past));
  LastToggleTick = 0;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, past);
  EXPECT_TRUE(plant->Selected());
  EXPECT_FALSE(plant->isExpanded());
  LastToggleTick = 0;
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, text.center());
  EXPECT_TRUE(plant->isExpanded());
}

TEST_F(TreeWindowTest, KeysAndDoubleClicksRunTheDefaultActionOfNodesWithoutChildNodes) {
  Root()->Select();
  dialogs_.names = {"Works"};
  QTest::keyClick(Child()->Tree(), Qt::Key_Insert);
  ASSERT_EQ(GlobalBase->ZavodCount(), 1);
  TZavod* z = GlobalBase->GetZavod(0);
  Select(z);
  dialogs_.names = {"Shop"};
  auto* plant = static_cast<TQtTreeNode*>(z->GetNode());
  Child()->TreeDblClick(plant);  // no child nodes yet: a new workshop
  EXPECT_NE(z->FindZeh("Shop"), nullptr);
  // Delete on the root does nothing; Enter on a plant adds a workshop.
  Root()->Select();
  QTest::keyClick(Child()->Tree(), Qt::Key_Delete);
  EXPECT_TRUE(host_.shown.empty());
  Select(z);
  ASSERT_GT(z->GetNode()->Count(), 0);
  dialogs_.calls.clear();
  const bool open = plant->isExpanded();
  LastToggleTick = 0;
  Child()->TreeDblClick(plant);  // child nodes exist: the branch opens or closes instead
  EXPECT_TRUE(dialogs_.calls.empty());
  EXPECT_NE(plant->isExpanded(), open);
  dialogs_.names = {"Hall"};
  QTest::keyClick(Child()->Tree(), Qt::Key_Return);
  EXPECT_NE(z->FindZeh("Hall"), nullptr);
}

// The arrow, "+" and "-" keys and a double click open and close a branch in either
// style.
TEST_F(TreeWindowTest, KeysAndDoubleClicksOpenAndCloseABranchInBothStyles) {
  TAgregat* a = MakeMachine("Works", {"20240101"}, {});
  auto* plant = static_cast<TQtTreeNode*>(a->GetZavod()->GetNode());
  Child()->ToggleTreeNode(Root(), true);
  TPlantTree* tree = Child()->Tree();
  tree->resize(400, 300);
  for (const bool web : {false, true}) {
    SCOPED_TRACE(web);
    if (InWebStyle != web) main_->WebAction()->trigger();
    ASSERT_EQ(InWebStyle, web);
    LastToggleTick = 0;
    Select(a->GetZavod());
    ExpectBranchOpensAndClosesByKeysAndDoubleClicks(tree, plant);
  }
}

}  // namespace
}  // namespace tarnel::test
