/*
 * Qt windows for the instrument link: a settings dialog, a measurement-selection dialog and the
 * link's message box. The settings dialog loads TLinkParams from a settings file, shows them
 * through TRadioGroup wrappers and stores them back only on Ok. The selection dialog saves its
 * choice and count to section SelectNode of its settings file on every close and reads them back
 * on every show. The message box turns the link's button bits into Qt standard buttons and the
 * answer back into the link's result codes, using a scrolling dialog when the text would not fit
 * the screen. Captions come from link.lng, with built-in UTF-8 texts as defaults.
 */
#include "import/link/windows/link_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "import/link/link_texts.h"
#include "import/link/link_util.h"
#include "platform/dialog_codes.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"

namespace tarnel {

QString LinkQ(const std::string& t) { return QString::fromStdString(Cp1251ToUtf8(t)); }
std::string LinkFromQ(const QString& t) { return Utf8ToCp1251(t.toStdString()); }

namespace {

// The built-in text is converted to the Windows code page, so it has the same encoding as a text
// read from the file; either one then goes through LinkQ.
QString LngText(const TIniFile& lng, const char* section, const char* key, const char* builtin_utf8) {
  return LinkQ(lng.ReadString(section, key, Utf8ToCp1251(builtin_utf8)));
}

}  // namespace

// --- radio groups ---------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent, int columns)
    : box_(new QGroupBox(title, parent)), group_(new QButtonGroup(box_)) {
  auto* grid = new QGridLayout(box_);
  // Rounds up: 5 items in 2 columns give 3 rows, and item i goes to row i % rows, column i / rows,
  // so items 0 to 2 fill column 0 and items 3 and 4 fill column 1.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box_);
    // The button's id is its item index, so checkedId gives ItemIndex directly, or -1 when no
    // button is checked.
    group_->addButton(b, i);
    grid->addWidget(b, i % rows, i / rows);
  }
  // A new group starts with its first item chosen.
  SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

// An index with no button clears the choice instead of keeping the old one, so a stored value
// outside the list shows nothing checked.
void TRadioGroup::SetItemIndex(int i) {
  if (QAbstractButton* b = group_->button(i)) {
    b->setChecked(true);
  } else if (QAbstractButton* c = group_->checkedButton()) {
    // An exclusive button group does not let its checked button be unchecked, so exclusivity is
    // turned off around the uncheck.
    group_->setExclusive(false);
    c->setChecked(false);
    group_->setExclusive(true);
  }
}

void TRadioGroup::SetItemText(int i, const QString& text) {
  if (QAbstractButton* b = group_->button(i)) b->setText(text);
}

// --- settings dialog ------------------------------------------------------------

TInterfaceSetupDlg::TInterfaceSetupDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("InterfaceSetupDlg"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The item order gives the port type index stored in TLinkParams::Status. These titles are
  // replaced by the link.lng texts at the end of the constructor.
  PortGroup = new TRadioGroup(QStringLiteral("Тип порта "),
                              {QStringLiteral("COM"), QStringLiteral("LPT"), QStringLiteral("USB"),
                               QStringLiteral("Ethernet"), QStringLiteral("Directory")},
                              this);
  GroupBoxCom = new QGroupBox(QStringLiteral(" COM Порт "), this);
  ComGroup = new TRadioGroup(QString(), {"COM1", "COM2", "COM3", "COM4"}, GroupBoxCom);
  SpeedGroup = new TRadioGroup(QString(), {"115200", "57600", "38400", "19200", "9600"}, GroupBoxCom);
  auto* com = new QHBoxLayout(GroupBoxCom);
  com->addWidget(ComGroup->Box());
  com->addWidget(SpeedGroup->Box());
  GroupBoxLpt = new QGroupBox(QStringLiteral(" LPT Порт "), this);
  LpTGroup = new TRadioGroup(QString(), {"LPT1 (378/IRQ7)", "LPT2 (278/IRQ5)"}, GroupBoxLpt);
  LptUseDosDriver = new QCheckBox(QStringLiteral("DOS Driver"), GroupBoxLpt);
  auto* lpt = new QVBoxLayout(GroupBoxLpt);
  lpt->addWidget(LpTGroup->Box());
  lpt->addWidget(LptUseDosDriver);
  auto* repeat_label = new QLabel(QStringLiteral("Число повторов"), this);
  repeat_label->setObjectName(QStringLiteral("LabelCountRepeat"));
  RepeatEdit = new QSpinBox(this);
  // QSpinBox::setValue clamps to this range, so a repeat count from the file outside 1 to 100 is
  // shown at the nearest bound.
  RepeatEdit->setRange(1, 100);
  GroupBoxEth = new QGroupBox(QStringLiteral(" Ethernet "), this);
  auto* ip_label = new QLabel(QStringLiteral("IP адрес"), GroupBoxEth);
  ip_label->setObjectName(QStringLiteral("LabelIP"));
  EditIP = new QLineEdit(GroupBoxEth);
  // Fifteen characters fit a dotted IPv4 address such as 255.255.255.255.
  EditIP->setMaxLength(15);
  edtPort = new QSpinBox(GroupBoxEth);
  edtPort->setRange(1, 65535);
  // The caption is the port number that btnDefClick writes into edtPort.
  btnDef = new QPushButton(QStringLiteral("21173"), GroupBoxEth);
  auto* eth = new QGridLayout(GroupBoxEth);
  eth->addWidget(ip_label, 0, 0);
  eth->addWidget(EditIP, 0, 1, 1, 2);
  eth->addWidget(edtPort, 1, 1);
  eth->addWidget(btnDef, 1, 2);
  grpDirectory = new QGroupBox(QStringLiteral(" Directory "), this);
  edtDirectory = new QLineEdit(grpDirectory);
  btnBrowse = new QPushButton(QStringLiteral("..."), grpDirectory);
  auto* dir = new QHBoxLayout(grpDirectory);
  dir->addWidget(edtDirectory);
  dir->addWidget(btnBrowse);
  auto* buttons = new QDialogButtonBox(this);
  BtnOk = buttons->addButton(QDialogButtonBox::Ok);
  BtnCancel = buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(PortGroup->Box(), 0, 0, 2, 1);
  grid->addWidget(GroupBoxCom, 0, 1);
  grid->addWidget(GroupBoxLpt, 1, 1);
  auto* rep = new QHBoxLayout;
  rep->addWidget(repeat_label);
  rep->addWidget(RepeatEdit);
  rep->addStretch();
  grid->addLayout(rep, 2, 0);
  grid->addWidget(GroupBoxEth, 2, 1);
  grid->addWidget(grpDirectory, 3, 0, 1, 2);
  grid->addWidget(buttons, 4, 0, 1, 2);

  // Only a click by the user emits idClicked; changes made in code refresh the enabled boxes by
  // calling PortGroupClick directly.
  connect(PortGroup->Buttons(), &QButtonGroup::idClicked, this, [this] { PortGroupClick(); });
  connect(btnDef, &QPushButton::clicked, this, [this] { btnDefClick(); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, grpDirectory->title(),
                                                        edtDirectory->text().isEmpty() ? "." : edtDirectory->text());
    if (!d.isEmpty()) edtDirectory->setText(d);
  });

  const TIniFile lng(LinkLngFile());
  setWindowTitle(LngText(lng, "InterfaceSetup", "InterfaceSetupDlgCaption", "Настройки"));
  PortGroup->Box()->setTitle(LngText(lng, "InterfaceSetup", "PortGroupCaption", "Тип порта"));
  GroupBoxCom->setTitle(LngText(lng, "InterfaceSetup", "ComGroupCaption", "COM Порт"));
  GroupBoxLpt->setTitle(LngText(lng, "InterfaceSetup", "LptGroupCaption", "LPT Порт"));
  repeat_label->setText(LngText(lng, "InterfaceSetup", "LabelCountRepeatCaption", "Число повторов"));
  ip_label->setText(LngText(lng, "InterfaceSetup", "LabelIPCaption", "IP адрес"));
  const QString dir_caption = LngText(lng, "InterfaceSetup", "DirectoryCaption", "Каталог");
  grpDirectory->setTitle(dir_caption);
  // The fifth port item, the folder type, takes the same caption as the directory box.
  PortGroup->SetItemText(4, dir_caption);
  // Enables the boxes for the initial port type, item 0.
  PortGroupClick();
}

// The TRadioGroup wrappers are plain objects that no Qt parent owns, so they are deleted here.
// Their group boxes and buttons are children of the dialog and are destroyed with it.
TInterfaceSetupDlg::~TInterfaceSetupDlg() {
  delete PortGroup;
  delete ComGroup;
  delete SpeedGroup;
  delete LpTGroup;
}

void TInterfaceSetupDlg::SetParams(const TLinkParams& p) {
  // Port numbers are stored 1-based and the groups count from 0. A stored port of 0, or one past
  // the list, gives an index with no button, so nothing is checked.
  PortGroup->SetItemIndex(p.Status);
  ComGroup->SetItemIndex(p.ComPort - 1);
  SpeedGroup->SetItemIndex(BaudIndexOfCode(p.BaudCode));
  LpTGroup->SetItemIndex(p.LptPort - 1);
  LptUseDosDriver->setChecked(p.LptDosDriver);
  RepeatEdit->setValue(p.RepeatCount);
  EditIP->setText(LinkQ(p.IP));
  edtPort->setValue(p.EthernetPort);
  // The folder is taken as UTF-8, without the code page conversion used for the IP address.
  edtDirectory->setText(QString::fromStdString(p.FlashDir));
  // SetItemIndex checks buttons without emitting clicked, so the enabled boxes are refreshed here
  // for the loaded port type.
  PortGroupClick();
}

void TInterfaceSetupDlg::GetParams(TLinkParams& p) const {
  // When nothing is checked, the port type falls back to 0 and the speed to the first rate, while
  // the COM and LPT ports become 0.
  p.Status = static_cast<std::uint8_t>(std::max(PortGroup->ItemIndex(), 0));
  p.ComPort = static_cast<std::uint8_t>(ComGroup->ItemIndex() + 1);
  p.BaudCode = BaudCodeOfIndex(std::max(SpeedGroup->ItemIndex(), 0));
  p.LptPort = LpTGroup->ItemIndex() + 1;
  p.LptDosDriver = LptUseDosDriver->isChecked();
  p.RepeatCount = RepeatEdit->value();
  // The IP address is cut to 255 bytes after the code page conversion.
  p.IP = LinkFromQ(EditIP->text()).substr(0, 255);
  p.EthernetPort = edtPort->value();
  p.FlashDir = edtDirectory->text().toStdString();
}

void EnableForPort(int port_type, std::initializer_list<std::pair<QWidget*, int>> boxes) {
  // A widget is enabled only when the port type equals its paired type, so an index of -1 disables
  // every box.
  for (const auto& [box, type] : boxes) box->setEnabled(port_type == type);
}

void TInterfaceSetupDlg::PortGroupClick() {
  EnableForPort(PortGroup->ItemIndex(), {{ComGroup->Box(), lsCom},
                                         {SpeedGroup->Box(), lsCom},
                                         {LpTGroup->Box(), lsLpt},
                                         {LptUseDosDriver, lsLpt},
                                         {GroupBoxEth, lsEthernet},
                                         {EditIP, lsEthernet},
                                         {edtPort, lsEthernet},
                                         {btnDef, lsEthernet},
                                         {edtDirectory, lsFolder},
                                         {btnBrowse, lsFolder}});
}

void TInterfaceSetupDlg::btnDefClick() { edtPort->setValue(21173); }

std::int32_t RunLinkSettings(char* settings_path, std::int32_t left, std::int32_t top) {
  // Fills the buffer with the program's settings path when it is empty. A null buffer gives an
  // empty path.
  LinkIniPathBuf(settings_path, 256);
  const std::string path = settings_path ? settings_path : "";
  TLinkParams p;
  LoadLinkParams(path, p);
  TInterfaceSetupDlg dlg(QApplication::activeWindow());
  dlg.SetParams(p);
  // The dialog is moved only when both coordinates are 0 or more; otherwise Qt places it.
  if (left >= 0 && top >= 0) dlg.move(left, top);
  std::int32_t result = 0;
  // On Cancel the file is left as it was and 0 is returned.
  if (dlg.exec() == QDialog::Accepted) {
    dlg.GetParams(p);
    SaveLinkParams(path, p);
    result = 1;
  }
  return result;
}

// --- measurement selection --------------------------------------------------------

TSelectNodeDlg::TSelectNodeDlg(const std::string& ini_path, std::int32_t max_count, QWidget* parent)
    : QDialog(parent), ini_(ini_path) {
  setObjectName(QStringLiteral("SelectNodeDlg"));
  const TIniFile lng(LinkLngFile());
  setWindowTitle(LngText(lng, "SelectNode", "SelectNodeDlgCaption", "Выбор параметров чтения"));
  SelectGroup = new TRadioGroup(QString(),
                                {LngText(lng, "SelectNode", "SelectGroupStr1", "Считать выбранный замер"),
                                 LngText(lng, "SelectNode", "SelectGroupStr2", "Считать начиная с текущего. замеров")},
                                this);
  CountEdit = new QSpinBox(this);
  // A negative maximum becomes 0, which leaves the spin box able to show only 0.
  CountEdit->setRange(0, std::max(max_count, 0));
  connect(CountEdit, &QSpinBox::valueChanged, this, [this](int v) {
    // Keeps the count at 1 or more whenever the range allows it, so the user cannot choose to read
    // zero measurements.
    if (v <= 0 && CountEdit->maximum() >= 1) CountEdit->setValue(1);
  });
  auto* buttons = new QDialogButtonBox(this);
  BtnOk = buttons->addButton(LngText(lng, "SelectNode", "BtnOkCaption", "Ok"), QDialogButtonBox::AcceptRole);
  BtnCancel =
      buttons->addButton(LngText(lng, "SelectNode", "BtnCancelCaption", "Отмена"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(SelectGroup->Box());
  row->addWidget(CountEdit, 0, Qt::AlignBottom);
  v->addLayout(row);
  v->addWidget(buttons);
}

TSelectNodeDlg::~TSelectNodeDlg() { delete SelectGroup; }

void TSelectNodeDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The file is read again on each show, so the dialog shows what was chosen when it was last
  // closed.
  const TIniFile ini(ini_);
  int index = ini.ReadInteger("SelectNode", "SelectIndex", 0);
  if (index < 0 || index >= 2) index = 0;
  SelectGroup->SetItemIndex(index);
  // A stored count above the maximum is clamped by setValue: with a maximum of 12, a stored 20
  // shows as 12.
  CountEdit->setValue(ini.ReadInteger("SelectNode", "SelectCountNode", 1));
  if (CountEdit->value() <= 0 && CountEdit->maximum() >= 1) CountEdit->setValue(1);
}

// Both Ok and Cancel store the current state, so a cancelled dialog still remembers its choice for
// the next time.
void TSelectNodeDlg::done(int r) {
  TIniFile ini(ini_);
  ini.WriteInteger("SelectNode", "SelectIndex", SelectGroup->ItemIndex());
  ini.WriteInteger("SelectNode", "SelectCountNode", CountEdit->value());
  QDialog::done(r);
}

std::int32_t SelectReadCount(const std::string& ini_path, std::int32_t& count, QWidget* parent) {
  if (!LinkFileExists(ini_path)) return -66;
  TSelectNodeDlg dlg(ini_path, count, parent);
  // When cancelled, count is left unchanged.
  if (dlg.exec() != QDialog::Accepted) return 0;
  // On entry count is the spin box's maximum. For example, with count 12, the second item and a
  // spin value of 5, count becomes 5; with the first item it becomes 1.
  count = dlg.SelectGroup->ItemIndex() == 1 ? dlg.CountEdit->value() : 1;
  return 1;
}

std::int32_t DefaultReadCount(const std::string& ini_path, std::int32_t& count) {
  if (!LinkFileExists(ini_path)) return -66;
  const TIniFile ini(ini_path);
  const int index = ini.ReadInteger("SelectNode", "SelectIndex", 0);
  // Uses the same rule as the dialog without writing the file. The stored count is clamped to 1
  // through max(count, 1): with count 12, a stored 20 gives 12 and a stored 0 gives 1.
  if (index == 1)
    count = std::clamp(ini.ReadInteger("SelectNode", "SelectCountNode", 1), 1, std::max(count, 1));
  else
    count = 1;
  return 1;
}

// --- message box -----------------------------------------------------------------

namespace {

// Whether the text, wrapped as a message box wraps it, is taller than the screen leaves room for.
bool TallerThanTheScreen(const QString& text, const QFont& font, const QRect& room) {
  // The text is measured at half the available width, the same width the tall dialog uses, against
  // three quarters of the available height.
  const QRect r = QFontMetrics(font).boundingRect(QRect(0, 0, room.width() / 2, 0), Qt::TextWordWrap, text);
  return r.height() > room.height() * 3 / 4;
}

// The box of a text taller than the screen: the text scrolls in a field and the box,
// buttons and all, keeps within the screen.
int ExecTallMessage(QMessageBox& box, const QString& text, const QRect& room) {
  // The QMessageBox itself is never shown in this case; its title, icon, buttons and captions are
  // copied into a plain dialog.
  QDialog d(box.parentWidget());
  d.setWindowTitle(box.windowTitle());
  auto* icon = new QLabel(&d);
  icon->setPixmap(box.iconPixmap());
  icon->setAlignment(Qt::AlignTop);
  auto* field = new QPlainTextEdit(text, &d);
  field->setObjectName(QStringLiteral("MessageText"));
  field->setReadOnly(true);
  // QMessageBox and QDialogButtonBox use the same standard button values, so the sets and the
  // single buttons convert through int.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::StandardButtons(int(box.standardButtons())), &d);
  for (QAbstractButton* b : box.buttons())
    if (QAbstractButton* twin = buttons->button(QDialogButtonBox::StandardButton(int(box.standardButton(b)))))
      twin->setText(b->text());
  QObject::connect(buttons, &QDialogButtonBox::clicked, &d,
                   [&d, buttons](QAbstractButton* b) { d.done(int(buttons->standardButton(b))); });
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(field, 1);
  auto* v = new QVBoxLayout(&d);
  v->addLayout(row, 1);
  v->addWidget(buttons);
  d.resize(room.width() / 2, room.height() * 3 / 4);
  // The dialog is centered in the available area of the screen.
  d.move(room.center() - d.rect().center());
  if (!buttons->buttons().isEmpty()) buttons->buttons().front()->setFocus();
  return d.exec();
}

}  // namespace

std::int32_t TQtLinkUi::MessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(QApplication::applicationDisplayName());
  box.setText(LinkQ(text));
  // Any type other than warning, error or information shows the question icon.
  box.setIcon(type == lmtWarning       ? QMessageBox::Warning
              : type == lmtError       ? QMessageBox::Critical
              : type == lmtInformation ? QMessageBox::Information
                                       : QMessageBox::Question);
  struct Map {
    std::uint16_t bit;
    QMessageBox::StandardButton button;
    std::int32_t result;
    const std::string& caption;
  };
  // The buttons speak the language of the link texts, whatever Qt's translation is.
  const Map kMap[] = {{mbYes, QMessageBox::Yes, mrYes, linklang::BtnYes},
                      {mbNo, QMessageBox::No, mrNo, linklang::BtnNo},
                      {mbOK, QMessageBox::Ok, mrOk, linklang::BtnOk},
                      {mbCancel, QMessageBox::Cancel, mrCancel, linklang::BtnCancel},
                      {mbAbort, QMessageBox::Abort, mrAbort, linklang::BtnAbort},
                      {mbRetry, QMessageBox::Retry, mrRetry, linklang::BtnRetry},
                      {mbIgnore, QMessageBox::Ignore, mrIgnore, linklang::BtnIgnore}};
  // Each button bit of the link adds its Qt button.
  QMessageBox::StandardButtons set;
  for (const Map& m : kMap)
    if (buttons & m.bit) set |= m.button;
  // When no known bit is set, the box shows Ok alone.
  if (!set) set = QMessageBox::Ok;
  box.setStandardButtons(set);
  for (const Map& m : kMap)
    if (QAbstractButton* b = box.button(m.button)) b->setText(LinkQ(m.caption));
  // Without any screen, a 1024 by 768 area is assumed for the size test.
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int answer =
      TallerThanTheScreen(box.text(), box.font(), room) ? ExecTallMessage(box, box.text(), room) : box.exec();
  // The answer is mapped back to the link's result code; an answer that matches no entry gives
  // mrCancel.
  for (const Map& m : kMap)
    if (answer == m.button) return m.result;
  return mrCancel;
}

// Handles the pending events of the Qt event loop when the link calls it.
void TQtLinkUi::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace tarnel
