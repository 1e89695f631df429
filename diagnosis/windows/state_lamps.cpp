/*
 * Implements the lamp widgets. TBevelPanel paints a button-coloured box with optional outer and
 * inner bevel frames. TPoint adds three stacked ellipses and lights the one whose index equals its
 * state, in the colour set for that state. TVPOPoint holds three TPoints with text labels laid out
 * by VPOLayout, and TPFPoint holds an upper and a lower TPoint laid out by PFPointLayout. Their
 * children ignore the mouse, so a press anywhere reaches the holder's mousePressEvent and its
 * OnClick.
 */
#include "diagnosis/windows/state_lamps.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "plantdb/lang_texts.h"
#include "plantdb/windows/terminal_font.h"

namespace tarnel {

QColor ToQColor(TColor c) {
  // TColor packs red in bits 16–23, green in 8–15 and blue in 0–7; for example 0x00FF8000 gives
  // (255, 128, 0).
  return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
}

namespace {

void Frame(QPainter& p, const QRect& r, TBevel b, const QPalette& pal) {
  if (b == TBevel::None) return;
  const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
  // Raised draws light top-left and dark bottom-right; lowered swaps the two.
  const QColor tl = b == TBevel::Raised ? light : dark, br = b == TBevel::Raised ? dark : light;
  p.setPen(tl);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(br);
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

// Children pass their presses on to the indicator that holds them.
void PassClicks(QWidget* w) { w->setAttribute(Qt::WA_TransparentForMouseEvents); }

}  // namespace

// --- TBevelPanel -----------------------------------------------------------------------

TBevelPanel::TBevelPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void TBevelPanel::SetBevelOuter(TBevel b) {
  if (b == outer_) return;
  outer_ = b;
  update();
}

void TBevelPanel::SetBevelInner(TBevel b) {
  if (b == inner_) return;
  inner_ = b;
  update();
}

void TBevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  QRect r = rect();
  Frame(p, r, outer_, palette());
  // The inner frame is drawn one pixel inside the outer one when the outer exists, and on the edge
  // otherwise.
  if (outer_ != TBevel::None) r.adjust(1, 1, -1, -1);
  Frame(p, r, inner_, palette());
}

// --- TPoint -----------------------------------------------------------------------------

TPoint::TPoint(QWidget* parent) : TBevelPanel(parent) {
  SetBevelInner(TBevel::Lowered);
  resize(12, 24);
  setCursor(Qt::PointingHandCursor);
  // The null state's colour is the button colour with alpha masked off, in the same 0xRRGGBB
  // layout ToQColor reads, so that state's ellipse looks like the background.
  colors_[psNull] = palette().color(QPalette::Button).rgb() & 0xFFFFFF;
}

void TPoint::SetPointState(TPointState s) {
  if (s == state_) return;
  state_ = s;
  // A hidden lamp is not repainted; it paints its new state when shown.
  if (isVisible()) update();
}

void TPoint::SetColor(TPointState for_state, TColor c) {
  colors_[for_state] = c;
  if (for_state == state_ && isVisible()) update();
}

void TPoint::paintEvent(QPaintEvent* e) {
  TBevelPanel::paintEvent(e);
  // The bevel choice tells LampEllipses how much border to keep clear of the ellipses.
  const TLampBevels bevels = BevelInner() != TBevel::None   ? TLampBevels::Inner
                             : BevelOuter() != TBevel::None ? TLampBevels::OuterOnly
                                                            : TLampBevels::None;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto ellipses = LampEllipses(width(), height(), bevels);
  for (int i = 0; i < 3; ++i) {
    const TRect& r = ellipses[static_cast<std::size_t>(i)];
    // An ellipse is lit only when the state's value equals its index; the others are filled with
    // the button colour and outlined in black.
    const bool lit = i == state_;
    const QColor c = lit ? ToQColor(colors_[static_cast<std::size_t>(i)]) : palette().color(QPalette::Button);
    p.setBrush(c);
    p.setPen(lit ? c : QColor(Qt::black));
    // The half-pixel inset keeps the antialiased outline inside the widget.
    p.drawEllipse(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1));
  }
}

// --- TVPOPoint --------------------------------------------------------------------------

TVPOPoint::TVPOPoint(QWidget* parent) : TBevelPanel(parent) {
  for (int e = 0; e < 3; ++e) {
    auto* lamp = new TPoint(this);
    // The lamps inside a VPO indicator have no frames of their own; the indicator's panel supplies
    // the bevel.
    lamp->SetBevelOuter(TBevel::None);
    lamp->SetBevelInner(TBevel::None);
    PassClicks(lamp);
    lamps_[static_cast<std::size_t>(e)] = lamp;
    // The three captions are items 0 to 2 of language group 24.
    auto* label = new QLabel(AnsiToQString(LangText(24, e)), this);
    label->adjustSize();
    PassClicks(label);
    labels_[static_cast<std::size_t>(e)] = label;
  }
  setCursor(Qt::PointingHandCursor);
  resize(44, 47);
}

void TVPOPoint::resizeEvent(QResizeEvent*) {
  // The real label widths are passed so the layout can position each label against its lamp.
  const TVPOLayout l = VPOLayout(width(), height(), {labels_[0]->width(), labels_[1]->width(), labels_[2]->width()});
  for (std::size_t e = 0; e < 3; ++e) {
    labels_[e]->move(l.LabelLeft[e], l.LabelTop);
    const TRect& r = l.Lamps[e];
    lamps_[e]->setGeometry(r.Left, r.Top, r.Width(), r.Height());
  }
}

void TVPOPoint::paintEvent(QPaintEvent* e) {
  TBevelPanel::paintEvent(e);
  // The separators depend only on the geometry, so zero label widths suffice here.
  const TVPOLayout l = VPOLayout(width(), height(), {0, 0, 0});
  QPainter p(this);
  p.setPen(Qt::black);
  for (const int x : l.SeparatorX) p.drawLine(x, l.SeparatorTop, x, l.SeparatorBottom);
}

void TVPOPoint::mousePressEvent(QMouseEvent* e) {
  // Only the left button fires OnClick; other buttons are ignored.
  if (e->button() == Qt::LeftButton && OnClick) OnClick(this);
}

// --- TPFPoint ---------------------------------------------------------------------------

TPFPoint::TPFPoint(QWidget* parent) : TBevelPanel(parent), upper_(new TPoint(this)), lower_(new TPoint(this)) {
  PassClicks(upper_);
  PassClicks(lower_);
  setCursor(Qt::PointingHandCursor);
  // Setting the initial size fires resizeEvent, which places the two lights.
  resize(kPFPointWidth, kPFPointHeight);
}

void TPFPoint::resizeEvent(QResizeEvent*) {
  const TPFLayout l = PFPointLayout(width(), height());
  upper_->setGeometry(l.Upper.Left, l.Upper.Top, l.Upper.Width(), l.Upper.Height());
  lower_->setGeometry(l.Lower.Left, l.Lower.Top, l.Lower.Width(), l.Lower.Height());
}

void TPFPoint::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnClick) OnClick(this);
}

}  // namespace tarnel
