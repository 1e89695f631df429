#pragma once
// The Belvar database import: a dialog that picks the database file, then the
// reading of its trains into the records of the import.
#include <QDialog>
#include <string>

#include "import/import_record.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarnel {

class TImportTarnelFormBelvar : public QDialog {
 public:
  explicit TImportTarnelFormBelvar(QWidget* parent = nullptr);
  ~TImportTarnelFormBelvar() override;

  QLineEdit* FilenameEditDB;
  QToolButton* BrowseBtn;
  QPushButton* BitBtnDownload;
  QPushButton* BitBtnCancel;
  QLabel* ReadsLabel;  // which file the import reads

  // Reads the trains of the chosen file into the collector; false when the file
  // could not be opened.
  bool ReadTrains(TImportCollector& collector);

 private:
  void BitBtnDownloadClick();
  void Browse();
};

// The file used last (section Parameters, key BelvarFileName of Tarnel.ini); empty
// when none or when it is a file the import cannot read.
std::string BelvarFileName();

// Shows the dialog and reads the chosen file; true when records were made.
bool ImportFromBelvar(const std::string& dir, TImportCollector& collector, QWidget* parent);

}  // namespace tarnel
