/*
 * Builds two modal dialogs. TZamerType shows three section boxes, a date field and OK/Cancel; each
 * change of the date goes to the TZamerTypeModel, whose answer enables OK, and Execute turns the
 * model's header and the second and third boxes into the result. TProcent shows a 0 to 100 spin
 * edit, starting at 100, between language texts, and lays out its lines by the unit text; Percent
 * reads the spin value once the dialog has closed.
 */
#include "workspace/windows/new_zamer_dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "plantdb/lang_texts.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/terminal_font.h"
#include "workspace/windows/tree_dialogs.h"

namespace tarnel {
namespace {

// Texts come from the language library by group and index, converted from the ANSI code page to
// QString.
QString Txt(int g, int i) { return AnsiToQString(LangText(g, i)); }

}  // namespace

// --- TZamerType -------------------------------------------------------------------

TZamerType::TZamerType(TAgregat& machine, QWidget* parent) : QDialog(parent), model_(machine) {
  setObjectName(QStringLiteral("TZamerType"));
  setWindowTitle(Txt(17, 44));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(Txt(17, 45), this);
  auto* boxes = new QVBoxLayout(group);
  sec1_ = new QCheckBox(Txt(17, 46), group);
  sec1_->setTristate(true);
  sec1_->setCheckState(Qt::PartiallyChecked);
  // Every measurement has its main section: the box only shows it.
  connect(sec1_, &QCheckBox::clicked, sec1_, [this] { sec1_->setCheckState(Qt::PartiallyChecked); });
  sec2_ = new QCheckBox(Txt(17, 47), group);
  sec3_ = new QCheckBox(Txt(17, 99), group);
  boxes->addWidget(sec1_);
  boxes->addWidget(sec2_);
  boxes->addWidget(sec3_);
  layout->addWidget(group);
  auto* date_row = new QHBoxLayout;
  date_row->addWidget(new QLabel(Txt(17, 48), this));
  date_ = NewDateEdit(this, '_');
  date_row->addWidget(date_);
  layout->addLayout(date_row);
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok_ = new QPushButton(Txt(2, 2), this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton(Txt(2, 1), this);
  row->addWidget(ok_);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(ok_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Every edit runs the model's date check again, so OK is enabled only while the model accepts
  // the typed text.
  connect(date_, &QLineEdit::textChanged, this, [this] { ok_->setEnabled(model_.SetDateText(DateEditText(date_))); });
  SetHelpContext(this, 14);
  SetDateEditText(date_, TodayDisplay());
  // OK's first state is the model's verdict on today's date, set here directly and not left to the
  // textChanged handler.
  ok_->setEnabled(model_.SetDateText(DateEditText(date_)));
  // The dialog is at least 320 px wide and cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TZamerType::OkClick() {
  // OkClick is public and can be called while OK is disabled, so the model's OK state is checked
  // again here.
  if (!model_.OkEnabled()) return;
  // A nonzero result from the model's check keeps the dialog open and puts the focus back on the
  // date.
  if (model_.Check() != 0) {
    date_->setFocus();
    return;
  }
  accept();
}

bool TZamerType::Execute(TNewZamerHeader& header) {
  // The header is reset first, so a cancelled dialog leaves it default-constructed.
  header = TNewZamerHeader{};
  if (exec() != QDialog::Accepted) return false;
  // The first section is not passed: its box always stays partially checked.
  header = model_.Header(sec2_->isChecked(), sec3_->isChecked());
  return true;
}

// --- TProcent ---------------------------------------------------------------------

TProcent::TProcent(const std::string& start, const std::string& end, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TProcent"));
  setWindowTitle(Txt(18, 0));
  auto* layout = new QVBoxLayout(this);
  bevel_ = new QFrame(this);
  bevel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  label1_ = new QLabel(Txt(18, 1), bevel_);
  label2_ = new QLabel(Txt(18, 2), bevel_);
  label3_ = new QLabel(AnsiToQString(ProcentPeriodText(start, end)), bevel_);
  edit_ = new QSpinBox(bevel_);
  edit_->setRange(0, 100);
  edit_->setValue(100);
  auto* lines = new QVBoxLayout(bevel_);
  // A unit of its own ("%") follows the spin edit on the first line; a longer text
  // makes a line of its own above it.
  if (LangText(18, 2) == "%") {
    auto* first = new QHBoxLayout;
    first->addWidget(label1_);
    first->addWidget(edit_);
    first->addWidget(label2_);
    first->addStretch();
    lines->addLayout(first);
    lines->addWidget(label3_);
  } else {
    lines->addWidget(label1_);
    auto* second = new QHBoxLayout;
    second->addWidget(label2_);
    second->addWidget(edit_);
    second->addWidget(label3_);
    second->addStretch();
    lines->addLayout(second);
  }
  layout->addWidget(bevel_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(Txt(2, 2), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Txt(2, 1), this);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  SetHelpContext(this, 14);
  // The fixed width is at least 230 plus both side margins; with margins of 9 px that is 248 px.
  setFixedSize(sizeHint().expandedTo(QSize(230 + 2 * layout->contentsMargins().left(), 0)));
}

int TProcent::Percent() const { return edit_->value(); }

}  // namespace tarnel
