#include "agregat.h"
#include "batch_hook.h"
#include "lang_texts.h"
#include "ui_host.h"
#include "window_services.h"

namespace tarnel {
namespace {
TBatchModeFn g_batch = nullptr;
}  // namespace

void SetBatchMode(TBatchModeFn run) { g_batch = run; }
TBatchModeFn BatchMode() { return g_batch; }

TWorkspaceWindows& WorkspaceWindows() {
  static TWorkspaceWindows windows;
  return windows;
}

void PasteCutMachines(std::vector<std::unique_ptr<TAgregat>>& cut, TZeh* zeh) {
  for (auto it = cut.begin(); it != cut.end();) {
    if (*it && (*it)->MoveToZeh(zeh, *it))
      it = cut.erase(it);
    else
      ++it;
  }
  if (!cut.empty()) LangMessageDlg(LangText(27, 6), mtError, mbOK | mbHelp, 71);
}

}  // namespace tarnel
