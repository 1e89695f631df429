/*
 * Keeps the parameter graph view as plain state: owned graphs in FGraphs, a parallel FLines of
 * texts shaped " N. Y=f(X)", a selected index and the button flags, with the window reached only
 * through TParamGraphHost. Adding, deleting and loading a template keep the graph, its line and
 * the host's panel at the same index. Drops edit only the line texts; Make and Print turn the Y
 * and X names back into codes through MakePair and load them through LoadAndDraw, which shows any
 * data failure in a dialog. A point clicked in one graph is selected in the others and in the
 * measurement list.
 */
#include "workspace/param_graph_model.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "diagnosis/param_codes.h"
#include "plantdb/agregat.h"
#include "plantdb/lang_texts.h"
#include "plantdb/ref_tables.h"
#include "plantdb/ui_host.h"
#include "plantdb/zamer.h"
#include "platform/files/file_io.h"
#include "platform/text/codepage.h"
#include "workspace/graph_template.h"

namespace tarnel {
namespace {

// Right-aligns n in two characters, so 7 gives " 7" and 12 gives "12"; three or more digits come
// out wider.
std::string Int2(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

// The four-character prefix, e.g. 3 gives " 3. ", which YName, XName and the renumbering in
// DelBtnClick cut at character 4; this holds only while the number stays below 100.
std::string LinePrefix(int number) { return Int2(number) + ". "; }

// Both the Y part and the X part are spaces, so IsBlankName treats them as unset and MakePair
// gives none for such a line.
const std::string kBlankLine = "    =f(    )";

// Converts the path's string from UTF-8 to Windows-1251 for the message dialogs.
std::string PathText(const std::filesystem::path& p) { return Utf8ToCp1251(p.string()); }

// A failure of a graph shown as an error with its own help context.
void ShowGraphFailure(const std::string& message, std::int32_t help) {
  LangMessageDlg(message, mtError, mbOK | mbHelp, help, 0);
}

}  // namespace

TParamGraphModel::~TParamGraphModel() = default;

// A null FMachine also gives false, since dynamic_cast of a null pointer yields null.
bool TParamGraphModel::IsAgregat() const { return dynamic_cast<const TAgregat*>(FMachine) != nullptr; }

// Zero for a machine that is not a TAgregat, for one without its TNss array, or when PointCount
// throws; otherwise the count is clamped to 0..kMaxPoints.
int TParamGraphModel::TypePointCount() const {
  const auto* a = dynamic_cast<const TAgregat*>(FMachine);
  const TNssArray* nss = a ? a->GetNss() : nullptr;
  if (!nss) return 0;
  try {
    return std::clamp(nss->PointCount(), 0, kMaxPoints);
  } catch (const std::exception&) {
    return 0;
  }
}

// The machine, mode and measurements are set before any graph is made, because AddGraph reads
// FMachine and hands each graph the address of FZamers.
void TParamGraphModel::Open(TMachine* machine, std::vector<TZamer*> zamers, int mode) {
  FMachine = machine;
  FMode = mode;
  FZamers = std::move(zamers);
  // Mode 1 on an agregat opens with the efficiency and head graphs; every other case opens one
  // blank graph.
  if (IsAgregat() && mode == 1)
    KPDBtnClick();
  else
    AddBtnClick();
  UpdateButtons();
}

void TParamGraphModel::SelectLine(int i) {
  // Any index outside the lines, including -1, clears the selection.
  FSelected = i >= 0 && i < static_cast<int>(FLines.size()) ? i : -1;
  UpdateButtons();
}

// The host's panel is created first so the new graph has a chart to draw on; the new graph then
// becomes the selected line.
void TParamGraphModel::AddGraph(TGraphCodes codes) {
  const std::string prefix = LinePrefix(static_cast<int>(FLines.size()) + 1);
  TGraphChart* chart = FHost.NewGraphPanel();
  std::unique_ptr<TMyGraphic> g;
  std::string line;
  if (IsAgregat()) {
    // On an agregat a first code of 1 makes an efficiency graph, and any nonzero second code
    // becomes 1, so only two titles are possible.
    if (codes.first == 1) {
      if (codes.second != 0) codes.second = 1;
      line = prefix + LangText(20, codes.second == 0 ? 64 : 65);
      g = std::make_unique<TMyKPDGraphic>(chart, codes, &FZamers, FMachine);
    } else {
      line = codes == kBlankGraph ? prefix + kBlankLine
                                  : prefix + ParamCodeToName(nullptr, codes.second) + "=f(" +
                                        ParamCodeToName(nullptr, codes.first) + ")";
      g = std::make_unique<TMyGraphic>(chart, codes, &FZamers, FMachine);
    }
  } else {
    line = codes == kBlankGraph ? prefix + kBlankLine
                                : prefix + ParamCodeToName(FMachine, codes.second) + "=f(" +
                                      ParamCodeToName(FMachine, codes.first) + ")";
    g = std::make_unique<TMyGraphic>(chart, codes, &FZamers, FMachine);
  }
  // The callback captures this; the graphs live in FGraphs and go with the model.
  g->SetPointClick([this](TMyGraphic& graph, TZamer* z) { GraphPointSelected(graph, z); });
  g->Redraw();  // the title of the empty chart
  FGraphs.push_back(std::move(g));
  FLines.push_back(line);
  FSelected = static_cast<int>(FLines.size()) - 1;
  FHost.ArrangePanels();
}

// Load and template deletion are always on; Add only below kMaxGraphs (10); Save and Make need a
// graph; Print and Del need a valid selection.
void TParamGraphModel::UpdateButtons() {
  const bool any = !FGraphs.empty();
  const bool selected = FSelected >= 0 && FSelected < GraphCount();
  FButtons.Load = true;
  FButtons.DelSh = true;
  FButtons.Add = GraphCount() < kMaxGraphs;
  FButtons.Save = any;
  FButtons.Make = any;
  FButtons.Print = any && selected;
  FButtons.Del = selected;
}

// The kMaxGraphs limit is kept only through the Add flag that UpdateButtons sets.
void TParamGraphModel::AddBtnClick() {
  AddGraph(kBlankGraph);
  UpdateButtons();
  FHost.ArrangePanels();
}

void TParamGraphModel::KPDBtnClick() {
  AddGraph(kEfficiencyGraph);
  AddGraph(kHeadGraph);
  UpdateButtons();
  FHost.ArrangePanels();
}

// i must be a valid index; graph and line go before the panel, as DeleteGraphPanel expects its
// graph already gone.
void TParamGraphModel::RemoveGraph(int i) {
  FGraphs.erase(FGraphs.begin() + i);
  FLines.erase(FLines.begin() + i);
  FHost.DeleteGraphPanel(i);
}

void TParamGraphModel::DelBtnClick() {
  if (FSelected < 0 || FSelected >= GraphCount()) {
    LangMessageDlg(LangText(1, 22), mtError, mbOK | mbHelp, 57, 0);
    return;
  }
  const int i = FSelected;
  RemoveGraph(i);
  for (int k = i; k < static_cast<int>(FLines.size()); ++k) {
    std::string& line = FLines[static_cast<std::size_t>(k)];
    line = LinePrefix(k + 1) + (line.size() > 4 ? line.substr(4) : std::string());
  }
  FSelected = -1;
  FHost.ArrangePanels();
  UpdateButtons();
}

// For " 2. P=f(Q)" the first '=' is at 5, giving "P"; an '=' at or before index 4 gives an empty
// name.
std::string TParamGraphModel::YName(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos || eq <= 4) return {};
  return line.substr(4, eq - 4);
}

// Takes what follows "=f(" and drops its last character, so "Q)" gives "Q".
std::string TParamGraphModel::XName(const std::string& line) {
  const std::size_t f = line.find("=f(");
  if (f == std::string::npos) return {};
  const std::string rest = line.substr(f + 3);
  return rest.empty() ? rest : rest.substr(0, rest.size() - 1);
}

// An empty name also counts as blank.
bool TParamGraphModel::IsBlankName(const std::string& name) { return name.find_first_not_of(' ') == std::string::npos; }

// Only a leaf may drop, on an existing line, at a mouse position within the width of that line's
// text, and never on an efficiency graph.
bool TParamGraphModel::CanDrop(int line, int mouse_x, const TTextWidth& width, const TParamTreeNode* node) const {
  if (!node || !node->Children.empty()) return false;
  if (line < 0 || line >= GraphCount()) return false;
  if (mouse_x > width(FLines[static_cast<std::size_t>(line)])) return false;
  return !Graph(line).IsEfficiency();
}

// Left of the width of the text before '=' the Y name is replaced and the prefix rewritten;
// elsewhere all after "=f(" becomes the name and ")". Only the text changes; the graph's data wait
// for Make or Print.
void TParamGraphModel::Drop(int line, int mouse_x, const TTextWidth& width, const std::string& short_name) {
  if (line < 0 || line >= GraphCount() || Graph(line).IsEfficiency()) return;
  std::string& text = FLines[static_cast<std::size_t>(line)];
  const std::size_t eq = text.find('=');
  const std::size_t f = text.find("=f(");
  if (eq == std::string::npos || f == std::string::npos) return;
  if (mouse_x < width(text.substr(0, eq)))
    text = LinePrefix(line + 1) + short_name + text.substr(eq);
  else
    text = text.substr(0, f + 3) + short_name + ")";
  FSelected = line;
  UpdateButtons();
}

// Efficiency graphs keep their codes and a blank name gives none. With by_machine false a
// non-agregat graph keeps the codes it was built with; with true its names are resolved through
// FMachine and FMode, and an unknown name (kParamNone) gives none.
std::optional<TGraphCodes> TParamGraphModel::MakePair(int i, bool by_machine) const {
  const TMyGraphic& g = Graph(i);
  if (g.IsEfficiency()) return g.Codes();
  const std::string& line = FLines[static_cast<std::size_t>(i)];
  const std::string y = YName(line), x = XName(line);
  if (IsBlankName(y) || IsBlankName(x)) return std::nullopt;
  // first is the X code and second the Y code, the order AddGraph uses when it writes Y=f(X).
  if (IsAgregat()) return TGraphCodes{ParamNameToCode(nullptr, -1, x), ParamNameToCode(nullptr, -1, y)};
  if (!by_machine) return g.Codes();
  const TGraphCodes codes{ParamNameToCode(FMachine, FMode, x), ParamNameToCode(FMachine, FMode, y)};
  if (codes.first == kParamNone || codes.second == kParamNone) return std::nullopt;
  return codes;
}

// With no pair the graph is marked as without data yet still loads its stored codes; each failure
// type is shown with its own help context.
bool TParamGraphModel::LoadAndDraw(int i, const std::optional<TGraphCodes>& pair) {
  TMyGraphic& g = Graph(i);
  g.SetNoData(!pair);
  bool ok = true;
  try {
    g.LoadData(pair.value_or(g.Codes()));
  } catch (const TGraphError& e) {
    ShowGraphFailure(e.what(), e.HelpContext());
    ok = false;
  } catch (const TMathError& e) {
    ShowGraphFailure(e.what(), e.HelpContext());
    ok = false;
  } catch (const std::exception& e) {
    ShowGraphFailure(e.what(), 0);
    ok = false;
  }
  // Redrawn after a failure as well, so the chart never keeps a half-loaded look without a
  // repaint.
  g.Redraw();
  return ok;
}

// Every graph is loaded; a blank one only sets a flag so that one information message follows the
// loop instead of one per graph.
void TParamGraphModel::MakeBtnClick() {
  bool blank = false;
  for (int i = 0; i < GraphCount(); ++i) {
    const std::optional<TGraphCodes> pair = MakePair(i, false);
    if (!pair) blank = true;
    LoadAndDraw(i, pair);
  }
  if (blank) LangMessageDlg(LangText(1, 28), mtInformation, mbOK | mbHelp, 54, 0);
}

// Only the selected graph is redrawn, with names resolved through the machine; here a blank or
// unknown pair is shown as an error.
void TParamGraphModel::PrintBtnClick() {
  if (FSelected < 0 || FSelected >= GraphCount()) return;
  const std::optional<TGraphCodes> pair = MakePair(FSelected, true);
  LoadAndDraw(FSelected, pair);
  if (!pair) LangMessageDlg(LangText(1, 28), mtError, mbOK | mbHelp, 54, 0);
}

// Numbered from 1 in FZamers order, the order that MeasurementClicked and GraphPointSelected index
// by.
std::vector<std::string> TParamGraphModel::MeasurementLines() const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < FZamers.size(); ++i)
    lines.push_back(std::to_string(i + 1) + ". " + LangText(20, 15) +
                    FormatDateValue(FZamers[i]->GetDateValue(), LangShortDateFormat));
  return lines;
}

void TParamGraphModel::MeasurementClicked(int index) {
  if (index < 0 || index >= static_cast<int>(FZamers.size())) return;
  for (const auto& g : FGraphs) g->SelectPoint(FZamers[static_cast<std::size_t>(index)]);
}

// The clicked graph is skipped, as it already marks the point; a null or unlisted measurement
// still goes to the other graphs but selects no list line.
void TParamGraphModel::GraphPointSelected(TMyGraphic& graph, TZamer* zamer) {
  for (const auto& g : FGraphs)
    if (g.get() != &graph) g->SelectPoint(zamer);
  const auto it = std::find(FZamers.begin(), FZamers.end(), zamer);
  if (zamer && it != FZamers.end()) FHost.SelectMeasurementLine(static_cast<int>(it - FZamers.begin()));
}

// Three groups of the same shape, each with a node per type point holding three leaves whose short
// names join the group text's first letter, the two-digit point and a suffix text; then
// temperatures, kFixedParams fixed parameters and Time. Short names are filled only for an
// agregat.
std::vector<TParamTreeNode> TParamGraphModel::ParamTree() const {
  const bool names = IsAgregat();
  const int points = TypePointCount();
  std::vector<TParamTreeNode> roots;
  for (const int root : {21, 66, 67}) {
    TParamTreeNode r{LangText(20, root), "", {}};
    const std::string letter = r.Text.substr(0, 1);
    for (int p = 1; p <= points; ++p) {
      TParamTreeNode point{LangText(20, 24) + std::to_string(p), "", {}};
      for (int d = 1; d <= 3; ++d) {
        const std::string name = letter + Int2(p) + LangText(20, 60 + d);
        point.Children.push_back({LangText(20, 24 + d) + "(" + name + ")", names ? name : "", {}});
      }
      r.Children.push_back(std::move(point));
    }
    roots.push_back(std::move(r));
  }
  TParamTreeNode temps{LangText(20, 22), "", {}};
  for (int p = 1; p <= points; ++p) {
    // Point 3 gives " t 3".
    const std::string name = " t" + Int2(p);
    temps.Children.push_back({LangText(20, 23) + std::to_string(p) + "(" + name + ")", names ? name : "", {}});
  }
  roots.push_back(std::move(temps));
  TParamTreeNode fixed{LangText(20, 28), "", {}};
  for (int k = 1; k <= kFixedParams; ++k) {
    const std::string& name = LangText(20, 49 + k);
    fixed.Children.push_back({LangText(20, 28 + k) + "(" + name + ")", names ? name : "", {}});
  }
  roots.push_back(std::move(fixed));
  roots.push_back({LangText(20, 68) + " (Time)", names ? "Time" : "", {}});
  return roots;
}

// Removes from the back so that each RemoveGraph index matches the host's last panel.
void TParamGraphModel::RemoveAllGraphs() {
  while (!FGraphs.empty()) RemoveGraph(GraphCount() - 1);
  FSelected = -1;
}

// An unread file becomes a refused result carrying its own failure text.
void TParamGraphModel::LoadTemplate(const std::filesystem::path& file) {
  const std::optional<std::string> bytes = ReadWholeFile(file);
  const TTemplateContents t = bytes ? ParseGraphTemplate(*bytes, IsAgregat(), TypePointCount())
                                    : TTemplateContents{{}, false, TTemplateFailure{LangText(1, 27), 52}, true};
  // A refused file leaves the current graphs as they are.
  if (t.Refused) {
    ShowGraphFailure(t.Failure->Message, t.Failure->HelpContext);
    return;
  }
  RemoveAllGraphs();
  for (const TGraphCodes& r : t.Graphs) AddGraph(r);
  // Once per load, however many were skipped.
  if (t.Skipped) LangMessageDlg(LangText(1, 41), mtWarning, mbOK | mbHelp, 53, 0);
  // A failure that did not refuse the file is shown after the graphs it allowed are in place.
  if (t.Failure) ShowGraphFailure(t.Failure->Message, t.Failure->HelpContext);
  FHost.ArrangePanels();
  UpdateButtons();
  // Loads and draws every graph just loaded.
  MakeBtnClick();
}

void TParamGraphModel::LoadBtnClick() {
  const std::optional<std::filesystem::path> file = FHost.OpenTemplateDialog(LangText(20, 17));
  if (file) LoadTemplate(*file);
}

// Efficiency graphs save their codes and other agregat graphs their resolved names; other graphs
// give no pair and are skipped. Each kept graph is loaded and redrawn first, so a throw returns
// false before anything is written.
bool TParamGraphModel::SaveTemplate(const std::filesystem::path& file) {
  std::vector<TGraphCodes> records;
  for (int i = 0; i < GraphCount(); ++i) {
    TMyGraphic& g = Graph(i);
    std::optional<TGraphCodes> pair;
    if (g.IsEfficiency())
      pair = g.Codes();
    else if (IsAgregat())
      pair = MakePair(i, false);
    if (!pair) continue;
    try {
      g.SetNoData(false);
      g.LoadData(*pair);
      g.Redraw();
    } catch (const std::exception&) {
      g.Redraw();
      LangMessageDlg(LangText(1, 30), mtError, mbOK | mbHelp, 61, 0);
      return false;
    }
    records.push_back(*pair);
  }
  if (!ReplaceFile(file, GraphTemplateBytes(IsAgregat(), records))) {
    LangMessageDlg(LangText(1, 30), mtError, mbOK | mbHelp, 61, 0);
    return false;
  }
  LangMessageDlg(LangText(1, 29), mtInformation, mbOK, 0, 0);
  return true;
}

void TParamGraphModel::SaveBtnClick() {
  const std::optional<std::filesystem::path> file = FHost.SaveTemplateDialog(LangText(20, 16));
  if (!file) return;
  std::error_code ec;
  // Overwriting an existing file needs a Yes; a failing existence check counts as no file.
  if (std::filesystem::exists(*file, ec) &&
      LangMessageDlg(LangText(1, 17) + PathText(*file) + "?", mtConfirmation, mbYes | mbNo | mbHelp, 59, 0) != mrYes)
    return;
  for (int i = 0; i < GraphCount(); ++i) {
    if (Graph(i).IsEfficiency()) continue;
    const std::string& line = FLines[static_cast<std::size_t>(i)];
    // One blank line is enough to warn; after Ignore the rest are not checked, and SaveTemplate
    // skips the blank graphs.
    if (IsBlankName(YName(line)) || IsBlankName(XName(line))) {
      if (LangMessageDlg(LangText(1, 39), mtWarning, mbCancel | mbIgnore | mbHelp, 58, 0) != mrIgnore) return;
      break;
    }
  }
  SaveTemplate(*file);
}

void TParamGraphModel::DelShBtnClick() {
  const std::optional<std::filesystem::path> file = FHost.OpenTemplateDialog(LangText(20, 18));
  if (!file) return;
  const std::string name = PathText(*file);
  if (LangMessageDlg(LangText(1, 18) + name + "?", mtConfirmation, mbYes | mbNo | mbHelp, 60, 0) != mrYes) return;
  std::error_code ec;
  // Fails both when nothing was removed and when an error code is set.
  if (!std::filesystem::remove(*file, ec) || ec) {
    const std::string& t = LangText(1, 19);
    // A failure text already ending in '!' is shown alone; otherwise the file name and '!' are
    // appended.
    const bool ends = !t.empty() && t.back() == '!';
    LangMessageDlg(ends ? t : t + name + "!", mtError, mbOK | mbHelp, 61, 0);
    return;
  }
  LangMessageDlg(LangText(1, 20) + name + LangText(1, 21), mtInformation, mbOK, 0, 0);
}

std::vector<TPanelPlace> ArrangeGraphPanels(int count, int w, int h, int box_width) {
  // With w = 200 and a box 650 wide, 650 / 201 gives 3 per row; the max guards against a zero
  // divisor and a box narrower than one panel.
  const int per_row = std::max(box_width / std::max(w + 1, 1), 1);
  std::vector<TPanelPlace> places;
  // Panels step by w + 1 and start at -1, so panel 3 with these sizes lies at (-1, h).
  for (int i = 0; i < count; ++i) places.push_back({(i % per_row) * (w + 1) - 1, (i / per_row) * (h + 1) - 1});
  return places;
}

bool PanelSideMayChange(int size, int delta, int box_size) {
  // A side of 100 may shrink once more, to 95, and then only grow; a side of the box's size may
  // then only shrink.
  return (size >= 100 || delta >= 0) && (size < box_size || delta <= 0);
}

}  // namespace tarnel
