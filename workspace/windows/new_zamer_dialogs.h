#pragma once
// The add-measurement dialog (date and sections) and the percent dialog (the share
// of the period in which the machine ran).
#include <QDialog>
#include <string>

#include "workspace/new_zamer.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tarnel {

class TZamerType : public QDialog {
 public:
  TZamerType(TAgregat& machine, QWidget* parent = nullptr);
  // Modal; true with OK and the header.
  bool Execute(TNewZamerHeader& header);
  QLineEdit* DateEdit() const { return date_; }
  QCheckBox* Section3Box() const { return sec3_; }
  QPushButton* OkButton() const { return ok_; }
  // OKBtnClick: the checks, then OK.
  void OkClick();

 private:
  TZamerTypeModel model_;
  QLineEdit* date_;
  QCheckBox* sec1_;
  QCheckBox* sec2_;
  QCheckBox* sec3_;
  QPushButton* ok_;
};

class TProcent : public QDialog {
 public:
  TProcent(const std::string& start, const std::string& end, QWidget* parent = nullptr);
  QSpinBox* Edit() const { return edit_; }
  QLabel* PeriodLabel() const { return label3_; }
  int Percent() const;

 private:
  QFrame* bevel_;
  QLabel* label1_;
  QLabel* label2_;
  QLabel* label3_;
  QSpinBox* edit_;
};

}  // namespace tarnel
