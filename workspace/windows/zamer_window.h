#pragma once
// The measurement view: the machine's measurements in a check list on the left, the
// shown one's value grid (main, foundation and excess sections), its comment and its
// two pages of process parameters on the right, the buttons below. Its state and
// rules are TZamerViewModel's; the window mirrors them into its widgets.
#include <QDialog>
#include <array>
#include <set>

#include "workspace/windows/window_placement.h"
#include "workspace/zamer_view_model.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QWidget;

namespace tarnel {

class TZamerForm : public QDialog {
 public:
  explicit TZamerForm(TZamerViewModel::THooks hooks, QWidget* parent = nullptr);
  ~TZamerForm() override;

  // The showing on a measurement (FormShow); exec() then runs the view.
  void Prepare(TZamer& zamer, bool edit_mode, bool add_mode);

  TZamerViewModel& Model() { return model_; }
  QLineEdit* ValueEdit(int entry) const { return values_[static_cast<std::size_t>(entry)]; }
  QLineEdit* CommentEdit() const { return comment_; }
  QComboBox* FlowUnit() const { return flow_unit_; }
  QListWidget* List() const { return list_; }
  QPushButton* Button(TViewButton b) const { return buttons_[b]; }
  QPushButton* CloseButton() const { return close_; }
  QMenu* Popup() const { return popup_; }
  // The popup as it would show: items enabled by their buttons.
  void PopupAboutToShow();

  void done(int r) override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* BuildGrid();
  QWidget* BuildParams();
  QWidget* BuildButtons();
  void SetCaptions();
  void ArrangeButtons();
  // The model's state into the widgets.
  void Sync();
  void Run(void (TZamerViewModel::*handler)());
  void ApplyFocus();
  void ListRowChanged(int row);
  void ListContextMenu(const QPoint& pos);
  bool GridKey(int entry, int key);
  bool ParamKey(int field, int key);
  void ReadPlacement();
  void SavePlacement();
  QLayout* BuildComment(QWidget* parent);

  TZamerViewModel model_;
  QSplitter* left_split_ = nullptr;
  QSplitter* top_split_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* values_pane_ = nullptr;  // the grid with the comment under it
  QScrollArea* grid_box_ = nullptr;
  std::array<QLineEdit*, kValueFields> values_{};
  std::array<QLabel*, 14> point_labels_{};
  std::array<QLabel*, 9> column_titles_{};
  std::array<QLabel*, 3> section_titles_{};
  QLabel* comment_label_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QTabWidget* pages_ = nullptr;
  std::array<QLineEdit*, pfCount> params_{};
  std::array<QLabel*, 14> temp_labels_{};
  std::array<QLabel*, 8> process_labels_{};
  std::array<QLabel*, 3> temp_titles_{};
  QLabel* bearing_title_ = nullptr;
  std::array<QLabel*, 7> unit_labels_{};
  QComboBox* flow_unit_ = nullptr;
  std::array<QGroupBox*, 4> groups_{};
  std::array<QPushButton*, vbCount> buttons_{};
  QPushButton* close_ = nullptr;
  QGridLayout* buttons_grid_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* select_item_ = nullptr;
  std::vector<std::pair<QAction*, TViewButton>> popup_items_;
  std::set<QLineEdit*> marked_;
  bool syncing_ = false;
  TPlacementFit placement_;
};

}  // namespace tarnel
