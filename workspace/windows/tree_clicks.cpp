/*
 * Gives every QTreeWidget the same click and key rules. TTreeClicks filters the tree's key presses
 * and its viewport's mouse events, and turns them into selection changes, ToggleTreeNode calls or
 * the caller's TActions callbacks. All opening and closing goes through ToggleTreeNode. It raises
 * the detached_ counter while it runs the message loop, and the filter swallows input whenever
 * that counter is above zero. The free helpers ItemHasChildren, InItemText, TreeArrowKey and
 * ToggleTreeNode are also called by the tree window.
 */
#include "workspace/windows/tree_clicks.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <algorithm>

#include "import/import_services.h"
#include "plantdb/tree_object.h"
#include "workspace/program_state.h"
#include "workspace/windows/qt_tree_view.h"

namespace tarnel {

// A plant-tree node reports children through HasChildren even before they are built, so an
// unopened branch still counts as one. A plain item falls back to its built child count.
bool ItemHasChildren(const QTreeWidgetItem* item) {
  if (!item) return false;
  if (const TQtTreeNode* node = NodeOf(const_cast<QTreeWidgetItem*>(item)))
    return node->HasChildren() || node->Count() > 0;
  return item->childCount() > 0;
}

// Starts from the row rect and cuts its width to icon, text and an 8-pixel margin. It then moves
// the left edge out by one indentation so the expand sign's strip is included. Example: a 16-pixel
// icon gives 20 and text 60 wide gives 88 in all, narrower than a 300-pixel row. A null tree or
// item gives an empty rect, which contains no point.
QRect ItemTextRect(const QTreeWidget* tree, const QTreeWidgetItem* item) {
  if (!tree || !item) return {};
  QRect r = tree->visualItemRect(item);
  const int icon = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
  // An item with its own font is measured in that font, otherwise in the tree's.
  const QFontMetrics fm = item->data(0, Qt::FontRole).isValid() ? QFontMetrics(item->font(0)) : tree->fontMetrics();
  r.setWidth(std::min(r.width(), icon + fm.horizontalAdvance(item->text(0)) + 8));
  r.setLeft(r.left() - tree->indentation());
  return r;
}

bool InItemText(const QTreeWidget* tree, const QTreeWidgetItem* item, const QPoint& pos) {
  return ItemTextRect(tree, item).contains(pos);
}

void ToggleTreeNode(QTreeWidget* tree, TQtTreeView* view, QTreeWidgetItem* item, bool build, int* detached) {
  if (!tree || !item || Closing) return;
  // Raised before the first wait and lowered only after the last one, so the filters swallow input
  // arriving while messages run.
  if (detached) ++*detached;
  {
    TBusyCursor busy;
    // The tick is stamped before the first wait, after the change and at the end, so it marks the
    // latest stage of the toggle.
    LastToggleTick = TickCount();
    // Clicks queued meanwhile are taken without effect.
    WaitWithMessages(100, true);
    // Children are built before the expand state changes, so an opening branch shows its nodes at
    // once.
    if (build)
      if (TQtTreeNode* node = NodeOf(item))
        if (auto* obj = dynamic_cast<TTreeObject*>(node->Data())) obj->BuildChildren();
    {
      TTreeUpdateGuard guard(view);
      if (item->isExpanded()) {
        // Walks up from the current item's parent; if the collapsing item is an ancestor, the
        // current row is about to be hidden. Example: the current item is a grandchild of item, so
        // its parent's parent is item, below becomes true and the selection moves to item.
        bool below = false;
        for (QTreeWidgetItem* p = tree->currentItem() ? tree->currentItem()->parent() : nullptr; p; p = p->parent())
          if (p == item) below = true;
        // The plant-tree view is told when there is one so its own state follows; otherwise the Qt
        // item is changed directly.
        if (view)
          view->SetItemExpanded(item, false);
        else
          item->setExpanded(false);
        if (below) {
          tree->clearSelection();
          tree->setCurrentItem(item);
        }
      } else if (view) {
        view->SetItemExpanded(item, true);
      } else {
        item->setExpanded(true);
      }
    }
    LastToggleTick = TickCount();
    WaitWithMessages(100, true);
  }
  if (detached) --*detached;
  LastToggleTick = TickCount();
}

// Only decides; the caller does the toggle. Right moves only into built children, so an open
// branch with HasChildren true but no child items gives None. Left on a closed top-level item also
// gives None, since it has no parent.
TTreeKeyMove TreeArrowKey(QTreeWidget* tree, QTreeWidgetItem* item, int key) {
  if (!tree || !item) return TTreeKeyMove::None;
  const bool open = item->isExpanded();
  switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Plus:
      if (!open && ItemHasChildren(item)) return TTreeKeyMove::Toggle;
      if (key == Qt::Key_Right && open && item->childCount() > 0) {
        tree->setCurrentItem(item->child(0));
        return TTreeKeyMove::Moved;
      }
      return TTreeKeyMove::None;
    case Qt::Key_Left:
    case Qt::Key_Minus:
      if (open) return TTreeKeyMove::Toggle;
      if (key == Qt::Key_Left && item->parent()) {
        tree->setCurrentItem(item->parent());
        return TTreeKeyMove::Moved;
      }
      return TTreeKeyMove::None;
    default:
      return TTreeKeyMove::None;
  }
}

TTreeClicks::TTreeClicks(QTreeWidget* tree, TQtTreeView* view, TActions actions)
    : QObject(tree), tree_(tree), view_(view), actions_(std::move(actions)) {
  // Opening and closing go through the toggle, never Qt's own.
  tree_->setItemsExpandable(false);
  // The filters sit on the tree for keys and on its viewport, where Qt delivers mouse events.
  // Being parented to the tree, the filter is destroyed with it.
  tree_->setExpandsOnDoubleClick(false);
  viewport_ = tree_->viewport();
  tree_->installEventFilter(this);
  viewport_->installEventFilter(this);
}

void TTreeClicks::Toggle(QTreeWidgetItem* item) { ToggleTreeNode(tree_, view_, item, actions_.Build, &detached_); }

void TTreeClicks::MouseDown(const QPoint& pos) {
  if (!TreeClickAllowed()) return;
  QTreeWidgetItem* item = tree_->itemAt(pos);
  if (item && item != tree_->currentItem()) tree_->setCurrentItem(item);
}

bool TTreeClicks::eventFilter(QObject* watched, QEvent* e) {
  // Only input is looked at: other events come also while the tree is being destroyed.
  if (watched == tree_ && e->type() == QEvent::KeyPress) {
    if (detached_ > 0) return true;
    auto* k = static_cast<QKeyEvent*>(e);
    QTreeWidgetItem* item = tree_->currentItem();
    if (k->key() == Qt::Key_Space) {
      // Space is consumed even on a leaf or with no current item.
      if (item && ItemHasChildren(item)) Toggle(item);
      return true;  // nor does the incremental search see it
    }
    switch (TreeArrowKey(tree_, item, k->key())) {
      case TTreeKeyMove::Toggle:
        Toggle(item);
        return true;
      case TTreeKeyMove::Moved:
        return true;
      case TTreeKeyMove::None:
        return false;
    }
    return false;
  }
  if (watched != viewport_) return false;
  // HotTrack is asked on every release, so a change of style takes effect at once.
  const bool hot = (e->type() == QEvent::MouseButtonRelease) && actions_.HotTrack && actions_.HotTrack();
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      if (detached_ > 0) return true;
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint pos = m->position().toPoint();
      if (!TreeClickAllowed()) return true;
      QTreeWidgetItem* item = tree_->itemAt(pos);
      const QRect r = item ? tree_->visualItemRect(item) : QRect();
      // The hit zone is the indentation-wide strip just left of the row rect, where the expand
      // sign sits. A row hit there is selected first, then toggled.
      if (m->button() == Qt::LeftButton && item && pos.x() < r.left() && pos.x() >= r.left() - tree_->indentation() &&
          ItemHasChildren(item)) {
        MouseDown(pos);
        Toggle(item);
        return true;
      }
      MouseDown(pos);
      return false;  // a drag may start from here
    }
    case QEvent::MouseMove: {
      if (detached_ > 0) return true;
      auto* m = static_cast<QMouseEvent*>(e);
      // Moving with the right button held keeps the row under the pointer selected.
      if (m->buttons() & Qt::RightButton) MouseDown(m->position().toPoint());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      if (detached_ > 0) return true;
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton || !hot) return false;
      const QPoint pos = m->position().toPoint();
      MouseDown(pos);
      // MouseDown may have been refused by the guard, leaving an earlier current item; InItemText
      // then tests that item against the release position.
      QTreeWidgetItem* item = tree_->currentItem();
      if (!item) return false;
      if (ItemHasChildren(item)) {
        if (InItemText(tree_, item, pos) && TreeClickAllowed()) Toggle(item);
      } else if (TreeClickAllowed() && actions_.Click) {
        actions_.Click(item);
      }
      return false;
    }
    case QEvent::MouseButtonDblClick: {
      if (detached_ > 0) return true;
      auto* m = static_cast<QMouseEvent*>(e);
      QTreeWidgetItem* item = tree_->itemAt(m->position().toPoint());
      // Double clicks are always consumed, so Qt's own double-click handling never runs.
      if (m->button() != Qt::LeftButton || !item) return true;
      if (!TreeClickAllowed()) return true;
      tree_->setCurrentItem(item);
      if (ItemHasChildren(item))
        Toggle(item);
      else if (actions_.DoubleClick)
        actions_.DoubleClick(item);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tarnel
