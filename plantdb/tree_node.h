#pragma once
// The tree view as the plant tree objects see it. The tree window implements these
// with QTreeWidgetItems; tests use a plain in-memory tree. Texts are Windows-1251.
#include <string>

namespace tarnel {

// Root of everything a node can carry as its data (Delphi's TObject): the tree
// objects, the group markers, the machine types and the type groups.
class TNodeObject {
 public:
  virtual ~TNodeObject() = default;
};

class TTreeNode {
 public:
  virtual ~TTreeNode() = default;

  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual int ImageIndex() const = 0;
  virtual int SelectedIndex() const = 0;
  virtual void SetImageIndex(int index) = 0;
  virtual void SetSelectedIndex(int index) = 0;
  virtual TNodeObject* Data() const = 0;
  virtual void SetData(TNodeObject* data) = 0;
  // The expand mark, shown before the children exist.
  virtual bool HasChildren() const = 0;
  virtual void SetHasChildren(bool has) = 0;
  virtual bool Expanded() const = 0;
  virtual void SetExpanded(bool expanded) = 0;
  virtual bool Selected() const = 0;
  virtual void Select() = 0;

  virtual TTreeNode* Parent() const = 0;
  virtual int Count() const = 0;
  virtual TTreeNode* Child(int index) const = 0;
  // A new last child.
  virtual TTreeNode* AddChild(const std::string& text, TNodeObject* data) = 0;
  // A new child placed before the given child of this node.
  virtual TTreeNode* InsertChild(TTreeNode* before, const std::string& text, TNodeObject* data) = 0;
  // Deletes the node with all nodes below it; the pointer is invalid afterwards.
  virtual void Delete() = 0;
};

class TTreeView {
 public:
  virtual ~TTreeView() = default;

  virtual TTreeNode* AddTopLevel(const std::string& text, TNodeObject* data) = 0;
  // Deletes every node at once.
  virtual void Clear() = 0;
  // Suspends repainting; calls nest.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual bool AutoExpand() const = 0;
  virtual void SetAutoExpand(bool on) = 0;
  virtual bool HotTrack() const = 0;
  virtual void SetHotTrack(bool on) = 0;
};

// Sets a node's image and selected image to the same index.
inline void SetNodeImage(TTreeNode* node, int index) {
  node->SetImageIndex(index);
  node->SetSelectedIndex(index);
}

// Suspends a view's updates for a scope; a null view does nothing.
class TTreeUpdateGuard {
 public:
  explicit TTreeUpdateGuard(TTreeView* view) : view_(view) {
    if (view_) view_->BeginUpdate();
  }
  ~TTreeUpdateGuard() {
    if (view_) view_->EndUpdate();
  }
  TTreeUpdateGuard(const TTreeUpdateGuard&) = delete;
  TTreeUpdateGuard& operator=(const TTreeUpdateGuard&) = delete;

 private:
  TTreeView* view_;
};

}  // namespace tarnel
