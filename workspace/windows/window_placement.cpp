#include "workspace/windows/window_placement.h"

#include <QWidget>

namespace tarnel {

TWindowPlacement PlacementOf(const QWidget& w) {
  const QRect g = w.geometry();
  TWindowPlacement p;
  p.Left = g.left();
  p.Top = g.top();
  p.Width = g.width();
  p.Height = g.height();
  return p;
}

}  // namespace tarnel
