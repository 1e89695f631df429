/*
 * Exercises the plant tree: the scan of a base directory for plant directories, the messages shown
 * for unreadable or damaged ones, how workshop nodes and the saved workshop list are ordered, the
 * key rules for workshops and machines, and how nodes are copied, resorted and removed. Each
 * TEST_F works through the fixture members base_ (the global base over the temp directory dir_),
 * view_ (a fake tree view whose nodes report captions, images and selection), host_ (a fake UI
 * host that replays scripted answers and records every shown message) and dialogs_. A test builds
 * plants with LoadZavods or NewPlant, acts on them, then reads back counts, node captions and
 * host_.shown.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "plantdb/tree_object.h"
#include "plantdb/ui_host.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "tests/support/plant_tree_support.h"

namespace tarnel::test {
namespace {

// Turns a UTF-8 literal into Windows-1251 bytes, so Cyrillic names reach the plant code in the
// code page it compares and stores; names read back go through Cp1251ToUtf8 before they are
// compared with UTF-8 text.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

TEST_F(PlantTreeTest, EmptyBaseShowsOnlyTheCollapsedRoot) {
  // With no plant directories the scan leaves only the root node. KeepTreeSorted is still true at
  // this point, and a later test relies on that when it switches it off.
  base_->LoadZavods();
  ASSERT_EQ(view_.TopCount(), 1);
  TFakeNode* root = view_.Top(0);
  EXPECT_EQ(root->Text(), "Tarnel");
  EXPECT_EQ(root->ImageIndex(), 14);
  EXPECT_FALSE(root->HasChildren());
  EXPECT_FALSE(root->Expanded());
  EXPECT_TRUE(KeepTreeSorted);
}

TEST_F(PlantTreeTest, ScanLoadsPlantDirectoriesAndAsksAboutUnreadableOnes) {
  for (const char* name : {"Beta", "Alpha", "Locked"}) {
    const auto d = dir_ / name;
    // Alpha and Beta get all four plant files. Locked gets three here, and its vb.tpf is made a
    // directory below.
    for (const char* f : {"p01.tpf", "arch_vb.tpf", "remont.tpf"}) WriteFile(d / f, "A222");
    if (std::string(name) != "Locked") WriteFile(d / "vb.tpf", "A222");
  }
  // A plant file that exists but cannot be opened: here a directory of that name.
  std::filesystem::create_directories(dir_ / "Locked" / "vb.tpf");
  // NotAPlant holds only p01.tpf of the four files the others carry, so it is reported as damaged
  // rather than asked about.
  WriteFile(dir_ / "NotAPlant" / "p01.tpf", "A222");
  // Retry makes the scan try Locked again, which fails again and brings a second question; Ignore
  // then skips it. So shown[0] and shown[1] are the two questions and shown[2] is the warning for
  // NotAPlant.
  host_.answers = {mrRetry, mrIgnore};
  base_->LoadZavods();
  std::vector<std::string> names;
  for (int i = 0; i < base_->ZavodCount(); ++i) names.push_back(base_->GetZavod(i)->GetName());
  // The scan order follows the directory listing, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
  ASSERT_EQ(host_.shown.size(), 3u);  // asked, retried, asked again, ignored; then the damaged one
  EXPECT_EQ(host_.shown[0].Text, "\"Locked\"");
  EXPECT_EQ(host_.shown[0].Kind, mtConfirmation);
  EXPECT_EQ(host_.shown[0].Buttons, mbRetry | mbIgnore | mbHelp);
  EXPECT_EQ(host_.shown[0].HelpContext, 36);
  // A directory with plant files that fail their check is named, once, after the scan.
  EXPECT_EQ(host_.shown[2].Text, "\"NotAPlant\"");
  EXPECT_EQ(host_.shown[2].Kind, mtWarning);
  // Both the ignored unreadable directory and the damaged one are listed as passed over.
  std::vector<std::string> passed(base_->PassedOverZavods());
  std::sort(passed.begin(), passed.end());
  EXPECT_EQ(passed, (std::vector<std::string>{"Locked", "NotAPlant"}));
  // The root shows the plants in caption order whatever the scan order was.
  TFakeNode* root = view_.Top(0);
  EXPECT_TRUE(root->Expanded());
  // The captions are "Plant " plus the name, and the test checks that Alpha comes before Beta even
  // though Beta was written first.
  base_->BuildChildren();
  EXPECT_EQ(root->Captions(), (std::vector<std::string>{"Plant Alpha", "Plant Beta"}));
}

TEST_F(PlantTreeTest, DamagedPlantDirectoriesAreNamedInOneMessageAndOthersStaySilent) {
  // Text 57 of section 1 begins the damaged-directory message; it is set so the test can check
  // that the message starts with it.
  SetLangText(1, 57, "Skipped: ");
  WriteFile(dir_ / "Short" / "p01.tpf", "A2");  // all four there, p01.tpf too short
  for (const char* f : {"vb.tpf", "arch_vb.tpf", "remont.tpf"}) WriteFile(dir_ / "Short" / f, "A222");
  for (const char* f : {"p01.tpf", "vb.tpf", "arch_vb.tpf"}) WriteFile(dir_ / "Mixed" / f, "A222");
  // Mixed has all four names, but its remont file is spelled in capitals and holds different bytes
  // from the good files; the directory is still named as damaged.
  WriteFile(dir_ / "Mixed" / "REMONT.TPF", "A202");
  // Photos has no plant file and Empty has nothing at all. Neither appears in the message or as a
  // plant.
  WriteFile(dir_ / "Photos" / "pump.jpg", "not a plant file");
  std::filesystem::create_directories(dir_ / "Empty");
  base_->LoadZavods();
  EXPECT_EQ(base_->ZavodCount(), 0);
  // Both damaged directories are named in this one message.
  ASSERT_EQ(host_.shown.size(), 1u);
  const std::string& text = host_.shown[0].Text;
  EXPECT_EQ(text.rfind("Skipped: \"", 0), 0u) << text;
  EXPECT_NE(text.find("\"Short\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Mixed\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Photos"), std::string::npos) << text;
  EXPECT_EQ(text.find("Empty"), std::string::npos) << text;
  // Nothing else about them changes: their files stay as they were.
  EXPECT_EQ(*ReadWholeFile(dir_ / "Mixed" / "REMONT.TPF"), "A202");
  EXPECT_EQ(*ReadWholeFile(dir_ / "Short" / "p01.tpf"), "A2");
}

// Without a display nobody answers: the unreadable plant is asked about once, on
// stderr, skipped, and the others load.
TEST_F(PlantTreeTest, TheConsoleHostSkipsAnUnreadablePlantAfterOneLine) {
  for (const char* name : {"Good", "Locked"})
    for (const char* f : {"p01.tpf", "vb.tpf", "arch_vb.tpf", "remont.tpf"}) WriteFile(dir_ / name / f, "A222");
  // Swapping vb.tpf for a directory of the same name leaves Locked with a plant file that exists
  // but cannot be opened.
  std::filesystem::remove(dir_ / "Locked" / "vb.tpf");
  std::filesystem::create_directories(dir_ / "Locked" / "vb.tpf");
  // Texts 52 and 53 surround the quoted directory name in the line the console host prints.
  SetLangText(1, 52, "Cannot read ");
  SetLangText(1, 53, ".");
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  // The console host writes into the temp file instead of stderr. It is installed through UiHost()
  // so that the scan's question reaches it.
  TConsoleUiHost console(err);
  UiHost() = &console;
  base_->LoadZavods();
  ASSERT_EQ(base_->ZavodCount(), 1);
  EXPECT_EQ(base_->GetZavod(0)->GetName(), "Good");
  EXPECT_EQ(base_->PassedOverZavods(), std::vector<std::string>{"Locked"});
  // The file is rewound so that what the host wrote can be read back from its start.
  std::rewind(err);
  std::string printed;
  for (int c; (c = std::fgetc(err)) != EOF;) printed += static_cast<char>(c);
  std::fclose(err);
  // There is exactly one line, so the console host answered the question itself without asking
  // again.
  EXPECT_EQ(printed, "Cannot read \"Locked\".\n");
}

// The cases show the order of choice: Ignore when it is offered, otherwise Cancel, then No, then
// Abort. A set with none of these, such as OK|Help or Retry alone, still gives Cancel.
TEST(UnattendedAnswer, TakesTheButtonThatSkipsOrStops) {
  const struct {
    std::uint16_t Buttons;
    std::int32_t Answer;
  } cases[] = {
      {mbRetry | mbIgnore | mbHelp, mrIgnore},
      {mbAbort | mbRetry | mbIgnore, mrIgnore},
      {mbYes | mbNo | mbCancel, mrCancel},
      {mbOK | mbCancel, mrCancel},
      {mbYes | mbNo, mrNo},
      {mbAbort | mbRetry, mrAbort},
      {mbOK | mbHelp, mrCancel},
      {mbRetry, mrCancel},
  };
  for (const auto& c : cases) EXPECT_EQ(UnattendedAnswer(c.Buttons), c.Answer) << c.Buttons;
  // With no host at all the same answers hold.
  UiHost() = nullptr;
  // With the host pointer null, LangMessageDlg returns the same unattended answer for the offered
  // buttons.
  EXPECT_EQ(LangMessageDlg("?", mtConfirmation, mbRetry | mbIgnore, 0), mrIgnore);
}

// Siblings follow the bytes of their captions in the Windows code page: capitals
// before small letters within each alphabet, Latin before Cyrillic.
TEST_F(PlantTreeTest, WorkshopNodesArePlacedByCaptionBytes) {
  TZavod* z = NewPlant("Works");
  // Each NewZeh adds a node under the plant, captioned "Shop " plus the name in Windows-1251.
  for (const char* name : {"b", "Б", "A", "а", "C", "Я", "a-b"}) ASSERT_TRUE(z->NewZeh(W(name)));
  auto* node = static_cast<TFakeNode*>(z->GetNode());
  std::vector<std::string> expected;
  // Windows-1251 byte order places 'A'(0x41) and 'C' before 'a', and "a-b" before "b" by its first
  // byte; Б(0xC1) and Я(0xDF) come before а(0xE0).
  for (const char* name : {"A", "C", "a-b", "b", "Б", "Я", "а"}) expected.push_back("Shop " + W(name));
  EXPECT_EQ(node->Captions(), expected);
  // Adding workshops marks the plant modified, so it will be saved.
  EXPECT_TRUE(z->Modified());
}

// FZehs, the order in which a plant's workshops are saved, follows the Windows
// locale's case-insensitive comparison of the keys, where hyphens and apostrophes
// have no weight of their own. Keys are padded to 39 characters, so a hyphen leaves
// one more blank in the compared letters: "Цех-2" comes before "Цех2".
TEST_F(PlantTreeTest, WorkshopListFollowsWindowsTextOrder) {
  TZavod* z = NewPlant("Works");
  for (const char* name : {"Цех-2", "цех 1", "Zeta", "alpha", "O'Neil", "ONeill", "Цех2", "Ёлка", "Ель"})
    ASSERT_TRUE(z->NewZeh(W(name)));
  std::vector<std::string> order;
  for (int i = 0; i < z->ZehCount(); ++i) order.push_back(Cp1251ToUtf8(z->GetZeh(i)->GetName()));
  // "Ёлка" comes before "Ель" because the two first compare at the second letter, where л precedes
  // ь. "O'Neil" comes before "ONeill" once its apostrophe drops out and the shorter key pads with
  // a blank.
  EXPECT_EQ(order,
            (std::vector<std::string>{"alpha", "O'Neil", "ONeill", "Zeta", "Ёлка", "Ель", "цех 1", "Цех-2", "Цех2"}));
}

TEST_F(PlantTreeTest, WorkshopNamesAreKeyedByTheirFirst39CharactersUpToCase) {
  TZavod* z = NewPlant("Works");
  const std::string long_name(39, 'x');
  ASSERT_TRUE(z->NewZeh(W("Сборочный")));
  // The name is 44 characters long; only its first 39 form the key.
  ASSERT_TRUE(z->NewZeh(long_name + "first"));
  struct Case {
    std::string Name;
    bool Accepted;
  } cases[] = {
      {W("  СБОРОЧНЫЙ "), false},  // case and blanks
      {W("сборочный"), false},
      {long_name + "second", false},  // equal in the first 39 characters
      {W("Сборочный 2"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(z->NewZeh(c.Name), c.Accepted) << Cp1251ToUtf8(c.Name);
  // The stored name is cut to 39 characters: the workshop added as long_name + "first" is found by
  // long_name and reports exactly that.
  EXPECT_EQ(z->FindZeh(long_name)->GetName(), long_name);
}

TEST_F(PlantTreeTest, RenamingAWorkshopRewritesItsMachinesAndKeepsItsNodeChildren) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Alpha"));
  ASSERT_TRUE(z->NewZeh("Beta"));
  TZeh* zeh = z->FindZeh("Alpha");
  zeh->BuildChildren();
  TAgregat* a = NewMachine(zeh, Passport("Pump", "P-1"));
  z->SetModified(false);

  // Renaming to the workshop's own key in another case is refused; so is a name already used by
  // another workshop.
  EXPECT_FALSE(zeh->Rename(" alpha "));  // its own name, other case
  EXPECT_FALSE(zeh->Rename("BETA"));
  ASSERT_TRUE(zeh->Rename("  Gamma  "));
  EXPECT_TRUE(z->Modified());
  EXPECT_EQ(zeh->GetName(), "Gamma");
  EXPECT_EQ(z->FindZeh("gamma"), zeh);
  EXPECT_EQ(z->FindZeh("Alpha"), nullptr);
  // The machine's record stores the workshop name in the OEM code page, padded with blanks to 39
  // characters: 5 letters plus 34 blanks.
  EXPECT_EQ(OemToAnsi(a->Record().ZehName.Get()), "Gamma" + std::string(34, ' '));
  auto* plant_node = static_cast<TFakeNode*>(z->GetNode());
  // After the rename the node moves to its sorted place, after "Shop Beta".
  EXPECT_EQ(plant_node->Captions(), (std::vector<std::string>{"Shop Beta", "Shop Gamma"}));
  TTreeNode* shop_node = zeh->GetNode();
  // The workshop now holds a new node at index 1. It stays selected, keeps image 1, and carries
  // the machine's node with it.
  EXPECT_EQ(shop_node, plant_node->Child(1));
  EXPECT_TRUE(shop_node->Selected());
  ASSERT_EQ(shop_node->Count(), 1);
  EXPECT_EQ(shop_node->Child(0), a->GetNode());  // the machine follows its copied node
  EXPECT_EQ(shop_node->ImageIndex(), 1);
}

TEST_F(PlantTreeTest, MachineKeysTakeTheLowestFreeNumber) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  TZeh* zeh = z->FindZeh("Shop");
  TAgregat* a1 = NewMachine(zeh, Passport("A", "1"));
  TAgregat* a2 = NewMachine(zeh, Passport("B", "2"));
  NewMachine(zeh, Passport("C", "3"));
  // Machine keys are three digits with zero padding, and are counted across the whole plant.
  EXPECT_EQ(a1->GetKey(), "001");
  EXPECT_EQ(a2->GetKey(), "002");
  zeh->RemoveAgregat(a2);
  // Once 002 is removed it is the lowest unused number, so it is handed out again before 004.
  EXPECT_EQ(z->NewAgregatKey(), "002");
  // TechIndexUsed looks only at the current machines: index "1" still belongs to a1, while "2"
  // left with a2.
  EXPECT_TRUE(z->TechIndexUsed("1"));
  EXPECT_FALSE(z->TechIndexUsed("2"));
}

TEST_F(PlantTreeTest, AFullPlantRefusesTheNextMachine) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  TZeh* zeh = z->FindZeh("Shop");
  for (int i = 0; i < 999; ++i) {
    TPassportData d = Passport("M", std::to_string(i));
    char key[4];
    // Keys 001 through 999 fill every three-digit number, so no key is left free.
    std::snprintf(key, sizeof key, "%03d", i + 1);
    d.Key = key;
    zeh->AppendAgregat(TAgregat::CreateNew(d, zeh, nullptr, &view_));
  }
  // When every number is taken, NewAgregatKey returns "000".
  EXPECT_EQ(z->NewAgregatKey(), "000");
  dialogs_.add_data = Passport("One too many", "X");
  // The refusal comes before the passport dialog opens: no passport call is made, and one error
  // with help context 39 is shown.
  zeh->NewAgregat();
  EXPECT_EQ(zeh->AgregatCount(), 999);
  EXPECT_EQ(dialogs_.passport_calls, 0);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Kind, mtError);
  EXPECT_EQ(host_.shown[0].HelpContext, 39);
}

TEST_F(PlantTreeTest, NewMachineRoadCancelledInThePassportDialogAddsNothing) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  z->SetModified(false);
  TZeh* zeh = z->FindZeh("Shop");
  dialogs_.add_data = Passport("A", "1");
  // The passport dialog reports cancel, so nothing is appended and the plant's modified flag stays
  // cleared.
  dialogs_.passport_ok = false;
  zeh->NewAgregat();
  EXPECT_EQ(zeh->AgregatCount(), 0);
  EXPECT_TRUE(dialogs_.last_new_machine);
  EXPECT_FALSE(z->Modified());
}

// A machine node moves only when its new caption changes its place, and never while
// the tree order is switched off.
TEST_F(PlantTreeTest, MachineNodesResortOnlyWhileTheTreeIsKeptSorted) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  TZeh* zeh = z->FindZeh("Shop");
  zeh->BuildChildren();
  TAgregat* a = NewMachine(zeh, Passport("A", "1"));
  TAgregat* b = NewMachine(zeh, Passport("B", "1"));
  NewMachine(zeh, Passport("C", "1"));
  auto* shop = static_cast<TFakeNode*>(zeh->GetNode());
  // Machine captions are built from the passport's name and technical index, followed by "n= 0".
  EXPECT_EQ(shop->Captions(), (std::vector<std::string>{"A 1 n= 0", "B 1 n= 0", "C 1 n= 0"}));

  a->GetNode()->Select();
  TPassportData d = a->GetPassport();
  d.AgrName = "D";
  a->SetPassport(d, true);
  // UpdateNode sets the new caption. Because "D" sorts after "C", the node moves to the end and
  // keeps its selection.
  a->UpdateNode();
  EXPECT_EQ(shop->Captions(), (std::vector<std::string>{"B 1 n= 0", "C 1 n= 0", "D 1 n= 0"}));
  EXPECT_EQ(a->GetNode(), shop->Child(2));
  EXPECT_TRUE(a->GetNode()->Selected());

  // With sorting off, UpdateNode only changes the caption in place: "Z" stays first.
  KeepTreeSorted = false;
  d = b->GetPassport();
  d.AgrName = "Z";
  b->SetPassport(d, true);
  b->UpdateNode();
  EXPECT_EQ(shop->Captions(), (std::vector<std::string>{"Z 1 n= 0", "C 1 n= 0", "D 1 n= 0"}));
  // Neither the move nor the in-place change counted an update on the view.
  EXPECT_EQ(view_.updates, 0);
}

TEST_F(PlantTreeTest, CopyNodeChildrenHandsTreeObjectsTheirNewNodes) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  TZeh* zeh = z->FindZeh("Shop");
  zeh->BuildChildren();
  TAgregat* a = NewMachine(zeh, Passport("A", "1"));
  TMeasurementsGroup group;
  TTreeNode* group_node = a->GetNode()->AddChild("group", &group);
  group_node->SetImageIndex(3);
  TTreeNode* target = view_.AddTopLevel("copy", nullptr);
  // With the last argument true, the target also takes the source node's data and image, as the
  // next checks show.
  CopyNodeChildren(zeh->GetNode(), target, &view_, true);
  ASSERT_EQ(target->Count(), 1);
  // The machine now answers with the copied node, not its original one.
  EXPECT_EQ(a->GetNode(), target->Child(0));
  EXPECT_EQ(target->Data(), zeh);
  EXPECT_EQ(target->ImageIndex(), 1);
  ASSERT_EQ(target->Child(0)->Count(), 1);
  // Grandchildren are copied along with their data pointers and image indexes.
  EXPECT_EQ(target->Child(0)->Child(0)->Data(), &group);
  EXPECT_EQ(target->Child(0)->Child(0)->ImageIndex(), 3);
}

TEST_F(PlantTreeTest, RemovingAPlantErasesItsDirectoryAndNode) {
  TZavod* z = NewPlant("Works");
  // NewPlant creates the plant's directory and writes its p01.tpf file.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Works" / "p01.tpf"));
  EXPECT_FALSE(base_->NewZavod(base_->GetRootNode(), "Works"));  // already a plant
  // A name holding a path separator and a parent step is refused.
  EXPECT_FALSE(base_->NewZavod(base_->GetRootNode(), "..\\up"));
  EXPECT_FALSE(base_->NewZavod(z->GetNode(), "Other"));  // only under the root
  // Removal deletes the plant's directory from disk and its node from under the root.
  ASSERT_TRUE(base_->RemoveZavod(z));
  EXPECT_EQ(base_->ZavodCount(), 0);
  EXPECT_EQ(view_.Top(0)->Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Works"));
}

TEST_F(PlantTreeTest, RepairServicesAreListedOnceRegardlessOfCase) {
  TZavod* z = NewPlant("Works");
  ASSERT_TRUE(z->NewZeh("Shop"));
  TZeh* zeh = z->FindZeh("Shop");
  TAgregat* a = NewMachine(zeh, Passport("A", "1"));
  TAgregat* b = NewMachine(zeh, Passport("B", "2"));
  ASSERT_TRUE(a->NewRemont({"one"}, W("Служба"), ParseDateKey("20240101")));
  ASSERT_TRUE(b->NewRemont({"two"}, "Mech", ParseDateKey("20240102")));
  ASSERT_TRUE(b->NewRemont({"three"}, W("СЛУЖБА"), ParseDateKey("20240103")));
  // Services are compared without case, also in Cyrillic, so "СЛУЖБА" adds nothing. The list keeps
  // the first spelling and the order of first use, while every repair is still counted.
  EXPECT_EQ(z->GetRepairServices(), (std::vector<std::string>{W("Служба"), "Mech"}));
  EXPECT_EQ(z->GetAllRemonts().size(), 3u);
}

}  // namespace
}  // namespace tarnel::test
