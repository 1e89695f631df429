#pragma once
// The clicks every tree of the program takes the same way: the click guard
// (workspace/tree_click_guard.h); a mouse down selects; in web style (the tree
// hot-tracks) the release of the left button opens or closes a branch when it lies on
// the node's text (not anywhere in its row), and acts on a node without children; a
// double click acts on a node without children and opens or closes a branch; Space
// opens or closes a branch, and the arrow, "+" and "-" keys open and close it as a
// tree's own keys do.
#include <QObject>
#include <cstdint>
#include <functional>

#include "workspace/tree_click_guard.h"

class QPoint;
class QRect;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

class TQtTreeView;

// Whether a node has children, built or still to be built.
bool ItemHasChildren(const QTreeWidgetItem* item);
// The node's image and text, widened to the left by one indent: where a web-style
// click opens a branch and the pointer previews.
QRect ItemTextRect(const QTreeWidget* tree, const QTreeWidgetItem* item);
bool InItemText(const QTreeWidget* tree, const QTreeWidgetItem* item, const QPoint& pos);

// Expands a collapsed node or collapses an expanded one, its children built first
// when `build` is set; a selection below a collapsed node moves to the node. The
// message loop runs meanwhile, with `detached` raised so that the tree's handlers
// ignore what comes in. `view` may be null for a tree without plant-tree nodes.
void ToggleTreeNode(QTreeWidget* tree, TQtTreeView* view, QTreeWidgetItem* item, bool build, int* detached = nullptr);

// What a key does to the current node: Right and "+" open a closed branch, Left and "-"
// close an open one; Right on an open branch moves to its first child and Left on a
// closed node to its parent.
enum class TTreeKeyMove { None, Toggle, Moved };
TTreeKeyMove TreeArrowKey(QTreeWidget* tree, QTreeWidgetItem* item, int key);

class TTreeClicks : public QObject {
 public:
  struct TActions {
    bool Build = true;                            // children are built when a branch first opens
    std::function<bool()> HotTrack;               // web style
    std::function<void(QTreeWidgetItem*)> Click;  // web style, a node without children
    std::function<void(QTreeWidgetItem*)> DoubleClick;
  };
  TTreeClicks(QTreeWidget* tree, TQtTreeView* view, TActions actions);
  void Toggle(QTreeWidgetItem* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void MouseDown(const QPoint& pos);

  QTreeWidget* tree_;
  QObject* viewport_;
  TQtTreeView* view_;
  TActions actions_;
  int detached_ = 0;
};

}  // namespace tarnel
