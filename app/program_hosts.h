#pragma once
// Every layer's hosts and window openers, each declared beside the interface it is
// read through, so that no layer names one above it. The composition root fills them;
// EmptyProgramHosts empties them all, on the program's way out and in the tests
// between cases. A slot left empty means "not there": no message shown, a question
// takes its unattended answer, a command whose window is missing is offered disabled.
#include "diagnosis/diag_report_services.h"
#include "import/import_services.h"
#include "import/link/link_ui.h"
#include "import/link_run.h"
#include "plantdb/machine_dialogs.h"
#include "plantdb/ui_host.h"
#include "platform/help.h"
#include "reports/texttable/report_preview.h"
#include "reports/word/word_session.h"
#include "workspace/batch_hook.h"
#include "workspace/window_services.h"

namespace tarnel {

inline void EmptyProgramHosts() {
  HelpOpener() = nullptr;
  LinkOpener() = nullptr;
  UiHost() = nullptr;
  MachineDialogs() = nullptr;
  DiagReportServices() = {};
  ImportServices() = nullptr;
  LinkUi() = nullptr;
  ReadingWindows() = nullptr;
  ReportPreviewHost() = nullptr;
  WordReportHost() = nullptr;
  BatchMode() = nullptr;
  WorkspaceWindows() = {};
}

}  // namespace tarnel
