#pragma once
// The traffic-light lamps of the diagnosis windows: TPoint, one column of three
// ellipses; TVPOPoint, three columns for the directions V, P and O of a point;
// TPFPoint, the double lamp of the foundation graph. Each indicator reports a press
// anywhere on it, its lamps and captions included, as one click with itself as the
// sender.
#include <QWidget>
#include <array>
#include <functional>

#include "diagnosis/lamp_layout.h"

class QLabel;

namespace tarnel {

enum class TBevel : std::uint8_t { None, Lowered, Raised };

// A panel with the one-pixel bevels of the platform's panels.
class TBevelPanel : public QWidget {
 public:
  explicit TBevelPanel(QWidget* parent = nullptr);
  TBevel BevelOuter() const { return outer_; }
  TBevel BevelInner() const { return inner_; }
  void SetBevelOuter(TBevel b);
  void SetBevelInner(TBevel b);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TBevel outer_ = TBevel::Raised;
  TBevel inner_ = TBevel::None;
};

class TPoint : public TBevelPanel {
 public:
  explicit TPoint(QWidget* parent = nullptr);
  TPointState PointState() const { return state_; }
  // Repaints only when the state changes.
  void SetPointState(TPointState s);
  TColor BadColor() const { return colors_[psBad]; }
  TColor NormColor() const { return colors_[psNorm]; }
  TColor GudColor() const { return colors_[psGud]; }
  TColor NullColor() const { return colors_[psNull]; }
  void SetColor(TPointState for_state, TColor c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TPointState state_ = psGud;
  std::array<TColor, 4> colors_{kLampBad, kLampNorm, kLampGud, 0xF0F0F0};
};

class TVPOPoint : public TBevelPanel {
 public:
  explicit TVPOPoint(QWidget* parent = nullptr);
  TPointState VState() const { return lamps_[0]->PointState(); }
  TPointState PState() const { return lamps_[1]->PointState(); }
  TPointState OState() const { return lamps_[2]->PointState(); }
  void SetVState(TPointState s) { lamps_[0]->SetPointState(s); }
  void SetPState(TPointState s) { lamps_[1]->SetPointState(s); }
  void SetOState(TPointState s) { lamps_[2]->SetPointState(s); }
  // Direction e: 0 V, 1 P, 2 O.
  TPoint* Lamp(int e) const { return lamps_[static_cast<std::size_t>(e)]; }
  QLabel* Caption(int e) const { return labels_[static_cast<std::size_t>(e)]; }
  std::function<void(TVPOPoint*)> OnClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  std::array<TPoint*, 3> lamps_{};
  std::array<QLabel*, 3> labels_{};
};

class TPFPoint : public TBevelPanel {
 public:
  explicit TPFPoint(QWidget* parent = nullptr);
  // The upper light.
  TPointState PointState() const { return upper_->PointState(); }
  void SetPointState(TPointState s) { upper_->SetPointState(s); }
  // The lower light.
  TPointState FundState() const { return lower_->PointState(); }
  void SetFundState(TPointState s) { lower_->SetPointState(s); }
  TPoint* Upper() const { return upper_; }
  TPoint* Lower() const { return lower_; }
  std::function<void(TPFPoint*)> OnClick;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  TPoint* upper_;
  TPoint* lower_;
};

QColor ToQColor(TColor c);

}  // namespace tarnel
