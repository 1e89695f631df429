/*
 * Keeps tree nodes and the objects behind them in step. Nodes are placed among their siblings by a
 * byte comparison of captions. A rename builds the object's node anew beside the old one and
 * copies the old subtree over, handing each tree object its copied node. Only then is the old
 * subtree deleted.
 */
#include "plantdb/tree_object.h"

#include "plantdb/ui_host.h"

namespace tarnel {

bool KeepTreeSorted = true;

void TTreeObject::DeleteNode() {
  // The node is deleted only when built; either way the object ends without one.
  if (FNodeBuilt && FNode) FNode->Delete();
  FNode = nullptr;
  FNodeBuilt = false;
}

void TTreeObject::RebuildNode() {
  if (!FNodeBuilt || !FNode) return;
  // Repainting stays suspended from the new node's creation to the old node's deletion.
  TTreeUpdateGuard guard(FTreeView);
  TTreeNode* old_node = FNode;
  TTreeNode* parent = old_node->Parent();
  // Clearing the flag lets BuildNode, which builds once, make a second node under the same parent.
  FNodeBuilt = false;
  BuildNode(parent);
  TTreeNode* new_node = FNode;
  CopyNodeChildren(old_node, new_node, FTreeView, true);
  // Deleted only after copying, since Delete removes every node below it.
  old_node->Delete();
  AdoptNode(new_node);
  new_node->Select();
}

TTreeNode* FindInsertNode(TTreeNode* parent, const TNodeObject* skip, const std::string& caption, bool or_equal) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->Count(); ++i) {
    TTreeNode* c = parent->Child(i);
    if (skip && c->Data() == skip) continue;
    // std::string compares char bytes as unsigned, so Windows-1251 letters (0x80 and up) sort
    // after ASCII; "Pump" sorts before "Pumps".
    const int cmp = c->Text().compare(caption);  // bytes, unsigned
    if (cmp > 0 || (or_equal && cmp == 0)) return c;
  }
  return nullptr;
}

TTreeNode* InsertNodeByCaption(TTreeView* view, TTreeNode* parent, const std::string& caption, TNodeObject* data) {
  if (!parent) return view->AddTopLevel(caption, data);
  // With or_equal, a new node goes before siblings of the same caption. Under "A", "C", the
  // caption "C" lands between them and "D" is appended.
  if (TTreeNode* before = FindInsertNode(parent, nullptr, caption, true))
    return parent->InsertChild(before, caption, data);
  return parent->AddChild(caption, data);
}

namespace {

void CopyAttributes(const TTreeNode* from, TTreeNode* to) {
  to->SetImageIndex(from->ImageIndex());
  to->SetSelectedIndex(from->SelectedIndex());
  to->SetHasChildren(from->HasChildren());
}

}  // namespace

void CopyNodeChildren(TTreeNode* old_node, TTreeNode* new_node, TTreeView* view, bool own_attributes) {
  if (own_attributes) {
    CopyAttributes(old_node, new_node);
    new_node->SetData(old_node->Data());
  }
  for (int i = 0; i < old_node->Count(); ++i) {
    TTreeNode* old_child = old_node->Child(i);
    TTreeNode* child = new_node->AddChild(old_child->Text(), old_child->Data());
    CopyAttributes(old_child, child);
    // Group markers and data-less nodes stay as they are; tree objects follow.
    if (auto* obj = dynamic_cast<TTreeObject*>(old_child->Data())) obj->AdoptNode(child);
    // Deeper levels pass false, since AddChild and CopyAttributes have already given each copied
    // child its data and attributes.
    CopyNodeChildren(old_child, child, view, false);
  }
  // Expansion is copied last, once the node's children exist.
  new_node->SetExpanded(old_node->Expanded());
}

TBusyCursor::TBusyCursor() {
  if (TUiHost* h = UiHost()) h->BusyCursor(true);
}
TBusyCursor::~TBusyCursor() {
  if (TUiHost* h = UiHost()) h->BusyCursor(false);
}

}  // namespace tarnel
