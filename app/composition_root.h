#pragma once
// The program's one composition root: every host, window factory, report writer and
// service that the program reaches is installed here, and both main and the window
// tests start from it, so that what the tests drive is what the program runs.
// It is the one place that fills the hosts and window openers each layer declares
// beside the interface it reads them through (UiHost(), LinkUi(), WorkspaceWindows(),
// ...), and empties them again in its destructor: a new window or host is added here.
#include <unistd.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "workspace/windows/main_window.h"

class QObject;
class QWidget;

namespace tarnel {

class TConsoleUiHost;
class TQtUiHost;
class TQtReportPreviewHost;
class TQtLinkUi;
class TQtImportServices;
class TQtWordReportHost;
class TQtMachineDialogs;
class TTerminationWatch;

class TProgramServices : public TProgramWiring {
 public:
  // Needs the application. headless: a run without a display, whose messages go to
  // the console and whose questions answer themselves.
  explicit TProgramServices(bool headless);
  ~TProgramServices() override;
  TProgramServices(const TProgramServices&) = delete;
  TProgramServices& operator=(const TProgramServices&) = delete;

  void SetMainWindow(QWidget* main) override;
  bool Headless() const { return headless_; }
  // From now until the services go, a SIGTERM, SIGINT or SIGHUP ends the program
  // from the loop turn that sees it (EndProgramAtOnce), end_process ending it.
  void WatchTermination(void (*end_process)(int) = &::_exit);

 private:
  void InstallMachineWindows();
  void InstallWorkspaceWindows();
  void InstallDiagnosisWindows();

  bool headless_;
  QPointer<QWidget> main_;
  std::unique_ptr<TQtUiHost> qt_host_;
  std::unique_ptr<TConsoleUiHost> console_host_;
  std::unique_ptr<TQtReportPreviewHost> preview_host_;
  std::unique_ptr<TQtWordReportHost> word_host_;
  std::unique_ptr<TQtMachineDialogs> machine_dialogs_;
  std::unique_ptr<TQtLinkUi> link_ui_;
  std::unique_ptr<TQtImportServices> imports_;
  QObject* help_filter_ = nullptr;
  std::unique_ptr<TTerminationWatch> termination_;
};

// Everything the program runs with, installed until the result is destroyed.
std::unique_ptr<TProgramWiring> InstallProgramServices(bool headless);

// The program: what main runs.
int RunProgram(int argc, char** argv);

}  // namespace tarnel
