#include "composition_root.h"

#include <QApplication>
#include <filesystem>

#include "base_windows.h"
#include "batch_hook.h"
#include "batch_windows.h"
#include "diag_windows.h"
#include "fund_diag.h"
#include "help.h"
#include "help_hook.h"
#include "import_list.h"
#include "import_main_dlg.h"
#include "lang_texts.h"
#include "link_dialogs.h"
#include "link_texts.h"
#include "number_format.h"
#include "old_data_window.h"
#include "param_graph_form.h"
#include "preview_wnd.h"
#include "program_state.h"
#include "qt_ui_host.h"
#include "report_kinds.h"
#include "report_preview.h"
#include "text_helpers.h"
#include "trend_form.h"
#include "ui_host.h"
#include "window_services.h"
#include "word_report_host.h"
#include "word_session.h"
#include "zamer_windows.h"

namespace tarnel {

TProgramServices::TProgramServices(bool headless)
    : headless_(headless),
      qt_host_(std::make_unique<TQtUiHost>()),
      console_host_(std::make_unique<TConsoleUiHost>()),
      preview_host_(std::make_unique<TQtReportPreviewHost>()),
      word_host_(std::make_unique<TQtWordReportHost>()),
      link_ui_(std::make_unique<TQtLinkUi>()),
      imports_(std::make_unique<TQtImportServices>()) {
  LoadLinkTexts();
  if (headless_)
    SetUiHost(console_host_.get());
  else
    SetUiHost(qt_host_.get());
  help_filter_ = InstallQtHelp(qApp);
  SetReportPreviewHost(preview_host_.get());
  SetWordReportHost(word_host_.get());
  SetBatchMode(&RunBatchModeWithUi);
  machine_dialogs_ = InstallZamerWindows();
  // Without a display a drop's percent question answers Cancel: the record is skipped.
  if (headless_)
    WorkspaceWindows().PercentDialog = [](const std::string&, const std::string&, int&) { return false; };
  base_windows_ = std::make_unique<TBaseWindows>(*machine_dialogs_);
  InstallDiagnosisWindows();
  // Without a display the link's questions answer themselves (cancel).
  if (!headless_) SetLinkUi(link_ui_.get());
  SetImportServices(imports_.get());
  InstallReadingWindows(nullptr);
  old_data_ = std::make_unique<TOldDataWindows>();
}

// The two diagnosis windows and the trend view over the main window, the diagnosis
// windows' report buttons through the
// report starters with the writer switch as it stands at the click.
void TProgramServices::InstallDiagnosisWindows() {
  TWorkspaceWindows& w = WorkspaceWindows();
  w.DefectDiagnosis = [this](TZamer& z) { ShowDefectDiagnosis(z, main_); };
  w.FoundationWindow = [this](TZamer& z, std::unique_ptr<TFundDiagResult> r) {
    ShowFundDiagnosis(z, std::move(r), main_);
  };
  w.ParamGraphs = [this](TAgregat& a, std::vector<TZamer*> z, int mode) {
    ShowParamGraphs(a, std::move(z), mode, main_);
  };
  w.TrendView = [this](TAgregat& a) { ShowTrendView(a, main_); };
  SetDiagReportServices({[](const TDiagResult& r, TZamer& z) {
                           StartReport(TReportStarter::ShowDiagOtch, TDefectDiagArgs{&r, &z}, ReportsInWord);
                         },
                         [](const TFundDiagResult& r, TZamer& z) {
                           StartReport(TReportStarter::OutFDOtch, TFundDiagArgs{&r, &z}, ReportsInWord);
                         }});
}

TProgramServices::~TProgramServices() {
  SetLanguageLinkFile("");
  ResetLinkTexts();
  old_data_.reset();
  SetReadingWindowFactory(nullptr);
  SetImportServices(nullptr);
  SetLinkUi(nullptr);
  base_windows_.reset();
  machine_dialogs_.reset();
  SetDiagReportServices({});
  WorkspaceWindows().DefectDiagnosis = nullptr;
  WorkspaceWindows().FoundationWindow = nullptr;
  WorkspaceWindows().ParamGraphs = nullptr;
  WorkspaceWindows().TrendView = nullptr;
  SetBatchMode(nullptr);
  SetWordReportHost(nullptr);
  SetReportPreviewHost(nullptr);
  delete help_filter_;
  SetHelpOpener(nullptr);
  SetUiHost(nullptr);
}

void TProgramServices::SetMainWindow(QWidget* main) {
  main_ = main;
  // The link windows speak the interface language unless the current directory says otherwise.
  if (main && Started && !LanguageDir.empty())
    SetLanguageLinkFile((std::filesystem::path(ProgramDir) / LanguageDir / "link.lng").string());
  qt_host_->SetMainWindow(main);
  base_windows_->SetMainWindow(main);
  old_data_->SetMainWindow(dynamic_cast<TTarnelMainForm*>(main));
  InstallReadingWindows(main);
}

std::unique_ptr<TProgramWiring> InstallProgramServices(bool headless) {
  return std::make_unique<TProgramServices>(headless);
}

int RunProgram(int argc, char** argv) {
  // Windows and the batch mode alike write and read numbers with the user's separator.
  InitDecimalSeparator();
  return RunTarnel(argc, argv, &InstallProgramServices);
}

}  // namespace tarnel
