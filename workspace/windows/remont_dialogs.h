#pragma once
// The repair dialogs: a new repair (TNewRemontForm), one repair viewed or edited
// (TViERForm), and the query of the start date or return from repair (TSARForm).
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarnel {

class TAgregat;
class TRemont;

class TNewRemontForm : public QDialog {
 public:
  TNewRemontForm(TAgregat& machine, QWidget* parent = nullptr);
  QLineEdit* LastDateEdit() const { return last_; }
  QLineEdit* DateEdit() const { return date_; }
  QComboBox* ServiceBox() const { return service_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* OkButton() const { return ok_; }
  std::vector<std::string> Lines() const;
  std::string DateText() const;
  std::string Service() const;

 private:
  void Change();
  TAgregat& machine_;
  std::string last_text_;  // the last repair's date, blank without one
  QLineEdit* last_;
  QLineEdit* date_;
  QComboBox* service_;
  QPlainTextEdit* memo_;
  QPushButton* ok_;
};

class TViERForm : public QDialog {
 public:
  TViERForm(TRemont& remont, bool edit_mode, QWidget* parent = nullptr);
  QLineEdit* DateEdit() const { return date_; }
  QLineEdit* ServiceEdit() const { return service_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  void accept() override;

 private:
  TRemont& remont_;
  bool edit_;
  QLineEdit* date_;
  QLineEdit* service_;
  QPlainTextEdit* memo_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

class TSARForm : public QDialog {
 public:
  TSARForm(const std::string& proposed, QWidget* parent = nullptr);
  QLineEdit* DateEdit() const { return date_; }
  QPushButton* OkButton() const { return ok_; }
  std::string DateText() const;

 private:
  QLineEdit* date_;
  QPushButton* ok_;
};

// The memo's lines, Windows code page.
std::vector<std::string> MemoLines(const QPlainTextEdit* memo);

}  // namespace tarnel
