#pragma once
// The library's settings dialog: port type, serial port and rate, parallel port,
// IP address and repeat count on one page; help file and temporary folder on a
// second page that cannot be reached and only carries its values through.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "linklib/lib_params.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace tarnel::linklib {

// Runs f on the host's Qt application or on one of our own; false without f run
// when the host has none and no window can show, or when the host's has no widgets
// or no screen. On a host's own application that draws nowhere the window is shown:
// the host answers it.
bool WithWidgets(const std::function<void()>& f);

// LinkSetup on the settings file: 1 stored, 0 cancelled (and without a display),
// -67 not written.
std::int32_t RunLinkSetup(const std::string& path, std::int32_t left, std::int32_t top);

// The dialog's texts, from section "InterfaceSetup" of "link.lng".
void LoadSetupTexts(const std::string& file = "./link.lng");

class T_InterfaceSetupDlg final : public QDialog {
 public:
  explicit T_InterfaceSetupDlg(QWidget* parent = nullptr);
  void SetParams(const TSetupValues& v);
  TSetupValues GetParams() const;
  void PortGroupClick();

  QButtonGroup* PortGroup() const { return port_; }
  QButtonGroup* SpeedGroup() const { return speed_; }
  QButtonGroup* ComGroup() const { return com_; }
  QLineEdit* EditIP() const { return ip_; }

 private:
  void FormCreate();
  QTabWidget* pages_ = nullptr;
  QButtonGroup* port_ = nullptr;
  QButtonGroup* com_ = nullptr;
  QButtonGroup* speed_ = nullptr;
  QButtonGroup* lpt_ = nullptr;
  QGroupBox* com_box_ = nullptr;
  QGroupBox* speed_box_ = nullptr;
  QGroupBox* lpt_box_ = nullptr;
  QGroupBox* eth_box_ = nullptr;
  QCheckBox* dos_ = nullptr;
  QLineEdit* ip_ = nullptr;
  QSpinBox* repeat_ = nullptr;
  QLineEdit* help_ = nullptr;
  QLineEdit* temp_ = nullptr;
};

}  // namespace tarnel::linklib
