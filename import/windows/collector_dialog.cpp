/*
 * Builds the data collector's dialog and acts as the TCollectorView of a TCollectorReader, which
 * does the port work. Saved settings from Tarnel.ini preset the port, the block range and the
 * check box. On Load they are copied into the reader's Settings before the reader starts. The
 * reader reports back through ClearLog, Log, SetProgress and PortStateChanged. While the port is
 * open only Stop is usable, and Import, which closes the dialog as accepted, is enabled once
 * records exist. Escape, the close button and the title bar's close each stop a running read
 * first.
 */
#include "import/windows/collector_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

#include "import/link/windows/link_dialogs.h"
#include "plantdb/lang_texts.h"
#include "plantdb/text_helpers.h"
#include "plantdb/windows/help_hook.h"

namespace tarnel {

namespace {

// The reader and the saved settings share this path.
std::string IniPath() { return (std::filesystem::path(ProgramDir) / "Tarnel.ini").string(); }

QSpinBox* BlockEdit(QWidget* parent, int value) {
  auto* e = new QSpinBox(parent);
  // The block numbers are limited to 0..999, and a saved value outside that range is clamped, so
  // 1500 shows as 999.
  e->setRange(0, 999);
  e->setValue(std::clamp(value, 0, 999));
  return e;
}

}  // namespace

TIForm::TIForm(TImportCollector& records, QWidget* parent) : QDialog(parent), records_(records) {
  setObjectName(QStringLiteral("IForm"));
  setWindowTitle(LinkQ(LangText(22, 0)));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetHelpContext(this, 15);
  // The reader writes into the same collector the dialog was opened for and calls back through
  // this dialog. It is created before the widgets because the port list comes from it.
  reader_ = std::make_unique<TCollectorReader>(records_, *this);
  reader_->IniPath = IniPath();
  const TCollectorSettings saved = ReadCollectorSettings(reader_->IniPath);

  Label1 = new QLabel(LinkQ(LangText(22, 1)), this);
  ComboBoxPort = new QComboBox(this);
  ComboBoxPort->setObjectName(QStringLiteral("ComboBoxPort"));
  // The saved ComPort is an index into this list, in the order the reader gives it.
  for (const std::string& p : reader_->Ports) ComboBoxPort->addItem(LinkQ(p));
  Label3 = new QLabel(LinkQ(LangText(22, 7)), this);
  EdFrom = BlockEdit(this, saved.StartBlock);
  Label4 = new QLabel(LinkQ(LangText(22, 8)), this);
  EdTo = BlockEdit(this, saved.EndBlock);
  // A flat button stands in for the check box's label so that clicking the text toggles the box
  // (see the handler below).
  StaticText1 = new QPushButton(LinkQ(LangText(22, 17)), this);
  StaticText1->setFlat(true);
  StaticText1->setStyleSheet(QStringLiteral("text-align: left; padding: 0"));
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setChecked(saved.Excess);
  LoadBtn = new QPushButton(LinkQ(LangText(22, 2)), this);
  StopBtn = new QPushButton(LinkQ(LangText(22, 3)), this);
  ImpBtn = new QPushButton(LinkQ(LangText(22, 4)), this);
  CloseBtn = new QPushButton(LinkQ(LangText(2, 0)), this);
  Label2 = new QLabel(LinkQ(LangText(22, 5)), this);
  IntListBox = new QListWidget(this);
  IntListBox->setObjectName(QStringLiteral("IntListBox"));
  LabelData = new QLabel(LinkQ(LangText(22, 6)), this);
  ProgressBarImport = new QProgressBar(this);
  ProgressBarImport->setRange(0, 100);
  ProgressBarImport->setValue(0);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(ComboBoxPort, 0, 1);
  grid->addWidget(Label3, 1, 0);
  grid->addWidget(EdFrom, 1, 1);
  grid->addWidget(Label4, 2, 0);
  grid->addWidget(EdTo, 2, 1);
  auto* excess = new QHBoxLayout;
  excess->addWidget(CheckBox1);
  excess->addWidget(StaticText1, 1);
  grid->addLayout(excess, 3, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {LoadBtn, StopBtn, ImpBtn, CloseBtn}) {
    // With autoDefault off, Enter presses none of the four buttons.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(grid, 1);
  top->addLayout(buttons);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(Label2);
  v->addWidget(IntListBox, 1);
  v->addWidget(LabelData);
  v->addWidget(ProgressBarImport);
  resize(420, 380);
  // Never smaller than 420 by 380, and not resizable afterwards.
  setFixedSize(sizeHint().expandedTo(QSize(420, 380)));

  const int count = ComboBoxPort->count();
  // A saved index past the end is pulled to the last port; for example 5 with three ports gives 2.
  ComboBoxPort->setCurrentIndex(std::clamp(saved.ComPort, 0, count - 1));
  // The initial state is set before the signals are connected, so these calls run no handlers.
  LoadBtn->setEnabled(EdFrom->value() <= EdTo->value());
  StopBtn->setEnabled(false);
  ImpBtn->setEnabled(false);
  // Applies the port-dependent state once for the initial port.
  ComboBoxPortChange();

  connect(ComboBoxPort, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPortChange(); });
  connect(StaticText1, &QPushButton::clicked, this, [this] {
    // The text toggles the box only while the box itself is enabled, which is only for the last
    // port.
    if (CheckBox1->isEnabled()) CheckBox1->toggle();
  });
  connect(EdFrom, &QSpinBox::valueChanged, this, [this] { EdFromChange(); });
  connect(EdTo, &QSpinBox::valueChanged, this, [this] { EdToChange(); });
  connect(EdFrom, &QSpinBox::editingFinished, this, [this] {
    // An emptied field becomes 0 for From and 999 for To, the ends of the range.
    if (EdFrom->cleanText().trimmed().isEmpty()) EdFrom->setValue(0);
  });
  connect(EdTo, &QSpinBox::editingFinished, this, [this] {
    if (EdTo->cleanText().trimmed().isEmpty()) EdTo->setValue(999);
  });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { reader_->StopBtnClick(); });
  // Import closes the dialog as accepted; the records are already in the collector.
  connect(ImpBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TIForm::~TIForm() = default;

void TIForm::ComboBoxPortChange() {
  // Only the last entry of the port list enables the check box and its text.
  const bool usb = ComboBoxPort->currentIndex() == ComboBoxPort->count() - 1;
  StaticText1->setEnabled(usb);
  CheckBox1->setEnabled(usb);
}

void TIForm::EdFromChange() {
  // From is never left above To: with To at 10, typing 12 into From sets it back to 10, and that
  // setValue re-enters this handler once with equal values. Load also stays off while the reader
  // is reading.
  if (EdFrom->value() > EdTo->value()) EdFrom->setValue(EdTo->value());
  LoadBtn->setEnabled(EdFrom->value() <= EdTo->value() && !reader_->Reading());
}

void TIForm::EdToChange() {
  // The mirror rule: To is never left below From.
  if (EdTo->value() < EdFrom->value()) EdTo->setValue(EdFrom->value());
  LoadBtn->setEnabled(EdFrom->value() <= EdTo->value() && !reader_->Reading());
}

void TIForm::LoadBtnClick() {
  TCollectorSettings& s = reader_->Settings;
  // The reader reads its Settings when started, so they must be filled first.
  s.ComPort = ComboBoxPort->currentIndex();
  s.StartBlock = EdFrom->value();
  s.EndBlock = EdTo->value();
  s.Excess = CheckBox1->isChecked();
  reader_->LoadBtnClick();
}

void TIForm::ClearLog() { IntListBox->clear(); }

void TIForm::Log(const std::string& line_1251) {
  IntListBox->addItem(LinkQ(line_1251));
  IntListBox->scrollToBottom();
}

void TIForm::SetProgress(int percent) { ProgressBarImport->setValue(percent); }

void TIForm::PortStateChanged(bool open) {
  // While the port is open, the port, the range and Load/Close are locked and only Stop works.
  for (QWidget* w : std::initializer_list<QWidget*>{LoadBtn, CloseBtn, ComboBoxPort, EdFrom, EdTo})
    w->setEnabled(!open);
  StopBtn->setEnabled(open);
  // Import needs a closed port and at least one record.
  ImpBtn->setEnabled(!open && !records_.Records.empty());
}

// The close button of the title bar and Escape stop a reading run first.
void TIForm::reject() {
  // Stops the reader before the dialog goes, so reading does not go on into a destroyed view.
  reader_->StopBtnClick();
  QDialog::reject();
}

void TIForm::closeEvent(QCloseEvent* e) {
  // The window's close goes the same way as reject.
  reader_->StopBtnClick();
  QDialog::closeEvent(e);
}

bool ShowCollector(TImportCollector& records, QWidget* parent) {
  TIForm dlg(records, parent);
  // Records read before Close stay in the collector even though the result is false.
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace tarnel
