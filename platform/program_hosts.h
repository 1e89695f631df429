#pragma once
// Everything the program is wired with, in one place: the hosts that show the logic
// to the user, the window openers and the services. It sits at the bottom so that
// each layer can read its own slot; it only names the interfaces (declared beside
// their callers), so no layer includes a higher one. The program fills it in
// app/composition_root.cpp and empties it again on the way out; a slot left empty
// means "not there": no message shown, a question takes its unattended answer, a
// command whose window is missing is offered disabled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnel {

class TUiHost;
class TMachineDialogs;
class TImportServices;
class TImportMainModel;
class TReadingWindow;
class TLinkUi;
class TReportPreviewHost;
class TWordReportHost;
class TAgregat;
class TRemont;
class TZamer;
struct TDiagResult;
struct TFundDiagResult;
struct TNewRemontAnswer;

// The reading session's window, made around the session's logic.
using TReadingWindowFactory = std::function<std::unique_ptr<TReadingWindow>(TImportMainModel& model)>;

// The batch mode of the reports over the loaded plant tree; its result is the exit
// status. headless: no display, the batch mode then speaks on the console.
using TBatchModeFn = int (*)(const std::vector<std::string>& params, bool headless);

// Opens a URL (help files, the about box's links); true when the desktop took it.
using TUrlOpener = std::function<bool(const std::string& url)>;

// What the diagnosis windows' report buttons start (the writer chosen by the report
// settings there); without them the buttons are disabled. The results stay the windows'.
struct TDiagReportServices {
  std::function<void(const TDiagResult&, TZamer&)> DefectDiag;
  std::function<void(const TFundDiagResult&, TZamer&)> FundDiag;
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

struct TProgramHosts {
  // Messages, questions, the busy cursor (plantdb/ui_host.h).
  TUiHost* Ui = nullptr;
  // The machine unit's dialogs: add machine, passport, start date, measurements
  // (plantdb/machine_dialogs.h).
  TMachineDialogs* MachineDialogs = nullptr;
  // The imports of the machine menu and the import list (import/import_services.h).
  TImportServices* Imports = nullptr;
  // The link's message box and event loop (import/link/link_ui.h).
  TLinkUi* LinkUi = nullptr;
  // The reading session's window (import/link_run.h).
  TReadingWindowFactory ReadingWindows;
  // The preview of the text reports (reports/texttable/report_preview.h).
  TReportPreviewHost* Preview = nullptr;
  // The Word reports' desk: splash, opening the written file (reports/word/word_session.h).
  TWordReportHost* Word = nullptr;
  TDiagReportServices DiagReports;
  TBatchModeFn BatchMode = nullptr;
  TWorkspaceWindows Windows;
  // Where help files go (platform/help.h); none: help cannot be shown.
  TUrlOpener Help;
  // Where the about box's links go; none: the desktop.
  TUrlOpener Links;
};

TProgramHosts& ProgramHosts();

}  // namespace tarnel
