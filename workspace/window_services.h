#pragma once
// Windows of other parts of the program that the tree window and the main window
// open (WorkspaceWindows()); a command whose window is not installed is offered
// disabled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plantdb/date_key.h"

namespace tarnel {

class TAgregat;
class TZeh;
class TZamer;
class TRemont;
struct TFundDiagResult;

struct TNewRemontAnswer {
  std::vector<std::string> Lines;
  std::string Service;   // as typed; the caller trims and pads it
  std::string DateText;  // display form
};

// Windows of other parts of the program that the tree window, the measurement view,
// the old-data window and the main window open.
struct TWorkspaceWindows {
  std::function<void()> ShowAboutBox;
  std::function<void()> ClearingBases;
  std::function<void()> LanguageDialog;
  std::function<void()> OldDataImport;
  // The add-repair dialog for the machine; true with OK.
  std::function<bool(TAgregat&, TNewRemontAnswer&)> NewRemontDialog;
  // The repair dialog, in view or edit mode.
  std::function<void(TRemont&, bool edit)> ShowRepair;
  // The defect-diagnosis window on the measurement, modally.
  std::function<void(TZamer&)> DefectDiagnosis;
  // The foundation-diagnosis window on the measurement and its result, which the
  // window owns; shown modally.
  std::function<void(TZamer&, std::unique_ptr<TFundDiagResult>)> FoundationWindow;
  // The parameter graph view on the machine unit's measurements, modally; mode 1
  // starts with the efficiency graphs.
  std::function<void(TAgregat&, std::vector<TZamer*>, int mode)> ParamGraphs;
  // The trend view of the machine unit, modally, after its checks and fit.
  std::function<void(TAgregat&)> TrendView;
  // The percent of switched-on time for a measurement of the interval (display
  // dates); true with OK. Without it the question counts as cancelled.
  std::function<bool(const std::string& from, const std::string& to, int& percent)> PercentDialog;
  // The machine units cut in the old-data window, which the tree window's paste
  // moves and takes out of the list; none while that window does not exist.
  std::function<std::vector<std::unique_ptr<TAgregat>>*()> CutList;
};

// The installed windows; none by default.
inline TWorkspaceWindows& WorkspaceWindows() {
  static TWorkspaceWindows windows;
  return windows;
}

// Moves the cut machine units, in order, into the workshop; a unit that cannot be
// placed stays in the list, and one message tells that some stayed.
void PasteCutMachines(std::vector<std::unique_ptr<TAgregat>>& cut, TZeh* zeh);

}  // namespace tarnel
