#include <chrono>
#include <thread>

#include "batch_hook.h"
#include "import_services.h"
#include "ui_host.h"
#include "window_services.h"

namespace tarnel {
namespace {
TImportServices* g_import = nullptr;
TBatchModeFn g_batch = nullptr;
}  // namespace

void SetBatchMode(TBatchModeFn run) { g_batch = run; }
TBatchModeFn BatchMode() { return g_batch; }

void SetImportServices(TImportServices* services) { g_import = services; }
TImportServices* ImportServices() { return g_import; }

void WaitWithMessages(int milliseconds, bool sleep) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    if (TUiHost* h = UiHost()) h->ProcessMessages();
    if (sleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < end);
}

TWorkspaceWindows& WorkspaceWindows() {
  static TWorkspaceWindows windows;
  return windows;
}

}  // namespace tarnel
