/*
 * Keeps a machine's measurements and repairs in two parallel ascending vectors: FItems holds the
 * children and FDates their dates at the same indices, so every insert and removal touches both at
 * one index. New children get their place from FindDateIndex, which refuses a second child of the
 * same kind on one date and puts a repair before a measurement of the same date. After each
 * change, Refresh renews the machine's caption and image. Each dated child builds its own tree
 * node among its siblings in the same date order.
 */
#include "plantdb/machine.h"

#include <algorithm>
#include <cstdio>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"

namespace tarnel {

// --- TDatedClass -------------------------------------------------------------------

TZavod* TDatedClass::GetZavod() const {
  // Null when the child has no machine or the machine has no workshop.
  if (!FMachine || !FMachine->GetZeh()) return nullptr;
  return FMachine->GetZeh()->GetZavod();
}

// The node goes before the first sibling dated later or, for a repair, dated the same day.
// Example: with siblings dated 3 and 5, a measurement dated 5 is appended after both, while a
// repair dated 5 goes before the sibling dated 5. Children that are not dated objects, and the
// child itself, are skipped.
void TDatedClass::BuildNode(TTreeNode* parent) {
  if (FNodeBuilt || !parent) return;
  const bool is_repair = !IsMeasurement();
  const TDateValue date = GetDateValue();
  TTreeNode* before = nullptr;
  for (int i = 0; i < parent->Count() && !before; ++i) {
    TTreeNode* c = parent->Child(i);
    auto* other = dynamic_cast<TDatedClass*>(c->Data());
    if (!other || other == this) continue;
    const TDateValue d = other->GetDateValue();
    if (d > date || (d == date && is_repair)) before = c;
  }
  const std::string caption = GetCaption();
  FNode = before ? parent->InsertChild(before, caption, this) : parent->AddChild(caption, this);
  FNodeBuilt = true;
  SetNodeImage(FNode, NodeImage());
}

// A repair shows text 0/0 and the date. A measurement shows text 0/1 and the date, text 0/3 when
// it has section 2, and its trimmed comment converted from OEM to ANSI in parentheses.
std::string TDatedClass::GetCaption() const {
  const std::string date = StoredDateToDisplay(DateToKey(GetDateValue()));
  if (!IsMeasurement()) return LangText(0, 0) + date;
  const auto* m = AsMeasurement(this);
  if (!m) return {};
  std::string caption = LangText(0, 1) + date;
  if (m->HasSection2()) caption += LangText(0, 3);
  const std::string comment = TrimBlanks(m->GetComment(), 3);
  if (!comment.empty()) caption += " (" + OemToAnsiStr(comment) + ")";
  if (FMachine && FMachine->RemontCount() > 0) {
    const TRepair* last = FMachine->GetRemontObj(FMachine->RemontCount() - 1);
    // The list is ascending, so the last repair is the latest. Text 0/2 marks a measurement taken
    // before it.
    if (GetDateValue() < last->GetDateValue()) caption += LangText(0, 2);
  }
  return caption;
}

void TDatedClass::UpdateCaption() {
  if (FNodeBuilt && FNode) FNode->SetText(GetCaption());
}

// --- TMachine ------------------------------------------------------------------------

TMachine::~TMachine() = default;

TZavod* TMachine::GetZavod() const { return FZeh ? FZeh->GetZavod() : nullptr; }

// The node is built first, then the machine is marked loaded, then the node is renewed with that
// state.
void TMachine::CreateNewNode(TTreeNode* parent) {
  BuildNode(parent);
  FLoaded = true;
  UpdateNode();
}

// The plant is marked modified only when the machine reaches one through its workshop.
void TMachine::BeforeRemove() {
  FLoaded = false;
  if (TZavod* z = GetZavod()) z->SetModified();
}

int TMachine::ZamerCount() const {
  return static_cast<int>(
      std::count_if(FItems.begin(), FItems.end(), [](const auto& i) { return i->IsMeasurement(); }));
}

int TMachine::RemontCount() const {
  return static_cast<int>(
      std::count_if(FItems.begin(), FItems.end(), [](const auto& i) { return !i->IsMeasurement(); }));
}

// Counts only measurements, using a post-decrement. For i = 1, the first measurement turns i into
// 0 and the second one is returned. Out of range gives null.
TMeasurement* TMachine::GetZamerObj(int i) const {
  if (i < 0) return nullptr;
  for (const auto& item : FItems)
    if (auto* m = AsMeasurement(item.get()))
      if (i-- == 0) return m;
  return nullptr;
}

TRepair* TMachine::GetRemontObj(int i) const {
  if (i < 0) return nullptr;
  for (const auto& item : FItems)
    if (auto* r = AsRepair(item.get()))
      if (i-- == 0) return r;
  return nullptr;
}

// The position among measurements only, so repairs do not count; -1 when absent.
int TMachine::IndexOfZamer(const TMeasurement* m) const {
  int n = 0;
  for (const auto& item : FItems)
    if (auto* z = AsMeasurement(static_cast<const TDatedClass*>(item.get()))) {
      if (z == m) return n;
      ++n;
    }
  return -1;
}

// Stops at the first measurement dated after the date. Example: measurements on 1, 4 and 9 with
// date 5 give the one on 4.
TMeasurement* TMachine::FindZamerAtDate(TDateValue date) const {
  TMeasurement* found = nullptr;
  for (const auto& item : FItems)
    if (auto* z = AsMeasurement(item.get())) {
      if (z->GetDateValue() > date) break;
      found = z;
    }
  return found;
}

int TMachine::FindDateIndexAmong(bool is_measurement, TDateValue date) const {
  const auto i = static_cast<std::size_t>(IndexOfDate(date));
  if (i == FItems.size()) return static_cast<int>(i);
  // No child on this date, so the new one goes at the first later child.
  if (FDates[i] > date) return static_cast<int>(i);
  // Same date: at most one child of each kind, the repair first.
  if (FItems[i]->IsMeasurement() == is_measurement) return -1;
  if (!is_measurement) return static_cast<int>(i);  // the repair goes before the measurement
  // The measurement goes after the repair, unless a measurement follows on this date.
  if (i + 1 < FDates.size() && FDates[i + 1] == date) return -1;
  // Example: dates 2, 5, 7 with kinds M, R, M and a new measurement on 5: i = 1 is a repair, the
  // next date is 7, so the index is 2.
  return static_cast<int>(i) + 1;
}

int TMachine::IndexOfDate(TDateValue date) const {
  // The list is ascending by date: found by halves (the repairs come after all
  // measurements at load, into long lists).
  return static_cast<int>(std::lower_bound(FDates.begin(), FDates.end(), date) - FDates.begin());
}

// Doubles the room, at least 8, in both lists at once. Example: 8 children reserve 16.
void TMachine::GrowItems() { ReserveItems(std::max<std::size_t>(8, 2 * FItems.size())); }

// The date goes in first. If the child's insertion throws, the date is taken out again so both
// lists keep the same length.
void TMachine::InsertItemAmong(int index, std::unique_ptr<TDatedClass> item) {
  FDates.insert(FDates.begin() + index, item->GetDateValue());
  try {
    FItems.insert(FItems.begin() + index, std::move(item));
  } catch (...) {
    FDates.erase(FDates.begin() + index);
    throw;
  }
}

std::unique_ptr<TDatedClass> TMachine::TakeItem(const TDatedClass* item) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& i) { return i.get() == item; });
  if (it == FItems.end()) return nullptr;
  std::unique_ptr<TDatedClass> held = std::move(*it);
  // The index is taken from the iterator before FItems.erase invalidates it.
  FDates.erase(FDates.begin() + (it - FItems.begin()));
  FItems.erase(it);
  return held;
}

// On refusal m stays with the caller; on success it is moved into the list and left empty.
bool TMachine::AddZamer(std::unique_ptr<TMeasurement>& m) {
  const int index = FindDateIndex(true, m->GetDateValue());
  if (index < 0) return false;
  InsertItem(index, std::move(m));
  Refresh();
  return true;
}

void TMachine::AddRemont(std::unique_ptr<TRepair> r) {
  const int index = FindDateIndex(false, r->GetDateValue());
  if (index < 0) {
    // The refused repair loses its node before the throw; the repair itself ends with the
    // parameter.
    r->DeleteNode();
    throw TDateTakenError();
  }
  InsertItem(index, std::move(r));
  Refresh();
}

void TMachine::RemoveItem(const TDatedClass* item) {
  std::unique_ptr<TDatedClass> gone = TakeItem(item);
  if (!gone) return;
  // The node goes before the object that owns it.
  gone->DeleteNode();
  gone.reset();
  Refresh();
  if (TZavod* z = GetZavod()) z->SetModified();
}

void TMachine::RemoveZamer(TMeasurement* m) { RemoveItem(m); }

void TMachine::RemoveRemont(TRepair* r) { RemoveItem(r); }

// A measurement dated on or after the last repair gives its own state. Otherwise the result is 1,
// and that includes repairs with no measurements. Example: state 3 on day 10 with a repair on day
// 12 gives 1.
int TMachine::GetState() const {
  const int zamers = ZamerCount();
  const int remonts = RemontCount();
  if (zamers == 0 && remonts == 0) return 0;
  if (zamers > 0) {
    const TMeasurement* last = GetZamerObj(zamers - 1);
    if (remonts == 0 || last->GetDateValue() >= GetRemontObj(remonts - 1)->GetDateValue()) return last->GetState();
  }
  return 1;
}

std::string TMachine::GetCaption() const {
  char count[16];
  // " %d" of an int fits the 16 bytes.
  std::snprintf(count, sizeof count, " %d", ZamerCount());
  return GetAgrName() + " " + GetTechIndex() + " " + LangText(0, 5) + count;
}

void TMachine::BuildNode(TTreeNode* parent) {
  if (FNodeBuilt || !parent) return;
  FNode = InsertNodeByCaption(FTreeView, parent, GetCaption(), this);
  FNodeBuilt = true;
  // Marks the node expandable before the children's nodes exist.
  FNode->SetHasChildren(!FItems.empty());
  UpdateNode();
}

void TMachine::UpdateNode() {
  if (!FNodeBuilt || !FNode) return;
  const std::string caption = GetCaption();
  // A changed caption can move the node when the tree is kept sorted. Otherwise only the text
  // changes.
  if (KeepTreeSorted && FNode->Text() != caption) {
    TTreeUpdateGuard guard(FTreeView);
    TTreeNode* parent = FNode->Parent();
    TTreeNode* sibling = FindInsertNode(parent, this, caption);
    int own = -1;
    for (int i = 0; parent && i < parent->Count(); ++i)
      if (parent->Child(i) == FNode) own = i;
    // In place when the node already sits just before the sibling it belongs before, is last when
    // there is none, or has no parent.
    const bool in_place = parent == nullptr ||
                          (sibling && own + 1 < parent->Count() && parent->Child(own + 1) == sibling) ||
                          (!sibling && own == parent->Count() - 1);
    if (in_place) {
      FNode->SetText(caption);
    } else {
      // A new node is made at the new place; the children are copied and the selection carried
      // over before the old node is deleted.
      TTreeNode* old_node = FNode;
      TTreeNode* node = sibling ? parent->InsertChild(sibling, caption, this) : parent->AddChild(caption, this);
      CopyNodeChildren(old_node, node, FTreeView, true);
      const bool was_selected = old_node->Selected();
      if (was_selected) node->Select();
      old_node->Delete();
      FNode = node;
    }
  } else {
    FNode->SetText(caption);
  }
  // Kind image plus state 0..3.
  SetNodeImage(FNode, GetKindImage() + GetState());
}

void TMachine::Refresh() {
  if (FNodeBuilt) UpdateNode();
}

void TMachine::ForgetChildNodes() {
  for (auto& item : FItems) item->ForgetNode();
}

}  // namespace tarnel
