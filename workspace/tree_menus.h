#pragma once
// The plant tree's popup without widgets: one item set of commands per node kind, which items a node's state shows and
// enables, which commands have their window or service, and which item the keys and the default action run. The tree
// window copies the answer into its popup and runs the chosen command.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/tree_nodes.h"

namespace tarnel {

// The commands of the items; tcNone for an item without one.
enum TTreeCommand {
  tcNone,
  tcAddZavod,
  tcClearingBases,
  tcHelp,
  tcAbout,
  tcExit,
  tcRenameZavod,
  tcDeleteZavod,
  tcAddZeh,
  tcRepairServices,
  tcZamerDeadlines,
  tcRemontDeadlines,
  tcMachineList,
  tcMachineStates,
  tcStateOnDate,
  tcRenameZeh,
  tcDeleteZeh,
  tcAddAgregat,
  tcPaste,
  tcEditAgregat,
  tcDeleteAgregat,
  tcAddZamer,
  tcImport,
  tcDeleteArchive,
  tcNewRemont,
  tcPassport,
  tcShowZamer,
  tcDeleteZamer,
  tcAssessZamer,
  tcDefectDiagnosis,
  tcFoundationDiagnosis,
  tcShowRemont,
  tcDeleteRemont,
  tcRemontQuality,
  tcCount
};

// One item of an item set.
struct TMenuItem {
  std::string Name;
  int Group = -1, Index = -1;  // caption: language text, or the literal
  std::string Literal;         // UTF-8
  int Image = -1;
  bool Default = false;
  int Tag = 0;
  TTreeCommand Command = tcNone;
  bool Visible = true;
  bool Enabled = true;
  bool Separator() const { return Group < 0 && Literal.empty(); }
  // Windows code page.
  std::string Caption() const;
};

struct TItemSet {
  std::string Name;
  std::int32_t HelpContext = 0;
  std::vector<TMenuItem> Items;
  TMenuItem* Find(const std::string& name);
  const TMenuItem* Find(const std::string& name) const;
};

// Whether the window or service behind the item's command is there; an item whose is
// missing is offered disabled.
bool CommandAvailable(const TMenuItem& item);
// Enabled by its node's state and its command there.
inline bool ItemOffered(const TMenuItem& item) { return item.Enabled && CommandAvailable(item); }

// What a key or the default action of the tree does to the selected node.
enum TTreeKeyAction { kaDefault, kaInsert, kaDelete };

class TTreeMenus {
 public:
  TTreeMenus();

  const TItemSet& Set(TItemSetKind kind) const { return sets_[kind]; }
  TItemSet& Set(TItemSetKind kind) { return sets_[kind]; }
  // The item of the set, or null.
  const TMenuItem* Item(TItemSetKind kind, const std::string& name) const;

  // The node's item set with its items shown and enabled as the node's state and the
  // old-data window's cut list have it; null for no node of the tree.
  TItemSet* UpdateFor(const TNodeObject* data);

  // The item the action runs on a node of the kind, or null: the default action runs
  // the set's default item, Insert the one that adds a child node, Delete the one
  // that deletes the node.
  const TMenuItem* KeyItem(TItemSetKind kind, TTreeKeyAction action) const;

 private:
  std::array<TItemSet, isCount> sets_;
};

}  // namespace tarnel
