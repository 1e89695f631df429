#pragma once
// Windows placed from Tarnel.ini: a placement stored on a larger screen, or in a larger
// frame, comes back inside the room there is, moved in first and shrunk only where it
// cannot fit; what only that fitting changed is stored back as the user left it.
#include <QRect>

#include "workspace/main_settings.h"

class QWidget;

namespace tarnel {

// r moved into room, shrunk only along a side longer than the room's and never below
// minimum (a minimum larger than the room stands at the room's start).
QRect FitIntoRoom(const QRect& r, const QRect& room, const QSize& minimum);

// The room of a top-level window whose own area would be r: the available area of the
// screen holding r's centre (w's screen when none does), less the window's frame.
QRect ScreenRoom(const QWidget& w, const QRect& r);

// The user's own rect of a window beside the one fitting made of it.
class TPlacementFit {
 public:
  // Fits the window standing at now into room; whatever changed since the last fit is
  // the user's. On one axis the position follows any change, the size only its own.
  QRect Fit(const QRect& now, const QRect& room, const QSize& minimum);
  // The window stands at now by no doing of the user's (the platform placed it).
  void Adopt(const QRect& now);
  // The window's height changes by change by a rule of the program (it follows its
  // frame): its own height follows too.
  void FollowHeight(int change);
  const QRect& Fitted() const { return fitted_; }
  // What to store for a window standing at now.
  QRect ToStore(const QRect& now) const;

 private:
  QRect own_, fitted_;
};

// Places the top-level window w from its stored placement p (when valid; else at the
// size it has): at the stored position, or centred on its parent (the screen without
// one) when at_position is false; then fitted into its screen.
void PlaceFromStore(QWidget& w, TPlacementFit& fit, const TWindowPlacement& p, bool at_position);

// The placement to store for w: its normal rect as the user left it.
TWindowPlacement PlacementOf(const QWidget& w, const TPlacementFit& fit);

}  // namespace tarnel
