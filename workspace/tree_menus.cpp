/*
 * Builds the plant tree's popup item sets once, one for each node kind, and adjusts them for the
 * selected node. UpdateFor sets each item's Visible and Enabled flags from the node's state and
 * returns the stored set, CommandAvailable checks the window or service behind a command, and
 * KeyItem picks the item that the default action, Insert or Delete runs. Items are found by name,
 * so the names used in UpdateFor must exist in the constructor's sets. The sets live in sets_,
 * indexed by TItemSetKind, and are changed in place, so each UpdateFor call overwrites the flags
 * that the previous call left for that kind.
 */
#include "workspace/tree_menus.h"

#include "import/import_services.h"
#include "plantdb/agregat.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/remont.h"
#include "plantdb/tree_object.h"
#include "plantdb/zamer.h"
#include "plantdb/zavod.h"
#include "plantdb/zeh.h"
#include "platform/text/codepage.h"
#include "workspace/window_services.h"

namespace tarnel {

std::string TMenuItem::Caption() const {
  // A literal takes precedence over the language text; it is held in UTF-8 and is converted to the
  // Windows code page, as Caption returns.
  if (!Literal.empty()) return Utf8ToCp1251(Literal);
  if (Group >= 0) return LangText(Group, Index);
  // Without a group or a literal the caption is empty, as for a separator.
  return {};
}

TMenuItem* TItemSet::Find(const std::string& name) {
  for (auto& i : Items)
    if (i.Name == name) return &i;
  return nullptr;
}

// The const overload reuses the non-const search, which only compares names and returns a pointer.
const TMenuItem* TItemSet::Find(const std::string& name) const { return const_cast<TItemSet*>(this)->Find(name); }

// Any command not listed here counts as available; each window hook is tested for being set, so an
// unset hook leaves its item disabled.
bool CommandAvailable(const TMenuItem& item) {
  const TWorkspaceWindows& w = WorkspaceWindows();
  switch (item.Command) {
    case tcClearingBases:
      return bool(w.ClearingBases);
    case tcAbout:
      return bool(w.ShowAboutBox);
    case tcAddAgregat:
    case tcEditAgregat:
      // Adding or editing a machine unit needs the passport dialogs as well; adding or showing a
      // measurement needs only the dialog service.
      return MachineDialogs() != nullptr && MachineDialogs()->HasPassportDialogs();
    case tcAddZamer:
    case tcShowZamer:
      return MachineDialogs() != nullptr;
    case tcImport:
      // The item's Tag names the import kind; for example, n312 with Tag 3 is available only when
      // the import service offers kind 3.
      return ImportServices() != nullptr && ImportServices()->Offers(item.Tag);
    case tcNewRemont:
      return bool(w.NewRemontDialog);
    case tcShowRemont:
      return bool(w.ShowRepair);
    case tcDefectDiagnosis:
      return bool(w.DefectDiagnosis);
    case tcFoundationDiagnosis:
      return bool(w.FoundationWindow);
    default:
      return true;
  }
}

namespace {

// Group and Index select the language caption; image and tag default to -1 and 0, the same values
// as a default TMenuItem.
TMenuItem MakeItem(std::string name, int g, int i, TTreeCommand c, int image = -1, bool def = false, int tag = 0) {
  TMenuItem m;
  m.Name = std::move(name);
  m.Group = g;
  m.Index = i;
  m.Command = c;
  m.Image = image;
  m.Default = def;
  m.Tag = tag;
  return m;
}

// With no group and no literal, Separator() returns true for this item.
TMenuItem Separator(std::string name) {
  TMenuItem m;
  m.Name = std::move(name);
  return m;
}

// Group stays -1, so Caption uses the literal text.
TMenuItem Literal(std::string name, std::string text, TTreeCommand c, bool def) {
  TMenuItem m;
  m.Name = std::move(name);
  m.Literal = std::move(text);
  m.Command = c;
  m.Default = def;
  return m;
}

}  // namespace

// Each set holds its name, a help context and its items; the item marked default is the one
// KeyItem runs for the default action and for Insert, and the Tag values 1 to 3 on tcMachineStates
// items carry the report mode.
TTreeMenus::TTreeMenus() {
  sets_[isRoot] = {
      "MainMenu",
      4,
      {MakeItem("n01", 3, 0, tcAddZavod, 10, true), MakeItem("n07", 3, 4, tcClearingBases, 11),
       Literal("N10", "Настройка методов", tcNone, false), Separator("n02"), MakeItem("n03", 3, 1, tcHelp, 7),
       MakeItem("n04", 3, 2, tcAbout, 8), Separator("n05"), MakeItem("n06", 3, 3, tcExit, 4)}};
  // N10 starts hidden, and UpdateFor keeps it hidden for the root.
  sets_[isRoot].Find("N10")->Visible = false;
  sets_[isZavod] = {
      "ZavodMenu",
      5,
      {MakeItem("n113", 3, 13, tcRenameZavod, 9), MakeItem("n11", 3, 5, tcDeleteZavod, 11), Separator("n12"),
       MakeItem("n13", 3, 6, tcAddZeh, 10, true), Separator("n14"), MakeItem("n15", 3, 7, tcRepairServices),
       Separator("n16"), MakeItem("n17", 3, 8, tcZamerDeadlines), MakeItem("n18", 3, 9, tcRemontDeadlines),
       Separator("n19"), MakeItem("GetEntListItem", 3, 52, tcMachineList),
       MakeItem("n110", 3, 10, tcMachineStates, -1, false, 1), MakeItem("n111", 3, 11, tcMachineStates, -1, false, 2),
       MakeItem("n112", 3, 12, tcMachineStates, -1, false, 3), MakeItem("n114", 32, 28, tcStateOnDate)}};
  sets_[isZeh] = {
      "ZechMenu",
      6,
      {MakeItem("n211", 3, 21, tcRenameZeh, 9), MakeItem("n21", 3, 14, tcDeleteZeh, 11), Separator("n22"),
       MakeItem("n23", 3, 15, tcAddAgregat, 10, true), Separator("n24"), MakeItem("n25", 3, 16, tcZamerDeadlines),
       MakeItem("n26", 3, 17, tcRemontDeadlines), Separator("n27"), MakeItem("GetDepListItem", 3, 52, tcMachineList),
       MakeItem("n28", 3, 18, tcMachineStates, -1, false, 1), MakeItem("n29", 3, 19, tcMachineStates, -1, false, 2),
       MakeItem("n210", 3, 20, tcMachineStates, -1, false, 3), MakeItem("n214", 32, 29, tcStateOnDate),
       Separator("n212"), MakeItem("n213", 27, 3, tcPaste)}};
  sets_[isAgregat] = {
      "AgregatMenu",
      7,
      {MakeItem("n31", 3, 22, tcEditAgregat, 9), MakeItem("n32", 3, 23, tcDeleteAgregat, 11), Separator("n33"),
       MakeItem("n34", 3, 24, tcAddZamer, 10, true), MakeItem("n35", 3, 25, tcImport, -1, false, 0),
       MakeItem("n312", 3, 55, tcImport, -1, false, 3), MakeItem("n311", 3, 54, tcImport, -1, false, 2),
       MakeItem("NImportBelvar", 3, 56, tcImport, -1, false, 4), MakeItem("n36", 3, 26, tcDeleteArchive, 11),
       Separator("n37"), MakeItem("n310", 3, 28, tcNewRemont, 10), Separator("n39"),
       MakeItem("n38", 3, 27, tcPassport)}};
  sets_[isZamer] = {"ZamerMenu",
                    8,
                    {MakeItem("n41", 3, 29, tcShowZamer, 16, true), MakeItem("n42", 3, 30, tcShowZamer, 9),
                     MakeItem("n43", 3, 31, tcDeleteZamer, 11), Separator("n44"), MakeItem("n45", 3, 32, tcAssessZamer),
                     MakeItem("n46", 3, 33, tcDefectDiagnosis, 15), MakeItem("n47", 3, 34, tcFoundationDiagnosis, 15)}};
  sets_[isRemont] = {
      "RemontMenu",
      9,
      {MakeItem("n51", 3, 35, tcShowRemont, 12, true), MakeItem("n52", 3, 36, tcShowRemont, 9),
       MakeItem("n53", 3, 37, tcDeleteRemont, 11), Separator("n55"), MakeItem("n54", 3, 38, tcRemontQuality)}};
  // The repair group set has help context 0 and a single literal item, which is also its default.
  sets_[isRepairGroup] = {"RepairGroupMenu", 0, {Literal("N57", "Добавить ремонт", tcNewRemont, true)}};
  // The measurements group node offers the new measurement of its machine.
  sets_[isMeasurementGroup] = {"MeasurementGroupMenu", 7, {MakeItem("N56", 3, 24, tcAddZamer, 10, true)}};
}

const TMenuItem* TTreeMenus::Item(TItemSetKind kind, const std::string& name) const {
  // isNone equals isCount, so it falls outside the array and gives null, as any larger kind does.
  return kind < isCount ? sets_[kind].Find(name) : nullptr;
}

// Returns the same stored set on every call for a kind, so the caller must copy it before the next
// call changes it.
TItemSet* TTreeMenus::UpdateFor(const TNodeObject* data) {
  const TItemSetKind kind = NodeKind(data);
  // Null data and objects of no listed type get no popup.
  if (kind == isNone) return nullptr;
  TItemSet& set = sets_[kind];
  switch (kind) {
    case isRoot:
      set.Find("N10")->Visible = false;  // only for a node other than the root: never
      break;
    case isZavod:
      // The repair-services item and its separator are always shown for a plant, and the item is
      // enabled only when the plant has services.
      set.Find("n15")->Visible = true;
      set.Find("n16")->Visible = true;
      set.Find("n15")->Enabled = !static_cast<const TZavod*>(data)->GetRepairServices().empty();
      break;
    case isZeh: {
      // Units cut in the old-data window are pasted here: offered while that window is
      // open, enabled while it holds cut units.
      const auto* cut = WorkspaceWindows().CutList ? WorkspaceWindows().CutList() : nullptr;
      set.Find("n212")->Visible = cut != nullptr;
      set.Find("n213")->Visible = cut != nullptr;
      set.Find("n213")->Enabled = cut && !cut->empty();
      break;
    }
    case isAgregat:
      // Delete-archived uses the plant tree's rule: measurements older than the newest repair,
      // plus older repairs.
      set.Find("n36")->Enabled = ArchivePurgeOffered(*static_cast<const TAgregat*>(data), arBeforeNewestRepair);
      break;
    case isZamer:
      // The foundation diagnosis needs section 2 of the measurement.
      set.Find("n47")->Enabled = static_cast<const TZamer*>(data)->HasSection2();
      break;
    case isRemont: {
      const auto* r = static_cast<const TRemont*>(data);
      // The quality report needs both the measurement before and the measurement after the repair.
      set.Find("n54")->Enabled = r->ZamerBefore() && r->ZamerAfter();
      break;
    }
    default:
      break;
  }
  return &set;
}

const TMenuItem* TTreeMenus::KeyItem(TItemSetKind kind, TTreeKeyAction action) const {
  if (kind >= isCount) return nullptr;
  const TItemSet& set = sets_[kind];
  // Delete returns the first item carrying a delete command; each shown set has at most one such
  // item, and the root and group sets have none, so they give null.
  if (action == kaDelete) {
    for (const TTreeCommand c : {tcDeleteZavod, tcDeleteZeh, tcDeleteAgregat, tcDeleteZamer, tcDeleteRemont})
      for (const TMenuItem& i : set.Items)
        if (i.Command == c) return &i;
    return nullptr;
  }
  // A measurement or a repair has no child to insert.
  if (action == kaInsert && (kind == isZamer || kind == isRemont)) return nullptr;
  // The default action and Insert both run the first Default item; for example, a plant gives n13
  // (add workshop) and a machine unit gives n34 (add measurement).
  for (const TMenuItem& i : set.Items)
    if (i.Default) return &i;
  return nullptr;
}

}  // namespace tarnel
