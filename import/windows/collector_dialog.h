#pragma once
// The data collector's dialog: port, block range and kurtosis choice, a log and a
// progress bar; reading fills the records of the import it was opened for.
#include <QDialog>
#include <memory>

#include "import/collector.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tarnel {

class TIForm : public QDialog, public TCollectorView {
 public:
  explicit TIForm(TImportCollector& records, QWidget* parent = nullptr);
  ~TIForm() override;

  QLabel *Label1, *Label2, *Label3, *Label4, *LabelData;
  QComboBox* ComboBoxPort;
  QSpinBox *EdFrom, *EdTo;
  QPushButton* StaticText1;  // clickable label of the check box
  QCheckBox* CheckBox1;
  QPushButton *LoadBtn, *StopBtn, *ImpBtn, *CloseBtn;
  QListWidget* IntListBox;
  QProgressBar* ProgressBarImport;

  // TCollectorView
  void ClearLog() override;
  void Log(const std::string& line_1251) override;
  void SetProgress(int percent) override;
  void PortStateChanged(bool open) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void LoadBtnClick();
  void ComboBoxPortChange();
  void EdFromChange();
  void EdToChange();
  TImportCollector& records_;
  std::unique_ptr<TCollectorReader> reader_;
};

// Shows the dialog modally for the import; true when it closed with the import button.
bool ShowCollector(TImportCollector& records, QWidget* parent);

}  // namespace tarnel
