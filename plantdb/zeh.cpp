/*
 * Keeps one workshop of a plant as a tree object: a name stored at a fixed width, the machines it
 * owns and a pointer back to its plant. Its node is built once under a parent, and machine nodes
 * go under it only afterwards, through BuildChildren. Renaming, adding a machine and removing one
 * mark the plant modified when they succeed; AppendAgregat and TakeAgregat only move ownership.
 */
#include "plantdb/zeh.h"

#include <algorithm>

#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/zavod.h"

namespace tarnel {

TZeh::TZeh(const std::string& name, TZavod* zavod, TTreeView* view)
    : TTreeObject(view), FName(TrimToWidth(name, kZehNameWidth)), FZavod(zavod) {}

TZeh::~TZeh() = default;

std::unique_ptr<TZeh> TZeh::CreateNew(const std::string& name, TZavod* zavod, TTreeNode* parent, TTreeView* view) {
  auto zeh = std::make_unique<TZeh>(name, zavod, view);
  zeh->BuildNode(parent);
  return zeh;
}

std::string TZeh::GetName() const { return TrimBlanks(FName, 3); }

void TZeh::BuildNode(TTreeNode* parent) {
  // Without a parent nothing happens and FNodeBuilt stays false, so a later call with a parent can
  // still build the node.
  if (FNodeBuilt || !parent) return;
  FNode = InsertNodeByCaption(FTreeView, parent, LangText(0, 7) + GetName(), this);
  FNodeBuilt = true;
  SetNodeImage(FNode, 1);
  // Only the expander is set here; the machine nodes are made by BuildChildren.
  FNode->SetHasChildren(!FAgregats.empty());
}

void TZeh::BuildChildren() {
  // Machine nodes go under FNode, so they wait for it. The flag is set before the loop, so a
  // second call does nothing.
  if (FChildrenBuilt || !FNodeBuilt) return;
  FChildrenBuilt = true;
  TBusyCursor busy;
  TTreeUpdateGuard guard(FTreeView);
  for (auto& a : FAgregats)
    if (!a->NodeBuilt()) a->BuildNode(FNode);
}

TAgregat* TZeh::GetAgregat(int index) const {
  // Out of range gives null; with three machines, index 3 or -1 returns nullptr.
  if (index < 0 || index >= AgregatCount()) return nullptr;
  return FAgregats[static_cast<std::size_t>(index)].get();
}

std::vector<TAgregat*> TZeh::GetAgregatList() const {
  std::vector<TAgregat*> list;
  for (const auto& a : FAgregats) list.push_back(a.get());
  return list;
}

bool TZeh::Rename(const std::string& new_name) {
  const std::string trimmed = TrimBlanks(new_name, 3);
  const std::string key = TZavod::ZehKey(trimmed);
  // A name the plant already finds refuses the rename before anything changes.
  if (FZavod->FindZeh(trimmed)) return false;
  {
    TBusyCursor busy;
    FZavod->RekeyZeh(this, key);
    FName = trimmed;
  }
  // Rebuilt after FName changes, so the caption shows the new name.
  RebuildNode();
  // Machines get the width-fixed form the constructor stores, not the trimmed one.
  const std::string stored = TrimToWidth(trimmed, kZehNameWidth);
  for (auto& a : FAgregats) a->SetZehName(stored);
  FZavod->SetModified();
  return true;
}

void TZeh::NewAgregat() {
  if (!FZavod) return;
  TMachineDialogs* dialogs = MachineDialogs();
  if (!dialogs) return;
  TPassportData data;
  if (!dialogs->AddMachine(*this, data)) return;
  // A key of "000" is refused with the same error as a failed creation, and no machine is made.
  if (data.Key == "000") {
    LangMessageDlg(LangText(1, 11), mtError, mbOK | mbHelp, 39);
    return;
  }
  // Without a global base or a match, the passport editor gets a null type.
  const TNssArray* type = GlobalBase ? GlobalBase->FindNss(data.TypeKey) : nullptr;
  if (!dialogs->EditPassport(data, FZavod, type, true)) return;
  auto machine = TAgregat::CreateNew(data, this, GetNode(), FTreeView);
  if (!machine) {
    LangMessageDlg(LangText(1, 11), mtError, mbOK | mbHelp, 39);
    return;
  }
  FAgregats.push_back(std::move(machine));
  // The expander is touched only when this workshop's node exists.
  if (FNodeBuilt) FNode->SetHasChildren(true);
  FZavod->SetModified();
}

void TZeh::RemoveAgregat(TAgregat* machine) {
  // A pointer not in the list is ignored, and the plant is not marked modified.
  std::unique_ptr<TAgregat> gone = TakeAgregat(machine);
  if (!gone) return;
  // Order: BeforeRemove while the node still exists, then the node goes, then the machine is
  // destroyed.
  gone->BeforeRemove();
  gone->DeleteNode();
  gone.reset();
  FZavod->SetModified();
}

// Unlike NewAgregat, this builds no node and marks nothing modified.
void TZeh::AppendAgregat(std::unique_ptr<TAgregat> machine) { FAgregats.push_back(std::move(machine)); }

std::unique_ptr<TAgregat> TZeh::TakeAgregat(TAgregat* machine) {
  // Matched by identity; only the first match is taken.
  auto it = std::find_if(FAgregats.begin(), FAgregats.end(), [&](const auto& a) { return a.get() == machine; });
  if (it == FAgregats.end()) return nullptr;
  std::unique_ptr<TAgregat> held = std::move(*it);
  FAgregats.erase(it);
  return held;
}

}  // namespace tarnel
