#pragma once
// The trend view: one chart per measuring point on each of three sheets (main
// values over the norm with the fitted trend, the second and the third section),
// the measurement list, the value pages of the selected measurement, the series
// switches, the magnification and the time-range bar.
#include <QDialog>
#include <QFontMetrics>
#include <QRect>
#include <array>
#include <memory>
#include <vector>

#include "workspace/trend_view_model.h"
#include "workspace/windows/window_placement.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QScrollBar;
class QTabWidget;

namespace tarnel {

class TChart;
class TChartFrame;
class TTrendBar;

inline constexpr int kTrendSheets = 3;

class TTrendForm : public QDialog {
 public:
  TTrendForm(std::unique_ptr<TTrendData> data, QWidget* parent = nullptr);
  ~TTrendForm() override;

  // Sheets 0..2, points 1..14.
  TChartFrame* Frame(int sheet, int point) const { return frames_[std::size_t(sheet * kMaxPoints + point - 1)]; }
  TChart* Chart(int sheet, int point) const;
  QTabWidget* Sheets() const { return sheets_; }
  QScrollArea* SheetBox(int sheet) const { return boxes_[std::size_t(sheet)]; }
  QListWidget* List() const { return list_; }
  QScrollBar* DayScroll() const { return day_scroll_; }
  QCheckBox* Switch(int i) const { return switches_[std::size_t(i)]; }  // V, P, O, vector, points, trend
  QLineEdit* ValueEdit(int page, int point, int dir) const {
    return edits_[std::size_t(42 * page + 3 * (point - 1) + dir - 1)];
  }
  QLabel* ScaleLabel() const { return scale_label_; }
  QWidget* Bar() const;
  // The texts of the time-range bar as it draws them at its present width.
  std::vector<QRect> BarTextRects() const;
  // Where a first-sheet chart writes its point's expected norm date, and the date.
  QRect NormDateRect(TChart& chart, QString* text = nullptr) const;
  const TTrendDays& Days() const { return days_; }
  std::int32_t SelDay() const { return sel_day_; }
  bool Zoomed() const { return zoomed_; }

  // What a user's clicks do, for the window tests.
  void ClickChart(TChart& chart, const QPoint& pos);
  void SetScale(int position);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  friend class TTrendBar;
  void BuildCharts();
  QWidget* BuildBottom();
  void SetupChart(TChart& chart, int index);
  void RestoreSizes();
  void SaveSizes();
  void FormShow();
  void FillValues(const TZamer& z);
  void ListClick(int row);
  void SwitchesChanged();
  void SheetChanged();
  void LayoutGrid();
  void DragPress(TChartFrame& f, QMouseEvent& e);
  void DragMove(TChartFrame& f, QMouseEvent& e);
  void ResizeEnd(TChartFrame& model);
  void ToggleZoom(TChart& chart);
  void ScaleChanged(int position);
  void DayScrolled(int position);
  void ScrollFramesBy(int dx);
  void PickDay(TChart& chart, int x);
  void RepaintAll();
  void DrawOver(TChart& chart, QPainter& p);
  void PaintBar(QPainter& p, int width, int height);
  // The bar's texts and their places at that width, in the bar's font.
  struct TBarLayout {
    std::vector<QString> Texts;
    std::vector<TBarText> Wanted;
    std::vector<TBarPlace> Places;
  };
  TBarLayout LayOutBar(const QFontMetrics& fm, int width) const;
  // The bar's height for its texts at the present width.
  void FitBar();
  std::string DateAfter(std::int32_t days) const;
  int PointCount() const;
  TChartFrame* ReferenceFrame() const;

  std::unique_ptr<TTrendData> data_;
  TTrendDays days_;
  std::string first_date_;
  std::int32_t sel_day_ = 0;
  int scale_ = 0;
  int day_pos_ = 0;  // where the charts are scrolled to
  bool zoomed_ = false;
  TPlacementFit placement_;
  TChart* zoomed_chart_ = nullptr;
  TChartFrame* drag_frame_ = nullptr;
  QPoint drag_pos_;
  bool filling_ = false;

  QTabWidget* sheets_ = nullptr;
  std::array<QScrollArea*, kTrendSheets> boxes_{};
  std::array<QWidget*, kTrendSheets> grids_{};
  std::array<TChartFrame*, kTrendSheets * kMaxPoints> frames_{};
  std::array<QLabel*, kTrendSheets * kMaxPoints> point_labels_{};
  std::array<QLineEdit*, kTrendSheets * kMaxPoints * 3> edits_{};
  std::array<QCheckBox*, 6> switches_{};
  QListWidget* list_ = nullptr;
  QScrollBar* day_scroll_ = nullptr;
  QScrollBar* scale_bar_ = nullptr;
  QLabel* scale_label_ = nullptr;
  TTrendBar* bar_ = nullptr;
};

// The trend button of the measurement view: reads the weights, runs the checks and
// the fit, and shows the view modally over parent.
void ShowTrendView(TAgregat& machine, QWidget* parent);

}  // namespace tarnel
