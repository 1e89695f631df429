/*
 * Builds the library's interface settings dialog, moves TSetupValues into and out of it, and runs
 * it against a settings file. Its captions are setuplang strings that lib_texts.def defines in
 * CP1251; LoadSetupTexts can replace them from a language file, and U and A convert between CP1251
 * and Qt strings. RunLinkSetup reads values from the ini file, shows them through SetParams, and
 * writes GetParams back only after OK. Every window is shown inside WithWidgets. WithWidgets runs
 * on the host's QApplication or on one it starts itself, and refuses when no screen can take a
 * window.
 */
#include "linklib/windows/setup_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "import/link/windows/link_dialogs.h"
#include "linklib/lib_params.h"
#include "platform/display.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "platform/text/shortstring.h"
#include "platform/windows/app_display.h"

namespace tarnel::linklib {

namespace setuplang {
// Each LINK_TEXT entry becomes a string holding its built-in text converted to CP1251.
#define LINK_TEXT(section, key, text) std::string key = Utf8ToCp1251(text);
#include "linklib/lib_texts.def"
#undef LINK_TEXT
}  // namespace setuplang

void LoadSetupTexts(const std::string& file) {
  const TIniFile ini(file);
// The same entries again: each key is read from its section with the current text as default, so a
// missing key keeps the built-in text.
#define LINK_TEXT(section, key, text) setuplang::key = ShortStr(ini.ReadString(#section, #key, setuplang::key));
#include "linklib/lib_texts.def"
#undef LINK_TEXT
}

namespace {

// U turns CP1251 into a QString through UTF-8; A goes back and also passes the result through
// ShortStr.
QString U(const std::string& s_1251) { return QString::fromStdString(Cp1251ToUtf8(s_1251)); }
std::string A(const QString& s) { return ShortStr(Utf8ToCp1251(s.toStdString())); }

// Button ids equal item positions, starting at 0, and SetParams and GetParams use them as indices.
// The group is a child of the box and is handed back through group.
QGroupBox* RadioBox(const QString& title, const QStringList& items, QButtonGroup*& group, QWidget* parent,
                    bool horizontal) {
  auto* box = new QGroupBox(title, parent);
  QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    group->addButton(b, i);
    l->addWidget(b);
  }
  return box;
}

}  // namespace

T_InterfaceSetupDlg::T_InterfaceSetupDlg(QWidget* parent) : QDialog(parent) { FormCreate(); }

void T_InterfaceSetupDlg::FormCreate() {
  setWindowTitle(U(setuplang::InterfaceSetupDlgCaption));
  auto* root = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  root->addWidget(pages_);

  auto* page1 = new QWidget(pages_);
  auto* grid = new QGridLayout(page1);
  // Port ids are 0 COM, 1 LPT, 2 USB, 3 Ethernet, the same numbers as TSetupValues::Status.
  QGroupBox* port_box =
      RadioBox(U(setuplang::PortGroupCaption), {"COM", "LPT", "USB", "Ethernet"}, port_, page1, false);
  com_box_ = RadioBox(U(setuplang::ComGroupCaption), {"COM1", "COM2", "COM3", "COM4"}, com_, page1, true);
  // Speed ids run from 0 for AUTO to 4 for 9600; LibBaudIndexOfCode and LibBaudCodeOfIndex map
  // them to and from baud codes.
  speed_box_ = RadioBox(QString(), {"AUTO", "115200", "57600", "38400", "9600"}, speed_, page1, true);
  lpt_box_ = RadioBox(U(setuplang::LptGroupCaption), {"LPT1", "LPT2", "LPT3", "LPT4"}, lpt_, page1, true);
  // The DOS checkbox sits in the LPT box but outside its button group.
  dos_ = new QCheckBox("DOS driver", lpt_box_);
  lpt_box_->layout()->addWidget(dos_);
  eth_box_ = new QGroupBox("Ethernet", page1);
  auto* eth = new QHBoxLayout(eth_box_);
  eth->addWidget(new QLabel(U(setuplang::LabelIPCaption), eth_box_));
  ip_ = new QLineEdit(eth_box_);
  ip_->setObjectName("EditIP");
  eth->addWidget(ip_);
  auto* repeat_row = new QHBoxLayout;
  repeat_row->addWidget(new QLabel(U(setuplang::LabelCountRepeatCaption), page1));
  repeat_ = new QSpinBox(page1);
  // QSpinBox clamps whatever is set later, so a stored count of 0 shows as 1 and is saved back as
  // 1.
  repeat_->setRange(1, 100);
  repeat_->setValue(3);
  repeat_row->addWidget(repeat_);
  repeat_row->addStretch();
  // The port box spans the four rows on the left. The COM, speed, LPT and Ethernet boxes stack on
  // the right, and the repeat row runs across both columns below.
  grid->addWidget(port_box, 0, 0, 4, 1);
  grid->addWidget(com_box_, 0, 1);
  grid->addWidget(speed_box_, 1, 1);
  grid->addWidget(lpt_box_, 2, 1);
  grid->addWidget(eth_box_, 3, 1);
  grid->addLayout(repeat_row, 4, 0, 1, 2);
  pages_->addTab(page1, U(setuplang::Page1Caption));

  // The second page only carries the help file and temporary folder through.
  auto* page2 = new QWidget(pages_);
  auto* g2 = new QGridLayout(page2);
  help_ = new QLineEdit("LINK.HLP", page2);
  temp_ = new QLineEdit("Temp", page2);
  int row = 0;
  for (QLineEdit* e : {help_, temp_}) {
    e->setEnabled(false);
    auto* browse = new QPushButton(U(setuplang::BtnBrowseCaption), page2);
    browse->setEnabled(false);
    g2->addWidget(e, row, 0);
    g2->addWidget(browse, row++, 1);
  }
  // With the page disabled, its tab hidden and the tab bar hidden, only the first page can be
  // reached, yet help_ and temp_ still carry their values both ways.
  page2->setEnabled(false);
  pages_->addTab(page2, U(setuplang::Page2Caption));
  pages_->tabBar()->setTabVisible(1, false);
  pages_->tabBar()->hide();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(U(setuplang::BtnOkCaption), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(U(setuplang::BtnCancelCaption), QDialogButtonBox::RejectRole);
  ok->setObjectName("BtnOk");
  cancel->setObjectName("BtnCancel");
  ok->setDefault(true);
  // OK accepts and Cancel rejects; RunLinkSetup acts on exec's result.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);

  // Checking a button from code emits no idClicked, so the first enabling is done by calling
  // PortGroupClick directly.
  connect(port_, &QButtonGroup::idClicked, this, [this](int) { PortGroupClick(); });
  port_->button(0)->setChecked(true);
  PortGroupClick();
}

void T_InterfaceSetupDlg::PortGroupClick() {
  // Each widget is paired with the port type it belongs to and handed, with the checked port id,
  // to EnableForPort.
  EnableForPort(port_->checkedId(), {{com_box_, lsCom},
                                     {speed_box_, lsCom},
                                     {lpt_box_, lsLpt},
                                     {dos_, lsLpt},
                                     {eth_box_, lsEthernet},
                                     {ip_, lsEthernet}});
}

void T_InterfaceSetupDlg::SetParams(const TSetupValues& v) {
  // A Status above 3 selects USB. Ports outside 1 to 4 select the first button, so ComPort 5 shows
  // COM1.
  if (auto* b = port_->button(v.Status <= 3 ? v.Status : 2)) b->setChecked(true);
  if (auto* b = com_->button(v.ComPort >= 1 && v.ComPort <= 4 ? v.ComPort - 1 : 0)) b->setChecked(true);
  const int speed = LibBaudIndexOfCode(v.BaudCode);
  // An unknown baud code gives a negative index and selects AUTO.
  if (auto* b = speed_->button(speed < 0 ? 0 : speed)) b->setChecked(true);
  if (auto* b = lpt_->button(v.LptPort >= 1 && v.LptPort <= 4 ? v.LptPort - 1 : 0)) b->setChecked(true);
  dos_->setChecked(v.LptDosDriver);
  ip_->setText(U(v.IP));
  repeat_->setValue(v.RepeatCount);
  help_->setText(U(v.HelpFile));
  temp_->setText(U(v.TempDir));
  // setChecked emits no click signal, so enabling is redone for the loaded port.
  PortGroupClick();
}

TSetupValues T_InterfaceSetupDlg::GetParams() const {
  TSetupValues v;
  // checkedId is -1 when nothing is checked, and clamping to 0 turns that into the first button:
  // no COM choice is stored as ComPort 1.
  v.Status = static_cast<std::uint8_t>(std::max(port_->checkedId(), 0));
  v.ComPort = std::max(com_->checkedId(), 0) + 1;
  v.BaudCode = LibBaudCodeOfIndex(std::max(speed_->checkedId(), 0));
  v.LptPort = std::max(lpt_->checkedId(), 0) + 1;
  v.LptDosDriver = dos_->isChecked();
  v.IP = A(ip_->text());
  v.RepeatCount = repeat_->value();
  v.HelpFile = A(help_->text());
  v.TempDir = A(temp_->text());
  return v;
}

namespace {

// The library's own application, for a host without one: made only where the
// environment names a display, on the platforms that can start there with offscreen
// behind them, so that a display that cannot be reached never ends the host; none
// once it has started where no window can show.
std::unique_ptr<QApplication> StartOwnApplication() {
  const TDisplayEnvironment env = CurrentDisplayEnvironment();
  // Nothing is constructed when the environment names no display.
  if (!DisplayNamed(env)) return nullptr;
  // Qt keeps argc and argv for the life of the application; the option outweighs
  // QT_QPA_PLATFORM.
  static std::string platforms;
  // These are static because QApplication keeps pointers to argc and argv; argv[2] points into the
  // static platforms buffer.
  static char name[] = "libLink";
  static char option[] = "-platform";
  static char* argv[] = {name, option, nullptr, nullptr};
  static int argc;
  platforms = PlatformsToStart(env);
  // argv[1] and argc are reset on every call because QApplication can remove the options it
  // consumed from them.
  argv[1] = option;
  argv[2] = platforms.data();
  argc = 3;
  auto app = std::make_unique<QApplication>(argc, argv);
  // An application that started but cannot show windows is destroyed on return.
  if (!AppShowsWindows()) return nullptr;
  return app;
}

}  // namespace

// An application made here lives only while f runs and is destroyed when this returns.
bool WithWidgets(const std::function<void()>& f) {
  QCoreApplication* existing = QCoreApplication::instance();
  std::unique_ptr<QApplication> own;
  if (!existing) {
    own = StartOwnApplication();
    if (!own) return false;
  } else if (!qobject_cast<QApplication*>(existing) || !AppHasScreen()) {
    // A window with no screen to go on would end the host.
    return false;
  }
  f();
  return true;
}

std::int32_t RunLinkSetup(const std::string& path, std::int32_t left, std::int32_t top) {
  TIniFile ini(path);
  TSetupValues v = ReadSetupValues(ini);
  bool stored = false;
  // Without a display nobody can answer: the answer is cancel.
  WithWidgets([&] {
    T_InterfaceSetupDlg dlg;
    dlg.SetParams(v);
    // The dialog is moved only when both coordinates are non-negative.
    if (left >= 0 && top >= 0) dlg.move(left, top);
    if (dlg.exec() == QDialog::Accepted) {
      v = dlg.GetParams();
      stored = true;
    }
  });
  // Cancel, or no display to run the dialog on, writes nothing.
  if (!stored) return 0;
  return WriteSetupValues(ini, v) ? 1 : -67;
}

}  // namespace tarnel::linklib
