#pragma once
// What the tree and old-data windows need of the MDI frame that holds them, so that
// they do not include the frame that includes them.
class QMdiArea;
class QWidget;

namespace tarnel {

class TChild;

class TWorkspaceFrame {
 public:
  virtual QMdiArea* MdiArea() const = 0;
  // The tree window, when there is one.
  virtual TChild* Child() const = 0;
  // The frame height that the MDI children's present heights belong to.
  virtual void SetChildrenFrameHeight(int height) = 0;
  virtual void ApplyMdiHeights() = 0;
  virtual void HelpItemForUserClick() = 0;
  // The frame itself: the parent of the tree's dialogs, its height, its close.
  virtual QWidget* FrameWidget() = 0;

 protected:
  ~TWorkspaceFrame() = default;
};

}  // namespace tarnel
