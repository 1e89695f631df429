#pragma once
// TFundDiagGr: the drawing surface of the foundation diagnosis window: caption,
// legend, the two series over the measuring points, the norm's level lines, and one
// double lamp per foundation point under the graph. A click on a lamp selects its
// point and fires OnSelect.
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/lamp_layout.h"

namespace tarnel {

class TPFPoint;

class TFundDiagGr : public QWidget {
 public:
  using TStatePair = std::pair<TPointState, TPointState>;  // upper light, lower light

  // A child of the owner filling its client area above the buttons; the lamps are
  // children of the owner as well.
  TFundDiagGr(QWidget* owner, int button_height);
  ~TFundDiagGr() override;

  // Replaces the lamps and the series; the series are scaled by their common maximum
  // when it is above 1.
  void AssignData(std::vector<Extended> series1, std::vector<Extended> series2, const std::vector<TStatePair>& states);
  void DeletePoints();

  int Count() const { return static_cast<int>(lamps_.size()); }
  TPFPoint* Lamp(int j) const { return lamps_.at(static_cast<std::size_t>(j)); }
  // 1-based; 0 none. A value above Count is ignored.
  int CurrentIndex() const { return current_; }
  void SetCurrentIndex(int k);
  std::function<void(TFundDiagGr*)> OnSelect;

  const std::string& Caption() const { return data_.Caption; }
  void SetCaption(const std::string& s);
  const std::string& DefectStr() const { return defect_str_; }
  void SetDefectStr(const std::string& s);
  const std::string& Razv() const { return data_.Razv; }
  void SetRazv(const std::string& s);
  Extended Scale() const { return data_.Scale; }
  const std::vector<Extended>& Series1() const { return data_.Series1; }
  const std::vector<Extended>& Series2() const { return data_.Series2; }

  // The graph's input as drawn now.
  TFundGraphData Data() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;

 private:
  void PlaceLamps();
  void PointClick(TPFPoint* lamp);

  std::vector<TPFPoint*> lamps_;
  int current_ = 0;
  std::string defect_str_;
  TFundGraphData data_;
};

}  // namespace tarnel
