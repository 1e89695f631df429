/*
 * Implements TFundDiagGr, which keeps the graph's input in data_ and its lamp widgets in lamps_.
 * Data() adds the widget's current geometry, and both drawing and lamp placement are delegated to
 * FundGraphDrawing and FundLampPlaces through it. AssignData rebuilds the lamps from the state
 * pairs, stores the scaled series, places the lamps and shows them. A lamp click goes through
 * PointClick to SetCurrentIndex and then OnSelect. The lamps are children of the graph's parent,
 * not of the graph, so they are re-placed on moves as well as resizes and deleted explicitly.
 */
#include "diagnosis/windows/fund_graph.h"

#include <QPainter>

#include "diagnosis/windows/state_lamps.h"
#include "plantdb/lang_texts.h"
#include "plantdb/windows/terminal_font.h"

namespace tarnel {

TFundDiagGr::TFundDiagGr(QWidget* owner, int button_height) : QWidget(owner) {
  // Spans the owner's width and leaves the button height plus 8 pixels free at the bottom.
  setGeometry(0, 0, owner->width(), owner->height() - button_height - 8);
  // The legend texts come from language group 24, starting at item 3.
  for (std::size_t i = 0; i < data_.Texts.size(); ++i) data_.Texts[i] = LangText(24, 3 + static_cast<int>(i));
}

TFundDiagGr::~TFundDiagGr() {
  // The lamps belong to the owner widget, so without this they would remain on it after the graph
  // is gone.
  for (TPFPoint* l : lamps_) delete l;
}

TFundGraphData TFundDiagGr::Data() const {
  TFundGraphData d = data_;
  d.Width = width();
  d.Height = height();
  d.Left = x();
  d.Top = y();
  return d;
}

void TFundDiagGr::AssignData(std::vector<Extended> s1, std::vector<Extended> s2,
                             const std::vector<TStatePair>& states) {
  DeletePoints();
  // The scale is derived from the incoming series before they are stored.
  data_.Scale = ScaleFundSeries(s1, s2);
  data_.Series1 = std::move(s1);
  data_.Series2 = std::move(s2);
  for (const TStatePair& s : states) {
    // Parented to the graph's parent, so the lamps lie beside the graph rather than inside it.
    auto* lamp = new TPFPoint(parentWidget());
    lamp->SetPointState(s.first);
    lamp->SetFundState(s.second);
    // The good state gets the fixed lamp colour on both lights; bad and norm take the colours held
    // in data_.
    lamp->Lower()->SetColor(psGud, kLampGud);
    lamp->Upper()->SetColor(psGud, kLampGud);
    lamp->Lower()->SetColor(psBad, data_.BadColor);
    lamp->Upper()->SetColor(psBad, data_.BadColor);
    lamp->Lower()->SetColor(psNorm, data_.NormColor);
    lamp->Upper()->SetColor(psNorm, data_.NormColor);
    lamp->OnClick = [this](TPFPoint* l) { PointClick(l); };
    lamps_.push_back(lamp);
  }
  PlaceLamps();
  for (TPFPoint* l : lamps_) l->show();
  update();
}

void TFundDiagGr::DeletePoints() {
  for (TPFPoint* l : lamps_) delete l;
  lamps_.clear();
  current_ = 0;
  data_.Series1.clear();
  data_.Series2.clear();
  // After clearing, nothing is selected and the scale is reset to 1.
  data_.Scale = 1;
  update();
}

void TFundDiagGr::PointClick(TPFPoint* lamp) {
  for (std::size_t j = 0; j < lamps_.size(); ++j)
    if (lamps_[j] == lamp) {
      // The index is 1-based: the third lamp gives 3.
      SetCurrentIndex(static_cast<int>(j) + 1);
      if (OnSelect) OnSelect(this);
      return;
    }
}

void TFundDiagGr::SetCurrentIndex(int k) {
  // Any k from 0 to Count is accepted; 0 clears the selection, leaving every lamp raised.
  if (k < 0 || k > Count()) return;
  for (TPFPoint* l : lamps_)
    if (l->BevelOuter() == TBevel::Lowered) l->SetBevelOuter(TBevel::Raised);
  current_ = k;
  if (k != 0) lamps_[static_cast<std::size_t>(k - 1)]->SetBevelOuter(TBevel::Lowered);
}

void TFundDiagGr::SetCaption(const std::string& s) {
  data_.Caption = s;
  update();
}

void TFundDiagGr::SetDefectStr(const std::string& s) {
  // The stored text is capped at 255 characters; SetRazv applies the same cap.
  defect_str_ = s.substr(0, 255);
  update();
}

void TFundDiagGr::SetRazv(const std::string& s) {
  if (s != data_.Razv) data_.Razv = s.substr(0, 255);
}

void TFundDiagGr::PlaceLamps() {
  // Only lamps that get a place are moved; any lamp beyond the places keeps its geometry.
  const std::vector<TRect> places = FundLampPlaces(Data(), Count());
  for (std::size_t j = 0; j < lamps_.size(); ++j) {
    if (j < places.size()) {
      const TRect& r = places[j];
      lamps_[j]->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    }
  }
}

void TFundDiagGr::resizeEvent(QResizeEvent*) {
  PlaceLamps();
  update();
}

// The lamps are siblings, so moving the graph would leave them behind unless they are re-placed.
void TFundDiagGr::moveEvent(QMoveEvent*) { PlaceLamps(); }

void TFundDiagGr::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // The raised box of the bevel.
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);

  const QFontMetrics fm(font());
  TTextMetrics m;
  m.Height = fm.height();
  m.Width = [&fm](const std::string& s) { return fm.horizontalAdvance(AnsiToQString(s)); };
  // The drawing ops give the top of the text box, so the ascent is added to reach the baseline
  // QPainter expects.
  auto text = [&](int x, int y, const std::string& s) { p.drawText(x, y + fm.ascent(), AnsiToQString(s)); };
  for (const TDrawOp& op : FundGraphDrawing(Data(), m)) {
    p.setPen(ToQColor(op.Color));
    switch (op.Kind) {
      case TDrawOp::Line:
        p.drawLine(op.X1, op.Y1, op.X2, op.Y2);
        break;
      case TDrawOp::Label:
        text(op.X1, op.Y1, op.Text);
        break;
      case TDrawOp::Cross:
      case TDrawOp::Square:
        // Cross and square markers are drawn as the line segments MarkerLines breaks them into.
        for (const TDrawOp& l : MarkerLines(op)) p.drawLine(l.X1, l.Y1, l.X2, l.Y2);
        break;
    }
  }
  if (!defect_str_.empty()) {
    p.setPen(Qt::black);
    // The defect text is drawn in black on top of the graph, 25 pixels above its bottom edge.
    text(5, height() - 25, defect_str_);
  }
}

}  // namespace tarnel
