#pragma once
// The small windows of the instrument link: the link settings dialog, the
// measurement-selection dialog and the link's plain message box.
#include <QDialog>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "import/link/link_params.h"
#include "import/link/link_ui.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tarnel {

// A Qt text of a Windows-1251 one and back.
QString LinkQ(const std::string& text_1251);
std::string LinkFromQ(const QString& text);

// Radio buttons in a group box, one of them chosen (ItemIndex as the VCL's).
class TRadioGroup {
 public:
  TRadioGroup(const QString& title, const QStringList& items, QWidget* parent, int columns = 1);
  QGroupBox* Box() const { return box_; }
  int ItemIndex() const;
  void SetItemIndex(int i);
  QButtonGroup* Buttons() const { return group_; }
  void SetItemText(int i, const QString& text);

 private:
  QGroupBox* box_;
  QButtonGroup* group_;
};

class TInterfaceSetupDlg : public QDialog {
 public:
  explicit TInterfaceSetupDlg(QWidget* parent = nullptr);
  ~TInterfaceSetupDlg() override;
  void SetParams(const TLinkParams& p);
  void GetParams(TLinkParams& p) const;
  void PortGroupClick();
  void btnDefClick();

  TRadioGroup *PortGroup, *ComGroup, *SpeedGroup, *LpTGroup;
  QGroupBox *GroupBoxCom, *GroupBoxLpt, *GroupBoxEth, *grpDirectory;
  QCheckBox* LptUseDosDriver;
  QSpinBox *RepeatEdit, *edtPort;
  QLineEdit *EditIP, *edtDirectory;
  QPushButton *btnDef, *btnBrowse, *BtnOk, *BtnCancel;
};

// Each settings dialog enables the boxes of the chosen port type only.
void EnableForPort(int port_type, std::initializer_list<std::pair<QWidget*, int>> boxes);

// 1 when confirmed and stored, 0 otherwise. The path buffer (256 characters) gets
// the program's LINK.INI when empty. left, top: the corner, when both are 0 or more.
std::int32_t RunLinkSettings(char* settings_path, std::int32_t left, std::int32_t top);

class TSelectNodeDlg : public QDialog {
 public:
  TSelectNodeDlg(const std::string& ini_path, std::int32_t max_count, QWidget* parent = nullptr);
  ~TSelectNodeDlg() override;
  TRadioGroup* SelectGroup;
  QSpinBox* CountEdit;
  QPushButton *BtnOk, *BtnCancel;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  std::string ini_;
};

// 1 with the count (1 for the first item, the spin box's for the second), 0 when
// cancelled, -66 without the settings file.
std::int32_t SelectReadCount(const std::string& ini_path, std::int32_t& count, QWidget* parent = nullptr);
// The dialog's answer when nobody can see it: Ok on what it would show.
std::int32_t DefaultReadCount(const std::string& ini_path, std::int32_t& count);

// The link's message box in Qt message boxes.
class TQtLinkUi : public TLinkUi {
 public:
  std::int32_t MessageBox(const std::string& text, std::uint8_t type, std::uint16_t buttons) override;
  void ProcessMessages() override;
};

}  // namespace tarnel
