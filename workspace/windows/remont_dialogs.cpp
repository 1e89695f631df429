/*
 * Builds three modal repair dialogs whose results the caller reads through accessors after they
 * close. TNewRemontForm gathers a date, a service and note lines for a new repair, and re-checks
 * OK on every edit of the date or service. TViERForm shows one TRemont and writes the service and
 * notes back in accept only in edit mode. TSARForm asks for a single date and enables OK by
 * StartDateOkEnabled. All captions come from the language library through Txt.
 */
#include "workspace/windows/remont_dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/remont.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "workspace/remont_rules.h"
#include "workspace/windows/tree_dialogs.h"

namespace tarnel {
namespace {

QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

// OK and Cancel at the bottom right.
QHBoxLayout* ButtonRow(QDialog* d, QPushButton** ok, QPushButton** cancel) {
  // Only Cancel is wired here. Each form connects OK itself, so TViERForm can point it at reject
  // instead.
  auto* row = new QHBoxLayout;
  row->addStretch();
  *ok = new QPushButton(Txt(2, 2), d);
  *cancel = new QPushButton(Txt(2, 1), d);
  row->addWidget(*ok);
  row->addWidget(*cancel);
  QObject::connect(*cancel, &QPushButton::clicked, d, &QDialog::reject);
  return row;
}

}  // namespace

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
  std::vector<std::string> lines;
  const QString text = memo->toPlainText();
  // An empty memo gives no lines rather than one empty line. Otherwise empty parts are kept, so
  // "a\nb\n" gives "a", "b" and "".
  if (text.isEmpty()) return lines;
  for (const QString& l : text.split(QLatin1Char('\n'))) lines.push_back(QStringToAnsi(l));
  return lines;
}

// --- TNewRemontForm ---------------------------------------------------------------

TNewRemontForm::TNewRemontForm(TAgregat& machine, QWidget* parent) : QDialog(parent), machine_(machine) {
  setObjectName(QStringLiteral("TNewRemontForm"));
  setWindowTitle(Txt(8, 5));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  last_ = NewDateEdit(this);
  last_->setEnabled(false);
  date_ = NewDateEdit(this);
  service_ = new QComboBox(this);
  service_->setEditable(true);
  // The service is cut to 10 characters, and typed services are not added to the list.
  service_->lineEdit()->setMaxLength(10);
  service_->setInsertPolicy(QComboBox::NoInsert);
  memo_ = new QPlainTextEdit(this);
  form->addRow(Txt(8, 6), last_);
  form->addRow(Txt(8, 7), date_);
  form->addRow(Txt(8, 8), service_);
  layout->addLayout(form);
  layout->addWidget(new QLabel(Txt(8, 9), this));
  layout->addWidget(memo_);
  QPushButton* cancel = nullptr;
  layout->addLayout(ButtonRow(this, &ok_, &cancel));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  ok_->setDefault(true);
  SetHelpContext(this, 23);

  // The showing.
  memo_->clear();
  SetDateEditText(date_, TodayDisplay());
  // Without a repair the field stays empty, not a mask of blanks and separators.
  last_text_ = LastRepairText(machine_);
  if (machine_.RemontCount() == 0)
    last_->setInputMask(QString());
  else
    SetDateEditText(last_, last_text_);
  service_->clear();
  for (const std::string& s : PlantRepairServices(machine_)) service_->addItem(AnsiToQString(s));
  service_->setEditText(QString());
  // The memo is not connected, so the notes never change whether OK is enabled. The Change call
  // after the connections matches OK to the pre-filled values.
  connect(date_, &QLineEdit::textChanged, this, [this] { Change(); });
  connect(service_, &QComboBox::editTextChanged, this, [this] { Change(); });
  Change();
  date_->setFocus();
  date_->selectAll();
  // The size is fixed at the layout's hint, grown to at least 380 by 300.
  setFixedSize(sizeHint().expandedTo(QSize(380, 300)));
}

void TNewRemontForm::Change() { ok_->setEnabled(NewRemontOkEnabled(last_text_, DateText(), Service())); }

std::vector<std::string> TNewRemontForm::Lines() const { return MemoLines(memo_); }
std::string TNewRemontForm::DateText() const { return DateEditText(date_); }
std::string TNewRemontForm::Service() const { return QStringToAnsi(service_->currentText()); }

// --- TViERForm --------------------------------------------------------------------

TViERForm::TViERForm(TRemont& remont, bool edit_mode, QWidget* parent)
    : QDialog(parent), remont_(remont), edit_(edit_mode) {
  setObjectName(QStringLiteral("TViERForm"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  date_ = NewDateEdit(this);
  date_->setEnabled(false);
  service_ = new QLineEdit(this);
  memo_ = new QPlainTextEdit(this);
  form->addRow(Txt(8, 2), date_);
  form->addRow(Txt(8, 3), service_);
  layout->addLayout(form);
  layout->addWidget(new QLabel(Txt(8, 4), this));
  layout->addWidget(memo_);
  layout->addLayout(ButtonRow(this, &ok_, &cancel_));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  // The date is always read-only; it comes from the stored value through its key and is shown in
  // display form.
  SetDateEditText(date_, StoredDateToDisplay(DateToKey(remont_.GetDateValue())));
  service_->setText(AnsiToQString(remont_.GetService()));
  if (edit_) {
    setWindowTitle(Txt(8, 1));
    SetHelpContext(this, 25);
  } else {
    setWindowTitle(Txt(8, 0));
    ok_->setText(Txt(2, 0));
    SetHelpContext(this, 24);
    // The former OK button is the only one and closes without changes.
    cancel_->hide();
    // The accept connection is swapped for reject, so accept and StoreRepairEdit are never reached
    // when only viewing.
    disconnect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok_, &QPushButton::clicked, this, &QDialog::reject);
  }
  ok_->setDefault(true);
  service_->setEnabled(edit_);
  memo_->setEnabled(edit_);
  for (const std::string& l : remont_.GetLines()) memo_->appendPlainText(AnsiToQString(l));
  setFixedSize(sizeHint().expandedTo(QSize(380, 300)));
}

void TViERForm::accept() {
  // The date is not passed on, so only the service and the notes change.
  if (edit_) StoreRepairEdit(remont_, QStringToAnsi(service_->text()), MemoLines(memo_));
  QDialog::accept();
}

// --- TSARForm ---------------------------------------------------------------------

TSARForm::TSARForm(const std::string& proposed, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TSARForm"));
  setWindowTitle(Txt(4, 0));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Txt(4, 1), this));
  layout->addWidget(new QLabel(Txt(4, 2), this));
  date_ = NewDateEdit(this, '_');
  layout->addWidget(date_);
  QPushButton* cancel = nullptr;
  layout->addLayout(ButtonRow(this, &ok_, &cancel));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  ok_->setDefault(true);
  SetHelpContext(this, 14);
  // The connection comes before the proposed date is set, so that setting re-checks OK. The
  // explicit check after it covers a proposed date equal to the current text, for which
  // textChanged is not emitted.
  connect(date_, &QLineEdit::textChanged, this, [this] { ok_->setEnabled(StartDateOkEnabled(DateText())); });
  SetDateEditText(date_, proposed);
  ok_->setEnabled(StartDateOkEnabled(DateText()));
  // Only the width has a minimum, 320; the height follows the hint.
  setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

std::string TSARForm::DateText() const { return DateEditText(date_); }

}  // namespace tarnel
