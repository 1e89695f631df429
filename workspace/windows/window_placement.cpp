#include "workspace/windows/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tarnel {

namespace {

// One axis: start and length into the room's start and length.
void FitAxis(int& start, int& length, int room_start, int room_length, int minimum) {
  length = std::max(std::min(length, room_length), minimum);
  start = std::max(std::min(start, room_start + room_length - length), room_start);
}

QMargins FrameOf(const QWidget& w) {
  const QRect f = w.frameGeometry(), g = w.geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The frame the window manager puts round w: its own when shown, else that of another
// shown window; before any, a title bar as the style draws one.
QMargins FrameMargins(const QWidget& w) {
  if (w.isVisible() && !FrameOf(w).isNull()) return FrameOf(w);
  for (const QWidget* t : QApplication::topLevelWidgets())
    if (t != &w && t->isVisible() && !(t->windowFlags() & Qt::FramelessWindowHint) && !FrameOf(*t).isNull())
      return FrameOf(*t);
  return {0, w.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

// r centred on w's parent window (the screen without one) and moved onto the screen: a
// place the program chose is not the user's, the one kept is on the screen.
QRect Centred(const QWidget& w, QRect r) {
  const QWidget* parent = w.parentWidget() ? w.parentWidget()->window() : nullptr;
  QRect over = parent ? parent->geometry() : QRect();
  if (over.isEmpty()) {
    const QScreen* screen = w.screen();
    over = screen ? screen->availableGeometry() : r;
  }
  r.moveCenter(over.center());
  r.moveTopLeft(FitIntoRoom(r, ScreenRoom(w, r), w.minimumSize()).topLeft());
  return r;
}

// As the window shows it takes its final size: its layout's minimum, or a size the
// program gave it after its placement. That size is fitted into the screen then (and
// centred again where the program chose the place). For a moment after that, what the
// platform or the window manager does to it (a frame put round it, a shift by that
// frame) is no change of the user's; once its frame is known the window is fitted again
// with it.
class TShowSettle : public QObject {
 public:
  TShowSettle(QWidget& w, TPlacementFit& fit, bool centred) : QObject(&w), w_(w), fit_(fit), centred_(centred) {
    w.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != &w_) return false;
    if (e->type() == QEvent::Show && !settling_) {
      if (w_.windowState() == Qt::WindowNoState && w_.geometry() != fit_.Fitted()) {
        const QRect r = centred_ ? Centred(w_, w_.geometry()) : w_.geometry();
        w_.setGeometry(fit_.Fit(r, ScreenRoom(w_, r), w_.minimumSize()));
      }
      settling_ = true;
      QTimer::singleShot(kSettleMs, this, [this] { deleteLater(); });
    }
    if (settling_ && (e->type() == QEvent::Show || e->type() == QEvent::Move || e->type() == QEvent::Resize))
      QTimer::singleShot(0, this, [this] { Settle(); });
    return false;
  }

 private:
  static constexpr int kSettleMs = 500;

  void Settle() {
    if (!w_.isVisible() || w_.windowState() != Qt::WindowNoState) return;
    fit_.Adopt(w_.geometry());
    const QRect g = fit_.Fit(w_.geometry(), ScreenRoom(w_, w_.geometry()), w_.minimumSize());
    if (g != w_.geometry()) w_.setGeometry(g);
  }

  QWidget& w_;
  TPlacementFit& fit_;
  bool centred_;
  bool settling_ = false;
};

}  // namespace

QRect FitIntoRoom(const QRect& r, const QRect& room, const QSize& minimum) {
  int left = r.left(), top = r.top(), width = r.width(), height = r.height();
  FitAxis(left, width, room.left(), room.width(), minimum.width());
  FitAxis(top, height, room.top(), room.height(), minimum.height());
  return {left, top, width, height};
}

QRect ScreenRoom(const QWidget& w, const QRect& r) {
  QScreen* screen = QGuiApplication::screenAt(r.center());
  if (!screen) screen = w.screen();
  if (!screen) return r;
  return screen->availableGeometry().marginsRemoved(FrameMargins(w));
}

QRect TPlacementFit::Fit(const QRect& now, const QRect& room, const QSize& minimum) {
  own_ = ToStore(now);
  fitted_ = FitIntoRoom(own_, room, minimum);
  return fitted_;
}

void TPlacementFit::Adopt(const QRect& now) {
  if (!fitted_.isNull()) fitted_ = now;
}

void TPlacementFit::FollowHeight(int change) {
  if (fitted_.isNull()) return;
  own_.setHeight(own_.height() + change);
  fitted_.setHeight(fitted_.height() + change);
}

QRect TPlacementFit::ToStore(const QRect& now) const {
  if (fitted_.isNull()) return now;
  QRect r = own_;
  if (now.left() != fitted_.left() || now.width() != fitted_.width()) r.moveLeft(now.left());
  if (now.width() != fitted_.width()) r.setWidth(now.width());
  if (now.top() != fitted_.top() || now.height() != fitted_.height()) r.moveTop(now.top());
  if (now.height() != fitted_.height()) r.setHeight(now.height());
  return r;
}

void PlaceFromStore(QWidget& w, TPlacementFit& fit, const TWindowPlacement& p, bool at_position) {
  // The minimum of the window's layout is the one it shows with.
  w.ensurePolished();
  if (QLayout* layout = w.layout()) layout->activate();
  QRect r = p.Valid() ? QRect(p.Left, p.Top, p.Width, p.Height) : w.geometry();
  r.setSize(r.size().expandedTo(w.minimumSize()));
  const bool centred = !at_position || !p.Valid();
  if (centred) r = Centred(w, r);
  w.setGeometry(fit.Fit(r, ScreenRoom(w, r), w.minimumSize()));
  if (!w.isVisible()) new TShowSettle(w, fit, centred);
}

TWindowPlacement PlacementOf(const QWidget& w, const TPlacementFit& fit) {
  const bool maximized = w.isMaximized();
  const QRect g = fit.ToStore(maximized ? w.normalGeometry() : w.geometry());
  return {g.left(), g.top(), g.width(), g.height(), maximized};
}

}  // namespace tarnel
