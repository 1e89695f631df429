#pragma once
// The machine windows: the passport dialog TAPForm with its code-carrying combo box
// TStrComboBox, the add-machine dialog TSelShForm over the tree of machine types, and
// the roads that open them for the machine dialogs.
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/agregat.h"
#include "plantdb/machine_dialogs.h"
#include "workspace/machine_passport.h"
#include "workspace/windows/window_placement.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

class TQtTreeView;
class TZavod;
class TZeh;

// A drop-down list whose items carry a code (Windows-code-page bytes).
class TStrComboBox : public QComboBox {
 public:
  explicit TStrComboBox(QWidget* parent = nullptr);
  int AddItem(const std::string& text, const std::string& code);
  // Empty when nothing is selected.
  std::string GetSelectedCode() const;
  // Empty for a negative index.
  std::string GetCode(int index) const;
  // The first item of exactly that code, or no selection.
  void SelectByCode(const std::string& code);
};

class TAPForm : public QDialog {
 public:
  explicit TAPForm(QWidget* parent = nullptr);
  ~TAPForm() override;

  // The opener's part: the passport, the plant of the technical-index check, the mode.
  void SetData(const TPassportData& data, TZavod* zavod, bool add_mode);
  const TPassportData& Data() const { return data_; }
  // The controls as values.
  TPassportControls ReadControls() const;

  QLineEdit* NameEdit() const { return edit1_; }
  QLineEdit* TechIndexEdit() const { return edit2_; }
  QSpinBox* PowerEdit() const { return edit3_; }
  QSpinBox* EngineSpeedEdit() const { return edit4_; }
  QSpinBox* MechSpeedEdit() const { return edit5_; }
  QComboBox* FoundationCombo() const { return combo1_; }
  QComboBox* ShaftCombo() const { return combo36_; }
  QComboBox* NormCombo(int row) const { return rows_[static_cast<std::size_t>(row)].Norm; }
  TStrComboBox* ElementCombo(int e) const { return elements_[static_cast<std::size_t>(e)].Combo; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetCaptions();
  void FormShow();
  void UpdateOk();
  void PowerOrFoundationChange();
  void OkBtnClick();
  void PlaceTable();

  struct TRowWidgets {
    QLabel* Number = nullptr;
    QComboBox* Kind = nullptr;
    QComboBox* Norm = nullptr;
    int Point = 0;
  };
  struct TElementWidgets {
    TStrComboBox* Combo = nullptr;
    QLineEdit* Mark = nullptr;
  };
  QLabel* labels_[8] = {};
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QSpinBox* edit12_;
  QSpinBox* edit3_;
  QSpinBox* edit4_;
  QSpinBox* edit5_;
  QComboBox* combo1_;
  QComboBox* combo36_;
  QLabel* label26_;
  QScrollArea* scroll_;
  QWidget* table_;
  QLabel* titles_[5] = {};
  std::array<TRowWidgets, kMaxPoints> rows_;
  std::array<TElementWidgets, kMaxElements> elements_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::string shown_tech_index_;
  TPassportData data_;
  TZavod* zavod_ = nullptr;
  bool add_mode_ = false;
  bool showing_ = false;
  std::string norm_params_;
  TPlacementFit placement_;
};

class TSelShForm : public QDialog {
 public:
  explicit TSelShForm(QWidget* parent = nullptr);
  ~TSelShForm() override;

  // The opener's part: the plant and workshop, and whether the values of the last
  // passport prefill the new one.
  void SetTarget(TZavod* zavod, TZeh* zeh, bool use_previous);
  // The type tree (TGlobalBase::FillTypeTree).
  TQtTreeView* TypeView() const { return view_.get(); }
  QTreeWidget* Tree() const { return tree_; }
  const TPassportData& Data() const { return data_; }
  void ShowTypePreview(QTreeWidgetItem* item);

  QPlainTextEdit* Memo() const { return memo_; }
  QTableWidget* Grid() const { return grid_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Preview(QTreeWidgetItem* item, bool hover);
  void OKBtnClick();

  QSplitter* splitter_;
  QTreeWidget* tree_;
  std::unique_ptr<TQtTreeView> view_;
  QTabWidget* pages_;
  QPlainTextEdit* memo_;
  QLineEdit* edit1_;
  QTableWidget* grid_;
  QPushButton* ok_;
  QTreeWidgetItem* previewed_ = nullptr;
  TPassportData data_;
  TZavod* zavod_ = nullptr;
  TZeh* zeh_ = nullptr;
  bool use_previous_ = false;
  TPlacementFit placement_;
};

// The add-machine dialog (then the passport dialog) and the passport dialog on their
// own, over parent; false when cancelled.
bool RunAddMachineDialog(QWidget* parent, TZeh& zeh, TPassportData& data);
bool RunPassportDialog(QWidget* parent, TPassportData& data, TZavod* zavod, bool new_machine);

}  // namespace tarnel
