#pragma once
// The parameter graph view without its widgets: the graph lines and their graphs,
// add and delete with renumbering, parameters dropped onto the Y or X part of a
// line, drawing all or the selected graph, the measurement marked in every graph,
// the parameter tree, and the templates. The window mirrors this into its widgets
// and gives each graph a panel with a chart.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/param_graph.h"

namespace tarnel {

class TMachine;
class TZamer;

constexpr int kMaxGraphs = 10;

// What the view needs of its window.
class TParamGraphHost {
 public:
  virtual ~TParamGraphHost() = default;
  // A new graph panel after the others; the chart that its graph draws on.
  virtual TGraphChart* NewGraphPanel() = 0;
  // Graph panel i goes; its graph is already gone.
  virtual void DeleteGraphPanel(int index) = 0;
  virtual void ArrangePanels() = 0;
  // The measurement list selects line i.
  virtual void SelectMeasurementLine(int index) = 0;
  // File dialogs starting in the program directory; none when cancelled.
  virtual std::optional<std::filesystem::path> OpenTemplateDialog(const std::string& title) = 0;
  virtual std::optional<std::filesystem::path> SaveTemplateDialog(const std::string& title) = 0;
};

// A node of the parameter tree; a leaf carries the short name that a drop sets.
struct TParamTreeNode {
  std::string Text;
  std::string ShortName;
  std::vector<TParamTreeNode> Children;
};

struct TParamGraphButtons {
  bool Load = false, DelSh = false, Add = false, Save = false, Make = false, Print = false, Del = false;
};

// Text widths in the graph list's font (Windows-1251 texts).
using TTextWidth = std::function<int(const std::string&)>;

class TParamGraphModel {
 public:
  explicit TParamGraphModel(TParamGraphHost& host) : FHost(host) {}
  ~TParamGraphModel();

  // The opening: a machine unit in mode 1 starts with the two efficiency graphs,
  // otherwise one empty graph.
  void Open(TMachine* machine, std::vector<TZamer*> zamers, int mode);

  // Graph list.
  const std::vector<std::string>& Lines() const { return FLines; }
  int GraphCount() const { return static_cast<int>(FGraphs.size()); }
  TMyGraphic& Graph(int i) const { return *FGraphs[static_cast<std::size_t>(i)]; }
  int SelectedLine() const { return FSelected; }
  void SelectLine(int i);
  const TParamGraphButtons& Buttons() const { return FButtons; }

  void AddGraph(TGraphCodes codes);
  void UpdateButtons();
  void AddBtnClick();
  void KPDBtnClick();
  void DelBtnClick();
  void MakeBtnClick();
  void PrintBtnClick();

  // Y and X names of a line: from the fifth character to before the first "=", and
  // after "=f(" without the closing character.
  static std::string YName(const std::string& line);
  static std::string XName(const std::string& line);
  static bool IsBlankName(const std::string& name);

  // Dropping a tree leaf onto graph line i at mouse_x (pixels from the text's start).
  bool CanDrop(int line, int mouse_x, const TTextWidth& width, const TParamTreeNode* node) const;
  void Drop(int line, int mouse_x, const TTextWidth& width, const std::string& short_name);

  // Measurement list: its lines, and a line clicked.
  std::vector<std::string> MeasurementLines() const;
  const std::vector<TZamer*>& Zamers() const { return FZamers; }
  void MeasurementClicked(int index);

  std::vector<TParamTreeNode> ParamTree() const;

  // Templates.
  void LoadBtnClick();
  void SaveBtnClick();
  void DelShBtnClick();
  // Works out every record, brings the graphs up to date, then writes the file in
  // one piece; false after the message when a graph or the writing fails.
  bool SaveTemplate(const std::filesystem::path& file);
  // Replaces the graphs by the file's and draws them; a refused file changes nothing.
  void LoadTemplate(const std::filesystem::path& file);

  bool IsAgregat() const;
  int TypePointCount() const;

 private:
  void RemoveGraph(int i);
  void RemoveAllGraphs();
  // The pair a make draws, or none for a blank graph.
  std::optional<TGraphCodes> MakePair(int i, bool by_machine) const;
  // Loads and draws graph i with the pair (none: blank); false after showing a
  // failure of the data.
  bool LoadAndDraw(int i, const std::optional<TGraphCodes>& pair);
  void GraphPointSelected(TMyGraphic& graph, TZamer* zamer);

  TParamGraphHost& FHost;
  TMachine* FMachine = nullptr;
  int FMode = 0;
  std::vector<TZamer*> FZamers;
  std::vector<std::unique_ptr<TMyGraphic>> FGraphs;
  std::vector<std::string> FLines;
  int FSelected = -1;
  TParamGraphButtons FButtons;
};

// Places of the graph panels (all of the first one's size w x h) in a scroll box
// of the width: as many per row as fit, at least one.
struct TPanelPlace {
  int Left = 0, Top = 0;
};
std::vector<TPanelPlace> ArrangeGraphPanels(int count, int w, int h, int box_width);
// A panel dragged by delta grows or shrinks that side only while it is at least 100
// pixels and smaller than the scroll box's side.
bool PanelSideMayChange(int size, int delta, int box_size);

}  // namespace tarnel
