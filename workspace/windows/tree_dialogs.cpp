/*
 * Builds the tree window's modal questions in Qt. They are a one-line name query whose texts and
 * length come from a four-row mode table, three date dialogs on masked edits, and a list of a
 * plant's repair services that starts a report. TQtTreeDialogs creates each dialog on the stack
 * per call, runs it modally and copies its result out only when it is accepted. Each dialog keeps
 * its OK button enabled only while its edits hold acceptable input, and it converts the text to
 * names or dates in accept().
 */
#include "workspace/windows/tree_dialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/tree_object.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "plantdb/zavod.h"
#include "reports/report_kinds.h"
#include "workspace/program_state.h"
#include "workspace/tree_nodes.h"

namespace tarnel {
namespace {

// Looks up a language text by group and index and converts it from ANSI to a QString.
QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

}  // namespace

// OK is the default button, so Enter accepts. The Cancel button is handed back only when
// cancel_out is given.
QPushButton* AddOkCancelButtons(QDialog* d, QBoxLayout* layout, QPushButton** cancel_out) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(Txt(2, 2), d);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Txt(2, 1), d);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  if (cancel_out) *cancel_out = cancel;
  return ok;
}

// --- date edits -------------------------------------------------------------------

QLineEdit* NewDateEdit(QWidget* parent, char blank) {
  auto* e = new QLineEdit(parent);
  QString mask;
  // The mask is built from today's display form. Each digit becomes 9, a required digit in Qt's
  // mask syntax, and every other character is escaped with a backslash so it stays a literal
  // separator. Example: a form of two digits, a dot, two digits, a dot and four digits gives
  // 99\.99\.9999.
  for (const char c : TodayDisplay()) {
    if (c >= '0' && c <= '9') {
      mask += QLatin1Char('9');
    } else {
      mask += QLatin1Char('\\');
      mask += QLatin1Char(c);
    }
  }
  // The part after ';' sets the character that fills places not yet typed.
  e->setInputMask(mask + QLatin1Char(';') + QLatin1Char(blank));
  return e;
}

// displayText rather than text, so the blank places and separators stay in the string the date
// helpers receive.
std::string DateEditText(const QLineEdit* e) { return QStringToAnsi(e->displayText()); }

void SetDateEditText(QLineEdit* e, const std::string& display) { e->setText(AnsiToQString(display)); }

// --- TTQDialog --------------------------------------------------------------------

TTQDialog::TTQDialog(int mode, const std::string& initial, QWidget* parent) : QDialog(parent), mode_(mode) {
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(this);
  edit_ = new QLineEdit(this);
  layout->addWidget(label_);
  layout->addWidget(edit_);
  ok_ = AddOkCancelButtons(this, layout);
  struct TModeTexts {
    int caption, label, max_length, help;
  };
  // Each row holds the caption text, the label text, a maximum length (0 for none) and a help
  // context, indexed by mode. A mode outside 0..3 leaves the dialog without title, label or length
  // limit.
  static const TModeTexts kModes[4] = {{0, 1, 0, 10}, {2, 3, 39, 11}, {4, 5, 0, 68}, {6, 7, 39, 69}};
  if (mode >= 0 && mode <= 3) {
    const TModeTexts& m = kModes[mode];
    setWindowTitle(Txt(7, m.caption));
    label_->setText(Txt(7, m.label));
    if (m.max_length > 0) edit_->setMaxLength(m.max_length);
    SetHelpContext(this, m.help);
  }
  // Connected before the text is set so the OK state follows the initial text. EditChange is still
  // called once afterwards, because clearing an already empty edit emits no change.
  connect(edit_, &QLineEdit::textChanged, this, [this] { EditChange(); });
  if (mode == nqRenameZavod || mode == nqRenameZeh) {
    edit_->setText(AnsiToQString(initial));
  } else {
    edit_->clear();
  }
  EditChange();
  // Fixed to its natural size, at least 320 pixels wide.
  setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

std::string TTQDialog::Result() const { return QStringToAnsi(edit_->text()); }

// OK stays disabled while the text trimmed by TrimToWidth is empty, so a name of spaces alone
// cannot be confirmed.
void TTQDialog::EditChange() { ok_->setEnabled(!TrimToWidth(Result(), 0).empty()); }

void TTQDialog::accept() {
  // For the two plant modes, a name failing PlantNameAllowed keeps the dialog open with focus on
  // the edit. The other modes accept directly.
  if ((mode_ == nqNewZavod || mode_ == nqRenameZavod) && !PlantNameAllowed(Result())) {
    edit_->setFocus();
    return;
  }
  QDialog::accept();
}

// --- TDDForm ----------------------------------------------------------------------

TDDForm::TDDForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Txt(29, 0));
  SetHelpContext(this, 75);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Txt(29, 1), this));
  auto* row = new QHBoxLayout;
  edit1_ = NewDateEdit(this);
  edit2_ = NewDateEdit(this);
  row->addWidget(new QLabel(Txt(29, 2), this));
  row->addSpacing(6);
  row->addWidget(edit1_);
  row->addStretch();
  row->addWidget(new QLabel(Txt(29, 3), this));
  row->addStretch();
  row->addWidget(edit2_);
  layout->addLayout(row);
  ok_ = AddOkCancelButtons(this, layout);
  // The range defaults from one year back to today.
  SetDateEditText(edit2_, TodayDisplay());
  SetDateEditText(edit1_, YearsAgoDisplay(1));
  connect(edit1_, &QLineEdit::textChanged, this, [this] { EditsChange(); });
  connect(edit2_, &QLineEdit::textChanged, this, [this] { EditsChange(); });
  EditsChange();
}

void TDDForm::EditsChange() {
  // A field may be empty or hold a valid date. A partly typed date disables OK.
  auto fine = [](const QLineEdit* e) {
    const std::string t = DateEditText(e);
    return IsEmptyDateText(t) || IsValidDisplayDate(t);
  };
  ok_->setEnabled(fine(edit1_) && fine(edit2_));
}

void TDDForm::accept() {
  auto value = [](const QLineEdit* e) {
    const std::string t = DateEditText(e);
    // An empty field yields 0, so the caller gets 0 for an open end of the range.
    return IsEmptyDateText(t) ? 0 : DisplayTextToDate(t);
  };
  from_ = value(edit1_);
  to_ = value(edit2_);
  QDialog::accept();
}

// --- TDQForm ----------------------------------------------------------------------

TDQForm::TDQForm(bool measurements, const std::string& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(AnsiToQString(caption));
  SetHelpContext(this, measurements ? 22 : 26);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Txt(17, 69), this));
  layout->addWidget(new QLabel(Txt(17, 70), this));
  edit_ = NewDateEdit(this);
  layout->addWidget(edit_);
  ok_ = AddOkCancelButtons(this, layout);
  ok_->setEnabled(true);
  connect(edit_, &QLineEdit::textChanged, this, [this] { EditChange(); });
  edit_->setFocus();
  edit_->selectAll();
}

// OK is enabled while the edit is a no-limit blank or a valid date.
void TDQForm::EditChange() { ok_->setEnabled(IsNoLimit() || IsValidDisplayDate(DateEditText(edit_))); }

// Empty places only: an impossible date is no "no limit".
bool TDQForm::IsNoLimit() const {
  const std::string t = DateEditText(edit_);
  // Text holding any digit is never a no-limit, so a half-typed date must be completed before OK
  // comes back.
  return IsEmptyDateText(t) ||
         (t.find_first_of("0123456789") == std::string::npos && IsBlankDateText(DisplayToStoredDate(t)));
}

void TDQForm::accept() {
  // 0 stands for no limit.
  limit_ = IsNoLimit() ? 0 : DisplayTextToDate(DateEditText(edit_));
  QDialog::accept();
}

// --- TSRDQForm --------------------------------------------------------------------

TSRDQForm::TSRDQForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Txt(32, 35));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Txt(32, 36), this));
  edit_ = NewDateEdit(this);
  layout->addWidget(edit_);
  ok_ = AddOkCancelButtons(this, layout);
  // Starts at today; OK follows the date's validity from the first change on.
  SetDateEditText(edit_, TodayDisplay());
  connect(edit_, &QLineEdit::textChanged, this, [this] { ok_->setEnabled(IsValidDisplayDate(DateEditText(edit_))); });
}

void TSRDQForm::accept() {
  date_ = DisplayTextToDate(DateEditText(edit_));
  QDialog::accept();
}

// --- TVRSForm ---------------------------------------------------------------------

TVRSForm::TVRSForm(TZavod& zavod, QWidget* parent) : QDialog(parent), zavod_(zavod) {
  setWindowTitle(Txt(8, 10));
  SetHelpContext(this, 27);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(AnsiToQString(LangText(8, 11) + " " + LangText(8, 12) + zavod.GetName()), this));
  list_ = new QListWidget(this);
  // Mouse tracking lets move events reach the viewport filter without a button held, which the
  // hand cursor needs.
  list_->setMouseTracking(true);
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  report_ = new QPushButton(Txt(2, 3), this);
  auto* close = new QPushButton(Txt(2, 0), this);
  close->setDefault(true);
  row->addWidget(report_);
  row->addWidget(close);
  layout->addLayout(row);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(report_, &QPushButton::clicked, this, [this] { ReportClick(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    // The button state is refreshed first, so a double click reports only what a press of the
    // button would.
    UpdateReportButton();
    if (report_->isEnabled()) ReportClick();
  });
  // services_ is kept in list order, so a list row indexes it directly.
  services_ = zavod.GetRepairServices();
  for (const std::string& s : services_) list_->addItem(AnsiToQString(s));
  report_->setEnabled(false);
}

void TVRSForm::UpdateReportButton() {
  // Needs both a current row and a selection, since a row can be current without being selected.
  report_->setEnabled(list_->currentRow() >= 0 && !list_->selectedItems().empty());
}

bool TVRSForm::eventFilter(QObject* watched, QEvent* e) {
  // A key release, such as after an arrow key, refreshes the button.
  if (watched == list_ && e->type() == QEvent::KeyRelease) UpdateReportButton();
  if (watched == list_->viewport()) {
    if (e->type() == QEvent::MouseButtonRelease) {
      UpdateReportButton();
      // In web style a single release on a row starts the report at once.
      if (InWebStyle && report_->isEnabled()) ReportClick();
    } else if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      const bool over = InWebStyle && list_->itemAt(m->position().toPoint());
      list_->viewport()->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
  }
  // Passed on to QDialog's filter, so the list still receives every event.
  return QDialog::eventFilter(watched, e);
}

void TVRSForm::ReportClick() {
  const int row = list_->currentRow();
  // Checks the row and the button itself, since the double-click path and the filter call it
  // directly.
  if (row < 0 || row >= static_cast<int>(services_.size()) || !report_->isEnabled()) return;
  StartReport(TReportStarter::VRSOtch, TRepairServicesArgs{ShortStr(services_[static_cast<std::size_t>(row)]), &zavod_},
              ReportsInWord);
}

// --- the factory ------------------------------------------------------------------

bool TQtTreeDialogs::QueryName(int mode, const std::string& initial, std::string& name) {
  // Each query frees its dialog on return. On cancel it returns false and leaves the outputs
  // untouched.
  TTQDialog d(mode, initial, parent_);
  if (d.exec() != QDialog::Accepted) return false;
  name = d.Result();
  return true;
}

bool TQtTreeDialogs::QueryDateRange(TDateValue& from, TDateValue& to) {
  TDDForm d(parent_);
  if (d.exec() != QDialog::Accepted) return false;
  from = d.From();
  to = d.To();
  return true;
}

bool TQtTreeDialogs::QueryDateLimit(bool measurements, const std::string& caption, TDateValue& limit) {
  TDQForm d(measurements, caption, parent_);
  if (d.exec() != QDialog::Accepted) return false;
  limit = d.Limit();
  return true;
}

bool TQtTreeDialogs::QueryStateDate(TDateValue& date) {
  TSRDQForm d(parent_);
  if (d.exec() != QDialog::Accepted) return false;
  date = d.Date();
  return true;
}

void TQtTreeDialogs::ShowRepairServices(TZavod& zavod) {
  TVRSForm d(zavod, parent_);
  d.exec();
}

}  // namespace tarnel
