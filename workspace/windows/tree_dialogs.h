#pragma once
// The small modal dialogs of the tree window: the name query, the date-range, the
// date-limit and the state-date queries, and the repair-services dialog; the program's
// answers to the tree commands' questions (workspace/tree_queries.h).
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/date_key.h"
#include "workspace/date_texts.h"
#include "workspace/tree_queries.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QBoxLayout;
class QPushButton;

namespace tarnel {

class TZavod;

// OK (the default) and Cancel at the bottom right of a dialog, accepting and rejecting it.
QPushButton* AddOkCancelButtons(QDialog* d, QBoxLayout* layout, QPushButton** cancel_out = nullptr);

// The dialogs of the program: each created, shown modally and freed per call.
class TQtTreeDialogs : public TTreeDialogs {
 public:
  explicit TQtTreeDialogs(QWidget* parent) : parent_(parent) {}
  bool QueryName(int mode, const std::string& initial, std::string& name) override;
  bool QueryDateRange(TDateValue& from, TDateValue& to) override;
  bool QueryDateLimit(bool measurements, const std::string& caption, TDateValue& limit) override;
  bool QueryStateDate(TDateValue& date) override;
  void ShowRepairServices(TZavod& zavod) override;

 private:
  QWidget* parent_;
};

// A masked edit for a date in the language's display form; the blank character
// marks empty places.
QLineEdit* NewDateEdit(QWidget* parent, char blank = ' ');
// The edit text with its blank places (10 characters for the usual forms).
std::string DateEditText(const QLineEdit* e);
void SetDateEditText(QLineEdit* e, const std::string& display);

class TTQDialog : public QDialog {
 public:
  TTQDialog(int mode, const std::string& initial, QWidget* parent = nullptr);
  std::string Result() const;
  QLineEdit* Edit() const { return edit_; }
  QPushButton* OkButton() const { return ok_; }
  // A plant's name with a sign no plant name may hold is told and stays to be mended.
  void accept() override;

 private:
  void EditChange();
  int mode_;
  QLabel* label_;
  QLineEdit* edit_;
  QPushButton* ok_;
};

class TDDForm : public QDialog {
 public:
  explicit TDDForm(QWidget* parent = nullptr);
  TDateValue From() const { return from_; }
  TDateValue To() const { return to_; }
  QLineEdit* FromEdit() const { return edit1_; }
  QLineEdit* ToEdit() const { return edit2_; }
  QPushButton* OkButton() const { return ok_; }
  void accept() override;

 private:
  void EditsChange();
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QPushButton* ok_;
  TDateValue from_ = 0, to_ = 0;
};

class TDQForm : public QDialog {
 public:
  TDQForm(bool measurements, const std::string& caption, QWidget* parent = nullptr);
  TDateValue Limit() const { return limit_; }
  QLineEdit* Edit() const { return edit_; }
  QPushButton* OkButton() const { return ok_; }
  void accept() override;

 private:
  void EditChange();
  bool IsNoLimit() const;
  QLineEdit* edit_;
  QPushButton* ok_;
  TDateValue limit_ = 0;
};

class TSRDQForm : public QDialog {
 public:
  explicit TSRDQForm(QWidget* parent = nullptr);
  TDateValue Date() const { return date_; }
  QLineEdit* Edit() const { return edit_; }
  QPushButton* OkButton() const { return ok_; }
  void accept() override;

 private:
  QLineEdit* edit_;
  QPushButton* ok_;
  TDateValue date_ = 0;
};

class TVRSForm : public QDialog {
 public:
  TVRSForm(TZavod& zavod, QWidget* parent = nullptr);
  QListWidget* List() const { return list_; }
  QPushButton* ReportButton() const { return report_; }
  void ReportClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void UpdateReportButton();
  TZavod& zavod_;
  QListWidget* list_;
  QPushButton* report_;
  std::vector<std::string> services_;
};

}  // namespace tarnel
