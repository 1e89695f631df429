#pragma once
// The plant tree's node interface over a QTreeWidget: every node is a QTreeWidgetItem
// that keeps its Windows-code-page caption, its image index and its data.
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <string>
#include <vector>

#include "plantdb/tree_node.h"

namespace tarnel {

class TQtTreeView;

class TQtTreeNode : public QTreeWidgetItem, public TTreeNode {
 public:
  TQtTreeNode(TQtTreeView* view, const std::string& text, TNodeObject* data);

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  int ImageIndex() const override { return image_; }
  int SelectedIndex() const override { return selected_image_; }
  void SetImageIndex(int index) override;
  void SetSelectedIndex(int index) override { selected_image_ = index; }
  TNodeObject* Data() const override { return data_; }
  void SetData(TNodeObject* data) override { data_ = data; }
  bool HasChildren() const override { return has_children_; }
  void SetHasChildren(bool has) override;
  bool Expanded() const override { return isExpanded(); }
  void SetExpanded(bool expanded) override;
  bool Selected() const override;
  void Select() override;
  TTreeNode* Parent() const override;
  int Count() const override { return childCount(); }
  TTreeNode* Child(int index) const override;
  TTreeNode* AddChild(const std::string& text, TNodeObject* data) override;
  TTreeNode* InsertChild(TTreeNode* before, const std::string& text, TNodeObject* data) override;
  void Delete() override;

 private:
  TQtTreeView* view_;
  std::string text_;
  TNodeObject* data_;
  int image_ = -1;
  int selected_image_ = -1;
  bool has_children_ = false;
};

// The node behind a tree item, or null.
TQtTreeNode* NodeOf(QTreeWidgetItem* item);

class TQtTreeView : public TTreeView {
 public:
  TQtTreeView(QTreeWidget* tree, std::vector<QIcon> images) : tree_(tree), images_(std::move(images)) {}

  TTreeNode* AddTopLevel(const std::string& text, TNodeObject* data) override;
  void Clear() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  bool AutoExpand() const override { return auto_expand_; }
  void SetAutoExpand(bool on) override { auto_expand_ = on; }
  bool HotTrack() const override { return hot_track_; }
  void SetHotTrack(bool on) override;

  QTreeWidget* Tree() const { return tree_; }
  QIcon Image(int index) const;
  TQtTreeNode* Selected() const;
  // Expanding or collapsing from the code, without the tree window's toggling.
  void SetItemExpanded(QTreeWidgetItem* item, bool expanded);
  // Called before a node that the logic expands opens, as the platform's expanding
  // event was: the owner builds the node's children there.
  std::function<void(TQtTreeNode*)> OnExpanding;
  bool Expanding() const { return expanding_ > 0; }

 private:
  QTreeWidget* tree_;
  std::vector<QIcon> images_;
  int updates_ = 0;
  int expanding_ = 0;
  bool auto_expand_ = false;
  bool hot_track_ = false;
};

// The node images of the plant tree (index as the tree objects set them) and the
// images of the menus.
std::vector<QIcon> NodeImages();
// Image 14 of NodeImages: the root, and the icon of the tree windows.
QIcon RootNodeImage();
QIcon MenuImage(int index);

}  // namespace tarnel
