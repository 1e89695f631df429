#pragma once
// The root node's and the frame's own dialogs: clearing the bases (TClearingForm and
// the pass it starts), the language choice for the next start (TLangForm) and the about
// dialogs (TAbout, with the authors' TAb1 behind Ctrl+Alt+F12 on its close button).
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "workspace/clearing_bases.h"
#include "workspace/language_choice.h"
#include "workspace/windows/machine_windows.h"
#include "workspace/windows/window_placement.h"
#include "workspace/windows/zamer_windows.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QUrl;

namespace tarnel {

class TZavod;

class TClearingForm : public QDialog {
 public:
  explicit TClearingForm(QWidget* parent = nullptr);
  ~TClearingForm() override;

  // The plants checked in the list, in its order (all of them with "all plants").
  std::vector<TZavod*> CheckedPlants() const;
  // The options; the dates as the edits hold them (CheckInput passed).
  TClearingOptions Options() const;
  void CheckInput();
  void accept() override;

  QCheckBox* ZamersByDateBox() const { return box3_; }
  QCheckBox* RemontsBox() const { return box2_; }
  QLineEdit* ZamerDateEdit() const { return date2_; }
  QLineEdit* RemontDateEdit() const { return date1_; }
  QSpinBox* CountEdit() const { return spin_; }
  QRadioButton* AllPlantsButton() const { return all_; }
  QRadioButton* ChosenPlantsButton() const { return chosen_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  TClearingInput Input() const;
  QCheckBox* box2_;
  QCheckBox* box3_;
  QCheckBox* box4_;
  QLineEdit* date1_;
  QLineEdit* date2_;
  QSpinBox* spin_;
  QRadioButton* all_;
  QRadioButton* chosen_;
  QListWidget* list_;
  QPushButton* ok_;
  std::vector<TZavod*> plants_;  // list order
  TPlacementFit placement_;
};

// ClearingBasesClick's work after the root check: the dialog, the question, the pass.
void RunClearingBases(QWidget* parent);

class TLangForm : public QDialog {
 public:
  // The libraries of the directory are listed.
  TLangForm(const std::filesystem::path& dir, const std::filesystem::path& ini_path, QWidget* parent = nullptr);
  QListWidget* List() const { return list_; }
  QPushButton* OkButton() const { return ok_; }
  const std::vector<TLanguageEntry>& Languages() const { return languages_; }
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void UpdateOk();
  QListWidget* list_;
  QPushButton* ok_;
  std::vector<TLanguageEntry> languages_;
  std::filesystem::path ini_path_;
};

void ShowLanguageDialog(QWidget* parent);

// A label that underlines itself under the mouse and opens its address when clicked.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(QString url, QWidget* parent);

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString url_;
};

// Opens the about dialog's link: through LinkOpener(), else the desktop.
void OpenLink(const QString& url);

class TAbout : public QDialog {
 public:
  explicit TAbout(const std::string& firm_info, QWidget* parent = nullptr);
  QPushButton* CloseButton() const { return close_; }
  std::vector<TLinkLabel*> Links() const { return links_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPushButton* close_;
  std::vector<TLinkLabel*> links_;
};

class TAb1 : public QDialog {
 public:
  explicit TAb1(QWidget* parent = nullptr);
};

void ShowAboutBox(QWidget* parent);

}  // namespace tarnel
