#include "batch_hook.h"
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

}  // namespace tarnel
