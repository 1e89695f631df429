/*
 * An in-memory tree, a scripted user interface and a fixture for the plant tree tests. Each fake
 * node owns its children through unique pointers, and the view owns the top-level nodes. Selection
 * is a single pointer kept in the view, so a node is selected only by being that pointer, and
 * Clear and Delete both drop it. The fixture writes the small reference tables into a temporary
 * directory, sets caption texts and a fixed today, and installs the scripted host and dialogs
 * before it builds the base over that directory. TearDown destroys the base before it clears the
 * global pointer and the shared state.
 */
#pragma once
// An in-memory tree view, a scripted user interface and a plant base over reference
// tables written into a temporary directory, for the plant tree tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/ref_tables.h"
#include "plantdb/remont.h"
#include "plantdb/text_helpers.h"
#include "plantdb/tree_node.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"
#include "tests/support/shared_state.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {

// Declared ahead because the node's Selected, Select and Delete read the view's members, and those
// bodies are defined after the view.
class TFakeView;

// parent_ and view_ are non-owning back pointers; a node lives exactly as long as its entry in the
// parent's children_ or the view's top_ list.
class TFakeNode : public TTreeNode {
 public:
  TFakeNode(TFakeView* view, TFakeNode* parent, std::string text, TNodeObject* data)
      : view_(view), parent_(parent), text_(std::move(text)), data_(data) {}

  std::string Text() const override { return text_; }
  void SetText(const std::string& t) override { text_ = t; }
  int ImageIndex() const override { return image_; }
  int SelectedIndex() const override { return selected_image_; }
  void SetImageIndex(int i) override { image_ = i; }
  void SetSelectedIndex(int i) override { selected_image_ = i; }
  TNodeObject* Data() const override { return data_; }
  void SetData(TNodeObject* d) override { data_ = d; }
  bool HasChildren() const override { return has_children_; }
  void SetHasChildren(bool h) override { has_children_ = h; }
  bool Expanded() const override { return expanded_; }
  void SetExpanded(bool e) override { expanded_ = e; }
  bool Selected() const override;
  void Select() override;
  TTreeNode* Parent() const override { return parent_; }
  int Count() const override { return static_cast<int>(children_.size()); }
  // No bounds check: i must lie in [0, Count()).
  TTreeNode* Child(int i) const override { return children_[static_cast<std::size_t>(i)].get(); }
  // Children are held as unique pointers, so a returned node pointer stays valid when later
  // insertions move the vector's elements.
  TTreeNode* AddChild(const std::string& text, TNodeObject* data) override {
    children_.push_back(std::make_unique<TFakeNode>(view_, this, text, data));
    return children_.back().get();
  }
  // If before is not one of this node's children, null included, a non-fatal test failure is
  // recorded and the node is appended at the end so the test can go on.
  TTreeNode* InsertChild(TTreeNode* before, const std::string& text, TNodeObject* data) override {
    for (auto it = children_.begin(); it != children_.end(); ++it)
      if (it->get() == before) return children_.insert(it, std::make_unique<TFakeNode>(view_, this, text, data))->get();
    ADD_FAILURE() << "InsertChild before a node of another parent";
    return AddChild(text, data);
  }
  void Delete() override;
  // The captions of the children, in order.
  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (const auto& n : children_) c.push_back(n->Text());
    return c;
  }

  // Public so that Delete on a child can erase the child from its parent's list and the selection
  // search can walk the subtree.
  std::vector<std::unique_ptr<TFakeNode>> children_;

 private:
  TFakeView* view_;
  TFakeNode* parent_;
  std::string text_;
  TNodeObject* data_;
  // Both stay -1 until the code under test sets an image.
  int image_ = -1, selected_image_ = -1;
  bool has_children_ = false, expanded_ = false;
};

// Records view-level state for assertions: updates is BeginUpdate calls minus EndUpdate calls, so
// a balanced run leaves 0.
class TFakeView : public TTreeView {
 public:
  TTreeNode* AddTopLevel(const std::string& text, TNodeObject* data) override {
    top_.push_back(std::make_unique<TFakeNode>(this, nullptr, text, data));
    return top_.back().get();
  }
  // selected is cleared before the nodes are destroyed so that it never points at a freed node.
  void Clear() override {
    selected = nullptr;
    top_.clear();
  }
  void BeginUpdate() override { ++updates; }
  void EndUpdate() override { --updates; }
  bool AutoExpand() const override { return auto_expand; }
  void SetAutoExpand(bool on) override { auto_expand = on; }
  bool HotTrack() const override { return hot_track; }
  void SetHotTrack(bool on) override { hot_track = on; }

  // No bounds check: i must lie in [0, TopCount()).
  TFakeNode* Top(int i) const { return top_[static_cast<std::size_t>(i)].get(); }
  int TopCount() const { return static_cast<int>(top_.size()); }
  // Erasing the entry destroys the node and its whole subtree. A pointer that is not a top-level
  // node changes nothing.
  void RemoveTop(TFakeNode* n) {
    for (auto it = top_.begin(); it != top_.end(); ++it)
      if (it->get() == n) {
        top_.erase(it);
        return;
      }
  }

  std::vector<std::unique_ptr<TFakeNode>> top_;
  TFakeNode* selected = nullptr;
  int updates = 0;
  bool auto_expand = false, hot_track = false;
};

inline bool TFakeNode::Selected() const { return view_->selected == this; }
inline void TFakeNode::Select() { view_->selected = this; }
// Clears the selection if this node or any node below it is selected, then erases this node from
// its parent's list or from the view's top list. The erase destroys this object, so nothing may
// follow it.
inline void TFakeNode::Delete() {
  // The lambda is held in a std::function because it calls itself, and a lambda cannot name itself
  // through auto.
  std::function<bool(const TFakeNode*)> holds_selection = [&](const TFakeNode* n) {
    if (view_->selected == n) return true;
    for (const auto& c : n->children_)
      if (holds_selection(c.get())) return true;
    return false;
  };
  // Must run before the erase, which frees this node and its children.
  if (holds_selection(this)) view_->selected = nullptr;
  if (!parent_) {
    view_->RemoveTop(this);
    return;
  }
  auto& siblings = parent_->children_;
  for (auto it = siblings.begin(); it != siblings.end(); ++it)
    if (it->get() == this) {
      // The erase destroyed *this; the return must come at once.
      siblings.erase(it);
      return;
    }
}

// One record of each MessageDlg call, in call order.
struct TShownMessage {
  std::string Text;
  std::uint8_t Kind;
  std::uint16_t Buttons;
  std::int32_t HelpContext;
};

class TScriptedHost : public TUiHost {
 public:
  std::int32_t MessageDlg(const std::string& text, std::uint8_t kind, std::uint16_t buttons, std::int32_t help,
                          std::int32_t) override {
    shown.push_back({text, kind, buttons, help});
    // With no answers scripted, every message box is answered mrCancel.
    if (answers.empty()) return mrCancel;
    const std::int32_t a = answers.front();
    answers.pop_front();
    return a;
  }
  // busy holds on-calls minus off-calls; 0 after a balanced run.
  void BusyCursor(bool on) override { busy += on ? 1 : -1; }
  std::vector<TShownMessage> shown;
  std::deque<std::int32_t> answers;
  int busy = 0;
};

class TScriptedDialogs : public TMachineDialogs {
 public:
  // Copies the scripted add_data but overwrites ZehName and Key with the workshop's name and a new
  // key from its plant, so any test values for these two fields are lost.
  bool AddMachine(TZeh& zeh, TPassportData& data) override {
    if (!add_ok) return false;
    data = add_data;
    data.ZehName = zeh.GetName();
    data.Key = zeh.GetZavod()->NewAgregatKey();
    return true;
  }
  // The call is counted and new_machine is recorded even when the dialog refuses; the edit hook
  // runs only when passport_ok is set.
  bool EditPassport(TPassportData& data, TZavod*, const TNssArray*, bool new_machine) override {
    ++passport_calls;
    last_new_machine = new_machine;
    if (!passport_ok) return false;
    if (edit) edit(data);
    return true;
  }
  // An empty ask_date acts as a cancelled dialog.
  bool AskDate(std::string& display) override {
    if (ask_date.empty()) return false;
    display = ask_date;
    return true;
  }
  // Never creates a measurement.
  TZamer* NewMeasurement(TAgregat&) override { return nullptr; }
  void ShowMeasurement(TZamer&, bool, bool) override {}

  bool add_ok = true, passport_ok = true, last_new_machine = false;
  int passport_calls = 0;
  TPassportData add_data;
  std::function<void(TPassportData&)> edit;
  std::string ask_date;
};

// Small reference tables: group "100" (period 100 days) and "800", elements E and P,
// type "001" with four points on two shafts (elements E, P), type "002" with two
// points and no shaft direction.
inline TNssRec MakeType(const std::string& key, const std::string& group, const std::string& s0,
                        const std::string& s1) {
  // Every type gets code "1"; the two scheme strings are stored as given in slots 0 and 1.
  TNssRec r;
  r.SetKey(key);
  r.SetCode("1");
  r.SetScheme(0, s0);
  r.SetScheme(1, s1);
  r.SetGroup(group);
  return r;
}

// The model coefficients match those of SamplePassport (A 0.6, B 0.1, C 0.3).
inline TGroupRec MakeGroup(const std::string& code, const std::string& name, std::int32_t period) {
  TGroupRec g;
  g.Code.Set(code);
  g.Name.Set(name);
  g.NominalPeriod.Set(period);
  g.ModelC = ExtendedToReal48(0.3L);
  g.ModelB = ExtendedToReal48(0.1L);
  g.ModelA = ExtendedToReal48(0.6L);
  return g;
}

inline TNaimRec MakeElement(char code, const std::string& name) {
  TNaimRec e;
  e.Code.Set(std::string(1, code));
  e.Name.Set(name);
  return e;
}

// The fatal assertion returns only from this helper; the calling test goes on.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline void WriteSmallTables(const std::filesystem::path& lang_dir) {
  WriteFile(lang_dir / kGroupFileName,
            RefTableBytes(std::vector<TGroupRec>{MakeGroup("100", "Pumps", 100), MakeGroup("800", "Turbines", 90)}));
  WriteFile(lang_dir / kNaimFileName,
            RefTableBytes(std::vector<TNaimRec>{MakeElement('E', "Motor"), MakeElement('P', "Pump")}));
  WriteFile(lang_dir / kNssFileName,
            RefTableBytes(std::vector<TNssRec>{
                MakeType("002", "100", "02n44402023456f00r11", "1 11 dE z11. a11."),
                MakeType("001", "100", "04n44502043456f0000r1033", "2 1122 v dEP z11m22. a1122."),
            }));
}

// A machine passport of the small tables' type 001 (or 002: two points, one element).
inline TPassportData SamplePassport(const std::string& name, const std::string& tech, const std::string& type = "001") {
  TPassportData d;
  d.GroupCode = "100";
  d.TypeKey = type;
  d.AgrName = name;
  d.TechIndex = tech;
  d.NominalPeriod = 100;
  d.ModelA = ExtendedToReal48(0.6L);
  d.ModelB = ExtendedToReal48(0.1L);
  d.ModelC = ExtendedToReal48(0.3L);
  // Any type other than "001" gets two points and one element, yet both element slots are filled
  // in either case.
  d.PointCount = type == "001" ? 4 : 2;
  d.ElementCount = type == "001" ? 2 : 1;
  d.Elements[0] = {'E', "Motor"};
  d.Elements[1] = {'P', "Pump"};
  for (auto& p : d.Points) p = {0, 5};  // rolling, class 5: 4.5 mm/s
  return d;
}

// A base over the small tables in a fresh data directory, with a scripted host and
// scripted dialogs installed; texts of the captions set to short markers.
class PlantTreeTest : public ::testing::Test {
 protected:
  // Tables are written under dir_/"lang" and LanguageDir is the relative name "lang". The host and
  // dialogs are installed before the base is built over dir_.
  void SetUp() override {
    LanguageDir = "lang";
    WriteSmallTables(dir_ / "lang");
    ResetLangTexts();
    SetLangText(0, 0, "R ");
    SetLangText(0, 1, "M ");
    SetLangText(0, 2, " [arch]");
    SetLangText(0, 3, " +F");
    SetLangText(0, 5, "n=");
    SetLangText(0, 6, "Plant ");
    SetLangText(0, 7, "Shop ");
    TLangDateFunctions f;
    // A fixed today keeps results that depend on dates repeatable.
    f.TodayStored = [] { return std::string("20240615"); };
    SetLangDateFunctions(f);
    UiHost() = &host_;
    MachineDialogs() = &dialogs_;
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
  }
  // KeepTreeSorted is set back to true after the shared state is reset, so a test that turns
  // sorting off does not leak that into the next one.
  void TearDown() override {
    base_.reset();
    GlobalBase = nullptr;
    ResetSharedState();
    KeepTreeSorted = true;
  }

  // A plant with its node under the root node, children built.
  TZavod* NewPlant(const std::string& name) {
    // The root node is built on the first call only.
    if (!base_->GetRootNode()) base_->BuildNode(nullptr);
    EXPECT_TRUE(base_->NewZavod(base_->GetRootNode(), name));
    // The new plant is taken to be the last one in the base.
    TZavod* z = base_->GetZavod(base_->ZavodCount() - 1);
    z->BuildChildren();
    return z;
  }

  TPassportData Passport(const std::string& name, const std::string& tech, const std::string& type = "001") {
    return SamplePassport(name, tech, type);
  }

  // A machine created the way the add-machine road does, under the workshop.
  TAgregat* NewMachine(TZeh* zeh, const TPassportData& d) {
    // NewAgregat reaches the scripted AddMachine, which copies add_data, so the passport must be
    // set first.
    dialogs_.add_data = d;
    const int before = zeh->AgregatCount();
    zeh->NewAgregat();
    EXPECT_EQ(zeh->AgregatCount(), before + 1);
    return zeh->GetAgregat(zeh->AgregatCount() - 1);
  }

  TTempDir dir_{"tarnel_tree"};
  TFakeView view_;
  TScriptedHost host_;
  TScriptedDialogs dialogs_;
  std::unique_ptr<TGlobalBase> base_;
};

// One plant "Works" with the workshop "Shop" and the machine "Pump P-1" of type 001,
// all nodes built.
class MachineTest : public PlantTreeTest {
 protected:
  void SetUp() override {
    PlantTreeTest::SetUp();
    MakeWorksShopPump();
  }
  void MakeWorksShopPump() {
    zavod_ = NewPlant("Works");
    ASSERT_TRUE(zavod_->NewZeh("Shop"));
    zeh_ = zavod_->FindZeh("Shop");
    zeh_->BuildChildren();
    a_ = NewMachine(zeh_, Passport("Pump", "P-1"));
    a_->BuildChildren();
  }

  TZavod* zavod_ = nullptr;
  TZeh* zeh_ = nullptr;
  TAgregat* a_ = nullptr;
};

// A measurement with the same value in every point and direction.
// Its node is built under the machine's node when the machine shows its children.
inline std::unique_ptr<TMeasurement> Zamer(TAgregat* a, const std::string& date, double level = 0,
                                           std::int32_t on_percent = 100) {
  // Every value of Sec1 becomes level as Real48. on_percent is narrowed to 16 bits. The caller
  // owns the returned measurement.
  TZamerImage image;
  image.Sec1 = NewZamerRec(a->GetKey(), date, static_cast<std::int16_t>(on_percent), false, false);
  for (auto& v : image.Sec1.Values) v = ExtendedToReal48(level);
  auto z = TZamer::Create(a->GetView(), image, a);
  if (a->GetNode() && a->ChildrenBuilt()) z->BuildNode(a->GetNode());
  return z;
}

inline std::unique_ptr<TRemont> Remont(TAgregat* a, const std::string& date) {
  // Quality is set to four spaces. The node is built under the same condition as in Zamer.
  TRemontRec r = NewRemontRec(a->Record(), date, "");
  r.Quality.Set("    ");
  auto rem = TRemont::Create(a->GetView(), r, a);
  if (a->GetNode() && a->ChildrenBuilt()) rem->BuildNode(a->GetNode());
  return rem;
}

}  // namespace tarnel::test
