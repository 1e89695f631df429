#pragma once
// The parameter graph view: the graph panels in a scroll box, below them the graph
// lines, the measurements and the parameter tree, on the right the drawing,
// composition and template buttons. Its rules are TParamGraphModel's; each graph
// draws on a chart of the chart layer on a panel of its own.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "workspace/param_graph_model.h"
#include "workspace/windows/window_placement.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

class TAgregat;
class TZamer;
class TGraphPanel;

class TBFTPGForm : public QDialog, public TParamGraphHost {
 public:
  TBFTPGForm(TMachine* machine, std::vector<TZamer*> zamers, int mode, QWidget* parent = nullptr);
  ~TBFTPGForm() override;

  TParamGraphModel& Model() { return model_; }

  // The template file dialogs; tests answer them here.
  std::function<std::optional<std::filesystem::path>(bool save, const std::string& title)> FileDialog;
  // The filter of both template dialogs: templates, then all files.
  static QString TemplateFilter();

  // TParamGraphHost
  TGraphChart* NewGraphPanel() override;
  void DeleteGraphPanel(int index) override;
  void ArrangePanels() override;
  void SelectMeasurementLine(int index) override;
  std::optional<std::filesystem::path> OpenTemplateDialog(const std::string& title) override;
  std::optional<std::filesystem::path> SaveTemplateDialog(const std::string& title) override;

  // Widgets, for tests and the screenshot tool.
  QListWidget* GraphList() const { return graph_list_; }
  QListWidget* ZamerList() const { return zamer_list_; }
  QTreeWidget* ParamTreeView() const { return tree_; }
  QScrollArea* ScrollBox() const { return scroll_; }
  QWidget* Panel(int i) const;
  QPushButton* Button(const char* name) const;
  // A click on the title of graph i's chart: enlarges it or gives the panels back.
  void ChartTitleClicked(int i);
  bool Zoomed() const { return zoomed_; }
  // The drop of the tree's selected item onto graph line at x (pixels in the
  // list's viewport); false when it is refused.
  bool DropOnLine(int line, int x);

  // Panel resizing by dragging (the panel's own mouse handlers).
  void PanelPressed(TGraphPanel* panel, const QPoint& global);
  void PanelMoved(TGraphPanel* panel, const QPoint& global, bool left_held);
  void PanelReleased(TGraphPanel* panel);

 protected:
  void done(int r) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Build();
  void SetCaptions();
  void FillTree();
  void Run(void (TParamGraphModel::*handler)());
  void Sync();
  int PanelIndex(const TGraphPanel* p) const;
  int TextStart(int line) const;
  const TParamTreeNode* SelectedTreeNode() const;
  void StoreChartSize(int w, int h);
  QSize StoredChartSize() const;
  void ReadPlacement();
  void SavePlacement();

  TParamGraphModel model_;
  std::vector<TParamTreeNode> tree_nodes_;
  std::vector<TGraphPanel*> panels_;
  QScrollArea* scroll_ = nullptr;
  QWidget* box_ = nullptr;
  QListWidget* graph_list_ = nullptr;
  QListWidget* zamer_list_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel *label1_ = nullptr, *label2_ = nullptr, *label3_ = nullptr;
  QGroupBox *graphics_group_ = nullptr, *formir_group_ = nullptr, *shablon_group_ = nullptr;
  QPushButton *make_ = nullptr, *print_ = nullptr, *add_ = nullptr, *kpd_ = nullptr, *del_ = nullptr;
  QPushButton *load_ = nullptr, *save_ = nullptr, *del_sh_ = nullptr, *close_ = nullptr;
  bool zoomed_ = false;
  TPlacementFit placement_;
  bool syncing_ = false;
  TGraphPanel* drag_panel_ = nullptr;
  QPoint drag_from_;
};

// The view on the machine unit's measurements, modally.
void ShowParamGraphs(TAgregat& machine, std::vector<TZamer*> zamers, int mode, QWidget* parent);

}  // namespace tarnel
