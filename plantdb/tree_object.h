#pragma once
// Base of every object of the plant tree, the two group markers and the helpers that
// place, copy and find tree nodes.
#include <string>

#include "plantdb/tree_node.h"

namespace tarnel {

class TTreeObject : public TNodeObject {
 public:
  // Builds the object's own node under the parent, once.
  virtual void BuildNode(TTreeNode* parent) = 0;
  // Builds the nodes of the children not yet shown, once.
  virtual void BuildChildren() = 0;

  TTreeNode* GetNode() const { return FNodeBuilt ? FNode : nullptr; }
  TTreeView* GetView() const { return FTreeView; }
  bool NodeBuilt() const { return FNodeBuilt; }
  bool ChildrenBuilt() const { return FChildrenBuilt; }
  // Takes over a node built elsewhere (the node copy of a rebuild).
  void AdoptNode(TTreeNode* node) {
    FNode = node;
    FNodeBuilt = node != nullptr;
  }
  // Deletes the own node (with the nodes below it) when it exists; the remove
  // operations call it before destroying the object, whose children never touch
  // their nodes again.
  void DeleteNode();
  void ForgetNode() {
    FNode = nullptr;
    FNodeBuilt = false;
    FChildrenBuilt = false;
  }

 protected:
  explicit TTreeObject(TTreeView* view) : FTreeView(view) {}
  // The node built anew under the same parent and placed by caption, the old node's
  // attributes and children carried over, the old node deleted and the new one
  // selected (a rename).
  void RebuildNode();

  // The flags last, so that a derived class's first small members share their padding
  // (a base measurement takes 80 bytes rather than 88: a base holds a great many).
  TTreeView* FTreeView = nullptr;
  TTreeNode* FNode = nullptr;
  bool FChildrenBuilt = false;
  bool FNodeBuilt = false;
};

// The markers behind the group nodes of measurements and of repairs under a machine.
class TMeasurementsGroup : public TNodeObject {};
class TRepairsGroup : public TNodeObject {};

// The one global tree order switch: machine nodes re-sort only while it is true.
extern bool KeepTreeSorted;

// The first child of the parent whose caption sorts after (or, with or_equal, not
// before) the caption, comparing bytes; `skip` is left out; null when there is none.
TTreeNode* FindInsertNode(TTreeNode* parent, const TNodeObject* skip, const std::string& caption,
                          bool or_equal = false);
// A node placed among its siblings by caption: before the first sibling whose caption
// is greater than or equal to its own, else appended. Without a parent it becomes a
// top-level node of the view.
TTreeNode* InsertNodeByCaption(TTreeView* view, TTreeNode* parent, const std::string& caption, TNodeObject* data);
// Copies the children of the old node (and, when asked, its own attributes) to the new
// node, handing every tree object behind a copied child its new node.
void CopyNodeChildren(TTreeNode* old_node, TTreeNode* new_node, TTreeView* view, bool own_attributes);

// The hourglass for a scope, through the UI host.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace tarnel
