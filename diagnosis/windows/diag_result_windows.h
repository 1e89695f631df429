#pragma once
// The two diagnosis windows: TShowDiagForm, the defect diagnosis of a measurement,
// and TOutFDForm, the foundation diagnosis. Each owns its result and frees it with
// itself; the report buttons go to the report services installed for them.
#include <QDialog>
#include <array>
#include <memory>
#include <vector>

#include "diagnosis/diag_display.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tarnel {

class TZamer;
class TAgregat;
class TNssArray;
struct TDiagResult;
struct TFundDiagResult;
class TVPOPoint;
class TFundDiagGr;

class TShowDiagForm : public QDialog {
 public:
  TShowDiagForm(TZamer& zamer, QWidget* parent = nullptr);
  ~TShowDiagForm() override;

  // Runs the diagnosis and fills the window; the first showing does it.
  void FormShow();
  void PointSelect(QWidget* sender);
  void OtchBtnClick();

  int Selected() const { return selected_; }
  TVPOPoint* Indicator(int i) const { return indicators_[static_cast<std::size_t>(i)]; }
  QLabel* NumberLabel(int i) const { return numbers_[static_cast<std::size_t>(i)]; }
  QTableWidget* Grid() const { return grid_; }
  QWidget* Foot() const { return panel7_; }
  // Panel9, Panel10, Panel11.
  QLabel* Measured(int e) const { return measured_[static_cast<std::size_t>(e)]; }
  QPushButton* ReportButton() const { return otch_; }
  QPushButton* CloseButton() const { return close_; }
  const std::vector<int>& Defects() const { return defects_; }
  const TDiagResult* Result() const { return result_.get(); }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void FillSelectedPoint();

  TZamer& zamer_;
  const TAgregat* machine_ = nullptr;
  const TNssArray* type_ = nullptr;
  std::unique_ptr<TDiagResult> result_;
  int selected_ = 0;
  bool shown_ = false;
  std::vector<int> defects_;
  std::array<TVPOPoint*, kMaxPoints> indicators_{};
  std::array<QLabel*, kMaxPoints> numbers_{};
  QTableWidget* grid_;
  QWidget* panel7_;
  std::array<QLabel*, 3> measured_{};
  QPushButton* otch_;
  QPushButton* close_;
};

class TOutFDForm : public QDialog {
 public:
  TOutFDForm(TZamer& zamer, std::unique_ptr<TFundDiagResult> result, QWidget* parent = nullptr);
  ~TOutFDForm() override;

  void FormShow();
  void FDiagSelect();
  void OtchBtnClick();

  TFundDiagGr* Graph() const { return graph_; }
  const TFundDisplay& Display() const { return display_; }
  QPushButton* ReportButton() const { return otch_; }
  QPushButton* CloseButton() const { return close_; }
  const TFundDiagResult* Result() const { return result_.get(); }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  TZamer& zamer_;
  std::unique_ptr<TFundDiagResult> result_;
  TFundDisplay display_;
  bool shown_ = false;
  TFundDiagGr* graph_;
  QPushButton* otch_;
  QPushButton* close_;
};

}  // namespace tarnel
