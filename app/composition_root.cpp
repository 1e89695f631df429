#include "app/composition_root.h"

#include <QApplication>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_hosts.h"
#include "app/termination_watch.h"
#include "diagnosis/fund_diag.h"
#include "diagnosis/windows/diag_windows.h"
#include "import/link/link_texts.h"
#include "import/link/windows/link_dialogs.h"
#include "import/windows/import_list_window.h"
#include "import/windows/reading_window.h"
#include "plantdb/global_base.h"
#include "plantdb/lang_texts.h"
#include "plantdb/language_module.h"
#include "plantdb/text_helpers.h"
#include "plantdb/ui_host.h"
#include "plantdb/windows/help_hook.h"
#include "plantdb/windows/qt_ui_host.h"
#include "platform/display.h"
#include "platform/help.h"
#include "platform/number_format.h"
#include "reports/batch/windows/batch_windows.h"
#include "reports/report_kinds.h"
#include "reports/texttable/report_preview.h"
#include "reports/texttable/windows/preview_window.h"
#include "reports/word/windows/word_report_host.h"
#include "reports/word/word_session.h"
#include "workspace/batch_hook.h"
#include "workspace/lock_file.h"
#include "workspace/main_settings.h"
#include "workspace/program_start.h"
#include "workspace/program_state.h"
#include "workspace/window_services.h"
#include "workspace/windows/base_windows.h"
#include "workspace/windows/machine_windows.h"
#include "workspace/windows/old_data_window.h"
#include "workspace/windows/param_graph_window.h"
#include "workspace/windows/qt_tree_view.h"
#include "workspace/windows/trend_window.h"
#include "workspace/windows/zamer_windows.h"

namespace tarnel {

TProgramServices::TProgramServices(bool headless)
    : headless_(headless),
      qt_host_(std::make_unique<TQtUiHost>()),
      console_host_(std::make_unique<TConsoleUiHost>()),
      preview_host_(std::make_unique<TQtReportPreviewHost>()),
      word_host_(std::make_unique<TQtWordReportHost>()),
      machine_dialogs_(std::make_unique<TQtMachineDialogs>()),
      link_ui_(std::make_unique<TQtLinkUi>()),
      imports_(std::make_unique<TQtImportServices>()) {
  LoadLinkTexts();
  UiHost() = headless_ ? static_cast<TUiHost*>(console_host_.get()) : qt_host_.get();
  HelpOpener() = DesktopHelpOpener();
  help_filter_ = CreateHelpKeyFilter(qApp);
  ReportPreviewHost() = preview_host_.get();
  WordReportHost() = word_host_.get();
  BatchMode() = &RunBatchModeWithUi;
  MachineDialogs() = machine_dialogs_.get();
  // Without a display the link's questions answer themselves (cancel).
  if (!headless_) LinkUi() = link_ui_.get();
  ImportServices() = imports_.get();
  if (!headless_) imports_->WindowIcon = RootNodeImage();
  ReadingWindows() = ReadingWindowFactory(nullptr);
  InstallMachineWindows();
  InstallWorkspaceWindows();
  InstallDiagnosisWindows();
}

// The machine unit's dialogs: the add-machine and passport dialogs over the main
// window, the measurement and repair windows over the modal window open or the main one.
void TProgramServices::InstallMachineWindows() {
  TQtMachineDialogs& d = *machine_dialogs_;
  d.AddMachineDialog = [this](TZeh& zeh, TPassportData& data) { return RunAddMachineDialog(main_, zeh, data); };
  d.PassportDialog = [this](TPassportData& data, TZavod* zavod, const TNssArray*, bool new_machine) {
    return RunPassportDialog(main_, data, zavod, new_machine);
  };
  TZamerWindows& z = d.Windows();
  TWorkspaceWindows& w = WorkspaceWindows();
  w.NewRemontDialog = [&z](TAgregat& a, TNewRemontAnswer& answer) { return z.NewRemontDialog(a, answer); };
  w.ShowRepair = [&z](TRemont& r, bool edit) { z.ShowRepair(r, edit); };
  // Without a display a drop's percent question answers Cancel: the record is skipped.
  if (headless_)
    w.PercentDialog = [](const std::string&, const std::string&, int&) { return false; };
  else
    w.PercentDialog = [&z](const std::string& from, const std::string& to, int& percent) {
      return z.Procent(from, to, percent);
    };
}

// The windows of the root menu and the frame, and the old-data window's import and
// cut machines, over the main window.
void TProgramServices::InstallWorkspaceWindows() {
  TWorkspaceWindows& w = WorkspaceWindows();
  w.ShowAboutBox = [this] { ShowAboutBox(main_); };
  w.ClearingBases = [this] { RunClearingBases(main_); };
  w.LanguageDialog = [this] { ShowLanguageDialog(main_); };
  w.OldDataImport = [this] { OldDataImport(dynamic_cast<TTarnelMainForm*>(main_.data())); };
  w.CutList = &OldDataCutList;
}

// The two diagnosis windows, the parameter graphs and the trend view over the window
// they are opened from (the measurement view) or the main window, the diagnosis
// windows' report buttons through the report starters with the writer switch as it
// stands at the click.
void TProgramServices::InstallDiagnosisWindows() {
  TWorkspaceWindows& w = WorkspaceWindows();
  w.DefectDiagnosis = [this](TZamer& z) { ShowDefectDiagnosis(z, OpenedOver(main_)); };
  w.FoundationWindow = [this](TZamer& z, std::unique_ptr<TFundDiagResult> r) {
    ShowFundDiagnosis(z, std::move(r), OpenedOver(main_));
  };
  w.ParamGraphs = [this](TAgregat& a, std::vector<TZamer*> z, int mode) {
    ShowParamGraphs(a, std::move(z), mode, OpenedOver(main_));
  };
  w.TrendView = [this](TAgregat& a) { ShowTrendView(a, OpenedOver(main_)); };
  DiagReportServices() = {[](const TDiagResult& r, TZamer& z) {
                            StartReport(TReportStarter::ShowDiagOtch, TDefectDiagArgs{&r, &z}, ReportsInWord);
                          },
                          [](const TFundDiagResult& r, TZamer& z) {
                            StartReport(TReportStarter::OutFDOtch, TFundDiagArgs{&r, &z}, ReportsInWord);
                          }};
}

TProgramServices::~TProgramServices() {
  termination_.reset();
  SetLanguageLinkFile("");
  ResetLinkTexts();
  EmptyProgramHosts();
  delete help_filter_;
}

void TProgramServices::SetMainWindow(QWidget* main) {
  main_ = main;
  // The link windows speak the interface language unless the current directory says otherwise.
  if (main && Started && !LanguageDir.empty())
    SetLanguageLinkFile((std::filesystem::path(ProgramDir) / LanguageDir / "link.lng").string());
  qt_host_->SetMainWindow(main);
  machine_dialogs_->Windows().SetParent(main);
  ReadingWindows() = ReadingWindowFactory(main);
}

void TProgramServices::WatchTermination(void (*end_process)(int)) {
  termination_ = std::make_unique<TTerminationWatch>(
      [this, end_process] { EndProgramAtOnce(dynamic_cast<TTarnelMainForm*>(main_.data()), end_process); });
}

std::unique_ptr<TProgramWiring> InstallProgramServices(bool headless) {
  return std::make_unique<TProgramServices>(headless);
}

namespace {

// The batch run without a display: the start's steps that need no window, the base,
// the reports written with the messages on the console, and the end. The reports are
// text files, so no application object, window or font is made.
int RunBatchWithoutDisplay(int argc, char** argv) {
  // The C library follows the user's locale, as it does once the application object
  // of a run with windows has started.
  std::setlocale(LC_ALL, "");
  InitProgramDir();
  TConsoleUiHost console;
  UiHost() = &console;
  int code = 1;
  {
    const TIniFile ini(std::filesystem::path(ProgramDir) / kIniFileName, TIniRead::Once);
    if (LoadProgramLanguage(ini)) {
      TLockFile lock;
      if (LockProgramDir(ini, lock)) {
        if (std::unique_ptr<TGlobalBase> base = OpenProgramBase(nullptr)) {
          GlobalBase = base.get();
          base->LoadZavods();
          code = RunBatchModeWithUi(std::vector<std::string>(argv + 1, argv + argc), true);
          TGlobalBase::EndWithProgram(std::move(base));
          GlobalBase = nullptr;
        }
        StoreSettingsOfARunWithoutWindows();
      }
      ReleaseLanguageModule();
    }
  }
  EmptyProgramHosts();
  return code;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // Windows and the batch mode alike write and read numbers with the user's separator.
  InitDecimalSeparator();
  if (argc > 1 && !DisplayNamed()) return RunBatchWithoutDisplay(argc, argv);
  // The batch mode keeps nothing unsaved: the signals keep their own action there.
  if (argc > 1) return RunTarnel(argc, argv, &InstallProgramServices);
  return RunTarnel(argc, argv, [](bool headless) -> std::unique_ptr<TProgramWiring> {
    auto services = std::make_unique<TProgramServices>(headless);
    services->WatchTermination();
    return services;
  });
}

}  // namespace tarnel
