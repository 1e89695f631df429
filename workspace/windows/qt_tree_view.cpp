/*
 * Puts the plant tree's node interface onto QTreeWidget items. Each TQtTreeNode is a
 * QTreeWidgetItem of type UserType that keeps its code-page caption, its image indices and its
 * data pointer, and NodeOf uses that type tag to turn any item back into a node. TQtTreeView wraps
 * the widget and holds the icon list and two counters: one for nested update blocks, and one that
 * makes Expanding() true while the code itself opens or closes an item. Icons are small shapes
 * painted only when first drawn.
 */
#include "workspace/windows/qt_tree_view.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "plantdb/windows/terminal_font.h"
#include "workspace/windows/lazy_style.h"

namespace tarnel {

TQtTreeNode::TQtTreeNode(TQtTreeView* view, const std::string& text, TNodeObject* data)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), view_(view), text_(text), data_(data) {
  setText(0, AnsiToQString(text_));
  setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TQtTreeNode* NodeOf(QTreeWidgetItem* item) {
  // The static_cast is only reached for UserType items, and every TQtTreeNode is built with that
  // type; any other item, or null, yields null.
  return item && item->type() == QTreeWidgetItem::UserType ? static_cast<TQtTreeNode*>(item) : nullptr;
}

void TQtTreeNode::SetText(const std::string& text) {
  text_ = text;
  setText(0, AnsiToQString(text_));
}

void TQtTreeNode::SetImageIndex(int index) {
  image_ = index;
  // The icon comes from the view's list, so an index outside it gives an empty icon.
  setIcon(0, view_->Image(index));
}

void TQtTreeNode::SetHasChildren(bool has) {
  has_children_ = has;
  // ShowIndicator draws the arrow before any child exists, so a node can show it can be opened and
  // get its children only on expanding.
  setChildIndicatorPolicy(has ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TQtTreeNode::SetExpanded(bool expanded) {
  // OnExpanding runs only when a closed node opens, so repeated SetExpanded(true) does not rebuild
  // children. It runs before the item opens, so the children are already there.
  if (expanded && !isExpanded() && view_->OnExpanding) view_->OnExpanding(this);
  view_->SetItemExpanded(this, expanded);
}

bool TQtTreeNode::Selected() const { return treeWidget() && treeWidget()->currentItem() == this; }

void TQtTreeNode::Select() {
  if (QTreeWidget* t = treeWidget()) t->setCurrentItem(this);
}

TTreeNode* TQtTreeNode::Parent() const { return NodeOf(parent()); }

TTreeNode* TQtTreeNode::Child(int index) const { return NodeOf(child(index)); }

TTreeNode* TQtTreeNode::AddChild(const std::string& text, TNodeObject* data) {
  auto* n = new TQtTreeNode(view_, text, data);
  addChild(n);
  return n;
}

TTreeNode* TQtTreeNode::InsertChild(TTreeNode* before, const std::string& text, TNodeObject* data) {
  // indexOfChild gives -1 when before is null or not a direct child of this node; the new node is
  // then appended.
  const int at = indexOfChild(static_cast<TQtTreeNode*>(before));
  if (at < 0) return AddChild(text, data);
  auto* n = new TQtTreeNode(view_, text, data);
  insertChild(at, n);
  return n;
}

// Deleting the QTreeWidgetItem takes it out of its parent or tree and deletes its children with
// it.
void TQtTreeNode::Delete() { delete this; }

TTreeNode* TQtTreeView::AddTopLevel(const std::string& text, TNodeObject* data) {
  auto* n = new TQtTreeNode(this, text, data);
  tree_->addTopLevelItem(n);
  return n;
}

void TQtTreeView::Clear() { tree_->clear(); }

void TQtTreeView::BeginUpdate() {
  // Nested calls are counted and only the outermost pair toggles painting: Begin, Begin, End
  // leaves it off, and the second End turns it on. Surplus EndUpdate calls are ignored.
  if (updates_++ == 0) tree_->setUpdatesEnabled(false);
}

void TQtTreeView::EndUpdate() {
  if (updates_ > 0 && --updates_ == 0) tree_->setUpdatesEnabled(true);
}

void TQtTreeView::SetHotTrack(bool on) {
  hot_track_ = on;
  tree_->setMouseTracking(true);
}

QIcon TQtTreeView::Image(int index) const {
  if (index < 0 || index >= static_cast<int>(images_.size())) return {};
  return images_[static_cast<std::size_t>(index)];
}

TQtTreeNode* TQtTreeView::Selected() const { return NodeOf(tree_->currentItem()); }

void TQtTreeView::SetItemExpanded(QTreeWidgetItem* item, bool expanded) {
  // Handlers of the tree's expand signals run inside setExpanded, so they see Expanding() as true
  // and can tell this change from one the user made.
  ++expanding_;
  item->setExpanded(expanded);
  --expanding_;
}

namespace {

enum TShape { kDisk, kSquare, kDiamond, kPage, kGear, kCross };

QIcon Painted(TShape shape, QColor fill, QColor mark = Qt::transparent) {
  // Each icon is 16 by 16 pixels with a transparent background. The outline is the fill darkened,
  // and the half-pixel coordinates keep the one-pixel pen on whole pixels.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fill.darker(170), 1));
  p.setBrush(fill);
  switch (shape) {
    case kDisk:
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      break;
    case kSquare:
      p.drawRect(QRectF(2.5, 3.5, 11, 9));
      break;
    case kDiamond: {
      const QPointF pts[4] = {{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}};
      p.drawPolygon(pts, 4);
      break;
    }
    case kPage:
      p.drawRect(QRectF(3.5, 1.5, 9, 13));
      p.drawLine(QPointF(5.5, 5), QPointF(10.5, 5));
      p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
      break;
    case kGear:
      p.drawRect(QRectF(1.5, 7.5, 13, 6));
      p.drawRect(QRectF(4.5, 2.5, 7, 5));
      break;
    case kCross:
      p.drawRect(QRectF(6, 1.5, 4, 13));
      p.drawRect(QRectF(1.5, 6, 13, 4));
      break;
  }
  // The mark is a 6-pixel disk over the lower right corner, drawn without an outline.
  if (mark != Qt::transparent) {
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QRectF(9, 9, 6, 6));
  }
  return QIcon(pm);
}

}  // namespace

// Each painted when first drawn: a window shows only the images its nodes use.
std::vector<QIcon> NodeImages() {
  const QColor none(190, 190, 190), good(40, 170, 60), fair(230, 190, 30), bad(210, 50, 40);
  // The colours and the shape are captured by value, so each icon paints itself later, when first
  // drawn.
  const auto lazy = [](TShape shape, QColor fill, QColor mark = Qt::transparent) {
    return LazyIcon([=] { return Painted(shape, fill, mark); });
  };
  return {
      lazy(kSquare, QColor(90, 130, 200)),       // 0 plant
      lazy(kGear, QColor(150, 120, 80)),         // 1 workshop
      lazy(kDiamond, none),                      // 2 machine, no state
      lazy(kDiamond, good),                      // 3
      lazy(kDiamond, fair),                      // 4
      lazy(kDiamond, bad),                       // 5
      lazy(kDisk, none),                         // 6 measurement, no state
      lazy(kDisk, good),                         // 7
      lazy(kDisk, fair),                         // 8
      lazy(kDisk, bad),                          // 9
      lazy(kPage, QColor(235, 235, 235)),        // 10 repair, not rated
      lazy(kPage, QColor(235, 235, 235), good),  // 11
      lazy(kPage, QColor(235, 235, 235), fair),  // 12
      lazy(kPage, QColor(235, 235, 235), bad),   // 13
      RootNodeImage(),                           // 14
  };
}

QIcon RootNodeImage() {
  // NodeImages uses this as image 14.
  return LazyIcon([] { return Painted(kSquare, QColor(60, 60, 110)); });
}

// The style icons are read from the style when the menu first shows.
QIcon MenuImage(int index) {
  switch (index) {
    case 4:
      return LazyStyleIcon(QStyle::SP_DialogCloseButton);
    case 7:
      return LazyStyleIcon(QStyle::SP_DialogHelpButton);
    case 8:
      return LazyStyleIcon(QStyle::SP_MessageBoxInformation);
    case 9:
      return LazyStyleIcon(QStyle::SP_FileDialogDetailedView);
    case 10:
      return LazyIcon([] { return Painted(kCross, QColor(60, 160, 70)); });
    case 11:
      return LazyStyleIcon(QStyle::SP_TrashIcon);
    case 12:
      return LazyStyleIcon(QStyle::SP_FileDialogContentsView);
    case 15:
      return LazyStyleIcon(QStyle::SP_MessageBoxWarning);
    case 16:
      return LazyStyleIcon(QStyle::SP_FileDialogContentsView);
    default:
      // Any other index gives an empty icon.
      return {};
  }
}

}  // namespace tarnel
